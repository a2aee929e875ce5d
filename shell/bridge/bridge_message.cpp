/*
 * Reads and writes the bridge's JSON under a nesting bound. One parser handler takes only the id
 * and the command from the front of an invocation, another builds a whole tree but stops at the
 * depth limit, and the writer measures a value before serialising it. Both handlers end a parse by
 * returning false from a callback, so false alone does not mean bad input: the outcome is read
 * afterwards from the head or from the builder's flags.
 */
#include "shell/bridge/bridge_message.h"

#include <utility>
#include <vector>

namespace zm {

using Json = nlohmann::json;

std::string message_too_large_message() {
  return "invocation refused: a bridge message may hold at most " +
         std::to_string(kMaxBridgeMessageBytes) + " bytes";
}

std::string too_deep_message() {
  return "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

namespace {

// Reads the top-level "id" and "cmd" members and stops as soon as it has
// both, or at the first other member before it has them: the page script
// writes those two first, and whatever follows may be large.
class HeadReader {
 public:
  explicit HeadReader(InvocationHead& head) : head_(head) {}

  bool null() { return scalar(Json()); }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(Json(value)); }
  bool binary(Json::binary_t&) { return scalar(Json()); }
  // Only a string command fills `command`; `command_text` is copied first because the value is
  // then moved away. Any other string goes on as null: it is no usable id, is ignored inside a
  // nested container, and makes the message malformed at depth 0.
  bool string(Json::string_t& value) {
    if (depth_ == 1 && member_ == Member::Command) {
      head_.command_text = value;
      head_.command = std::move(value);
      return finished(Member::Command);
    }
    return scalar(Json());
  }

  bool start_object(std::size_t) { return open('{'); }
  bool start_array(std::size_t) { return open('['); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& name) {
    // Keys inside a skipped container do not count: {"id":{"cmd":"x"}} yields no command.
    if (depth_ != 1) return true;
    if (name == "id") member_ = Member::Id;
    else if (name == "cmd") member_ = Member::Command;
    else return false;  // the head is over
    return true;
  }

  // A syntax error makes the message malformed only if no object was opened, as with empty text.
  // Broken text after the opening brace leaves the head with what was read up to there.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    if (depth_ == 0 && !object_seen_) head_.malformed = "malformed invocation: expected a JSON object";
    return false;
  }

 private:
  enum class Member { None, Id, Command };

  bool scalar(Json value) {
    if (depth_ == 0) {
      head_.malformed = "malformed invocation: expected a JSON object";
      return false;
    }
    if (depth_ != 1) return true;
    if (member_ == Member::Id) {
      // Ids are the page script's own counter: anything else answers to no
      // pending call, and the answer carries null.
      if (value.is_number_unsigned()) head_.id = std::move(value);
      // An unusable id counts as read too: 7 is kept, while -1 or 1.5 leaves null, and the reader
      // moves on to the command.
      return finished(Member::Id);
    }
    if (member_ == Member::Command) {
      // The name 42 becomes the text "42" while `command` stays unset, which tells it apart from
      // the string "42".
      head_.command_text = value.dump();
      return finished(Member::Command);
    }
    return true;
  }

  bool open(char bracket) {
    if (depth_ == 0) {
      if (bracket != '{') {
        head_.malformed = "malformed invocation: expected a JSON object";
        return false;
      }
      object_seen_ = true;
    } else if (depth_ == 1) {
      // A container as the id or the name: skipped unread.
      container_member_ = member_;
      if (member_ == Member::Command) head_.command_text = bracket == '{' ? "{…}" : "[…]";
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    // Back at depth 1, the container that stood as the id or the command has ended, and its member
    // counts as read. At depth 0 the outer object has closed, and false ends the parse with
    // whatever was found.
    if (depth_ == 1) return finished(container_member_);
    return depth_ > 0;
  }

  bool finished(Member member) {
    if (member == Member::Id) has_id_ = true;
    if (member == Member::Command) has_command_ = true;
    member_ = Member::None;
    // False once both are in, in either order: {"cmd":"x","id":7,"args":[]} stops after the 7.
    return !(has_id_ && has_command_);
  }

  InvocationHead& head_;
  int depth_ = 0;
  bool object_seen_ = false;
  bool has_id_ = false;
  bool has_command_ = false;
  Member member_ = Member::None;
  Member container_member_ = Member::None;
};

// The library's own tree builder, refusing to go deeper than the bound.
class BoundedDomBuilder {
 public:
  // Without exceptions, errors come back as a false result, which `parse_bounded_json` turns into
  // an Error.
  explicit BoundedDomBuilder(Json& root) : builder_(root, /*allow_exceptions=*/false) {}

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return builder_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return builder_.string(value); }
  bool binary(Json::binary_t& value) { return builder_.binary(value); }
  // `deeper` must come first: when it refuses, the container never reaches the builder.
  bool start_object(std::size_t size) { return deeper() && builder_.start_object(size); }
  bool start_array(std::size_t size) { return deeper() && builder_.start_array(size); }
  // Giving the level back keeps siblings from adding up: [[],[]] reaches depth 2, not 3.
  bool end_object() { return --depth_, builder_.end_object(); }
  bool end_array() { return --depth_, builder_.end_array(); }
  bool key(Json::string_t& name) { return builder_.key(name); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    message_ = error.what();
    return builder_.parse_error(position, token, error);
  }

  bool too_deep() const { return too_deep_; }
  const std::string& message() const { return message_; }

 private:
  bool deeper() {
    // With the bound at 128, the 128th nested opening passes and the 129th sets the flag and ends
    // the parse.
    if (++depth_ <= kMaxJsonDepth) return true;
    too_deep_ = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<Json> builder_;
  int depth_ = 0;
  bool too_deep_ = false;
  std::string message_;
};

}  // namespace

InvocationHead read_invocation_head(std::string_view message) {
  InvocationHead head;
  HeadReader reader(head);
  // Not strict, so text after the object is no error. The result is ignored because false also
  // means that the head is complete.
  Json::sax_parse(message, &reader, Json::input_format_t::json, /*strict=*/false);
  return head;
}

Result<Json> parse_bounded_json(std::string_view text) {
  Json root;
  BoundedDomBuilder builder(root);
  const bool parsed = Json::sax_parse(text, &builder);
  // Depth is checked first: a refusal by `deeper` also makes `parsed` false, but leaves the
  // parser's message empty.
  if (builder.too_deep()) return Error{too_deep_message()};
  if (!parsed) return Error{"malformed JSON: " + builder.message()};
  return root;
}

size_t json_depth(const Json& value) {
  size_t deepest = 0;
  std::vector<std::pair<const Json*, size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    // The pair is copied out before the pop, since the vector's element is gone afterwards.
    // `above` counts the containers around the node.
    auto [node, above] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    const size_t depth = above + 1;
    // For [1,[2]] the outer array gives 1 and the inner one 2, so the result is 2; an empty array
    // still counts as 1.
    deepest = std::max(deepest, depth);
    for (const Json& child : *node) pending.emplace_back(&child, depth);
  }
  return deepest;
}

Result<std::string> dump_bounded_json(const Json& value) {
  // A value of exactly 128 levels is written, one of 129 is refused before `dump` starts to
  // recurse into it.
  if (json_depth(value) > size_t(kMaxJsonDepth)) return Error{too_deep_message()};
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zm
