/*
 * Reads one named argument out of a command call as one of five types. read_argument calls
 * read_unwrapped, which refuses a bytes payload or an absent key. read_typed then picks the JSON
 * reader for the type, and widen lifts that reader's result into the shared variant. Any failure
 * reason is wrapped exactly once, here, into the rejection text.
 */
#include "commands/arguments.hpp"

#include <utility>

#include "records/json_readers.hpp"

namespace vantoli {

namespace {

template <class T> Result<ArgValue> widen(Result<T> read) {
  if (!read) {
    return fail(std::move(read.error()));
  }
  return ArgValue(std::move(*read));
}

Result<ArgValue> read_typed(const nlohmann::json& value, ArgType type) {
  switch (type) {
  case ArgType::boolean:
    return widen(read_bool_value(value));
  case ArgType::integer:
    return widen(read_i64_value(value));
  case ArgType::string:
    return widen(read_string_value(value));
  case ArgType::task_input:
    return widen(read_task_input_arg(value));
  case ArgType::preferences:
    return widen(read_preferences_arg(value));
  }
  return fail("unknown argument type");
}

// The reader's reason, before it is wrapped into the rejection text.
Result<ArgValue> read_unwrapped(const shell::CommandCall& call, std::string_view key,
                                ArgType type) {
  if (std::holds_alternative<shell::Bytes>(call.arguments)) {
    return fail("command " + call.name + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload");
  }
  const auto& arguments = std::get<nlohmann::json>(call.arguments);
  // A payload that is not an object, such as an array or null, falls through to the missing-key
  // message.
  if (arguments.is_object()) {
    auto found = arguments.find(std::string(key));
    if (found != arguments.end()) {
      return read_typed(*found, type);
    }
  }
  return fail("command " + call.name + " missing required key " + std::string(key));
}

} // namespace

Result<ArgValue> read_argument(const shell::CommandCall& call, std::string_view key, ArgType type) {
  auto value = read_unwrapped(call, key, type);
  // For example, "id" absent on update_task gives "invalid args `id` for command `update_task`:
  // command update_task missing required key id".
  if (!value) {
    return fail("invalid args `" + std::string(key) + "` for command `" + call.name +
                "`: " + value.error());
  }
  return value;
}

} // namespace vantoli
