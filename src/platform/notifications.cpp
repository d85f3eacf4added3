/*
 * Shows the application's desktop notifications from one worker thread fed by an unbounded queue.
 * start_banner_service picks the icon and the development-build flag, opens the channel and hands
 * its receiving end to the thread. Requests then reach the worker through the shared BannerSender
 * without blocking, and the worker withdraws every notification before showing each new one,
 * recording the outcome in runtime.notification_failed. clear_toasts moves toast_generation on
 * before withdrawing, which lets the close handlers wired by show_toast tell a user's close from a
 * withdrawal.
 */
#include "platform/notifications.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "platform/native_answers.hpp"
#include "rules/reminder_rules.hpp"
#include "rules/unicode_text.hpp"

namespace vantoli {

// ---------------------------------------------------------------------------------------------
// The worker's queue

std::pair<std::shared_ptr<BannerSender>, BannerChannel::Receiver> BannerChannel::open() {
  auto state = std::make_shared<State>();
  return {std::make_shared<BannerSender>(state), Receiver(state)};
}

BannerChannel::Receiver::~Receiver() {
  // A moved-from receiver has no state. Otherwise, marking the receiver dead and dropping pending
  // commands makes every later send return false.
  if (state_) {
    std::lock_guard guard(state_->mutex);
    state_->receiver_alive = false;
    state_->queue.clear();
  }
}

std::optional<BannerCommand> BannerChannel::Receiver::receive() {
  std::unique_lock lock(state_->mutex);
  // Wakes on a command or on the last sender going. Commands still queued are returned even after
  // the sender has gone, so the queue is drained before nullopt ends the worker's loop.
  state_->ready.wait(lock, [&] { return !state_->queue.empty() || !state_->sender_alive; });
  if (state_->queue.empty()) {
    return std::nullopt;
  }
  BannerCommand command = std::move(state_->queue.front());
  state_->queue.pop_front();
  return command;
}

std::optional<BannerCommand> BannerChannel::Receiver::try_receive() {
  std::lock_guard guard(state_->mutex);
  if (state_->queue.empty()) {
    return std::nullopt;
  }
  BannerCommand command = std::move(state_->queue.front());
  state_->queue.pop_front();
  return command;
}

BannerSender::~BannerSender() {
  std::lock_guard guard(state_->mutex);
  state_->sender_alive = false;
  state_->ready.notify_all();
}

bool BannerSender::send(BannerCommand command) const {
  std::lock_guard guard(state_->mutex);
  // Once the receiver is destroyed, the command is dropped and false is returned.
  if (!state_->receiver_alive) {
    return false;
  }
  state_->queue.push_back(std::move(command));
  state_->ready.notify_one();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Start-up rules

std::string notification_icon_text(std::string path) {
  constexpr std::string_view verbatim = "\\\\?\\";
  constexpr std::string_view unc = "UNC\\";
  std::string_view text = path;
  // For example "\\?\C:\app\icon.png" becomes "C:\app\icon.png", while
  // "\\?\UNC\host\share\icon.png" is returned unchanged.
  if (text.starts_with(verbatim) && !text.substr(verbatim.size()).starts_with(unc)) {
    return std::string(text.substr(verbatim.size()));
  }
  return path;
}

bool is_dev_build(const std::optional<std::filesystem::path>& executable) {
  if (!executable) {
    // An executable that cannot be located counts as a development build, so no notification is
    // shown.
    return true;
  }
  std::filesystem::path parent = executable->parent_path();
  if (parent.empty()) {
    return true;
  }
  std::string text = parent.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  while (!text.empty() && text.back() == '\\') {
    text.pop_back();
  }
  // Example: for "C:/Work/Target/Debug/app.exe" the folder becomes "c:\work\target\debug", which
  // ends with "\target\debug", so it is a development build.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view folder = text;
  return folder.ends_with("\\target\\debug") || folder.ends_with("\\target\\release");
}

std::optional<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) {
    return std::nullopt;
  }
  return path;
}

