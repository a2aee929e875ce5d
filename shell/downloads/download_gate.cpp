#include "shell/downloads/download_gate.h"

namespace zm {

void DownloadGate::page_committed(const std::string& origin) {
  origin_ = origin;
  used_free_download_ = false;
  denied_ = false;
}

DownloadDecision DownloadGate::decide(bool user_gesture) {
  if (user_gesture || allowed_.contains(origin_)) return DownloadDecision::Start;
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
