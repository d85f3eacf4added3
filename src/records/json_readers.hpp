#pragma once

// Readers of the two structured command arguments (TaskInput, Preferences) and of the stored
// settings text. Failures are the JSON reader's own texts ("missing field `title`", ...),
// which the command layer wraps into its rejection.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

// The words that name a JSON value in reader messages: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"text\"", "sequence", "map".
std::string describe_found(const nlohmann::json& value);

// "invalid type: {found}, expected {wanted}".
std::string invalid_type(const nlohmann::json& found, std::string_view wanted);

// Scalar readers with the reader's reasons ("a string", "a boolean", "i64", "u32", "f64").
Result<std::string> read_string_value(const nlohmann::json& value);
Result<bool> read_bool_value(const nlohmann::json& value);
Result<std::int64_t> read_i64_value(const nlohmann::json& value);
Result<std::uint32_t> read_u32_value(const nlohmann::json& value);
Result<double> read_f64_value(const nlohmann::json& value);

std::string_view describe_task_input();
std::optional<std::size_t> task_input_field_index(std::string_view key);
Result<TaskInput> read_task_input_object(const nlohmann::json& value);
Result<TaskInput> read_task_input_array(const nlohmann::json& value);
Result<TaskInput> read_task_input_arg(const nlohmann::json& value);

std::string_view describe_preferences();
std::optional<std::size_t> preferences_field_index(std::string_view key);
Result<Preferences> read_preferences_object(const nlohmann::json& value);
Result<Preferences> read_preferences_array(const nlohmann::json& value);
Result<Preferences> read_preferences_arg(const nlohmann::json& value);

// Bytes the JSON parser would pass over unseen: it skips a leading byte-order mark and stops at
// a NUL byte as at the end of the text. A stored text that holds either is not the JSON it reads
// as.
bool has_bytes_the_parser_skips(std::string_view text);

// The stored settings text: the argument's rules, plus JSON whitespace only around the record,
// nothing after it, and no key written twice.
Result<Preferences> parse_preferences_text(std::string_view text);

} // namespace vantoli