BannerService start_banner_service(PlatformDesktop& app) {
  return start_banner_service(app, running_executable());
}

BannerService start_banner_service(PlatformDesktop& app,
                                   const std::optional<std::filesystem::path>& executable) {
  BannerService service;
  if (auto resources = app.shell().resource_dir()) {
    std::filesystem::path icon = *resources / kNotificationIconFile;
    std::error_code error;
    if (std::filesystem::exists(icon, error)) {
      service.toast_icon_path = notification_icon_text(icon.string());
    }
  }
  service.dev_build = is_dev_build(executable);

  auto [sender, receiver] = BannerChannel::open();
  // std::function wants a copyable body; the receiver goes with the thread, or is lost with
  // this body when the thread cannot start.
  auto owned = std::make_shared<BannerChannel::Receiver>(std::move(receiver));
  PlatformDesktop* handle = &app;
  bool started = app.start_thread(kBannerThreadName, [owned, handle]() mutable {
    // The thread takes the receiver out of the shared holder and drops its own reference, so the
    // receiver lives exactly as long as the loop.
    BannerChannel::Receiver mine = std::move(*owned);
    owned.reset();
    banner_worker_loop(std::move(mine), *handle);
  });
  // Drops the caller's reference, leaving the one captured by the thread body as the only holder.
  owned.reset();
  // When the thread cannot start, the sender is not kept and is destroyed on return, so
  // banner_sender stays empty and later sends fail with the unavailable text.
  if (started) {
    service.banner_sender = std::move(sender);
  }
  return service;
}

// ---------------------------------------------------------------------------------------------
// Requests

Status send_reminder_banner(PlatformRuntime& runtime, PlatformDesktop&,
                            const BannerContent& content,
                            const std::optional<std::string>& reminder_id, bool keep) {
  if (runtime.dev_build) {
    return fail(std::string(kDevBuildText));
  }
  BannerRequest request{content.title, content.body, reminder_id, keep};
  if (runtime.banner_sender && runtime.banner_sender->send(std::move(request))) {
    return {};
  }
  return fail(std::string(kNotificationWorkerUnavailableText));
}

void close_banner(PlatformRuntime& runtime) {
  if (runtime.banner_sender) {
    runtime.banner_sender->send(CloseBanners{});
  }
}

void clear_reminder_banner(PlatformDesktop& app) {
  close_banner(app.runtime());
}

void PlatformDesktop::clear_reminder_banner() {
  vantoli::clear_reminder_banner(*this);
}

void banner_worker_loop(BannerChannel::Receiver receiver, PlatformDesktop& app) {
  // Ends when receive returns no command, which happens once every sender is gone and the queue is
  // drained.
  while (auto command = receiver.receive()) {
    if (std::holds_alternative<CloseBanners>(*command)) {
      clear_toasts(app);
      continue;
    }
    auto& request = std::get<BannerRequest>(*command);
    clear_toasts(app);
    PlatformRuntime& runtime = app.runtime();
    auto shown = show_toast(app, BannerContent{std::move(request.title), std::move(request.body)},
                            request.reminder_id, request.keep, runtime.toast_icon_path);
    // A success resets the failure flag read by the status page; a failure sets it.
    runtime.notification_failed.store(!shown.has_value());
  }
}

void clear_toasts(PlatformDesktop& app) {
  // The generation moves on before close_all, so the close events that close_all triggers already
  // see a newer generation and on_toast_dismissed ignores them.
  toast_generation().fetch_add(1);
  if (auto* desktop = app.shell().desktop()) {
    desktop->notifications().close_all();
  }
}

void PlatformDesktop::clear_toasts() {
  vantoli::clear_toasts(*this);
}

