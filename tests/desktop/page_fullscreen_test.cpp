/*
 * Checks that fullscreen asked for by a page stays hidden from whoever reads the window's state,
 * while the user's own fullscreen is reported as it is. Each case plays a sequence of
 * notifications into a fresh PageFullscreen, then report() hands it the geometry and fullscreen
 * flag a real window would have and collects what it passes on. The outcome depends on the order
 * of the calls, since the same final fullscreen state can belong to the page or to the user.
 */
#include "shell/window/page_fullscreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zm {
namespace {

constexpr PhysicalSize kNormalSize{1320, 860};
constexpr PhysicalPosition kNormalPlace{300, 110};
constexpr PhysicalSize kScreenSize{1920, 1080};
constexpr PhysicalPosition kScreenPlace{0, 0};

// What the window would report after a sequence of notifications, given that
// it really is fullscreen (at the screen's size) or not.
struct Seen {
  bool masks;
  bool fullscreen;
};

// While the state masks, the normal geometry must come back even if the real window has the
// screen's; otherwise the real values must pass through unchanged. The geometry is checked here,
// and the two flags are returned for the caller to compare with its case.
Seen report(const PageFullscreen& state, bool really_fullscreen) {
  EXPECT_EQ(state.reported_size(really_fullscreen ? kScreenSize : kNormalSize),
            state.masks_geometry() ? kNormalSize : (really_fullscreen ? kScreenSize : kNormalSize));
  EXPECT_EQ(state.reported_position(really_fullscreen ? kScreenPlace : kNormalPlace),
            state.masks_geometry() ? kNormalPlace : (really_fullscreen ? kScreenPlace : kNormalPlace));
  return {state.masks_geometry(), state.reported_fullscreen(really_fullscreen)};
}

TEST(PageFullscreen, IsNeverTheWindowsState) {
  // The flag after the steps is what the window really is at the end. Masking and a reported
  // fullscreen do not occur together in these cases: masking hides the page's fullscreen, and
  // without it the real flag is reported.
  const struct {
    const char* name;
    std::function<void(PageFullscreen&)> steps;
    bool really_fullscreen;
    bool masks;
    bool reported_fullscreen;
  } cases[] = {
      {"nothing happened", [](PageFullscreen&) {}, false, false, false},
      {"user's own fullscreen", [](PageFullscreen&) {}, true, false, true},
      {"page asked, window not yet fullscreen",
       [](PageFullscreen& s) { s.page_entered(false, kNormalSize, kNormalPlace); }, false, true, false},
      {"page holds the screen",
       [](PageFullscreen& s) {
         s.page_entered(false, kNormalSize, kNormalPlace);
         s.window_fullscreen_changed(true);
       },
       true, true, false},
      {"page left, window manager not done yet",
       [](PageFullscreen& s) {
         s.page_entered(false, kNormalSize, kNormalPlace);
         s.window_fullscreen_changed(true);
         // True says the window is still fullscreen, so masking has to last until the change to
         // false arrives; ending it here would let the screen's size show in between.
         s.page_left(true);
       },
       true, true, false},
      {"page left and window restored",
       [](PageFullscreen& s) {
         s.page_entered(false, kNormalSize, kNormalPlace);
         s.window_fullscreen_changed(true);
         s.page_left(true);
         s.window_fullscreen_changed(false);
       },
       false, false, false},
      {"window manager refused the fullscreen",
       [](PageFullscreen& s) {
         s.page_entered(false, kNormalSize, kNormalPlace);
         // The window never became fullscreen, so no change notification will follow and masking
         // must end in this very call.
         s.page_left(false);
       },
       false, false, false},
      {"window manager ended it on its own",
       [](PageFullscreen& s) {
         s.page_entered(false, kNormalSize, kNormalPlace);
         s.window_fullscreen_changed(true);
         s.window_fullscreen_changed(false);
       },
       false, false, false},
      {"page asked while the user had the window fullscreen",
       [](PageFullscreen& s) { s.page_entered(true, kScreenSize, kScreenPlace); }, true, false, true},
      {"second request keeps the first saved state",
       [](PageFullscreen& s) {
         s.page_entered(false, kNormalSize, kNormalPlace);
         s.window_fullscreen_changed(true);
         // The window now has the screen's geometry. Saving it over the first values would make
         // report() get 1920x1080 where it expects 1320x860.
         s.page_entered(true, kScreenSize, kScreenPlace);
       },
       true, true, false},
      {"re-entered before the restore was confirmed",
       [](PageFullscreen& s) {
         s.page_entered(false, kNormalSize, kNormalPlace);
         s.window_fullscreen_changed(true);
         s.page_left(true);
         // The window is still fullscreen from the page's first request, so the true here must not
         // be taken for the user's own fullscreen, as it is when no request came before.
         s.page_entered(true, kScreenSize, kScreenPlace);
       },
       true, true, false},
      {"the user's fullscreen after the page's",
       [](PageFullscreen& s) {
         s.page_entered(false, kNormalSize, kNormalPlace);
         s.window_fullscreen_changed(true);
         s.page_left(true);
         s.window_fullscreen_changed(false);
         // The change to false ended the page's hold, so this one belongs to the user and is
         // reported.
         s.window_fullscreen_changed(true);
       },
       true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageFullscreen state;
    c.steps(state);
    const Seen seen = report(state, c.really_fullscreen);
    EXPECT_EQ(seen.masks, c.masks);
    EXPECT_EQ(seen.fullscreen, c.reported_fullscreen);
  }
}

}  // namespace
}  // namespace zm
