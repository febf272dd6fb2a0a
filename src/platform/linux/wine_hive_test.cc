/*
 * Checks WineHive against hive text in the exact form Wine writes, and against damaged texts. It
 * covers parsing every value kind, case-insensitive lookups, byte-for-byte round trips, where new
 * keys and values are placed, the deletion rules, link targets and the escape functions. The
 * helpers P, Sz and Text convert between UTF-8 test literals and the path and UTF-16LE value forms
 * the hive uses. kTicks equals the time already in the first key's #time line, so rewriting that
 * key with it reproduces the original text.
 */
#include "platform/linux/wine_hive.h"

#include <gtest/gtest.h>

#include "platform/utf16.h"

namespace zefo {
namespace {

// What Wine 8 wrote for a key set with `wine reg add` (every kind of value).
constexpr char kWineText[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Zt\\\\K\\xe9y \\[x\\]] 1797379600\n"
    "#time=1dd8cf1534c6f2a\n"
    "@=\"default\"\n"
    "\"bin\"=hex:01,02,ff\n"
    "\"dw\"=dword:ffffffff\n"
    "\"exp\"=str(2):\"%SystemRoot%\\\\x\"\n"
    "\"multi\"=str(7):\"a\\0b\\0\"\n"
    "\"na\\\"me\\\\x\"=\"d\\xe4t\\xe4 \\\"q\\\" \\\\back\\x20ac\"\n"
    "\"q\"=hex(b):05,00,00,00,00,00,00,00\n"
    "\"tab\"=\"a\\tb\"\n"
    "\n"
    "[Volatile Environment] 1797379584\n"
    "#time=1dd8cf149d908ae\n"
    "\"LOGONSERVER\"=\"\\\\\\\\ZEFO\"\n";

// Builds a HivePath from UTF-8 literals, one UTF-16 element per literal.
HivePath P(std::initializer_list<const char*> elements) {
  HivePath p;
  for (const char* e : elements) p.push_back(ToUtf16(e));
  return p;
}

// Encodes text the way the hive stores a string value: UTF-16 little-endian units plus one NUL
// unit, so "C" becomes the four bytes 43 00 00 00.
RegistryValue Sz(const std::string& text) {
  std::u16string u = ToUtf16(text);
  u.push_back(0);
  std::string bytes;
  for (char16_t c : u) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return {kRegSz, bytes};
}

// Reverses Sz. It pairs the bytes into little-endian units, ignores an odd last byte and drops one
// trailing NUL unit before converting back to UTF-8.
std::string Text(const RegistryValue& v) {
  std::u16string u;
  for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
    u.push_back(static_cast<char16_t>(static_cast<unsigned char>(v.data[i]) | static_cast<unsigned char>(v.data[i + 1]) << 8));
  }
  if (!u.empty() && u.back() == 0) u.pop_back();
  return FromUtf16(u);
}

// HiveHeaderLines prints the high 32 bits unpadded and then eight hex digits of the low 32 bits,
// which gives exactly the first block's #time text.
constexpr uint64_t kTicks = 0x1dd8cf1534c6f2aull;

TEST(WineHiveTest, ReadsEveryKindOfValueWineWritesAndRoundTripsByteForByte) {
  WineHive hive(kWineText);
  EXPECT_TRUE(hive.Valid());
  EXPECT_EQ(hive.Arch(), "win64");
  EXPECT_EQ(hive.RelativeTo(), "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000");
  // Serializing an untouched hive must give back the input byte for byte, the comment line and the
  // #arch line included.
  EXPECT_EQ(hive.Serialize(), kWineText);
  const HivePath key = P({"software", "ZT", "K\xc3\x89Y [x]"});  // letter case does not matter
  ASSERT_TRUE(hive.KeyExists(key));
  // Software has no header block of its own yet still exists, as an ancestor of a written key.
  // Software\Z fails because elements match whole, not by prefix.
  EXPECT_TRUE(hive.KeyExists(P({"Software"})));
  EXPECT_FALSE(hive.KeyExists(P({"Software", "Z"})));
  RegistryValue v;
  ASSERT_TRUE(hive.GetValue(key, u"", &v));
  EXPECT_EQ(Text(v), "default");
  ASSERT_TRUE(hive.GetValue(key, ToUtf16("NA\"ME\\X"), &v));
  EXPECT_EQ(v.type, kRegSz);
  EXPECT_EQ(Text(v), "d\xc3\xa4t\xc3\xa4 \"q\" \\back\xe2\x82\xac");
  ASSERT_TRUE(hive.GetValue(key, u"dw", &v));
  EXPECT_EQ(v.type, kRegDword);
  EXPECT_EQ(v.data, std::string(4, '\xff'));
  ASSERT_TRUE(hive.GetValue(key, u"exp", &v));
  EXPECT_EQ(v.type, kRegExpandSz);
  EXPECT_EQ(Text(v), "%SystemRoot%\\x");
  ASSERT_TRUE(hive.GetValue(key, u"multi", &v));
  EXPECT_EQ(v.type, kRegMultiSz);
  // The file's "a\0b\0" unescapes to four units and the parser appends one NUL, so five UTF-16LE
  // units make ten bytes.
  EXPECT_EQ(v.data, std::string("a\0\0\0b\0\0\0\0\0", 10));
  ASSERT_TRUE(hive.GetValue(key, u"q", &v));
  EXPECT_EQ(v.type, kRegQword);
  EXPECT_EQ(v.data, std::string("\x05\0\0\0\0\0\0\0", 8));
  ASSERT_TRUE(hive.GetValue(key, u"bin", &v));
  EXPECT_EQ(v.type, kRegBinary);
  EXPECT_EQ(v.data, "\x01\x02\xff");
  ASSERT_TRUE(hive.GetValue(key, u"tab", &v));
  EXPECT_EQ(Text(v), "a\tb");
  // Sub-key names come back with their stored letter case, not the case they were asked for in.
  EXPECT_EQ(hive.SubKeys(P({"Software", "zt"})), std::vector<std::u16string>{u"K\u00e9y [x]"});
  EXPECT_EQ(hive.SubKeys({}), (std::vector<std::u16string>{u"Software", u"Volatile Environment"}));
}

TEST(WineHiveTest, ValuesWrittenBackComeOutAsWineWritesThem) {
  WineHive hive(kWineText);
  const HivePath key = P({"Software", "Zt", "K\xc3\xa9y [x]"});
  // Every value set again with what it holds gives Wine's own text for the block.
  for (auto& [name, value] : hive.Values(key)) ASSERT_TRUE(hive.SetValue(key, name, value, kTicks));
  // Each SetValue stamps the block with kTicks, which equals its stored time, so rewriting every
  // value unchanged reproduces the text.
  EXPECT_EQ(hive.Serialize(), kWineText);

  // Long binary data is folded the way Wine folds it.
  WineHive wrapped(WineHive::Empty("REGISTRY\\\\Machine", "win64"));
  // "FilterData"= and hex: take 17 columns, and each byte with its comma adds 3 more. The 20th
  // byte reaches column 77 and passes 76, so the remaining ten bytes continue on a line indented
  // by two spaces.
  ASSERT_TRUE(wrapped.SetValue(P({"A"}), u"FilterData", {kRegBinary, std::string(30, '\x11')}, kTicks));
  const std::string text = wrapped.Serialize();
  EXPECT_NE(text.find("\"FilterData\"=hex:11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,\\\n"
                      "  11,11,11,11,11,11,11,11,11,11\n"),
            std::string::npos)
      << text;
  // Rereading the folded text and serializing it again changes nothing, and the continuation line
  // is joined back into the same 30 bytes.
  EXPECT_EQ(WineHive(text).Serialize(), text);
  RegistryValue v;
  ASSERT_TRUE(WineHive(text).GetValue(P({"a"}), u"filterdata", &v));
  EXPECT_EQ(v.data, std::string(30, '\x11'));
}

TEST(WineHiveTest, NewKeysAndValuesGoWhereWineSortsThem) {
  WineHive hive(kWineText);
  // Adds a value to an existing key, a value under the new key Software\Aa, an empty top-level
  // key, and last a value named DW where dw already exists.
  ASSERT_TRUE(hive.SetValue(P({"Software", "Zt", "K\xc3\xa9y [x]"}), u"c", Sz("C"), kTicks));
  ASSERT_TRUE(hive.SetValue(P({"Software", "Aa"}), u"Z", Sz("z"), kTicks));
  ASSERT_TRUE(hive.CreateKey(P({"Zzz"}), kTicks));
  ASSERT_TRUE(hive.SetValue(P({"Software", "Zt", "K\xc3\xa9y [x]"}), u"DW", {kRegDword, std::string("\1\0\0\0", 4)}, kTicks));
  const std::string text = hive.Serialize();
  const size_t aa = text.find("[Software\\\\Aa] ");
  const size_t zt = text.find("[Software\\\\Zt\\\\K\\xe9y \\[x\\]] ");
  const size_t volatile_env = text.find("[Volatile Environment]");
  const size_t zzz = text.find("[Zzz] ");
  ASSERT_NE(aa, std::string::npos);
  EXPECT_LT(aa, zt);
  EXPECT_LT(zt, volatile_env);
  EXPECT_LT(volatile_env, zzz);
  // Values are placed in name order: bin, then the new c, then the replaced dw.
  const size_t bin = text.find("\"bin\"="), c = text.find("\"c\"=\"C\""), dw = text.find("\"dw\"=dword:00000001");
  EXPECT_LT(bin, c);
  EXPECT_LT(c, dw);
  EXPECT_NE(text.find("\"dw\"=dword:00000001"), std::string::npos) << "the name keeps its first letter case";
  EXPECT_EQ(text.find("\"DW\""), std::string::npos);
  // The untouched block is carried over as it was.
  EXPECT_NE(text.find("[Volatile Environment] 1797379584\n#time=1dd8cf149d908ae\n\"LOGONSERVER\""), std::string::npos);
  EXPECT_EQ(WineHive(text).Serialize(), text);
}

TEST(WineHiveTest, DeletingTheLastSubkeyKeepsTheParentAndAKeyWithSubkeysStays) {
  WineHive hive(kWineText);
  // Deletion refuses both a key that still has a subkey and a key that is not there.
  EXPECT_FALSE(hive.DeleteKey(P({"Software", "Zt"}), kTicks)) << "it has a subkey";
  EXPECT_FALSE(hive.DeleteKey(P({"Software", "Nothing"}), kTicks));
  ASSERT_TRUE(hive.DeleteKey(P({"Software", "Zt", "K\xc3\xa9y [x]"}), kTicks));
  EXPECT_FALSE(hive.KeyExists(P({"Software", "Zt", "K\xc3\xa9y [x]"})));
  EXPECT_TRUE(hive.KeyExists(P({"Software", "Zt"})));
  // Once its only subkey is gone, Software\Zt is written with a header block of its own, so it
  // still exists after a reread.
  EXPECT_TRUE(WineHive(hive.Serialize()).KeyExists(P({"Software", "Zt"}))) << "written as a key of its own";
  EXPECT_TRUE(hive.DeleteValue(P({"Volatile Environment"}), u"logonserver", kTicks));
  // Name matching ignores case, and a second delete of the same value finds nothing and reports
  // false.
  EXPECT_FALSE(hive.DeleteValue(P({"Volatile Environment"}), u"logonserver", kTicks));
  EXPECT_TRUE(hive.Values(P({"Volatile Environment"})).empty());
}

TEST(WineHiveTest, SymbolicLinkKeysNameTheirTarget) {
  // Appends a key marked by a #link line, whose SymbolicLinkValue holds the target as UTF-16LE
  // bytes.
  const std::string text = std::string(kWineText) +
                           "\n[System\\\\CurrentControlSet] 1797379577\n#time=1dd8cf145b0a354\n#link\n"
                           "\"SymbolicLinkValue\"=hex(6):5c,00,52,00,5c,00,4d,00\n";
  WineHive hive(text);
  EXPECT_EQ(hive.LinkTarget(P({"system", "currentcontrolset"})), u"\\R\\M");
  // A key without a link yields an empty target.
  EXPECT_EQ(hive.LinkTarget(P({"Volatile Environment"})), u"");
}

TEST(WineHiveTest, BadHivesAreReadAsFarAsTheyAreSoundAndKeptOnRewrite) {
  // Binary bytes, a stray opening bracket and one MiB of filler, placed after otherwise sound
  // text.
  const std::string junk = std::string("\0\xff\x01[", 4) + std::string(1 << 20, 'x');
  const struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", false},
      {"WINE REGISTRY Version 1\n\n[A] 1\n\"v\"=\"1\"\n", false},
      {std::string(kWineText).substr(0, 300), true},  // cut inside the values
      {std::string(kWineText) + "\n[Unclosed\\\\Key 1\n\"a\"=\"unbalanced\n\"b\"=hex:zz\n" + junk, true},
      {"WINE REGISTRY Version 2\n[A] 1\n\"long\"=\"" + std::string(10 << 20, 'y') + "\"\n\"v\"=dword:1\n", true},
  };
  // For each text the validity verdict is checked, then a key New is added. Every non-empty line
  // of the earlier serialization must appear in the changed text in the same order, because pos
  // moves past each match.
  for (const Case& c : cases) {
    WineHive hive(c.text);
    EXPECT_EQ(hive.Valid(), c.valid);
    const std::string again = hive.Serialize();
    ASSERT_TRUE(hive.SetValue(P({"New"}), u"v", Sz("x"), kTicks));
    const std::string changed = hive.Serialize();
    // Everything that was there is still there.
    size_t pos = 0;
    for (size_t line = 0; line < again.size();) {
      const size_t nl = again.find('\n', line);
      const std::string l = again.substr(line, nl == std::string::npos ? std::string::npos : nl - line);
      if (!l.empty()) {
        const size_t at = changed.find(l, pos);
        ASSERT_NE(at, std::string::npos) << l.substr(0, 40);
        pos = at + l.size();
      }
      if (nl == std::string::npos) break;
      line = nl + 1;
    }
  }
  // The blocks before the junk remain readable.
  WineHive partial(cases[3].text);
  RegistryValue v;
  EXPECT_TRUE(partial.GetValue(P({"Volatile Environment"}), u"LOGONSERVER", &v));
  EXPECT_EQ(Text(v), "\\\\ZEFO");
  // A value after a ten-MiB line is still found, and dword:1 is stored as four little-endian
  // bytes.
  WineHive long_line(cases[4].text);
  ASSERT_TRUE(long_line.GetValue(P({"A"}), u"v", &v));
  EXPECT_EQ(v.data, std::string("\1\0\0\0", 4));
}

