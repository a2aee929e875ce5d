#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zm {

// The bounds of the command bridge. A page is untrusted, and everything it
// sends is read on the main thread, so each message is bounded before any of
// it is parsed.
//
// One message, the calling frame's URL included, holds at most this many
// bytes of UTF-8. The relay in the web process refuses anything whose length
// in UTF-16 units is above it (never more than its UTF-8 length) before it is
// posted; the host checks the bytes again, as a web process may not be ours.
inline constexpr size_t kMaxBridgeMessageBytes = 1024 * 1024;
// Every JSON value the bridge reads or writes nests at most this many arrays
// and objects, counted over the whole message: the writer and the copies of
// a value recurse once per level on the main thread's stack.
inline constexpr int kMaxJsonDepth = 128;

std::string message_too_large_message();
std::string too_deep_message();

// The part of an invocation read before anything else: the id, which every
// answer echoes, and the command name, which the access decision needs. It is
// read from the front of the message and stops there, so the arguments of a
// call that is then refused are never parsed.
struct InvocationHead {
  nlohmann::json id;  // null when the message has no usable id
  // The name when the page sent a string.
  std::optional<std::string> command;
  // What the decision and the messages call the command: the name, or the
  // JSON text of a value that is not a string ("null" when there is none).
  std::string command_text = "null";
  // Set when the message is not an object: nothing else can be read then.
  std::optional<std::string> malformed;
};

InvocationHead read_invocation_head(std::string_view message);

// Parses JSON text, refusing it once it nests deeper than kMaxJsonDepth.
Result<nlohmann::json> parse_bounded_json(std::string_view text);
// The nesting depth of a value: 0 for a scalar, 1 for a flat array or object.
// Walks with its own stack, so any depth is safe to measure.
size_t json_depth(const nlohmann::json& value);
// Serialises a value no deeper than kMaxJsonDepth; invalid UTF-8 is replaced.
Result<std::string> dump_bounded_json(const nlohmann::json& value);

}  // namespace zm
