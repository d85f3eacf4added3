#pragma once

// The one rule by which every command argument is read from a call.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ports/command_call.hpp"
#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

enum class ArgType { boolean, integer, string, task_input, preferences };

using ArgValue = std::variant<bool, std::int64_t, std::string, TaskInput, Preferences>;

// The value under `key` of the call's argument object, read as `type`; on failure the whole
// rejection text "invalid args `{key}` for command `{command}`: {reason}".
Result<ArgValue> read_argument(const shell::CommandCall& call, std::string_view key, ArgType type);

template <class T> constexpr ArgType arg_type_of() {
  if constexpr (std::is_same_v<T, bool>) {
    return ArgType::boolean;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return ArgType::integer;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ArgType::string;
  } else if constexpr (std::is_same_v<T, TaskInput>) {
    return ArgType::task_input;
  } else {
    static_assert(std::is_same_v<T, Preferences>, "not a command argument type");
    return ArgType::preferences;
  }
}

// Typed form of read_argument.
template <class T> Result<T> read_arg(const shell::CommandCall& call, std::string_view key) {
  auto value = read_argument(call, key, arg_type_of<T>());
  if (!value) {
    return fail(std::move(value.error()));
  }
  return std::get<T>(std::move(*value));
}

} // namespace vantoli