TEST(WineHiveTest, EscapesRoundTrip) {
  // The samples cover quotes and backslashes, a non-ASCII unit followed by a hex digit or not, an
  // embedded NUL, a control unit followed by the digit 7, and controls that have letter escapes.
  const std::u16string samples[] = {u"plain", u"\"quoted\" \\back\\", u"\u00e9a", u"\u00e9\u00e9", u"\u20acF",
                                    std::u16string(u"n\0ul\x01" u"7x", 7), u"[x]\t\n\r\x1b"};
  for (const std::u16string& s : samples) {
    // A closing quote is appended so that UnescapeHiveText meets its end character; used must then
    // stop just before that quote.
    const std::string escaped = EscapeHiveText(s, '"', '"') + "\"";
    std::u16string back;
    size_t used = 0;
    ASSERT_TRUE(UnescapeHiveText(escaped, '"', &back, &used)) << escaped;
    EXPECT_EQ(back, s) << escaped;
    EXPECT_EQ(used, escaped.size() - 1);
  }
  // A non-ASCII unit is padded to four hex digits when a hex digit follows, because the reader
  // takes up to four; otherwise the shortest form is written.
  EXPECT_EQ(EscapeHiveText(u"\u00e9a", '"', '"'), "\\x00e9a");
  EXPECT_EQ(EscapeHiveText(u"\u00e9z", '"', '"'), "\\xe9z");
}

}  // namespace
}  // namespace zefo
