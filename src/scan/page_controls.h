// The visible state of a window's controls as plain values: what a page model writes and
// the windows draw. Colours are platform colour values with red in the low byte.
#pragma once

#include <cstdint>
#include <string>

namespace zefo {

using Colour = uint32_t;
constexpr Colour kBlack = 0;
constexpr Colour kRed = 255;
constexpr Colour kDarkRed = 192;
constexpr Colour kGreen = 32768;

struct Label {
  std::string text;
  Colour colour = kBlack;
  bool operator==(const Label&) const = default;
};

struct Button {
  std::string caption;
  bool enabled = true;
  bool operator==(const Button&) const = default;
};

// A progress bar: the value is kept between 0 and the maximum; a maximum below 1 counts as 1.
struct ProgressBar {
  int64_t value = 0;
  int64_t maximum = 100;
  std::string text = "0%";
  void SetMaximum(int64_t m) {
    maximum = m < 1 ? 1 : m;
    if (value > maximum) value = maximum;
  }
  void SetValue(int64_t v) { value = v < 0 ? 0 : v > maximum ? maximum : v; }
  // value * 100 / maximum as a whole number, rounded half up.
  int Percent() const { return static_cast<int>((value * 200 / maximum + 1) / 2); }
};

// A label that belongs to another page model (read and written under that model's lock).
class LabelHandle {
 public:
  virtual ~LabelHandle() = default;
  virtual Label Get() = 0;
  virtual void Set(const Label& label) = 0;
};

}  // namespace zefo
