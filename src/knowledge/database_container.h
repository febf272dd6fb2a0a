// The .cvd/.cld/.cud containers: a 512-byte header of nine ':'-separated fields, then a tar
// (gzip-compressed or plain) whose NAME.info lists every member with its size and SHA-256.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zefo::knowledge {

struct ContainerHeader {
  std::string magic, build_time, version, signatures, level, md5, signature, builder, build_seconds;
};

struct ContainerMember {
  std::string name;
  std::string bytes;
};

// Reads a container's header and members and checks them against its .info. signed_kind:
// a .cvd/.cld (its header MD5 is checked and its .info may carry a DSIG line). False with
// the reason otherwise.
bool ReadContainer(std::string_view file, bool signed_kind, ContainerHeader* header,
                   std::vector<ContainerMember>* members, std::string* why);

// The tar members of bytes (regular files only). False when the tar is malformed.
bool ReadTar(std::string_view bytes, std::vector<ContainerMember>* members, std::string* why);

}  // namespace zefo::knowledge
