#include "shell/page/page_state.h"

#include <algorithm>

#include "shell/page/web_origin.h"

namespace zm {

void PageState::shell_starts(const std::string& address) {
  shell_mark_ = address;
  if (uri_.empty() && first_address_.empty()) first_address_ = address;
}

void PageState::shell_shows_trouble(const std::string& address) {
  trouble_loading_ = address;
  shell_starts(address.empty() ? "about:blank" : address);
}

TopNavigationVerdict PageState::decide(const NavigationAsk& ask) {
  Decision decision{ask.target, TopNavigationVerdict::Allow, LoadStarter::Page, ask.kind};
  const bool main_hop = ask.redirect && ask.main_frame_hop && main_load_;
  if (!ask.redirect && shell_mark_ && *shell_mark_ == ask.target) {
    decision.starter = LoadStarter::Shell;
    shell_mark_.reset();
  } else if (main_hop && main_load_->starter == LoadStarter::Shell) {
    // A hop of the shell's own load, and only of that one: a frame's
    // redirect never moves the view's address.
    decision.starter = LoadStarter::Shell;
  } else if (ask.gesture) {
    decision.starter = LoadStarter::User;
  }
  TopNavigation navigation;
  navigation.rule_url = rule_url_;
  navigation.target_url = ask.target;
  navigation.referrer = ask.referrer;
  navigation.user_gesture = ask.gesture;
  navigation.history = ask.kind != NavigationKind::Other;
  navigation.shell_load = decision.starter == LoadStarter::Shell;
  // Only what this process saw: no frame of another origin was in the
  // document, and no pop-up is open.
  navigation.top_alone = !foreign_frame_ && ask.popups_open == 0;
  decision.verdict = decide_top_navigation(navigation);
  if (main_hop) main_load_ = decision;
  last_decided_ = decision;
  remember(decision);
  return decision.verdict;
}

void PageState::remember(Decision decision) {
  if (pending_.size() >= kMaxPending) {
    pending_.pop_front();
    dropped_ = true;
  }
  pending_.push_back(std::move(decision));
}

void PageState::main_load_started() {
  // A start without a decision of its own (the shell's error page) carries
  // nothing on to redirect hops.
  main_load_ = last_decided_.value_or(Decision{});
  last_decided_.reset();
}

TopNavigationVerdict PageState::pending_verdict(const std::string& uri) const {
  bool found = false;
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    if (it->target != uri) continue;
    found = true;
    // The user's or the shell's own later request for the same address
    // stands on its own; a page's refused one is never outweighed by
    // another page's allowed one.
    if (it->starter != LoadStarter::Page) return it->verdict;
    if (it->verdict == TopNavigationVerdict::Refuse) return TopNavigationVerdict::Refuse;
  }
  if (!found && dropped_) return TopNavigationVerdict::Refuse;
  return TopNavigationVerdict::Allow;
}

void PageState::forget_pending(const std::string& uri) {
  std::erase_if(pending_, [&](const Decision& decision) { return decision.target == uri; });
}

ResponseStep PageState::main_response(const std::string& uri) {
  if (shell_mark_ && *shell_mark_ == uri) {
    shell_mark_.reset();
    forget_pending(uri);
    return ResponseStep::Let;
  }
  const TopNavigationVerdict verdict = pending_verdict(uri);
  forget_pending(uri);
  return verdict == TopNavigationVerdict::Refuse ? ResponseStep::Refuse : ResponseStep::Let;
}

void PageState::frame_response(const std::string& uri) {
  // The oldest decision for the address: the frame's came first, and a
  // top navigation to the same address after it must stay on record.
  auto it = std::ranges::find_if(pending_, [&](const Decision& decision) { return decision.target == uri; });
  if (it != pending_.end()) pending_.erase(it);
}

FailureStep PageState::main_load_failed(const std::string& uri) {
  const bool refused = pending_verdict(uri) == TopNavigationVerdict::Refuse;
  forget_pending(uri);
  main_load_.reset();
  return refused ? FailureStep::Quiet : FailureStep::Show;
}

CommitStep PageState::committed(const std::string& uri, bool can_go_back) {
  if (shell_mark_ && *shell_mark_ == uri) shell_mark_.reset();
  // The engine asks for no decision on the response of its own documents
  // (about:blank): one the rule refused commits all the same, and is taken
  // back at once, to the page it replaced.
  const bool refused = classify_scheme(uri) == SchemeClass::Engine &&
                       pending_verdict(uri) == TopNavigationVerdict::Refuse;
  if (!refused && !uri_.empty()) {
    if (!history_frames_.contains(uri_)) {
      history_order_.push_back(uri_);
      if (history_order_.size() > kMaxHistory) {
        history_frames_.erase(history_order_.front());
        history_order_.pop_front();
      }
    }
    history_frames_[uri_] = foreign_frame_;
  }
  from_history_ = main_load_ && main_load_->kind == NavigationKind::BackForward && main_load_->target == uri;
  if (!refused) {
    // The frames that were there went with the document, and the new one's
    // report as they start; a page the back/forward cache brings back keeps
    // its frames, which do not start again, so it keeps what was known of
    // them (and counts as not alone when nothing was).
    if (from_history_) {
      auto known = history_frames_.find(uri);
      foreign_frame_ = known == history_frames_.end() || known->second;
    } else {
      foreign_frame_ = false;
    }
  }
  const std::string replaced = rule_url_;
  uri_ = uri;
  rule_url_ = rule_address(uri, rule_url_);
  pending_.clear();
  dropped_ = false;
  main_load_.reset();
  last_decided_.reset();
  trouble_shown_ = std::move(trouble_loading_);
  trouble_loading_.clear();
  if (!refused) return KeepPage{};
  if (can_go_back) return GoBack{};
  // Nothing to go back to (the blank page replaced the entry): the page it
  // replaced is loaded again, by the shell.
  if (replaced.empty()) return KeepPage{};
  shell_starts(replaced);
  return LoadAgain{replaced};
}

void PageState::frame_reported(const std::optional<std::string>& origin) {
  // Anything unreadable counts as another origin's: trust is never assumed.
  const auto reported = origin ? web_origin_of(*origin + "/") : std::nullopt;
  if (!reported || reported != web_origin_of(rule_url_)) foreign_frame_ = true;
}

std::string PageState::reload_address() const {
  if (!trouble_shown_.empty()) return trouble_shown_;
  if (!uri_.empty()) return uri_;
  return first_address_;
}

}  // namespace zm
