// The document containers over Debian's clamav-testfiles (when installed) and over cut and
// spoilt copies of them: the test program is found inside each, and a broken copy gives what
// it can and a reason, never a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "unpack/container.h"
#include "unpack/content_kind.h"

namespace zefo {
namespace {

// The tests that read samples from here skip when clam.exe cannot be read.
const char kTestFiles[] = "/usr/share/clamav-testfiles/";

// A path that cannot be read gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A stage context that opens what is handed out with the same containers, to a depth.
class OpeningContext : public StageContext {
 public:
  OpeningContext() : files_(nullptr), containers_(DocumentContainers()) {}
  Entry entry() const override { return Entry::kFile; }
  const Settings& options() const override { return settings_; }
  const StageOptions& stage_options() const override { return stage_options_; }
  FileAccess& files() const override { return files_; }
  WalkMemo* walk() const override { return nullptr; }
  // Every name is recorded, and scanning always goes on.
  bool Found(const ScanObject& object, const std::string& name) override {
    found.push_back(name);
    return true;
  }
  // Reasons are keyed by object path, so a test can look up the root by the name it opened.
  void Incomplete(const ScanObject& object, SkipReason reason) override { reasons[object.path].push_back(reason); }
  bool HandOut(const ScanObject& container, const std::string& name, std::string_view bytes,
               const std::string& kind) override {
    // A cap of 2000 handed objects for the whole run; after that, refusals end the containers,
    // which keeps spoilt inputs bounded.
    if (++objects > 2000) return false;
    // held lives only for this call: the child is opened at once, and a copy of its bytes is kept
    // in handed.
    ObjectBytes held(bytes);
    ScanObject child;
    // Paths join container and child with "|> ", e.g. "m.eml|> part-1.htm".
    child.path = container.path + "|> " + name;
    child.name = name;
    child.depth = container.depth + 1;
    child.kind = kind;
    child.bytes = &held;
    handed.emplace_back(child.path, std::string(bytes));
    // Children are opened only below depth 8; deeper ones are recorded but not opened.
    if (child.depth < 8) Open(child);
    return true;
  }
  bool Ended() const override { return false; }

  void Open(const ScanObject& object) {
    // Only the first container whose Recognise accepts the head opens the object.
    const std::string_view head = object.bytes->Head(kRecogniseBytes);
    for (const auto& c : containers_) {
      if (c->Recognise(head, object)) {
        c->Open(object, *this);
        return;
      }
    }
  }
  void OpenBytes(const std::string& name, const std::string& bytes) {
    ObjectBytes held(bytes);
    ScanObject root;
    root.path = name;
    root.name = name;
    root.bytes = &held;
    Open(root);
  }
  // Compares whole contents, so a partial or extended copy does not count.
  bool Holds(const std::string& bytes) const {
    for (const auto& h : handed) {
      if (h.second == bytes) return true;
    }
    return false;
  }

  std::vector<std::pair<std::string, std::string>> handed;
  std::map<std::string, std::vector<SkipReason>> reasons;
  std::vector<std::string> found;
  int objects = 0;
  StageOptions stage_options_;

 private:
  Settings settings_;
  mutable FileAccess files_;
  ContainerList containers_;
};

const char* const kSamples[] = {"clam.mail",       "clam.exe.mbox.base64", "clam.exe.mbox.uu", "clam.tnef",
                                "clam.exe.binhex", "clam.ole.doc",         "clam.ppt",         "clam.pdf",
                                "clam.exe.rtf",    "clam.exe.html"};

TEST(DocumentContainersTest, TestProgramFoundInEachSample) {
  const std::string program = ReadFile(std::string(kTestFiles) + "clam.exe");
  if (program.empty()) GTEST_SKIP() << "clamav-testfiles is not installed";
  for (const char* sample : kSamples) {
    OpeningContext context;
    context.OpenBytes(sample, ReadFile(std::string(kTestFiles) + sample));
    EXPECT_TRUE(context.Holds(program)) << sample;
    // The uuencoded sample's "end" line is cut short: it is damaged, and read.
    EXPECT_EQ(context.reasons.empty(), std::string(sample) != "clam.exe.mbox.uu") << sample;
  }
}

TEST(DocumentContainersTest, CutAndSpoiltSamplesEndInAReason) {
  const std::string program = ReadFile(std::string(kTestFiles) + "clam.exe");
  if (program.empty()) GTEST_SKIP() << "clamav-testfiles is not installed";
  for (const char* sample : kSamples) {
    const std::string bytes = ReadFile(std::string(kTestFiles) + sample);
    int damaged = 0, cuts = 0;
    // About 97 cuts per sample from 16 bytes upward, with a step of at least 1, e.g. a 9700-byte
    // file steps by 100.
    for (size_t keep = 16; keep < bytes.size(); keep += std::max<size_t>(1, bytes.size() / 97)) {
      OpeningContext context;
      context.OpenBytes(sample, bytes.substr(0, keep));
      ++cuts;
      damaged += !context.reasons.empty();
      // Every fourth byte changed: what is read stays within the bytes.
      std::string spoilt = bytes.substr(0, keep);
      // The start offset shifts with keep % 5, so different cuts spoil different bytes; this run
      // is only required not to crash.
      for (size_t i = 8 + keep % 5; i < spoilt.size(); i += 4) spoilt[i] = static_cast<char>(spoilt[i] ^ 0x5A);
      OpeningContext other;
      other.OpenBytes(sample, spoilt);
    }
    // At least one cut of each sample must end with a reason recorded.
    EXPECT_GT(damaged, 0) << sample << " of " << cuts;
  }
}

TEST(DocumentContainersTest, EncryptedPdfIsSaidOrNamed) {
  // The trailer's /Encrypt entry is what the test expects to be taken as encryption.
  const std::string pdf = "%PDF-1.4\n1 0 obj << /Length 3 >>\nstream\nabc\nendstream endobj\ntrailer << /Encrypt 2 0 R >>\n";
  OpeningContext skipped;
  skipped.OpenBytes("e.pdf", pdf);
  ASSERT_EQ(skipped.reasons["e.pdf"].size(), 1u);
  EXPECT_EQ(skipped.reasons["e.pdf"][0], SkipReason::kEncrypted);
  OpeningContext alerted;
  alerted.stage_options_.alert_encrypted = true;
  alerted.OpenBytes("e.pdf", pdf);
  // With alert_encrypted set, the alert name is found instead of a skip reason being recorded.
  EXPECT_EQ(alerted.found, std::vector<std::string>{"Heuristics.Encrypted.PDF"});
}

TEST(DocumentContainersTest, UnnamedObjectsGetTheirKindsExtension) {
  const std::string mail =
      "From: a@example.com\nTo: b@example.com\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/html\n\n<html><body><script language=vbscript>Set s = CreateObject(\"x\")</script>"
      "</body></html>\n--b\nContent-Type: application/octet-stream; name=keep.name\n\n[autorun]\nopen=x.exe\n--b--\n";
  OpeningContext context;
  context.OpenBytes("m.eml", mail);
  std::vector<std::string> paths;
  for (const auto& h : context.handed) paths.push_back(h.first);
  // The unnamed HTML part takes the ".htm" extension from its kind, while the named part keeps
  // "keep.name" even though its bytes look like INF.
  EXPECT_EQ(paths, (std::vector<std::string>{"m.eml|> part-1.htm", "m.eml|> part-1.htm|> script-1.vbs",
                                             "m.eml|> keep.name"}));
}

}  // namespace
}  // namespace zefo
