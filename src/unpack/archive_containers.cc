#include "unpack/container.h"

namespace zefo {

ContainerList ArchiveContainers() {
  ContainerList list;
  return list;
}

}  // namespace zefo
