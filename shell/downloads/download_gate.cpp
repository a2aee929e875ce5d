/*
 * Chooses start, hold or refuse for a download from per-page state that page_committed resets and
 * from allowed origins that outlast page loads.
 */
#include "shell/downloads/download_gate.h"

namespace zm {

void DownloadGate::page_committed(const std::string& origin) {
  origin_ = origin;
  used_free_download_ = false;
  denied_ = false;
  presses_.clear();
}

void DownloadGate::user_input() {
  presses_.note_input(UserActivation::Clock::now());
}

DownloadDecision DownloadGate::decide(bool user_gesture) {
  if (allowed_.contains(origin_)) return DownloadDecision::Start;
  // The press is consumed only for a gesture download; with one press noted, two such downloads
  // start, the second on the free pass, and a third is held.
  if (user_gesture && presses_.consume(UserActivation::Clock::now())) return DownloadDecision::Start;
  if (denied_) return DownloadDecision::Refuse;
  if (!used_free_download_) {
    used_free_download_ = true;
    return DownloadDecision::Start;
  }
  return DownloadDecision::Hold;
}

void DownloadGate::answer(DownloadAnswer answer) {
  if (answer == DownloadAnswer::Allow) allowed_.insert(origin_);
  else denied_ = true;
}

}  // namespace zm
