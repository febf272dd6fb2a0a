/*
 * Opens a signature container. It splits the 512-byte text header into ':' fields, optionally
 * checks the payload's MD5 against the header, and inflates a gzip payload or takes the payload as
 * plain tar. It then collects the tar's regular-file members. The member whose name ends in .info
 * serves as a manifest: its first line must repeat the header, and every other member except
 * COPYING must be listed in it with its exact size and SHA-256. Only those listed members are
 * returned. ReadTar can also be used on its own.
 */
#include "knowledge/database_container.h"

#include <zlib.h>

#include <map>

#include "knowledge/digest.h"

namespace zefo::knowledge {
namespace {

// Splits on every ':' and keeps empty fields, so "a::b" gives three fields and "" gives one empty
// field.
std::vector<std::string> Fields(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(':', start);
    out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

bool Gunzip(std::string_view in, std::string* out, std::string* why) {
  z_stream z{};
  // Adding 16 to MAX_WBITS makes zlib expect a gzip wrapper rather than a raw zlib stream.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return *why = "cannot inflate", false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  char buf[65536];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      return *why = "damaged compressed payload", false;
    }
    out->append(buf, sizeof buf - z.avail_out);
    // Output is capped at 4 GiB, so a small payload cannot expand without bound.
    if (out->size() > (size_t{1} << 32)) {
      inflateEnd(&z);
      return *why = "payload too large", false;
    }
  } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return *why = "truncated compressed payload", false;
  return true;
}

// Strips trailing spaces and NULs, the padding used in header fields.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

bool ReadTar(std::string_view bytes, std::vector<ContainerMember>* members, std::string* why) {
  size_t at = 0;
  // Each 512-byte header is followed by the member's data, padded to a multiple of 512. Running
  // out of whole blocks ends the walk without error.
  while (at + 512 <= bytes.size()) {
    const std::string_view h = bytes.substr(at, 512);
    if (h.find_first_not_of('\0') == std::string_view::npos) return true;  // the end blocks
    std::string name(h.substr(0, 100));
    name = name.substr(0, name.find('\0'));
    std::string prefix(h.substr(345, 155));
    prefix = prefix.substr(0, prefix.find('\0'));
    // The ustar prefix is joined with '/' only when the magic reads ustar. Any name containing '/'
    // is refused below.
    if (h.substr(257, 5) == "ustar" && !prefix.empty()) name = prefix + "/" + name;
    uint64_t size = 0;
    // Size is the 12-byte octal field. Spaces and NULs are skipped as padding, and any other byte
    // is an error.
    for (char c : h.substr(124, 12)) {
      if (c >= '0' && c <= '7') size = size * 8 + uint64_t(c - '0');
      else if (c != ' ' && c != '\0') return *why = "malformed tar header", false;
    }
    const char type = h[156];
    at += 512;
    // Compared against the bytes that remain, so a huge size cannot overflow at.
    if (size > bytes.size() - at) return *why = "truncated tar member", false;
    if (name.find('/') != std::string::npos) return *why = "Slash separators are not allowed in CVD", false;
    // Only regular files, type '0' or the older NUL type, are kept. Other entries are skipped, but
    // their data is still stepped over.
    if (type == '0' || type == '\0') members->push_back({name, std::string(bytes.substr(at, size))});
    // Rounds up to whole blocks, so a size of 700 advances 1024.
    at += (size + 511) / 512 * 512;
  }
  return true;
}

bool ReadContainer(std::string_view file, bool signed_kind, ContainerHeader* header,
                   std::vector<ContainerMember>* members, std::string* why) {
  if (file.size() < 512) return *why = "Not a CVD file", false;
  std::string head(file.substr(0, 512));
  // The header text stops at its first NUL and loses trailing padding before it is split.
  head = Trim(head.substr(0, head.find('\0')));
  const std::vector<std::string> f = Fields(head);
  if (f.size() < 9 || f[0] != "ClamAV-VDB") return *why = "Not a CVD file", false;
  *header = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], Trim(f[8])};
  const std::string_view payload = file.substr(512);
  if (signed_kind) {
    // For signed kinds, an empty or "X" signature field is refused. The MD5 of everything after
    // the 512-byte header must then equal the header's md5 field.
    if (header->signature.empty() || header->signature == "X") return *why = "Can't verify database integrity", false;
    if (DigestHex(DigestKind::kMd5, payload) != header->md5) return *why = "Can't verify database integrity", false;
  }
  std::string tar;
  // Gzip is recognised by its two magic bytes, 0x1f 0x8b. Anything else is read as tar directly.
  if (payload.size() >= 2 && uint8_t(payload[0]) == 0x1f && uint8_t(payload[1]) == 0x8b) {
    if (!Gunzip(payload, &tar, why)) return false;
  } else {
    tar = std::string(payload);
  }
  std::vector<ContainerMember> all;
  if (!ReadTar(tar, &all, why)) return false;
  const ContainerMember* info = nullptr;
  for (const ContainerMember& m : all) {
    // If several names end in .info, the last one wins.
    if (m.name.size() > 5 && m.name.compare(m.name.size() - 5, 5, ".info") == 0) info = &m;
  }
  if (!info) return *why = "Corrupted CVD header", false;
  std::string_view text = info->bytes;
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string line(text.substr(0, nl));
    // CRLF line ends are accepted.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  if (lines.empty()) return *why = "Corrupted CVD header", false;
  const std::vector<std::string> again = Fields(lines[0]);
  if (again.size() < 9) return *why = "Corrupted CVD header", false;
  // The .info's first line must repeat header fields 0-4, 7 and 8, compared after trimming. Fields
  // 5 and 6, the md5 and the signature, are not compared.
  for (int i : {0, 1, 2, 3, 4, 7, 8}) {
    if (Trim(again[size_t(i)]) != Trim(f[size_t(i)])) return *why = "Corrupted CVD header", false;
  }
  std::map<std::string, std::pair<uint64_t, std::string>> listed;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // A DSIG: line is passed over only for signed kinds. In other kinds it is parsed as an entry.
    if (signed_kind && lines[i].rfind("DSIG:", 0) == 0) continue;
    const std::vector<std::string> e = Fields(lines[i]);
    // An entry is name:size:digest, with a decimal size and a 64-character digest. The line number
    // in the error is 1-based.
    if (e.size() != 3 || e[2].size() != 64 || e[1].empty() ||
        e[1].find_first_not_of("0123456789") != std::string::npos) {
      return *why = "dbinfo error: malformed line " + std::to_string(i + 1), false;
    }
    // A later entry with the same name replaces the earlier one.
    listed[e[0]] = {std::stoull(e[1]), e[2]};
  }
  if (listed.empty()) return *why = "dbinfo error", false;
  for (const ContainerMember& m : all) {
    // The .info itself and COPYING need no listing.
    if (&m == info || m.name == "COPYING") continue;
    const auto it = listed.find(m.name);
    if (it == listed.end()) return *why = "File " + m.name + " not found in .info", false;
    // Both the listed size and the digest must match. The digest is compared as text with
    // DigestHex's output.
    if (it->second.first != m.bytes.size() || it->second.second != DigestHex(DigestKind::kSha256, m.bytes)) {
      return *why = "Invalid checksum for file " + m.name, false;
    }
    members->push_back(m);
  }
  return true;
}

}  // namespace zefo::knowledge
