// The containers of mail, documents and web pages: each reads an object with its format's
// reader and hands out what the reader finds, by the name the format gives, else by a stem
// and the extension the bytes show.
#include <string>

#include "unpack/binhex_reader.h"
#include "unpack/container.h"
#include "unpack/content_kind.h"
#include "unpack/html_normalise.h"
#include "unpack/mail_message.h"
#include "unpack/ole2_native.h"
#include "unpack/ole2_reader.h"
#include "unpack/pdf_reader.h"
#include "unpack/rtf_reader.h"
#include "unpack/tnef_reader.h"
#include "unpack/vba_project.h"

namespace zefo {
namespace {

// The name reported through context.Found for an encrypted PDF when stage options ask for an alert
// rather than a skip reason.
constexpr char kEncryptedPdf[] = "Heuristics.Encrypted.PDF";
// Compared with each stream entry's name: such a stream holds an embedded file, which is handed
// out beside the stream itself.
constexpr char kNativeStream[] = "\x01Ole10Native";
constexpr char kPowerPointStream[] = "PowerPoint Document";
constexpr uint16_t kPowerPointOleObject = 0x1011;  // ExOleObjStg: an embedded object's compound file
// How deep PowerPointObjects follows nested record containers; a container deeper than this is
// passed over without being marked damaged.
constexpr int kPowerPointNesting = 16;

// The object's bytes; false (and the object marked) when they cannot be read.
bool AllBytes(const ScanObject& object, StageContext& context, std::string_view* bytes) {
  // On failure the object is marked unreadable here, so callers just return.
  if (object.bytes->All(bytes)) return true;
  context.Incomplete(object, SkipReason::kUnreadable);
  return false;
}

// The fallback stem for an unnamed find, e.g. Numbered("part", 3) gives "part-3".
std::string Numbered(const char* stem, int n) { return std::string(stem) + "-" + std::to_string(n); }

class MailContainer : public Container {
 public:
  const char* name() const override { return "mime"; }
  bool is_archive() const override { return false; }
  bool Recognise(std::string_view head, const ScanObject&) const override { return LooksLikeMail(head); }
  void Open(const ScanObject& object, StageContext& context) const override {
    std::string_view bytes;
    if (!AllBytes(object, context, &bytes)) return;
    MailLimits limits;
    limits.max_part_bytes = DecodeLimit(context);
    const int depth = context.stage_options().limits.max_recursion;
    // A max_recursion of zero or less means no stage limit, and 64 levels are used instead.
    limits.max_depth = depth > 0 ? depth : 64;
    int n = 0;
    // The part counter goes up once per part the reader hands over, so stems follow the reader's
    // order; the callback gives the reader HandOutFound's result.
    const MailOutcome out = ReadMail(bytes, limits, [&](const std::string& name, const std::string&, std::string_view data) {
      return HandOutFound(context, object, name, Numbered("part", ++n), data);
    });
    // After a stopped read no reason is recorded, even if the outcome also says too deep or
    // damaged.
    if (out.stopped) return;
    if (out.too_deep) context.Incomplete(object, SkipReason::kMaxRecursion);
    // Both reasons can be recorded for the same object.
    if (out.damaged) context.Incomplete(object, SkipReason::kDamaged);
  }
};

class TnefContainer : public Container {
 public:
  const char* name() const override { return "tnef"; }
  bool is_archive() const override { return false; }
  bool Recognise(std::string_view head, const ScanObject&) const override { return LooksLikeTnef(head); }
  void Open(const ScanObject& object, StageContext& context) const override {
    std::string_view bytes;
    if (!AllBytes(object, context, &bytes)) return;
    int n = 0;
    const TnefOutcome out = ReadTnef(bytes, [&](const std::string& name, std::string_view data) {
      return HandOutFound(context, object, name, Numbered("attachment", ++n), data);
    });
    if (!out.stopped && out.damaged) context.Incomplete(object, SkipReason::kDamaged);
  }
};

class BinHexContainer : public Container {
 public:
  const char* name() const override { return "binhex"; }
  bool is_archive() const override { return false; }
  bool Recognise(std::string_view head, const ScanObject&) const override { return LooksLikeBinHex(head); }
  void Open(const ScanObject& object, StageContext& context) const override {
    std::string_view bytes;
    if (!AllBytes(object, context, &bytes)) return;
    BinHexFile file;
    if (!ReadBinHex(bytes, DecodeLimit(context), &file)) return;
    // The data fork is handed out under the stored name, else the stem "binhex"; any refusal ends
    // Open before the damaged mark.
    if (!file.data.empty() && !HandOutFound(context, object, file.name, "binhex", file.data)) return;
    if (!file.resource.empty() &&
        !HandOutFound(context, object, file.name.empty() ? std::string() : file.name + ".rsrc", "binhex-resource",
                      file.resource)) {
      return;
    }
    if (file.damaged) context.Incomplete(object, SkipReason::kDamaged);
  }
};

class Ole2Container : public Container {
 public:
  const char* name() const override { return "ole2"; }
  bool is_archive() const override { return false; }
  bool Recognise(std::string_view head, const ScanObject&) const override { return LooksLikeOle2(head); }
  void Open(const ScanObject& object, StageContext& context) const override {
    std::string_view bytes;
    if (!AllBytes(object, context, &bytes)) return;
    Ole2File file;
    // A compound file that cannot be opened at all yields nothing and is marked damaged.
    if (!file.Open(bytes)) {
      context.Incomplete(object, SkipReason::kDamaged);
      return;
    }
    // Damage starts from the file's own flag and gathers across streams, native objects,
    // PowerPoint records and macros; it is reported once at the end.
    bool damaged = file.damaged();
    const size_t max = DecodeLimit(context);
    std::string data;
    for (const Ole2Entry& e : file.entries()) {
      // Only stream entries with a parent (parent of zero or more) are handed out.
      if (e.type != Ole2File::kStream || e.parent < 0) continue;
      // A failed read marks damage, but the stream is still handed out.
      if (!file.Read(e, max, &data)) damaged = true;
      if (!HandOutFound(context, object, e.path, "stream", data)) return;
      // The embedded file is named by its stored name in the stream's folder, else by the stem
      // "<folder>embedded".
      if (e.name == kNativeStream) {
        NativeFile native;
        if (!ReadOle10Native(data, &native)) {
          damaged = true;
        } else if (!native.bytes.empty()) {
          const std::string folder = Folder(e.path);
          const std::string name = native.name.empty() ? std::string() : folder + native.name;
          if (!HandOutFound(context, object, name, folder + "embedded", native.bytes)) return;
        }
      } else if (e.name == kPowerPointStream) {
        int n = 0;
        // The object counter restarts at zero for each PowerPoint stream.
        if (!PowerPointObjects(object, context, data, 0, max, &n, &damaged)) return;
      }
    }
    // Macros run over every entry index after all streams are out; entries that are not storages
    // return true at once.
    for (size_t i = 0; i < file.entries().size(); ++i) {
      if (!Macros(object, context, file, static_cast<int>(i), max, &damaged)) return;
    }
    if (damaged) context.Incomplete(object, SkipReason::kDamaged);
  }

