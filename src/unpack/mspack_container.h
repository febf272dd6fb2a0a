// The Microsoft formats libmspack reads: CHM help files, SZDD and KWAJ compressed files,
// and cabinets where libarchive cannot unpack a member (Quantum, damaged folders).
#pragma once

#include <string>
#include <vector>

#include "unpack/container.h"
#include "unpack/member_out.h"
#include "unpack/object_source.h"

namespace zefo {

class MspackContainer : public Container {
 public:
  const char* name() const override { return "mspack"; }
  bool is_archive() const override { return true; }
  bool Recognise(std::string_view head, const ScanObject& object) const override;
  void Open(const ScanObject& object, StageContext& context) const override;
};

// Reads the members of a cabinet named in `names` (none: all of them) through libmspack;
// marks each it cannot.
void ReadCabinetMembers(const ObjectSource& source, const std::vector<std::string>& names, MemberOut& out);

}  // namespace zefo
