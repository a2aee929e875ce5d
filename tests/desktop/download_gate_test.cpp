#include "shell/downloads/download_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zm {
namespace {

// One step of a window's life: a page load, a download with or without a
// gesture (and the decision expected), or the user's answer.
struct Step {
  enum Kind { Load, Download, Answer } kind;
  std::string origin = {};
  bool gesture = false;
  DownloadDecision expected = DownloadDecision::Start;
  DownloadAnswer answer = DownloadAnswer::Allow;
};

Step load(std::string origin) { return {Step::Load, std::move(origin)}; }
Step gesture(DownloadDecision expected) { return {Step::Download, {}, true, expected}; }
Step no_gesture(DownloadDecision expected) { return {Step::Download, {}, false, expected}; }
Step answer(DownloadAnswer a) { return {Step::Answer, {}, false, DownloadDecision::Start, a}; }

constexpr auto Start = DownloadDecision::Start;
constexpr auto Hold = DownloadDecision::Hold;
constexpr auto Refuse = DownloadDecision::Refuse;
constexpr const char* kSite = "https://site.test";
constexpr const char* kOther = "https://other.test";

TEST(DownloadGate, OneFreeDownloadPerPageLoadThenAsk) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"gestures always start", {load(kSite), gesture(Start), gesture(Start), gesture(Start)}},
      {"one without a gesture, the next held",
       {load(kSite), no_gesture(Start), no_gesture(Hold), no_gesture(Hold)}},
      {"a gesture does not use up the free one",
       {load(kSite), gesture(Start), no_gesture(Start), no_gesture(Hold)}},
      {"a new page load gives a new free one",
       {load(kSite), no_gesture(Start), no_gesture(Hold), load(kSite), no_gesture(Start), no_gesture(Hold)}},
      {"allowed: the site downloads freely, also after reloads",
       {load(kSite), no_gesture(Start), no_gesture(Hold), answer(DownloadAnswer::Allow), no_gesture(Start),
        load(kSite), no_gesture(Start), no_gesture(Start)}},
      {"allowing one site allows no other",
       {load(kSite), no_gesture(Start), no_gesture(Hold), answer(DownloadAnswer::Allow), load(kOther),
        no_gesture(Start), no_gesture(Hold)}},
      {"denied: refused until the next load, gestures still start",
       {load(kSite), no_gesture(Start), no_gesture(Hold), answer(DownloadAnswer::Deny), no_gesture(Refuse),
        gesture(Start), load(kSite), no_gesture(Start), no_gesture(Hold)}},
      {"before any page", {no_gesture(Start), no_gesture(Hold)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadGate gate;
    int index = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(index++);
      switch (step.kind) {
        case Step::Load: gate.page_committed(step.origin); break;
        case Step::Download: EXPECT_EQ(gate.decide(step.gesture), step.expected); break;
        case Step::Answer: gate.answer(step.answer); break;
      }
    }
  }
}

}  // namespace
}  // namespace zm
