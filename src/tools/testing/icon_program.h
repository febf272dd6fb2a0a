// A harmless 32-bit PE stub whose resources hold one icon group with one 32 x 32 icon of
// 32 bits per pixel (a blue disc with a white ring on a transparent ground), for the tests and
// the screenshots of lists that show programs' own icons.
#pragma once

#include <cstdint>
#include <string>

namespace zefo {

// rgb: the disc's colour (0xRRGGBB).
std::string IconProgramBytes(uint32_t rgb = 0x1E88E5);

}  // namespace zefo
