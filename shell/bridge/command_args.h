#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge/command.h"

namespace zm {

// The ArgType the bridge checks for a C++ type that a command reads.
template <class T>
struct ArgKind;
template <>
struct ArgKind<std::string> {
  static constexpr ArgType type = ArgType::String;
};
template <>
struct ArgKind<uint32_t> {
  static constexpr ArgType type = ArgType::UInt32;
};
template <>
struct ArgKind<int32_t> {
  static constexpr ArgType type = ArgType::Int32;
};
template <>
struct ArgKind<double> {
  static constexpr ArgType type = ArgType::Number;
};
template <>
struct ArgKind<bool> {
  static constexpr ArgType type = ArgType::Bool;
};
template <>
struct ArgKind<std::vector<std::string>> {
  static constexpr ArgType type = ArgType::StringArray;
};
template <>
struct ArgKind<Json> {
  static constexpr ArgType type = ArgType::Any;
};

// One argument of a command, declared and read through the same object: it
// converts to the ArgSpec in the command's argument list, which the
// dispatcher checks before the body runs, and the body reads the value back
// as the type that list declares. A command therefore has one argument list,
// and its reads cannot disagree with it.
//
//   constexpr Arg<std::string> kUrl{"url"};
//   CommandSpec{"open_url", {kUrl}, ..., [](CommandCall& call) { open(kUrl.read(call)); }}
//
// A Json argument may name a narrower check (ArgType::Object, ArgType::Array).
template <class T>
struct Arg {
  const char* name;
  ArgType type = ArgKind<T>::type;

  operator ArgSpec() const { return {name, type, true}; }

  // The checked value; only for arguments of the command's own list.
  T read(const Json& args) const { return args.at(name).template get<T>(); }
  T read(const CommandCall& call) const { return read(call.args); }
};

// An argument that may be absent or null; both read as nothing.
template <class T>
struct OptionalArg {
  const char* name;
  ArgType type = ArgKind<T>::type;

  operator ArgSpec() const { return {name, type, false}; }

  std::optional<T> read(const Json& args) const {
    auto found = args.find(name);
    if (found == args.end() || found->is_null()) return std::nullopt;
    return found->template get<T>();
  }
  std::optional<T> read(const CommandCall& call) const { return read(call.args); }
};

}  // namespace zm
