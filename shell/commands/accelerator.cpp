/*
 * Turns a page's accelerator text into the toolkit's accelerator string, or fails with an error
 * that quotes the input. The text is split on "+" into tokens: those before the last must be
 * modifiers, and the last must be a key. Two lookups, both ignoring letter case, translate the
 * tokens, and one unknown token rejects the whole accelerator. The code keeps no state between
 * calls.
 */
#include "shell/commands/accelerator.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace zm {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can be.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Each modifier has its own bit, so a set of them fits in one unsigned.
enum Modifier : unsigned { kControl = 1, kShift = 2, kAlt = 4, kSuper = 8 };

std::optional<Modifier> modifier(std::string_view token) {
  static const std::pair<std::string_view, Modifier> kModifiers[] = {
      {"ctrl", kControl},       {"control", kControl},          {"cmdorctrl", kControl},
      {"cmdorcontrol", kControl}, {"commandorcontrol", kControl}, {"commandorctrl", kControl},
      {"cmd", kSuper},          {"command", kSuper},            {"super", kSuper},
      {"meta", kSuper},         {"alt", kAlt},                  {"option", kAlt},
      {"shift", kShift},
  };
  const std::string name = lower(token);
  for (auto [known, value] : kModifiers)
    if (name == known) return value;
  return std::nullopt;
}

// One-character tokens and longer names take separate paths. A letter comes out in lower case, so
// "S" and "s" both give "s" and Shift has to be written as its own modifier.
std::optional<std::string> key(std::string_view token) {
  if (token.size() == 1) {
    const unsigned char c = token.front();
    if (std::isalnum(c)) return std::string(1, char(std::tolower(c)));
    static const std::pair<char, std::string_view> kPunctuation[] = {
        {'=', "equal"},       {'-', "minus"},        {',', "comma"},     {'.', "period"},
        {'/', "slash"},       {';', "semicolon"},    {'\'', "apostrophe"}, {'[', "bracketleft"},
        {']', "bracketright"}, {'\\', "backslash"},  {'`', "grave"},     {'+', "plus"},
    };
    for (auto [known, name] : kPunctuation)
      if (token.front() == known) return std::string(name);
    return std::nullopt;
  }
  const std::string name = lower(token);
  // Two- and three-character names starting with "f" can only be function keys, as no entry in
  // kNamed starts with that letter. "F12" builds 1, then 1 * 10 + 2 = 12; "F0", "F05" and "F25"
  // are refused below.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
      number = number * 10 + (name[i] - '0');
    }
    if (name[1] == '0' || number < 1 || number > 24) return std::nullopt;
    return "F" + std::to_string(number);
  }
  static const std::pair<std::string_view, std::string_view> kNamed[] = {
      {"space", "space"},       {"enter", "Return"},      {"return", "Return"},
      {"tab", "Tab"},           {"escape", "Escape"},     {"esc", "Escape"},
      {"backspace", "BackSpace"}, {"delete", "Delete"},   {"del", "Delete"},
      {"insert", "Insert"},     {"home", "Home"},         {"end", "End"},
      {"pageup", "Page_Up"},    {"pagedown", "Page_Down"}, {"up", "Up"},
      {"arrowup", "Up"},        {"down", "Down"},         {"arrowdown", "Down"},
      {"left", "Left"},         {"arrowleft", "Left"},    {"right", "Right"},
      {"arrowright", "Right"},  {"plus", "plus"},         {"minus", "minus"},
      {"printscreen", "Print"},
  };
  for (auto [known, keysym] : kNamed)
    if (name == known) return std::string(keysym);
  return std::nullopt;
}

}  // namespace

Result<std::string> accelerator_to_toolkit(std::string_view accelerator) {
  const Error invalid{"invalid accelerator: \"" + std::string(accelerator) + "\""};
  std::string_view rest = accelerator;
  // A "+" key at the end ("Ctrl++") cannot be split on "+".
  std::optional<std::string_view> last;
  if (rest == "+") {
    last = rest;
    rest = {};
  } else if (rest.ends_with("++")) {
    // "Ctrl++" leaves "Ctrl" to split and keeps "+" aside as the key, which is appended after the
    // loop.
    last = "+";
    rest.remove_suffix(2);
  }

  std::vector<std::string_view> tokens;
  while (!rest.empty()) {
    const size_t plus = rest.find('+');
    std::string_view token = rest.substr(0, plus);
    // An empty token means a leading or doubled "+", as in "+S" or "Ctrl++S".
    if (token.empty()) return invalid;
    tokens.push_back(token);
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
    if (rest.empty()) return invalid;  // "Ctrl+" names no key
  }
  if (last) tokens.push_back(*last);
  if (tokens.empty()) return invalid;

  unsigned modifiers = 0;
  // Every token but the last must be a modifier. Writing the bound as i + 1 keeps it free of
  // unsigned subtraction.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    auto m = modifier(tokens[i]);
    if (!m) return invalid;
    // Combining bits makes a repeated modifier harmless: "Ctrl+Control+S" gives a single
    // <Control>.
    modifiers |= *m;
  }
  auto keysym = key(tokens.back());
  if (!keysym) return invalid;

  std::string out;
  // The output order is fixed, whatever order the page used: "Shift+Ctrl+S" becomes
  // "<Control><Shift>s".
  if (modifiers & kControl) out += "<Control>";
  if (modifiers & kShift) out += "<Shift>";
  if (modifiers & kAlt) out += "<Alt>";
  if (modifiers & kSuper) out += "<Super>";
  return out + *keysym;
}

}  // namespace zm
