/*
 * Builds the archive container list: a fresh instance of each of three archive container classes,
 * owned by the returned list.
 */
#include "unpack/container.h"
#include "unpack/libarchive_container.h"
#include "unpack/mspack_container.h"
#include "unpack/squashfs_container.h"

namespace zefo {

ContainerList ArchiveContainers() {
  ContainerList list;
  list.push_back(std::make_unique<LibarchiveContainer>());
  list.push_back(std::make_unique<MspackContainer>());
  list.push_back(std::make_unique<SquashfsContainer>());
  return list;
}

}  // namespace zefo