 private:
  // The path up to and including its last slash, e.g. "a/b/c" gives "a/b/"; a path with no slash
  // gives "".
  static std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }

  // The source of every module of the VBA project in storage `index`, if it holds one.
  static bool Macros(const ScanObject& object, StageContext& context, const Ole2File& file, int index, size_t max,
                     bool* damaged) {
    const Ole2Entry& storage = file.entries()[static_cast<size_t>(index)];
    if (storage.type != Ole2File::kStorage && storage.type != Ole2File::kRoot) return true;
    const Ole2Entry* dir_entry = file.Child(index, "dir");
    // A storage counts as a VBA project only if it has a "dir" stream and a "_VBA_PROJECT" child.
    if (!dir_entry || dir_entry->type != Ole2File::kStream || !file.Child(index, "_VBA_PROJECT")) return true;
    std::string packed, dir;
    if (!file.Read(*dir_entry, max, &packed)) *damaged = true;
    // Any result other than kWhole marks damage, but parsing goes on with whatever was decoded.
    if (DecompressVba(packed, max, &dir) != VbaDecoded::kWhole) *damaged = true;
    std::vector<VbaModule> modules;
    if (!ReadVbaDir(dir, &modules)) *damaged = true;
    for (const VbaModule& m : modules) {
      const Ole2Entry* stream = file.Child(index, m.stream_name);
      if (!stream || stream->type != Ole2File::kStream) {
        *damaged = true;
        continue;
      }
      std::string raw, source;
      if (!file.Read(*stream, max, &raw)) *damaged = true;
      // A text offset past the end of the stream skips that module.
      if (m.text_offset > raw.size()) {
        *damaged = true;
        continue;
      }
      // The module's source is the compressed text that starts at text_offset.
      const VbaDecoded r = DecompressVba(std::string_view(raw).substr(m.text_offset), max, &source);
      // Only kDamaged marks the object; any other result still hands out the decoded source.
      if (r == VbaDecoded::kDamaged) *damaged = true;
      if (source.empty()) continue;
      // Root modules get bare names, while others get the storage path, e.g. storage "Macros/VBA"
      // and module "Module1" give "Macros/VBA/Module1.vba".
      const std::string prefix = storage.type == Ole2File::kRoot ? std::string() : storage.path + "/";
      // Source goes out through HandOut with kVbaSourceKind, not HandOutFound; a refusal stops the
      // whole Open.
      if (!context.HandOut(object, prefix + m.name + ".vba", source, kVbaSourceKind)) return false;
    }
    return true;
  }

