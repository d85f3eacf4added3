#include "records/records.hpp"

namespace vantoli {

std::string_view task_status_text(TaskStatus status) {
  switch (status) {
  case TaskStatus::Todo:
    return "todo";
  case TaskStatus::InProgress:
    return "in_progress";
  case TaskStatus::Paused:
    return "paused";
  case TaskStatus::Done:
    return "done";
  }
  return "todo";
}

} // namespace vantoli
