#pragma once

// The application's desktop notifications: the one worker thread that shows reminder
// notifications in turn, the queue that feeds it without ever making a caller wait, the
// texts and contents of every notification, the start-up nudge, and the development-build
// rule under which no notification is ever shown.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/runtime.hpp"
#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

inline constexpr std::string_view kDevBuildText =
    "Pour recevoir les notifications Windows au nom de Vantoli, installe puis ouvre Vantoli "
    "depuis le menu Démarrer. Dans cette version de développement, les rappels restent "
    "disponibles dans l’application.";
inline constexpr std::string_view kNotificationWorkerUnavailableText =
    "La notification système est indisponible. Le rappel reste dans Vantoli.";
inline constexpr std::string_view kAnswerSecondLine =
    "« Toujours dessus » : prochain rappel dans 20 minutes.";
inline constexpr std::string_view kIdleTitle = "Vantoli";
inline constexpr std::string_view kIdleBody = "Rien en cours";
inline constexpr std::string_view kPrivacyBody =
    "Un rappel est disponible. Ouvre Vantoli pour le consulter.";
inline constexpr std::string_view kResumeBody = "Tu veux reprendre cette tâche ?";
inline constexpr std::string_view kDeadlineBody =
    "Une échéance est prévue. Tu souhaites regarder cette tâche ?";
inline constexpr std::string_view kStageBody = "Tu es toujours sur cette tâche ?";
inline constexpr std::string_view kTitleWithTaskPrefix = "Vantoli — ";

inline constexpr std::string_view kNotificationIconFile = "notification-icon.png";
inline constexpr const char* kBannerThreadName = "vantoli-banners";

struct BannerContent {
  std::string title;
  std::string body;
};

struct BannerRequest {
  std::string title;
  std::string body;
  // The reminder event answered by the buttons; present means the buttons are offered.
  std::optional<std::string> reminder_id;
  // The preference keepReminderBanner: stay on screen until acted upon.
  bool keep = false;
};

struct CloseBanners {};

using BannerCommand = std::variant<BannerRequest, CloseBanners>;

// The worker's queue: unbounded, in arrival order. It closes when every sending end is gone;
// sending fails once the receiving end is gone (the worker ended).
class BannerChannel {
public:
  class Receiver;

  static std::pair<std::shared_ptr<BannerSender>, Receiver> open();

private:
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<BannerCommand> queue;
    bool sender_alive = true;
    bool receiver_alive = true;
  };
  friend class BannerSender;
};

class BannerChannel::Receiver {
public:
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  ~Receiver();

  // The next command; none once the channel is closed and drained.
  std::optional<BannerCommand> receive();
  // The next command if one is waiting, without waiting for one.
  std::optional<BannerCommand> try_receive();

private:
  friend class BannerChannel;
  explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Shared by the runtime; the channel closes when the last reference goes.
class BannerSender {
public:
  explicit BannerSender(std::shared_ptr<BannerChannel::State> state) : state_(std::move(state)) {}
  BannerSender(const BannerSender&) = delete;
  BannerSender& operator=(const BannerSender&) = delete;
  ~BannerSender();

  // Never blocks; false when the worker has ended.
  bool send(BannerCommand command) const;

private:
  std::shared_ptr<BannerChannel::State> state_;
};

// The notification icon as handed to the notification server: a leading "\\?\" is dropped
// unless "UNC\" follows it (a network path stays whole).
std::string notification_icon_text(std::string path);

// A development build: the executable's folder cannot be determined, or, written with "\"
// separators, without trailing ones and in lower case, ends with \target\debug or
// \target\release.
bool is_dev_build(const std::optional<std::filesystem::path>& executable);

// The running program, from /proc/self/exe; none when it cannot be read.
std::optional<std::filesystem::path> running_executable();

// Same as start_banner_service, with the running program given.
BannerService start_banner_service(PlatformDesktop& app,
                                   const std::optional<std::filesystem::path>& executable);

// Queue a reminder notification for the worker; never waits for it.
Status send_reminder_banner(PlatformRuntime& runtime, PlatformDesktop& app,
                            const BannerContent& content,
                            const std::optional<std::string>& reminder_id, bool keep);
// Ask the worker to withdraw every notification of the application; never waits.
void close_banner(PlatformRuntime& runtime);
// close_banner on the registered runtime.
void clear_reminder_banner(PlatformDesktop& app);

// Body of the worker thread: one command at a time until the channel closes.
void banner_worker_loop(BannerChannel::Receiver receiver, PlatformDesktop& app);

// Moves the notification generation on and withdraws every notification of the application.
void clear_toasts(PlatformDesktop& app);

// Shows one notification on the calling thread. With a reminder identifier it offers the
// three answer buttons and counts its close button as an answer.
Status show_toast(PlatformDesktop& app, const BannerContent& content,
                  const std::optional<std::string>& reminder_id, bool keep,
                  const std::optional<std::string>& icon);

// Shows a plain notification directly, without clearing the others.
Status show_simple_toast(PlatformRuntime& runtime, PlatformDesktop& app,
                         const BannerContent& content);

BannerContent idle_banner_content();
BannerContent reminder_banner_content(const Notice& notice, const Preferences& preferences);

} // namespace vantoli
