/*
 * Runs RegistryLayer against a WineRegistry in the prefix of a TempMachine owned by each test's
 * fixture. Each test reads values back through the layer to check type rules, name matching, the
 * no-root case and the limits of value lists.
 */
#include "core/registry_layer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/linux/wine_registry.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

struct RegistryLayerTest : ::testing::Test {
  TempMachine machine;
  WineRegistry registry{machine.prefix(), [](const std::string&) { return false; }};
  RegistryLayer layer{&registry};
  const RegRoot hkcu = RegistryRoot("HKCU");
};

TEST_F(RegistryLayerTest, ValuesReadBackOnlyAsTheirOwnType) {
  // Non-ASCII UTF-8 text must survive the trip through UTF-16.
  layer.RegWriteString(hkcu, "K", "s", "text \xc3\xa9\xe2\x82\xac");
  layer.RegWriteExpandString(hkcu, "K", "e", "%PATH%");
  // 4000000000 is above the signed 32-bit range, so the read must treat all 4 bytes as unsigned.
  layer.RegWriteDword(hkcu, "K", "d", 4000000000u);
  EXPECT_EQ(layer.RegReadString(hkcu, "K", "s"), "text \xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(layer.RegReadString(hkcu, "k", "S"), "text \xc3\xa9\xe2\x82\xac") << "names match without case";
  EXPECT_EQ(layer.RegReadString(hkcu, "K", "e"), "") << "REG_EXPAND_SZ is no plain string";
  EXPECT_EQ(layer.RegReadString(hkcu, "K", "d"), "");
  EXPECT_EQ(layer.RegReadDword(hkcu, "K", "d"), 4000000000u);
  EXPECT_EQ(layer.RegReadDword(hkcu, "K", "s"), 0u);
  EXPECT_EQ(layer.RegReadString(hkcu, "Missing", "s"), "");
  // Embedded NULs are dropped on reading.
  registry.SetValue(RegistryRootId::kCurrentUser, "K", "nul", {kRegSz, std::string("a\0\0\0b\0\0\0", 8)});
  EXPECT_EQ(layer.RegReadString(hkcu, "K", "nul"), "ab");
  layer.RegDeleteValueOf(hkcu, "K", "s");
  EXPECT_EQ(layer.RegReadString(hkcu, "K", "s"), "");
  layer.RegCreateKeyPath(hkcu, "K\\Sub");
  // Sub was created under K, so the delete leaves K in place.
  layer.RegDeleteKeyOf(hkcu, "K");
  EXPECT_EQ(layer.RegListSubKeys(hkcu, "K"), std::vector<std::string>{"Sub"}) << "a key with subkeys stays";
}

TEST_F(RegistryLayerTest, AnUnknownRootTouchesNothing) {
  const RegRoot none = RegistryRoot("HKEY_CURRENT_USER");
  EXPECT_FALSE(none);
  EXPECT_FALSE(RegistryRoot("hkcu"));
  layer.RegWriteString(none, "K", "s", "x");
  layer.RegWriteDword(none, "K", "d", 1);
  layer.RegCreateKeyPath(none, "K");
  EXPECT_EQ(layer.RegReadString(none, "K", "s"), "");
  EXPECT_EQ(layer.RegListValues(none, "K").count, 0);
  // Without a root no write reaches the prefix, so neither registry file exists.
  EXPECT_FALSE(std::ifstream(machine.prefix() + "/user.reg").good());
  EXPECT_FALSE(std::ifstream(machine.prefix() + "/system.reg").good());
}

TEST_F(RegistryLayerTest, ValueListsKeepTheirLimits) {
  // 105 values, 5 more than the 100 positions.
  for (int i = 0; i < 105; ++i) layer.RegWriteString(hkcu, "Many", "v" + std::to_string(1000 + i), "d");
  const RegValueList many = layer.RegListValues(hkcu, "Many");
  EXPECT_EQ(many.count, 100);
  EXPECT_EQ(many.names.front(), "v1000");
  EXPECT_EQ(many.data.front(), "d");

  layer.RegWriteString(hkcu, "Long", "a", "short");
  layer.RegWriteString(hkcu, "Long", "b", std::string(1023, 'x'));  // 2048 bytes with its NUL: fits
  layer.RegWriteString(hkcu, "Long", "c", std::string(1024, 'x'));  // 2050 bytes: ends the list
  // "d" comes after the failing "c", so it is not listed either.
  layer.RegWriteString(hkcu, "Long", "d", "after");
  const RegValueList longs = layer.RegListValues(hkcu, "Long");
  EXPECT_EQ(longs.names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(longs.data[1].size(), 1023u);

  // 0 and 1 byte both give 0 characters, and the 4-byte DWORD 0x41 gives one unit, "A".
  registry.SetValue(RegistryRootId::kCurrentUser, "Odd", "empty", {kRegBinary, ""});
  registry.SetValue(RegistryRootId::kCurrentUser, "Odd", "one", {kRegBinary, "x"});
  layer.RegWriteDword(hkcu, "Odd", "two", 0x41);
  const RegValueList odd = layer.RegListValues(hkcu, "Odd");
  EXPECT_EQ(odd.data, (std::vector<std::string>{"", "", "A"})) << "byte count / 2 - 1 characters, never fewer than none";
}

}  // namespace
}  // namespace zefo
