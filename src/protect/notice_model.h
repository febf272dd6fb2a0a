// frMases, the sliding notice: it comes up from the screen's bottom edge at its right in
// 50 ms steps of 200 twips, rests 5000 ms from its load, then slides down in steps of 300
// twips and closes once its top is at 11000 twips or below. Positions are in twips.
#pragma once

#include <string>

namespace zefo {

constexpr int kNoticeWidthTwips = 4695, kNoticeHeightTwips = 2010;
constexpr int kNoticeStepMs = 50, kNoticeStayMs = 5000;

struct NoticeView {
  bool loaded = false;
  bool topmost = false;
  int left = 0, top = 0;  // twips
  std::string title = "Real - Time Protection";
  std::string message = "Real Time Protection is OFF";
  bool slide_in = false, stay = false, slide_out = false;  // the three timers
  bool close_highlight = false;  // the second picture over the close picture
};

class NoticeModel {
 public:
  // Shows the notice (loading it at the screen's bottom right when it is not open) and then
  // sets the message; empty text keeps the message it shows.
  void Show(const std::string& message, int screen_width_twips, int screen_height_twips);
  void TickSlideIn();   // every 50 ms
  void TickStay();      // 5000 ms after loading
  void TickSlideOut();  // every 50 ms
  void ClickClose();    // the close picture starts the slide-out
  void HoverWindow() { view_.close_highlight = true; }
  void HoverClose() { view_.close_highlight = false; }
  const NoticeView& view() const { return view_; }

 private:
  NoticeView view_;
  int screen_height_ = 0;
};

}  // namespace zefo
