/*
 * Gives FileSystem a default ListForWalk built from a kKinds ListFolder, GetAttributes and
 * Identify.
 */
#include "platform/file_system.h"

#include "platform/machine_path.h"

namespace zefo {

Status FileSystem::ListForWalk(const std::string& path, std::vector<FindData>* entries, bool identities) {
  if (!ListFolder(path, entries, Listing::kKinds)) {
    // A failed listing of a folder that exists is kAccessDenied; anything else is kNotFound.
    const uint32_t a = GetAttributes(path);
    if (a != attr::kInvalid && (a & attr::kDirectory)) return Status::Error(Status::Code::kAccessDenied, path);
    return Status::NotFound(path);
  }
  for (FindData& e : *entries) {
    if (identities && !(e.attributes & (attr::kDirectory | attr::kReparsePoint))) {
      e.identified = Identify(JoinMachinePath(path, e.name), &e.identity);
    }
  }
  return Status::Ok();
}

}  // namespace zefo
