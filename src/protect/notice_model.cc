/*
 * Steps the notice through its timers. Show loads it once at the bottom right; the slide-in tick
 * raises it until it rests; the stay tick hands over to the slide-out, which lowers it until the
 * view is reset.
 */
#include "protect/notice_model.h"

namespace zefo {

void NoticeModel::Show(const std::string& message, int screen_width, int screen_height) {
  if (!view_.loaded) {
    view_ = NoticeView();
    view_.loaded = true;
    view_.topmost = true;
    view_.top = screen_height;
    view_.left = screen_width - kNoticeWidthTwips;
    view_.slide_in = true;
    view_.stay = true;
    screen_height_ = screen_height;
  }
  if (!message.empty()) view_.message = message;
}

void NoticeModel::TickSlideIn() {
  if (!view_.loaded || !view_.slide_in) return;
  // The slide-in stops once the top is at least 2260 twips above the bottom edge, and the move
  // that follows leaves the notice 200 twips higher.
  if (screen_height_ - (kNoticeHeightTwips + 250) >= view_.top) view_.slide_in = false;
  view_.top -= 200;  // the tick that stops the timer still moves the notice
}

void NoticeModel::TickStay() {
  if (!view_.loaded || !view_.stay) return;
  view_.slide_out = true;
  view_.stay = false;
}

void NoticeModel::TickSlideOut() {
  if (!view_.loaded || !view_.slide_out) return;
  if (view_.top >= 11000) {
    view_ = NoticeView();  // closed
    return;
  }
  view_.top += 300;
}

void NoticeModel::ClickClose() {
  if (view_.loaded) view_.slide_out = true;
}

}  // namespace zefo
