#include "shell/page/navigation_rule.h"

#include "shell/page/web_origin.h"

namespace zm {

SchemeClass classify_scheme(const std::string& url) {
  const std::string scheme = scheme_of(url).value_or("");
  if (scheme == "http" || scheme == "https") return SchemeClass::Web;
  if (scheme == "about" || scheme == "data" || scheme == "blob" || scheme == "javascript")
    return SchemeClass::Engine;
  // Anything that does not parse as an address with a scheme is left to the
  // engine's rules too, as is the program's own origin.
  if (scheme.empty() || scheme == "file" || scheme == "app") return SchemeClass::Local;
  return SchemeClass::External;
}

std::string rule_address(const std::string& committed_url, const std::string& replaced_rule_address) {
  if (classify_scheme(committed_url) == SchemeClass::Engine) return replaced_rule_address;
  return committed_url;
}

TopNavigationVerdict decide_top_navigation(const TopNavigation& navigation) {
  if (navigation.history || navigation.shell_load) return TopNavigationVerdict::Allow;
  // Files, the local app origin and other schemes keep the rules they have.
  const SchemeClass target = classify_scheme(navigation.target_url);
  if (target != SchemeClass::Web && target != SchemeClass::Engine) return TopNavigationVerdict::Allow;
  // A javascript: address runs in the document that is there; it replaces nothing.
  if (navigation.target_url.starts_with("javascript:")) return TopNavigationVerdict::Allow;
  // The program's own pages (the local app origin, which hands over to the
  // workspace by script) are not web pages anyone could take over.
  if (classify_scheme(navigation.rule_url) != SchemeClass::Web) return TopNavigationVerdict::Allow;
  const auto current = web_origin_of(navigation.rule_url);
  // Nothing committed yet (the first load): there is no page for anyone to
  // take over.
  if (!current) return TopNavigationVerdict::Allow;
  // A target of the page's own origin is no safer than another: a frame
  // that could send the top to any of the workspace's addresses without a
  // gesture would find one that forwards (by script, a meta refresh or a
  // Refresh header) wherever it likes.
  if (navigation.user_gesture || navigation.top_alone) return TopNavigationVerdict::Allow;
  // A referrer of any other scheme (the local app origin's pages) is never
  // the web page's own origin.
  if (!navigation.referrer.empty() && web_origin_of(navigation.referrer) == current)
    return TopNavigationVerdict::Allow;
  return TopNavigationVerdict::Refuse;
}

void UserActivation::note_input(Clock::time_point now) {
  last_input_ = now;
  if (unspent_ < capacity_) ++unspent_;
}

bool UserActivation::active(Clock::time_point now) const {
  if (unspent_ == 0) return false;
  return lifetime_.count() == 0 || (now >= last_input_ && now - last_input_ < lifetime_);
}

bool UserActivation::consume(Clock::time_point now) {
  if (!active(now)) return false;
  --unspent_;
  return true;
}

bool may_print(PrintRequest request, bool dialog_open, UserActivation& activation,
               UserActivation::Clock::time_point now) {
  if (dialog_open) return false;
  if (request == PrintRequest::Keyboard) return true;
  return activation.consume(now);
}

}  // namespace zm
