/*
 * Plays short histories of a window against DownloadGate and checks the decision for each
 * download. A row is a list of steps made by small helper functions, and the loop turns each step
 * into one call on the gate. Decisions depend on everything that came before, so the order of
 * steps within a row is the test itself. The state involved is the presses not yet used, the one
 * free download per page load, and the user's answer for a site.
 */
#include "shell/downloads/download_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zm {
namespace {

// One step of a window's life: a page load, a key or button the user
// pressed, a download with or without a gesture (and the decision expected),
// or the user's answer.
struct Step {
  // Decides which of the other fields are read: origin for Load, gesture and expected for
  // Download, answer for Answer. The rest keep their defaults and are ignored.
  enum Kind { Load, Press, Download, Answer } kind;
  std::string origin = {};
  bool gesture = false;
  DownloadDecision expected = DownloadDecision::Start;
  DownloadAnswer answer = DownloadAnswer::Allow;
};

// These helpers fill Step by position, so a change in the order of its fields must be followed
// here.
Step load(std::string origin) { return {Step::Load, std::move(origin)}; }
Step press() { return {Step::Press}; }
Step gesture(DownloadDecision expected) { return {Step::Download, {}, true, expected}; }
Step no_gesture(DownloadDecision expected) { return {Step::Download, {}, false, expected}; }
Step answer(DownloadAnswer a) { return {Step::Answer, {}, false, DownloadDecision::Start, a}; }

constexpr auto Start = DownloadDecision::Start;
constexpr auto Hold = DownloadDecision::Hold;
constexpr auto Refuse = DownloadDecision::Refuse;
constexpr const char* kSite = "https://site.test";
constexpr const char* kOther = "https://other.test";

// A download with a gesture uses up a stored press. Without a press to use, or without a gesture,
// it takes the page's free one, and after that it is held. Six presses followed by gestures give
// five starts, four from stored presses and one free, so at most four presses are kept. After a
// denial the result is Refuse instead of Hold, but a fresh press with a gesture still starts, and
// the next load brings back the free one.
TEST(DownloadGate, OnePerPressOneFreePerPageLoadThenAsk) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"each press lets one download with a gesture start",
       {load(kSite), press(), gesture(Start), press(), gesture(Start), press(), gesture(Start), no_gesture(Start),
        no_gesture(Hold)}},
      {"one press and many downloads with a gesture: one for it, the free one, then held",
       {load(kSite), press(), gesture(Start), gesture(Start), gesture(Hold), gesture(Hold)}},
      {"a gesture the program saw no press for counts as none", {load(kSite), gesture(Start), gesture(Hold)}},
      {"a few presses are kept, not more",
       {load(kSite), press(), press(), press(), press(), press(), press(), gesture(Start), gesture(Start),
        gesture(Start), gesture(Start), gesture(Start), gesture(Hold)}},
      {"presses do not outlive their page",
       {load(kSite), press(), load(kSite), gesture(Start), gesture(Hold)}},
      {"one without a gesture, the next held",
       {load(kSite), no_gesture(Start), no_gesture(Hold), no_gesture(Hold)}},
      {"a press without a gesture lets nothing more start",
       {load(kSite), press(), no_gesture(Start), no_gesture(Hold)}},
      {"a gesture does not use up the free one",
       {load(kSite), press(), gesture(Start), no_gesture(Start), no_gesture(Hold)}},
      {"a new page load gives a new free one",
       {load(kSite), no_gesture(Start), no_gesture(Hold), load(kSite), no_gesture(Start), no_gesture(Hold)}},
      {"allowed: the site downloads freely, also after reloads",
       {load(kSite), no_gesture(Start), no_gesture(Hold), answer(DownloadAnswer::Allow), no_gesture(Start),
        load(kSite), no_gesture(Start), no_gesture(Start)}},
      {"allowing one site allows no other",
       {load(kSite), no_gesture(Start), no_gesture(Hold), answer(DownloadAnswer::Allow), load(kOther),
        no_gesture(Start), no_gesture(Hold)}},
      {"denied: refused until the next load, a press with a gesture still starts",
       {load(kSite), no_gesture(Start), no_gesture(Hold), answer(DownloadAnswer::Deny), no_gesture(Refuse),
        gesture(Refuse), press(), gesture(Start), load(kSite), no_gesture(Start), no_gesture(Hold)}},
      {"before any page", {no_gesture(Start), no_gesture(Hold)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new gate for each row, so no presses, answers or used free downloads carry over.
    DownloadGate gate;
    int index = 0;
    for (const Step& step : c.steps) {
      // Adds the position of the step to the trace, since the same step often occurs several times
      // in one row.
      SCOPED_TRACE(index++);
      switch (step.kind) {
        case Step::Load: gate.page_committed(step.origin); break;
        case Step::Press: gate.user_input(); break;
        // EXPECT lets the history run on after a wrong decision, so the later steps are still
        // checked.
        case Step::Download: EXPECT_EQ(gate.decide(step.gesture), step.expected); break;
        case Step::Answer: gate.answer(step.answer); break;
      }
    }
  }
}

}  // namespace
}  // namespace zm
