/*
 * Turns the byte counts of a running download into a smoothed speed, a time left and translated
 * status text. Accepted samples update one shared state, from which the speed and time left are
 * read; both stay empty until warm-up ends. The text functions keep no state and format whatever
 * figures they are given.
 */
#include "shell/downloads/download_progress.h"

#include <cmath>

#include "base/i18n.h"

namespace zm {

void TransferEstimate::sample(Clock::time_point now, uint64_t bytes) {
  if (!first_) {
    first_ = now;
    last_time_ = now;
    last_bytes_ = bytes;
    return;
  }
  const auto elapsed = now - last_time_;
  // A skipped sample leaves the last time and count alone, so its bytes fall into the next
  // accepted interval. The byte check also keeps the unsigned subtraction below from wrapping.
  if (elapsed < kMinInterval || bytes < last_bytes_) return;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double newest = double(bytes - last_bytes_) / seconds;
  // During warm-up each interval replaces the rate; afterwards they blend: 100 B/s followed by 200
  // B/s gives 0.3 * 200 + 0.7 * 100 = 130.
  rate_ = has_rate_ ? kSmoothing * newest + (1 - kSmoothing) * rate_ : newest;
  last_time_ = now;
  last_bytes_ = bytes;
  has_rate_ = has_rate_ || now - *first_ >= kWarmUp;
}

std::optional<double> TransferEstimate::rate() const {
  if (!has_rate_) return std::nullopt;
  return rate_;
}

std::optional<std::chrono::seconds> TransferEstimate::time_left(uint64_t total) const {
  if (!has_rate_ || rate_ <= 0 || total == 0) return std::nullopt;
  // Must precede the unsigned subtraction, which would wrap once more than the total has arrived.
  if (last_bytes_ >= total) return std::chrono::seconds(0);
  const double left = std::ceil(double(total - last_bytes_) / rate_);
  // Beyond a few days the figure says nothing a person can use.
  if (left > 99.0 * 3600) return std::nullopt;
  return std::chrono::seconds(static_cast<long long>(left));
}

std::string time_left_text(std::chrono::seconds left) {
  const long long seconds = left.count();
  g_autofree gchar* text = nullptr;
  if (seconds < 60) {
    const unsigned long n = seconds < 1 ? 1 : static_cast<unsigned long>(seconds);
    text = g_strdup_printf(g_dngettext(GETTEXT_PACKAGE, "%lu second left", "%lu seconds left", n), n);
  } else if (seconds < 3600) {
    // Integer division rounded up: 61 seconds give 120 / 60 = 2 minutes.
    const unsigned long n = static_cast<unsigned long>((seconds + 59) / 60);
    text = g_strdup_printf(g_dngettext(GETTEXT_PACKAGE, "%lu minute left", "%lu minutes left", n), n);
  } else {
    const unsigned long n = static_cast<unsigned long>((seconds + 3599) / 3600);
    text = g_strdup_printf(g_dngettext(GETTEXT_PACKAGE, "%lu hour left", "%lu hours left", n), n);
  }
  // The returned string copies the text before g_autofree releases it.
  return text;
}

std::string progress_text(uint64_t done, std::optional<uint64_t> total, std::optional<std::chrono::seconds> left) {
  g_autofree gchar* done_text = g_format_size(done);
  if (!total || *total == 0) return done_text;
  g_autofree gchar* total_text = g_format_size(*total);
  g_autofree gchar* text = nullptr;
  if (left) {
    const std::string left_text = time_left_text(*left);
    // Translators: a download's progress, e.g. "1.2 MB of 4.5 MB — 12 seconds left".
    text = g_strdup_printf(_("%s of %s — %s"), done_text, total_text, left_text.c_str());
  } else {
    // Translators: a download's progress, e.g. "1.2 MB of 4.5 MB".
    text = g_strdup_printf(_("%s of %s"), done_text, total_text);
  }
  return text;
}

}  // namespace zm
