/*
 * Tests three small decisions about closing a window, each a function from plain values to an
 * enum, so no real window is needed. fate_on_close says what happens to another window,
 * next_close_step what a close request does now, and view_end what becomes of the view. The tables
 * are walked with EXPECT and a row name, so one wrong row does not hide the others.
 */
#include "shell/window/close_rule.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

// For a window to close along with the other, it must belong to the closing one and also be made
// by the shell or be a modal dialog. The toolkit_popup flag overrides all of that, as the last row
// shows with three flags set. Belonging alone is not enough.
TEST(CloseRule, OnlyTheShellsOwnDependentWindowsGoWithTheClosingOne) {
  const struct {
    const char* name;
    // Each row names just the flags that matter to it and leaves the others at their defaults.
    OtherWindow other;
    OnClose expected;
  } cases[] = {
      {"GTK's tooltip window, last over the closing window",
       {.belongs_to_closing = true, .toolkit_popup = true}, OnClose::Stays},
      {"a menu of the closing window", {.belongs_to_closing = true, .toolkit_popup = true}, OnClose::Stays},
      {"a pop-up the closing window opened", {.belongs_to_closing = true, .made_by_shell = true}, OnClose::ClosesWithIt},
      {"a pop-up opened by that pop-up (transient through it)", {.belongs_to_closing = true, .made_by_shell = true},
       OnClose::ClosesWithIt},
      {"the question about running downloads (modal)", {.belongs_to_closing = true, .modal_dialog = true},
       OnClose::ClosesWithIt},
      {"the print dialog, modal and running its own loop", {.belongs_to_closing = true, .modal_dialog = true},
       OnClose::ClosesWithIt},
      {"a window transient for it that nobody marked and that is not modal", {.belongs_to_closing = true},
       OnClose::Stays},
      {"a pop-up of another window", {.made_by_shell = true}, OnClose::Stays},
      {"a modal dialog of another window", {.modal_dialog = true}, OnClose::Stays},
      {"a toolkit window marked by mistake stays GTK's", {.belongs_to_closing = true, .made_by_shell = true,
                                                          .toolkit_popup = true},
       OnClose::Stays},
  };
  for (const auto& c : cases) EXPECT_EQ(fate_on_close(c.other), c.expected) << c.name;
}

// During a transition three of the ways give Hold. ProgramExit gives Leave instead, so the end of
// the program does not wait and destroys nothing. Outside a transition only UserClose gets Vetoes,
// and the other ways give Go straight away.
TEST(CloseRule, EveryWayWaitsOutTheTransitionAndOnlyTheUsersCloseCanBeKept) {
  const struct {
    const char* name;
    CloseWay way;
    bool in_transition;
    CloseStep expected;
  } cases[] = {
      {"the user's close", CloseWay::UserClose, false, CloseStep::Vetoes},
      {"the user's close during the transition", CloseWay::UserClose, true, CloseStep::Hold},
      {"the destroy command", CloseWay::DestroyCommand, false, CloseStep::Go},
      {"the destroy command during the transition", CloseWay::DestroyCommand, true, CloseStep::Hold},
      {"the page's window.close()", CloseWay::ViewClose, false, CloseStep::Go},
      {"the page's window.close() during the transition", CloseWay::ViewClose, true, CloseStep::Hold},
      {"the program's end", CloseWay::ProgramExit, false, CloseStep::Go},
      {"the program's end during the transition: nothing destroyed", CloseWay::ProgramExit, true, CloseStep::Leave},
  };
  for (const auto& c : cases) EXPECT_EQ(next_close_step(c.way, c.in_transition), c.expected) << c.name;
}

TEST(CloseRule, AViewThatHasBeenInFullscreenIsKeptWhereverItGoes) {
  EXPECT_EQ(view_end(false), ViewEnd::Destroy);
  // The flag is the only input, so having been in fullscreen once decides the outcome, wherever
  // the view is at the time of closing.
  EXPECT_EQ(view_end(true), ViewEnd::KeepUntilExit);
}

}  // namespace
}  // namespace zm
