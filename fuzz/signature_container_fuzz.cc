// Arbitrary bytes as a .cud/.cvd container.
#include <string>
#include <vector>

#include "knowledge/database_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zefo::knowledge;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ContainerHeader header;
  std::vector<ContainerMember> members;
  std::string why;
  // The input's length parity picks the second argument, so both of its values get inputs.
  ReadContainer(bytes, size % 2, &header, &members, &why);
  // Cleared so that ReadTar starts from an empty list instead of appending to what ReadContainer
  // left.
  members.clear();
  ReadTar(bytes, &members, &why);
  return 0;
}
