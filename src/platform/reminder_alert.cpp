/*
 * Raises a reminder through every channel the preferences allow. The tray icon gains a badge and
 * the windows get the reminder event; then nothing more, the reminder window or a queued
 * notification follows. The badge is drawn into a copy of the window icon, with a generated icon
 * as the fallback.
 */
#include "platform/reminder_alert.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/notifications.hpp"
#include "platform/reminder_window.hpp"
#include "platform/tray.hpp"
#include "records/json_writer.hpp"
#include "rules/reminder_rules.hpp"
#include "state/events.hpp"

namespace vantoli {

std::optional<shell::Icon> draw_alert_badge(const shell::Icon& icon) {
  const std::size_t width = icon.width;
  const std::size_t height = icon.height;
  // A pixel buffer that is not four bytes per pixel is refused, so alert_icon falls back to the
  // generated icon.
  if (icon.rgba.size() != width * height * 4) {
    return std::nullopt;
  }
  shell::Icon badged = icon;
  // Single precision throughout, so the rim falls on the same pixels at every size.
  const float r = 0.22f * static_cast<float>(std::min(width, height));
  const float cx = static_cast<float>(width) - r - 0.5f;
  // Example for a 32 by 32 icon: r is 7.04, so the centre sits at (24.46, 7.54) near the top-right
  // corner and the inner disc has radius 4.928; pixels beyond r keep their colour.
  const float cy = r + 0.5f;
  const float inner = 0.7f * r;
  for (std::size_t i = 0; i < height; ++i) {
    for (std::size_t j = 0; j < width; ++j) {
      const float dx = static_cast<float>(j) + 0.5f - cx;
      const float dy = static_cast<float>(i) + 0.5f - cy;
      const float dist = std::sqrt(dx * dx + dy * dy);
      std::uint8_t* pixel = &badged.rgba[(i * width + j) * 4];
      // Distance is measured from each pixel's centre: an opaque fill inside inner, and an opaque
      // rim between inner and r.
      if (dist <= inner) {
        pixel[0] = 240;
        pixel[1] = 206;
        pixel[2] = 140;
        pixel[3] = 255;
      } else if (dist <= r) {
        pixel[0] = 25;
        pixel[1] = 29;
        pixel[2] = 31;
        pixel[3] = 255;
      }
    }
  }
  return badged;
}

shell::Icon alert_icon(const std::optional<shell::Icon>& default_icon) {
  if (default_icon) {
    if (auto badged = draw_alert_badge(*default_icon)) {
      return std::move(*badged);
    }
  }
  return generate_tray_icon(true);
}

void show_tray_alert(PlatformDesktop& app) {
  if (auto* desktop = app.shell().desktop()) {
    shell::TrayFacility& tray = desktop->tray();
    if (tray.exists(kTrayId)) {
      (void)tray.set_icon(kTrayId, alert_icon(app.shell().default_window_icon()));
      (void)tray.set_tooltip(kTrayId, std::string(kTrayAlertTooltip));
    }
  }
}

bool offers_answer_buttons(const Notice& notice, const Preferences& preferences) {
  std::string_view kind = notice.kind;
  // Example: "stage_2" offers buttons; "stage_1", "resume", or any kind in privacy mode does not.
  return kind.starts_with("stage_") && kind != "stage_1" && !preferences.privacy_mode;
}

Status deliver_reminder(PlatformDesktop& app, const Notice& notice,
                        const Preferences& preferences) {
  // Synced first, so a reminder window that is no longer permitted is closed even when delivery
  // stops just below.
  app.sync_preferences(preferences);
  if (!preferences.onboarding_done || !preferences.reminders_enabled) {
    return {};
  }

  // Remembered first: a tray still waiting for its host takes the look once built.
  app.runtime().tray_alert.store(true);
  show_tray_alert(app);

  if (!emit_event(app.shell(), kReminderEvent, notice_json(notice))) {
    return fail(std::string(kReminderStaysText));
  }

  PlatformRuntime& runtime = app.runtime();
  // Any earlier notification is withdrawn before choosing how this reminder is shown, even when
  // calm mode then shows none.
  close_banner(runtime);

  if (calm_mode_on(preferences)) {
    return {};
  }
  // In a third stage with the optional window allowed, the window takes the place of the
  // notification.
  if (notice.kind == "stage_3" && preferences.optional_window && !preferences.privacy_mode) {
    return show_reminder_window(app);
  }
  if (!preferences.notifications_enabled) {
    return {};
  }
  if (runtime.dev_build) {
    return {};
  }
  BannerContent content = reminder_banner_content(notice, preferences);
  std::optional<std::string> reminder_id;
  if (offers_answer_buttons(notice, preferences)) {
    reminder_id = notice.id;
  }
  auto queued =
      send_reminder_banner(runtime, app, content, reminder_id, preferences.keep_reminder_banner);
  if (!queued) {
    runtime.notification_failed.store(true);
  }
  return queued;
}

Status PlatformDesktop::deliver_reminder(const Notice& notice, const Preferences& preferences) {
  return vantoli::deliver_reminder(*this, notice, preferences);
}

} // namespace vantoli