Status show_toast(PlatformDesktop& app, const BannerContent& content,
                  const std::optional<std::string>& reminder_id, bool keep,
                  const std::optional<std::string>& icon) {
  auto* desktop = app.shell().desktop();
  if (desktop == nullptr) {
    return fail("no notification facility");
  }
  shell::NotificationRequest request;
  request.title = content.title;
  request.body = content.body;
  request.icon_path = icon;
  PlatformDesktop* handle = &app;
  if (!reminder_id) {
    // A plain notification gets no close handler, so closing it never counts as an answer.
    request.on_activated = [handle](std::optional<std::string> action) {
      on_simple_toast_activated(*handle, action);
    };
    return desktop->notifications().show(std::move(request));
  }
  request.body += "\n";
  request.body += kAnswerSecondLine;
  request.keep = keep;
  // Each button's key is an answer string, so the action reported on a click is passed unchanged
  // to handle_native_answer.
  request.buttons = {
      {std::string(kAnswerStillOn), std::string(kButtonStillOn)},
      {std::string(kAnswerPause), std::string(kButtonPause)},
      {std::string(kAnswerComplete), std::string(kButtonComplete)},
  };
  // Both handlers capture their own copy of this state, and the copies share one handled flag
  // through the shared pointer.
  AnswerToastState state;
  state.app = handle;
  state.reminder_id = *reminder_id;
  state.generation = toast_generation().load();
  request.on_activated = [state](std::optional<std::string> action) {
    on_action_toast_activated(state, action);
  };
  request.on_closed = [state](shell::CloseReason reason) { on_toast_dismissed(state, reason); };
  return desktop->notifications().show(std::move(request));
}

Status show_simple_toast(PlatformRuntime& runtime, PlatformDesktop& app,
                         const BannerContent& content) {
  if (runtime.dev_build) {
    return fail(std::string(kDevBuildText));
  }
  if (!show_toast(app, content, std::nullopt, false, runtime.toast_icon_path)) {
    return fail(std::string(kNotificationWorkerUnavailableText));
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Contents

BannerContent idle_banner_content() {
  return {std::string(kIdleTitle), std::string(kIdleBody)};
}

BannerContent reminder_banner_content(const Notice& notice, const Preferences& preferences) {
  if (preferences.privacy_mode) {
    return {std::string(kIdleTitle), std::string(kPrivacyBody)};
  }
  // A title of only white space counts as none, but the untrimmed title is what gets displayed.
  if (notice.task_title && !trim_white_space(*notice.task_title).empty()) {
    std::string title = std::string(kTitleWithTaskPrefix) + *notice.task_title;
    if (notice.kind == "resume") {
      return {std::move(title), std::string(kResumeBody)};
    }
    // Example: "resume" asks to resume, "deadline" and "coalesced" mention a deadline, and any
    // other kind such as "stage_2" asks whether the user is still on the task.
    if (notice.kind == "deadline" || notice.kind == "coalesced") {
      return {std::move(title), std::string(kDeadlineBody)};
    }
    return {std::move(title), std::string(kStageBody)};
  }
  return {std::string(kIdleTitle), notice.message};
}

// ---------------------------------------------------------------------------------------------
// Start-up nudge

void startup_nudge(PlatformDesktop& app, const Snapshot& snapshot) {
  const Preferences& preferences = snapshot.preferences;
  Millis now = app.now();
  if (reminders_held(now, preferences) || !preferences.notifications_enabled ||
      calm_mode_on(preferences)) {
    return;
  }
  bool busy = std::any_of(snapshot.tasks.begin(), snapshot.tasks.end(),
                          [](const Task& task) { return task.status == TaskStatus::InProgress; });
  if (busy) {
    return;
  }
  PlatformRuntime& runtime = app.runtime();
  if (runtime.dev_build) {
    return;
  }
  if (!show_simple_toast(runtime, app, idle_banner_content())) {
    // Only a failure is recorded; a success leaves an earlier failure flag as it was.
    runtime.notification_failed.store(true);
  }
}

} // namespace vantoli
