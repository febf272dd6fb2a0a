/*
 * Tests the tweaker against a Wine-style registry in a temporary machine and a scripted message
 * sink that records each text it shows and returns queued answers. The cases cover reading and
 * applying on a fresh system, the 0–2 filter on stored values, clicking greyed and ticked boxes,
 * re-reading as Cancel, and whether the restart question is asked.
 */
#include "tools/registry_tweaker.h"

#include <gtest/gtest.h>

#include "core/testing/scripted_messages.h"
#include "platform/linux/wine_registry.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr char kAdvanced[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

struct TweakerTest : ::testing::Test {
  // Builds a tweaker over the fixture's layer and sink. file_manager sets what has_file_manager
  // reports, and the restart hook only counts calls in restarts.
  RegistryTweaker Tweaker(bool file_manager = true) {
    return RegistryTweaker({&layer, &messages, [file_manager] { return file_manager; }, [this] { ++restarts; }});
  }
  TempMachine machine;
  WineRegistry registry{machine.prefix(), [](const std::string&) { return false; }};
  RegistryLayer layer{&registry};
  ScriptedMessages messages;
  int restarts = 0;
};

TEST_F(TweakerTest, AFreshSystemShowsEveryBoxUntickedAndApplyCreatesEveryValue) {
  RegistryTweaker t = Tweaker();
  t.GetRegTweakSetting();
  // The registry is empty, so every box, keyed or not, still holds its initial 0.
  for (size_t i = 0; i < TweakBoxes().size(); ++i) EXPECT_EQ(t.value(i), 0) << TweakBoxes()[i].name;
  // The answers are queued in call order: Ok for "Done !", then No for the restart question.
  messages.answers = {MessageAnswer::kOk, MessageAnswer::kNo};
  t.ApplySetting();
  int written = 0;
  for (const TweakBox& b : TweakBoxes()) {
    if (!b.key) continue;
    const std::optional<RegistryValue> v = registry.GetValue(RegistryRootId::kCurrentUser, b.key, b.name);
    ASSERT_TRUE(v) << b.name;
    EXPECT_EQ(v->type, kRegDword);
    // Four zero bytes are the DWORD 0 that an unticked box writes.
    EXPECT_EQ(v->data, std::string(4, '\0'));
    ++written;
  }
  // The table has 19 boxes, and NoDesktop's null key leaves 18 written.
  EXPECT_EQ(written, 18) << "NoDesktop has no key and is passed by";
  EXPECT_FALSE(registry.GetValue(RegistryRootId::kCurrentUser, kExplorer, "NoDesktop"));
  // Each recorded text has the application title in front of the message.
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"ZEFO Antivirus Plus: Done !",
                                                      "ZEFO Antivirus Plus: Do you want to Restart Explorer to take the effect ?"}));
  EXPECT_EQ(restarts, 0) << "No leaves the file manager running";
}

TEST_F(TweakerTest, GreyedValuesStayGreyedOtherNumbersLeaveTheBoxAndCancelRereads) {
  layer.RegWriteDword(RegistryRoot("HKCU"), kAdvanced, "Hidden", 2);
  layer.RegWriteDword(RegistryRoot("HKCU"), kExplorer, "NoFind", 7);
  layer.RegWriteDword(RegistryRoot("HKCU"), kExplorer, "NoControlPanel", 1);
  // A UTF-8 owner name checks that the text comes back byte for byte.
  layer.RegWriteString(RegistryRoot("HKLM"), kOwnerKey, "RegisteredOwner", "Ann \xc3\xa9");
  RegistryTweaker t = Tweaker();
  const int hidden = t.BoxNamed("Hidden"), find = t.BoxNamed("NoFind"), panel = t.BoxNamed("NoControlPanel");
  // NoFind is ticked in memory before the read, so the test can see that the stored 7 leaves it at
  // 1 rather than resetting it.
  t.set_value(static_cast<size_t>(find), 1);
  t.GetRegTweakSetting();
  EXPECT_EQ(t.value(static_cast<size_t>(hidden)), 2);
  EXPECT_EQ(t.value(static_cast<size_t>(find)), 1) << "7 is no box state: the box keeps its value";
  EXPECT_EQ(t.value(static_cast<size_t>(panel)), 1);
  EXPECT_EQ(t.owner(), "Ann \xc3\xa9");
  EXPECT_EQ(t.organization(), "");
  t.ClickBox(static_cast<size_t>(hidden));
  EXPECT_EQ(t.value(static_cast<size_t>(hidden)), 1) << "a click ticks a greyed box";
  t.ClickBox(static_cast<size_t>(panel));
  EXPECT_EQ(t.value(static_cast<size_t>(panel)), 0);
  // The registry still holds 1 for NoControlPanel, so the re-read undoes the click that set it to
  // 0.
  t.GetRegTweakSetting();  // Cancel
  EXPECT_EQ(t.value(static_cast<size_t>(panel)), 1);
  t.set_organization("Org");
  t.ApplySetting();  // the scripted sink answers Yes
  // Hidden was clicked to 1, but the Cancel read restored the stored 2, and that 2 is what Apply
  // wrote.
  EXPECT_EQ(layer.RegReadDword(RegistryRoot("HKCU"), kAdvanced, "Hidden"), 2u) << "greyed writes 2 back";
  EXPECT_EQ(layer.RegReadString(RegistryRoot("HKLM"), kOwnerKey, "RegisteredOrganization"), "Org");
  EXPECT_EQ(restarts, 1);
}

TEST_F(TweakerTest, WithoutAFileManagerNoRestartIsOffered) {
  RegistryTweaker t = Tweaker(false);
  // Without a file manager only "Done !" is shown, so no answers need to be queued.
  t.ApplySetting();
  EXPECT_EQ(messages.shown, std::vector<std::string>{"ZEFO Antivirus Plus: Done !"});
}

}  // namespace
}  // namespace zefo
