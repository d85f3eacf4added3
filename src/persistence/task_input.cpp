#include "persistence/task_input.hpp"

#include <cstdint>
#include <string>

#include "rules/unicode_text.hpp"

namespace vantoli {
namespace {

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

} // namespace

Status validate_title(std::string_view title) {
  if (title.empty()) {
    return fail(std::string(kTitleMessage));
  }
  std::size_t count = 0;
  for (std::size_t at = 0; at < title.size();) {
    const DecodedScalar d = decode_utf8_at(title, at);
    if (d.length == 0 || is_control(d.scalar) || ++count > kMaxTitleChars) {
      return fail(std::string(kTitleMessage));
    }
    at += d.length;
  }
  return {};
}

Status validate_task_input(TaskInput& input) {
  input.title = std::string(trim_white_space(input.title));
  input.note = std::string(trim_white_space(input.note));
  if (auto title = validate_title(input.title); !title) {
    return title;
  }
  // Ill-formed bytes must never be stored; the note has no rule of its own for them, so they
  // count as a note that cannot be kept.
  if (!is_valid_utf8(input.note) || count_scalars(input.note) > kMaxNoteChars) {
    return fail(std::string(kNoteMessage));
  }
  if (input.subtasks.size() > kMaxSteps) {
    return fail(std::string(kStepCountMessage));
  }
  for (std::string& step : input.subtasks) {
    step = std::string(trim_white_space(step));
    if (auto valid = validate_title(step); !valid) {
      return valid;
    }
  }
  if (input.due_at &&
      static_cast<std::uint64_t>(*input.due_at) > static_cast<std::uint64_t>(kMaxTime)) {
    return fail(std::string(kDueDateMessage));
  }
  return {};
}

} // namespace vantoli
