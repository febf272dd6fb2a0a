/*
 * Tests the detection helpers one by one with handmade bytes, then the verdict pipeline end to end
 * on a fake file system. The helper tests feed built inputs, such as a shell link, an icon image
 * or a PE header, straight to each parser and compare exact names, strings and pixels.
 * PipelineTest puts files, registers their fingerprints under the name Known.M, builds a pipeline
 * over its own lists, and compares the rows its sink collects as name @ path [size]. Some tests
 * also count opens or open handles.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/file_helpers.h"
#include "detection/autorun_check.h"
#include "detection/bytes_text.h"
#include "detection/entry_point_patterns.h"
#include "detection/generic_checks.h"
#include "detection/icon_canvas.h"
#include "detection/member_check.h"
#include "detection/pe_reader.h"
#include "detection/pipeline.h"
#include "detection/section_heuristics.h"
#include "detection/shell_link.h"
#include "platform/fake/fake_file_system.h"
#include "signatures/fingerprint.h"

namespace zefo {
namespace {

// Keeps every char as one byte, zeros included, when the string holds them.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(EntryPointPatternsTest, TextAndWildcardRules) {
  // Expected text: each byte as a comma and its hex digits with no leading zeros, so a zero byte
  // is 0.
  EXPECT_EQ(EntryPointText(Bytes{0x60, 0xE8, 0, 0, 0, 0, 0x5D}), ",60,E8,0,0,0,0,5D");
  EXPECT_EQ(PatternScore("60,E8,1,2", "60,E8,XX,2"), 100);
  EXPECT_EQ(PatternScore("60,E8,1,3", "60,E8,XX,2"), 75);
  EXPECT_EQ(PatternScore("60,E8", "60,E8,XX,2"), 0);  // fewer pieces
  // The candidate is cut by characters: a two-digit number takes the room of later pieces.
  EXPECT_EQ(PatternScore("BB,111,22,33,44,93,E9", "BB,XX,XX,XX,XX,93,E9"), 86);  // "E" against "E9"
  // The search steps past a failed anchor and finds a later one.
  EXPECT_TRUE(WildcardSearch(",60,E8,1,99,60,E8,5,2", "60,E8,XX,2"));
  EXPECT_FALSE(WildcardSearch(",60,E8,1,99", "60,E8,XX,2"));
  const std::string mabezat = ",BB,1,2,3,4,93,E9";
  EXPECT_EQ(MatchEntryPointPatterns(mabezat), "Win32/Mabezat");
  EXPECT_EQ(MatchEntryPointPatterns(",90,90,90,90,90,90,90,90,90" + mabezat), "");  // past the first 30
  EXPECT_EQ(MatchEntryPointPatterns(",90" + std::string(",53,83,EC,44,B8,23,10,40,0,B9,0,0,0,0")), "");
}

TEST(SectionHeuristicsTest, RulesAndTanatosGrade) {
  auto facts = [](std::string last, std::string lf, std::string prev, std::string pf) {
    // The section count follows from whether a previous section is given: 1 without, 2 with.
    return SectionFacts{last, lf, prev, pf, prev.empty() ? 1 : 2};
  };
  // The name is padded with zeros to eight bytes, as section names are stored.
  EXPECT_EQ(CheckSectionHeader(facts(std::string(".text\0\0\0", 8), "E0000020", "", "")), "Win32/Sality");
  EXPECT_EQ(CheckSectionHeader(facts(".reloc", "E2000060", "", "")), "Win32/Virut");
  EXPECT_EQ(CheckSectionHeader(facts(".reloc", "E2000040", "", "")), "");
  EXPECT_EQ(CheckSectionHeader(facts("zefo", "E0000060", ".data", "C00000E0")), "");  // previous ends in E0
  EXPECT_EQ(CheckSectionHeader(facts("data", "40000040", "", "")), "");  // one section never meets rule 2
  const std::string z(8, '\0');
  // Rows come in pairs around the grade limits: for xdata 15000 is graded and 10000 not; 20001 raw
  // bytes over 1 virtual are graded and 20000 not.
  struct Case {
    const char *second, *last;
    uint32_t raw, virt;
    const char* grade;
  } cases[] = {
      {"xdata", ".yxdata", 15000, 15000, "40% Suspect Tanatos"},
      {"xdata", ".yxdata", 10000, 10000, ""},
      {"xdata", ".yxdata", 70000, 70000, "70% Suspect Tanatos"},
      {"abc", "def", 20001, 1, "40% Suspect Tanatos"},
      {"abc", "def", 20000, 1, ""},
      {"abc", "def", 60001, 60001, "50% Suspect Tanatos"},
      {"abc", "def", 10001, 10001, "40% Suspect Tanatos"},
  };
  // Streaming raw into the failure message names the failing row.
  for (const Case& c : cases) EXPECT_EQ(TanatosGrade(c.second, c.last, c.raw, c.virt), c.grade) << c.raw;
}

TEST(AutorunTest, DelimitedText) {
  // Trace: a, b, c after CR LF and two blanks, then the quoted d,e with the trailing x dropped,
  // then f.
  EXPECT_EQ(DelimitedText("a,b\r\n  c\n\"d,e\" x,f"), "abcd,ef");
  EXPECT_EQ(DelimitedText(""), "");
  // An unclosed quote runs to the end of the text.
  EXPECT_EQ(DelimitedText("\"open"), "open");
}

TEST(ShellLinkTest, TargetFromTheItemIdList) {
  // A 0x4C-byte header whose first byte is its own size, 0x4C.
  std::string lnk(0x4C, '\0');
  lnk[0] = 0x4C;
  const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  // The 16 class-id bytes go at offset 4.
  lnk.replace(4, 16, reinterpret_cast<const char*>(clsid), 16);
  lnk[0x14] = 0x01 | 0x20 | static_cast<char>(0x80);  // ID list, arguments, Unicode
  auto item = [](uint8_t type, const std::string& body) {
    std::string i;
    // The size byte counts itself, the zero high byte and the type byte, hence body size plus 3;
    // bodies stay below 253 bytes so one byte holds it.
    i += static_cast<char>(body.size() + 3);
    i += '\0';
    i += static_cast<char>(type);
    return i + body;
  };
  std::string root = item(0x1F, std::string(17, '\x01'));
  std::string drive = item(0x2F, std::string("D:\\\0", 4) + std::string(19, '\0'));
  std::string folder = item(0x31, std::string(11, '\0') + std::string("DIR\0", 4));
  std::string file = item(0x32, std::string(11, '\0') + std::string("X.VBS\0", 6));
  // Two zero bytes end the ID list.
  std::string list = root + drive + folder + file + std::string(2, '\0');
  // The list's 16-bit size, low byte then high, precedes it.
  lnk += static_cast<char>(list.size());
  lnk += '\0';
  lnk += list;
  const std::string args = "//E:VBScript";
  lnk += static_cast<char>(args.size());
  lnk += '\0';
  // With the Unicode flag set, the arguments follow their character count as two bytes per
  // character.
  for (char c : args) {
    lnk += c;
    lnk += '\0';
  }
  ShellLink l = ParseShellLink(lnk);
  EXPECT_TRUE(l.valid);
  // The target joins the drive, folder and file items.
  EXPECT_EQ(l.target_path, "D:\\DIR\\X.VBS");
  EXPECT_EQ(l.arguments, "//E:VBScript");
  // Cut anywhere, the reader stays in bounds and gives what it could read.
  for (size_t n = 0; n < lnk.size(); ++n) ParseShellLink(std::string_view(lnk).substr(0, n));
  EXPECT_FALSE(ParseShellLink("not a link").valid);
}

TEST(IconCanvasTest, MaskAlphaAndBitmapFormat) {
  // A 2 x 2 icon of 32 bits: one opaque red pixel, one half-transparent blue, two transparent.
  Bytes img(40, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) img[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // Info header fields: header size 40, width 2, height 4 (twice the icon's rows, as the AND
  // mask's rows count too), one plane, 32 bits per pixel.
  put(0, 40, 4);
  put(4, 2, 4);
  put(8, 4, 4);
  put(12, 1, 2);
  put(14, 32, 2);
  const uint32_t rows[2][2] = {{0xFF0000FF, 0x80FF0000}, {0, 0}};  // bottom row first: (0,1), (1,1)
  // Each pixel goes in as four little-endian bytes.
  for (auto& row : rows) for (uint32_t px : row) for (int i = 0; i < 4; ++i) img.push_back(static_cast<uint8_t>(px >> (8 * i)));
  img.insert(img.end(), 8, 0);  // AND mask
  IconCanvas canvas;
  ASSERT_TRUE(canvas.Draw(img));
  EXPECT_EQ(canvas.Pixel(0, 0), 0x00FFFFFFu);  // transparent: white stays
  EXPECT_EQ(canvas.Pixel(0, 1), 0x000000FFu);
  EXPECT_EQ(canvas.Pixel(1, 1), 0x00FF7F7Fu);  // half red over white
  // Pixels outside the 2 x 2 icon stay white.
  EXPECT_EQ(canvas.Pixel(5, 5), 0x00FFFFFFu);
  const Bytes bmp = canvas.SaveBitmap();
  // 938 bytes include the 54-byte header of a BMP file.
  ASSERT_EQ(bmp.size(), 938u);
  EXPECT_EQ(bmp[0], 'B');
  // Offset 28 is the bits-per-pixel field: the saved bitmap has 24.
  EXPECT_EQ(bmp[28], 24);
  // PNG-compressed images are refused.
  EXPECT_FALSE(IconCanvas().Draw(B("\x89PNG\r\n\x1a\n" + std::string(40, '\0'))));
}

TEST(MemberCheckTest, PartOneBeforePartTwoAndTheirOrder) {
  auto verdict = [](const std::string& bytes, const std::string& name) {
    // The size is the byte count and no yield hook is given.
    return ArchiveMemberVerdict(B(bytes), static_cast<int32_t>(bytes.size()), name, nullptr);
  };
  EXPECT_EQ(verdict("[autorun]\r\nshellexecute=x.bat", "x.inf"), "Trojan.Autorun.lnk");
  EXPECT_EQ(verdict("[autorun]\r\nshell\\open=y.cmd", "x.INF"), "Trojan.Autorun.Ink");
  EXPECT_EQ(verdict("[autorun]\r\nopen=x.pif", "x.inf"), "Malware Autorun");
  EXPECT_EQ(verdict("MZ IMISSYOU", "a.html"), "Win32/Runonce");
  EXPECT_EQ(verdict("<b>imissyou</b>", "a.hta"), "Infected HTML");
  EXPECT_EQ(verdict("MSCF...MSFT", "a.cab"), "Win32:Malware-Gen");
  EXPECT_EQ(verdict("HELO imissyou", "a.txt"), "FakeMail.R[Vrt]");
  EXPECT_EQ(verdict("MZ X5O!P%@AP", "e.com"), "Heuristic.Eicar !!!");
  // The EICAR text is named only behind MZ; alone it gives no name.
  EXPECT_EQ(verdict("X5O!P%@AP", "e.com"), "");
  EXPECT_EQ(verdict("format c:\\", "a.vbs"), "Gen-ScriptVirut[Scp]");
  // format c: with a backslash is named, without it not.
  EXPECT_EQ(verdict("format c:", "a.vbs"), "");
  EXPECT_EQ(verdict("CurrentVersion\\Run x.pif", "a.ini"), "Wuttara.Generator");
  // 12 of the 13 characters have codes 32 to 57, a majority for the punctuation-and-digits rule.
  EXPECT_EQ(verdict("1,2,3,4,5,6 a", "a.vbs"), "Malware Script");
  EXPECT_EQ(verdict("x.scr", "a.lnk"), "Gen-LnkVirut[lnk]");
}

class PipelineTest : public ::testing::Test {
 protected:
  class Rows : public ResultSink {
   public:
    void AddDetectionRow(const DetectionRecord& r, int scroll) override {
      // Every row must use kScrollAfterRows and the fresh status.
      EXPECT_EQ(scroll, 18);
      EXPECT_EQ(r.status, "Valid\\ Not Deleted");
      // Rows are kept as name @ path [size] so whole lists can be compared.
      rows.push_back(r.name + " @ " + r.path + " [" + r.size + "]");
    }
    std::vector<std::string> rows;
  };

  PipelineTest() { fs_.PutFolder("C:\\app"); }
  // Puts a file and makes the database know its fingerprint as Known.M.
  void PutKnown(const std::string& path, const std::string& bytes) {
    fs_.PutFile(path, bytes);
    // The fingerprint is taken through the same file access the pipeline uses, then the handle is
    // closed.
    int32_t h = OpenFileForRead(fa_, path);
    known_ += "\r\n" + LookupFingerprint(fa_, h) + ":Known.M";
    CloseFile(fa_, h);
    // The table is rebuilt from every line so far, so files put earlier stay known.
    table_ = SignatureTable::FromText("12345678DATE." + known_);
  }
  VerdictPipeline Pipeline(Settings s) {
    PipelineEnvironment env;
    env.files = &fa_;
    env.signatures = &table_;
    env.main_list = &rows_;
    env.realtime_list = &rt_;
    env.app_folder = "C:\\app";
    // Each call to options returns a copy of the captured settings.
    env.options = [s] { return s; };
    return VerdictPipeline(env);
  }
  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  std::string known_;
  SignatureTable table_;
  Rows rows_, rt_;
};

TEST_F(PipelineTest, SizeFilterAndEntryPointTargets) {
  std::string big = "M" + std::string(104857600, 'q');  // 104,857,601 bytes
  PutKnown("C:\\Big.bin", big);
  Settings s;
  s.Store(2, 1);
  Pipeline(s).CheckFile("C:\\Big.bin");
  // 104,857,601 bytes with Store(2, 1) give no row, though the fingerprint is known.
  EXPECT_TRUE(rows_.rows.empty());
  big.resize(104857600);  // same sample bytes, one byte less
  // The table still holds the fingerprint taken of the longer file; the rows show the shorter one
  // matches it.
  fs_.PutFile("C:\\Big.bin", big);
  Pipeline(s).CheckFile("C:\\Big.bin");
  Pipeline(s).CheckProcessFile("C:\\Big.bin");
  Pipeline(s).CheckFileRealTime("C:\\Big.bin");
  // The real-time check adds its row to rt_ only; the process check's row shows the path
  // lower-cased.
  EXPECT_EQ(rows_.rows, (std::vector<std::string>{"Known.M @ C:\\Big.bin [104857600]",
                                                  "Known.M @ c:\\big.bin [104857600]"}));
  EXPECT_EQ(rt_.rows, std::vector<std::string>{"Known.M @ C:\\Big.bin [104857600]"});
  // Every handle the checks opened is closed again.
  EXPECT_EQ(fa_.OpenHandleCount(), 0u);
}

TEST_F(PipelineTest, ArchivesAreScannedFirstAndTheirFailuresEndTheChecks) {
  Settings s;
  s.Store(8, 1);
  // Not an archive at all: the facade answers "unknown" and the file is checked itself.
  PutKnown("C:\\notes.zip", "M plain text");
  Pipeline(s).CheckFile("C:\\notes.zip");
  // 12 bytes: M plus the 11 of plain text.
  EXPECT_EQ(rows_.rows, std::vector<std::string>{"Known.M @ C:\\notes.zip [12]"});
  rows_.rows.clear();
  // "PK" with a damaged directory: the archive layer fails, nothing more is checked.
  PutKnown("C:\\damaged.zip", "PK" + std::string(40, 'M'));
  Pipeline(s).CheckFile("C:\\damaged.zip");
  EXPECT_TRUE(rows_.rows.empty());
  // A gzip named .gz reaches the archive scan: its member is judged by its bytes.
  const char gz[] = "\x1f\x8b\x08\x00\0\0\0\0\0\x03" "\x01\x0c\x00\xf3\xff" "MZ X5O!P%@AP" "\0\0\0\0\x0c\0\0\0";
  fs_.PutFile("C:\\e.txt.gz", std::string(gz, sizeof(gz) - 1));
  Pipeline(s).CheckFile("C:\\e.txt.gz");
  // The row's path joins the archive path and the member name with |>, and its size is the
  // member's 12 bytes.
  EXPECT_EQ(rows_.rows, std::vector<std::string>{"Heuristic.Eicar !!! @ C:\\e.txt.gz|> e.txt [12]"});
}

TEST_F(PipelineTest, HtmlExtractionFailureEndsTheChainWithoutARow) {
  PutKnown("C:\\p.html", "M<SCRIPT LANGUAGE=\"VBSCRIPT\">x");  // no end marker
  Pipeline(Settings()).CheckFile("C:\\p.html");
  // With default settings the failed extraction ends the checks before the known fingerprint can
  // name the file.
  EXPECT_TRUE(rows_.rows.empty());
  Settings off;
  off.Store(3, 0);
  Pipeline(off).CheckFile("C:\\p.html");  // without heuristics the lookup still names it
  EXPECT_EQ(rows_.rows.size(), 1u);
}

TEST_F(PipelineTest, SectionClaimingMoreThanTheFileEndsQuietly) {
  // A PE stub whose entry point starts with 60 and whose last section claims 2 GiB of data.
  std::string pe(1024, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  // Offset 60 holds the offset of the PE header, 0x80.
  pe[60] = static_cast<char>(0x80);
  pe.replace(0x80, 4, std::string("PE\0\0", 4));
  // One section at +6, and characteristics 0x0102 at +22: an executable 32-bit image.
  pe[0x80 + 6] = 1;
  pe[0x80 + 22] = 0x02;
  pe[0x80 + 23] = 0x01;
  pe[0x80 + 40 + 1] = 0x10;  // entry point 0x1000
  // The section table follows the 4-byte signature, the 20-byte file header and a 224-byte
  // optional header.
  const size_t sec = 0x80 + 248;
  pe.replace(sec, 4, "tail");
  pe[sec + 8 + 1] = 0x10;                  // virtual size 0x1000
  pe[sec + 12 + 1] = 0x10;                 // virtual address 0x1000
  pe.replace(sec + 16, 4, "\0\0\0\x7f");   // raw size 0x7F000000
  pe[sec + 20 + 1] = 0x02;                 // raw offset 0x200
  pe[sec + 39] = 0x60;                     // executable, readable
  // Entry point 0x1000 is the start of the section, so its byte sits at raw offset 0x200.
  pe[0x200] = 0x60;
  fs_.PutFile("C:\\claim.exe", pe);
  int32_t h = OpenFileForRead(fa_, "C:\\claim.exe");
  // Expects an empty name, though 0x7F000000 raw bytes are claimed from a 1,024-byte file.
  EXPECT_EQ(CheckPeFile(fa_, h, 0x80, 40), "");
  CloseFile(fa_, h);
}

TEST_F(PipelineTest, EveryCheckOfAFileReadsItThroughItsOneOpen) {
  // One file per check that reads the whole file: a page, a shortcut, a .vmx program, an
  // autorun file, a script, an archive; each is detected, each is opened once.
  std::string vmx = "MZ" + std::string(150001, 'a');
  const std::pair<const char*, std::string> files[] = {
      {"C:\\p.html", "<p>open(\"readme.eml\")</p>"},
      {"C:\\s.lnk", std::string("L\0\0\0\x01\x14\x02\0", 8) + std::string(68, '\0') + "\xEA\x3A\x69"},
      {"C:\\jwgkvsq.vmx", vmx},
      {"C:\\autorun.inf", "; [autorun]\r\nopen=x.bat\r\n"},  // the first two characters are not read
      {"C:\\a.vbs", "WScript.ScriptFullName"},
      {"C:\\e.txt.gz", std::string("\x1f\x8b\x08\x00\0\0\0\0\0\x03\x01\x0c\x00\xf3\xffMZ X5O!P%@AP\0\0\0\0\x0c\0\0\0", 35)},
  };
  std::map<std::string, int> opens;
  // Counts opens per path and returns false so no operation fails.
  fs_.fail_hook = [&](const std::string& op, const std::string& path) {
    if (op == "open") ++opens[path];
    return false;
  };
  Settings archives;
  archives.Store(8, 1);
  for (const auto& [path, bytes] : files) {
    fs_.PutFile(path, bytes);
    // Each file gets its own pipeline with the same settings.
    Pipeline(archives).CheckFile(path);
  }
  EXPECT_EQ(rows_.rows, (std::vector<std::string>{
                            "Infected HTML @ C:\\p.html [25]", "Malware Shorcut @ C:\\s.lnk [79]",
                            "Conficker.Variants[Wrm] @ C:\\jwgkvsq.vmx [150003]",
                            "Malware Autorun @ C:\\autorun.inf [25]", "Malware Script @ C:\\a.vbs [22]",
                            "Heuristic.Eicar !!! @ C:\\e.txt.gz|> e.txt [12]"}));
  // Every check of one file shares its single open.
  for (const auto& [path, bytes] : files) EXPECT_EQ(opens[path], 1) << path;
}

TEST(GenericChecksTest, TheTextsStartDecidesWhereverItLies) {
  const std::string zeros(70, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    const char* verdict;
  } cases[] = {
      {"a.exe", "MSCF....MSFT", "Win32:Malware-Gen"},
      {"a.exe", "M" + zeros + "scf....msft", "Win32:Malware-Gen"},  // the start lies past the first bytes
      {"a.eml", "H" + zeros + "e imissyou", "Malware.Gen"},
      {"a.exe", "MZ" + zeros + "MSCF MSFT", ""},
      {"a.dll", "MSCF" + std::string(10000, 'a') + "MSFT.", "Win32:Malware-Gen"},  // in the tail window
      {"a.exe", "MSCF" + std::string(10000, 'a') + "MSFT" + std::string(4600, 'b'), ""},  // between the windows
      {"a.txt", "MSCF....MSFT", ""},
      {"a.exe", std::string(64, '\0'), ""},
  };
  // Each case gets a fresh file system and its own handle, closed after the check.
  for (const Case& c : cases) {
    FakeFileSystem fs;
    const std::string path = std::string("C:\\") + c.name;
    fs.PutFile(path, c.bytes);
    FileAccess fa(&fs);
    const int32_t h = OpenFileForRead(fa, path);
    // The first eight bytes name the failing case.
    EXPECT_EQ(CheckMalwareGen(fa, path, h, fa.VbFileLen(h)), c.verdict) << c.bytes.substr(0, 8);
    CloseFile(fa, h);
  }
}

TEST(BytesTextTest, HeadAndTailWindows) {
  FakeFileSystem fs;
  std::string content(9001, 'a');
  // Index 4,499 is position 4,500, the last byte of the head window.
  content[4499] = 'b';
  content[4500] = 'c';          // position 4,501: in the tail window (from 4,501 for 9,001 bytes)
  content[9000] = 'z';          // the last byte is outside both windows
  fs.PutFile("C:\\w", content);
  FileAccess fa(&fs);
  int32_t h = OpenFileForRead(fa, "C:\\w");
  Bytes b = ReadHeadAndTail(fa, h, 9001);
  // 4,500 + 4,500 bytes: the head and the tail.
  ASSERT_EQ(b.size(), 9000u);
  EXPECT_EQ(b[4499], 'b');
  EXPECT_EQ(b[4500], 'c');
  EXPECT_EQ(std::string(b.begin(), b.end()).find('z'), std::string::npos);
  CloseFile(fa, h);
}

}  // namespace
}  // namespace zefo
