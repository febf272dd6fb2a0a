#include "unpack/container.h"

namespace zefo {

ContainerList DocumentContainers() {
  ContainerList list;
  return list;
}

}  // namespace zefo