  // The embedded objects of a PowerPoint document stream: records (a version and instance,
  // a type, a length) nested in containers; an ExOleObjStg holds a compound file, compressed
  // with zlib after its length when its instance is 1.
  static bool PowerPointObjects(const ScanObject& object, StageContext& context, std::string_view s, int depth,
                                size_t max, int* n, bool* damaged) {
    size_t pos = 0;
    // Each record header is 8 bytes, and trailing bytes shorter than a header are ignored; pos
    // never passes s.size() because lengths are clamped below.
    while (s.size() - pos >= 8) {
      // The first field is little-endian 16-bit: its low 4 bits are the version, where 0xF marks a
      // container, and its upper 12 bits are the instance.
      const uint16_t version = static_cast<uint16_t>(static_cast<unsigned char>(s[pos]) |
                                                     static_cast<unsigned char>(s[pos + 1]) << 8);
      const uint16_t type = static_cast<uint16_t>(static_cast<unsigned char>(s[pos + 2]) |
                                                  static_cast<unsigned char>(s[pos + 3]) << 8);
      uint32_t length = 0;
      // A little-endian 32-bit length, e.g. bytes 10 00 00 00 give 16.
      for (int k = 0; k < 4; ++k) length |= static_cast<uint32_t>(static_cast<unsigned char>(s[pos + 4 + k])) << (8 * k);
      const size_t body_at = pos + 8;
      // A length running past the stream is cut to what remains and marks damage, so the loop
      // still ends.
      if (length > s.size() - body_at) {
        *damaged = true;
        length = static_cast<uint32_t>(s.size() - body_at);
      }
      const std::string_view body = s.substr(body_at, length);
      if ((version & 0xF) == 0xF) {
        // Containers are read again as record lists one level deeper; past kPowerPointNesting
        // their bodies are skipped.
        if (depth < kPowerPointNesting && !PowerPointObjects(object, context, body, depth + 1, max, n, damaged)) {
          return false;
        }
      } else if (type == kPowerPointOleObject) {
        std::string inflated;
        std::string_view found = body;
        // Instance 1 (e.g. a version field of 0x0010) means a 4-byte length precedes a zlib
        // stream, so those 4 bytes are skipped before inflating.
        if ((version >> 4) == 1 && body.size() >= 4) {
          // Inflation that is not whole marks damage, but whatever was inflated is still handed
          // out.
          if (DecodeFlate(body.substr(4), max, &inflated) != PdfDecoded::kWhole) *damaged = true;
          found = inflated;
        }
        // The counter lives behind a pointer, so objects are numbered across nesting levels, e.g.
        // "PowerPoint Document/object-1", "-2".
        if (!found.empty() && !HandOutFound(context, object, std::string(), Numbered("PowerPoint Document/object", ++*n), found)) {
          return false;
        }
      }
      // An empty record still moves forward by its 8-byte header.
      pos = body_at + length;
    }
    return true;
  }
};

class PdfContainer : public Container {
 public:
  const char* name() const override { return "pdf"; }
  bool is_archive() const override { return false; }
  bool Recognise(std::string_view head, const ScanObject&) const override { return LooksLikePdf(head); }
  void Open(const ScanObject& object, StageContext& context) const override {
    std::string_view bytes;
    if (!AllBytes(object, context, &bytes)) return;
    const PdfOutcome out = ReadPdf(bytes, DecodeLimit(context), [&](const PdfStream& s) {
      // Each stream goes out under the name the reader gives, else "obj-" plus its object number.
      return HandOutFound(context, object, s.name, Numbered("obj", s.number), s.bytes);
    });
    // For an encrypted file, damage is not reported; only the alert or the kEncrypted reason is.
    if (out.encrypted) {
      if (context.stage_options().alert_encrypted) {
        context.Found(object, kEncryptedPdf);
      } else {
        context.Incomplete(object, SkipReason::kEncrypted);
      }
      return;
    }
    if (!out.stopped && out.damaged) context.Incomplete(object, SkipReason::kDamaged);
  }
};

class RtfContainer : public Container {
 public:
  const char* name() const override { return "rtf"; }
  bool is_archive() const override { return false; }
  bool Recognise(std::string_view head, const ScanObject&) const override { return LooksLikeRtf(head); }
  void Open(const ScanObject& object, StageContext& context) const override {
    std::string_view bytes;
    if (!AllBytes(object, context, &bytes)) return;
    int n = 0;
    const RtfOutcome out = ReadRtf(bytes, DecodeLimit(context), [&](std::string_view data) {
      const std::string stem = Numbered("object", ++n);
      std::string class_name;
      std::string_view native;
      // Data that is not an OLE1 object is handed out as it stands.
      if (!ReadOle1Object(data, &class_name, &native)) return HandOutFound(context, object, std::string(), stem, data);
      NativeFile file;
      // A "Package" object gives its inner file and that file's name; other classes, or a package
      // that fails to read, give their native bytes unnamed.
      if (class_name == "Package" && ReadPackage(native, &file)) {
        return HandOutFound(context, object, file.name, stem, file.bytes);
      }
      return HandOutFound(context, object, std::string(), stem, native);
    });
    if (!out.stopped && out.damaged) context.Incomplete(object, SkipReason::kDamaged);
  }
};

class HtmlContainer : public Container {
 public:
  const char* name() const override { return "html"; }
  bool is_archive() const override { return false; }
  bool Recognise(std::string_view head, const ScanObject& object) const override {
    // A kind set by the parent, such as an HTML mail part, is enough; otherwise the bytes must
    // show HTML.
    return object.kind == "HTM" || KindOfContent(head) == "HTM";
  }
  void Open(const ScanObject& object, StageContext& context) const override {
    std::string_view bytes;
    if (!AllBytes(object, context, &bytes)) return;
    int n = 0;
    bool going = true;
    ForEachScript(bytes, [&](const std::string& language, std::string_view text) {
      // The language attribute picks VBS or JS; any other language, or none, takes the kind shown
      // by the script text.
      std::string kind = language == "vbscript" || language == "vbs" ? "VBS"
                         : language == "javascript" || language == "jscript" || language == "ecmascript"
                             ? "JS"
                             : KindOfContent(text);
      // Scripts go out through HandOut with the chosen kind and a name from NameForKind, e.g.
      // "script-1.vbs"; a refusal stops the walk.
      going = context.HandOut(object, NameForKind(Numbered("script", ++n), kind), text, kind);
      return going;
    });
    // A refusal while handing out scripts also skips the data URIs.
    if (!going) return;
    n = 0;
    const bool whole = ForEachDataUri(bytes, DecodeLimit(context), [&](const std::string&, std::string_view data) {
      going = HandOutFound(context, object, std::string(), Numbered("data", ++n), data);
      return going;
    });
    // ForEachDataUri reports false when a base64 body does not decode whole or the page ends
    // inside a quoted URI; this is marked only if handing out was not refused.
    if (going && !whole) context.Incomplete(object, SkipReason::kDamaged);
  }
};

}  // namespace

// The list keeps this order; a caller that tries the containers in turn, as the test context does,
// opens an object with the first one whose Recognise accepts it.
ContainerList DocumentContainers() {
  ContainerList list;
  list.push_back(std::make_unique<MailContainer>());
  list.push_back(std::make_unique<TnefContainer>());
  list.push_back(std::make_unique<BinHexContainer>());
  list.push_back(std::make_unique<Ole2Container>());
  list.push_back(std::make_unique<PdfContainer>());
  list.push_back(std::make_unique<RtfContainer>());
  list.push_back(std::make_unique<HtmlContainer>());
  return list;
}

}  // namespace zefo
