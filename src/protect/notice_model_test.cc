/*
 * Steps NoticeModel's timers by hand and checks where the notice moves and when it closes.
 */
#include "protect/notice_model.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(NoticeModel, SlidesInRestsAndSlidesOut) {
  NoticeModel n;
  const int screen_w = 1024 * 15, screen_h = 768 * 15;  // 15360 x 11520 twips
  n.Show("Real Time Protection ON", screen_w, screen_h);
  EXPECT_EQ(n.view().left, screen_w - kNoticeWidthTwips);
  EXPECT_EQ(n.view().top, screen_h);
  EXPECT_TRUE(n.view().topmost);
  int ticks = 0;
  while (n.view().slide_in) {
    n.TickSlideIn();
    ++ticks;
  }
  // From 11520 the stop test first holds on the 13th tick, when the top is 9120 (at most 9260);
  // that tick's move leaves the top at 8920.
  EXPECT_EQ(n.view().top, screen_h - 2600) << "rests 2600 twips above the bottom edge";
  EXPECT_EQ(ticks, 13);
  n.Show("", screen_w, screen_h);
  EXPECT_EQ(n.view().message, "Real Time Protection ON") << "showing it again keeps its message";
  n.TickStay();
  EXPECT_TRUE(n.view().slide_out);
  while (n.view().loaded) n.TickSlideOut();
  EXPECT_FALSE(n.view().loaded);
}

TEST(NoticeModel, CloseBelowTheLimitClosesOnTheNextTick) {
  NoticeModel n;
  // At 1080 lines the screen is 16200 twips high, so the top already exceeds 11000 and the first
  // slide-out tick closes the notice.
  n.Show("", 1920 * 15, 1080 * 15);
  EXPECT_EQ(n.view().message, "Real Time Protection is OFF");
  n.ClickClose();
  n.TickSlideOut();
  EXPECT_FALSE(n.view().loaded) << "its top is below 11000 twips already";
}

}  // namespace
}  // namespace zefo
