// The brightness handler: a changed slider value goes to a worker, one
// request at a time, and its answer ends the operation.

#include "panes/display/display_keys.hpp"
#include "panes/display/display_pane.hpp"

#include "actions/state_values.hpp"
#include "text/percent.hpp"
#include "json/float_format.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <cmath>

namespace settings::panes {
namespace {

namespace keys = display_keys;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

constexpr std::string_view worker_unavailable = "Brightness worker is unavailable; the display was not changed.";
constexpr std::string_view dispatch_failed_prefix = "Brightness could not be changed: ";
// Changes this small are the slider's noise, not a request.
constexpr float brightness_threshold = 0.001F;

// "Brightness set to 62%." for the fraction 0.62.
std::string brightness_message(float fraction) {
  return "Brightness set to " + std::to_string(whole_percent(fraction)) + "%.";
}

void put_brightness(StateDocument& document, float level) {
  (void)document.put(ObjId::root(), keys::brightness, ScalarValue::f64(level));
}

} // namespace

void DisplayPane::set_brightness(StateDocument& document) {
  auto recorded = read_state_number(document, ObjId::root(), keys::brightness);
  if (!recorded) {
    return;
  }
  const auto requested = static_cast<float>(*recorded);
  const float current = shown_brightness;
  if (pending_brightness) {
    return;
  }
  if (!(std::fabs(requested - current) > brightness_threshold)) {
    // Already there: a request for it ends as if it had been carried out.
    finish_operation(DisplayHandler::brightness, brightness_message(current));
    return;
  }
  const float percent = std::min(1.0F, std::max(0.0F, requested)) * 100.0F;
  pending_brightness = std::pair(current, requested);
  start_brightness_worker(percent);
}

void DisplayPane::take_brightness_answer(StateDocument& document) {
  if (!brightness_answer || !pending_brightness) {
    return;
  }
  auto received = brightness_answer->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  brightness_answer.reset();
  const auto [previous, requested] = *pending_brightness;
  pending_brightness.reset();
  if (received && *received) {
    shown_brightness = **received;
    finish_operation(DisplayHandler::brightness, brightness_message(shown_brightness));
    return;
  }
  // The display stays as it was.
  shown_brightness = previous;
  put_brightness(document, previous);
  if (!received || received->error().not_started) {
    finish_operation(DisplayHandler::brightness, std::unexpected(std::string(worker_unavailable)));
    return;
  }
  const std::string error = std::move(received->error().text);
  finish_operation(DisplayHandler::brightness, std::unexpected(std::string(dispatch_failed_prefix) + error));
  logging::warn(display_keys::log_module,
                "display worker dispatch failed",
                {{"op", "set_brightness"}, {"error", error}, {"requested", json::format_f32(requested)}});
}

} // namespace settings::panes
