// The brightness handler: a changed slider value is handed over to the
// program as a change on a worker, one at a time, and its end answers the
// operation whatever became of the page.

#include "panes/display/display_keys.hpp"
#include "panes/display/display_pane.hpp"

#include "actions/state_values.hpp"
#include "text/percent.hpp"
#include "json/float_format.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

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

// The answer of a brightness change once it ended, whatever became of its
// page.
HeldOutcome brightness_outcome(const BrightnessChange& change, const StepEnd<BrightnessAnswer>& end) {
  if (end && *end) {
    return brightness_message(**end);
  }
  if (!end || end->error().not_started) {
    return std::unexpected(std::string(worker_unavailable));
  }
  const std::string& error = end->error().text;
  logging::warn(display_keys::log_module,
                "display worker dispatch failed",
                {{"op", "set_brightness"}, {"error", error}, {"requested", json::format_f32(change.requested)}});
  return std::unexpected(std::string(dispatch_failed_prefix) + error);
}

} // namespace

void DisplayPane::set_brightness(StateDocument& document) {
  auto recorded = read_state_number(document, ObjId::root(), keys::brightness);
  if (!recorded) {
    return;
  }
  const auto requested = static_cast<float>(*recorded);
  const float current = shown_brightness;
  // One change at a time: a request waits until the running one ended, and
  // until the probe told the level it is compared with.
  if (brightness_change || probing()) {
    return;
  }
  if (!(std::fabs(requested - current) > brightness_threshold)) {
    // Already there: a request for it ends as if it had been carried out.
    finish_operation(DisplayHandler::brightness, brightness_message(current));
    return;
  }
  hold_brightness_change(BrightnessChange{current, requested});
}

void DisplayPane::hold_brightness_change(BrightnessChange change) {
  const float percent = std::min(1.0F, std::max(0.0F, change.requested)) * 100.0F;
  auto apply = [dispatcher = dispatcher, percent]() -> BrightnessAnswer {
    auto applied = dispatcher->set_brightness(percent);
    if (!applied) {
      return std::unexpected(WorkerFault{false, applied.error()});
    }
    return percent / 100.0F;
  };
  brightness_change =
      operations->hold(record_of(DisplayHandler::brightness),
                       HeldPlan<BrightnessChange, BrightnessAnswer>{
                           displays_section_id(),
                           change,
                           {},
                           step_on_worker<BrightnessAnswer>(
                               workers,
                               "settings-brightness-apply",
                               std::move(apply),
                               [](WorkerFault fault) { return BrightnessAnswer(std::unexpected(std::move(fault))); }),
                           brightness_outcome});
}

void DisplayPane::take_brightness_end(StateDocument& document) {
  if (!brightness_change || !brightness_change->ended()) {
    return;
  }
  const HeldBrightness ended = *std::exchange(brightness_change, std::nullopt);
  if (const auto& end = ended.end(); end && *end) {
    shown_brightness = **end;
    return;
  }
  // The display stays as it was.
  shown_brightness = ended.change().previous;
  put_brightness(document, shown_brightness);
}

float DisplayPane::brightness_on_slider() const {
  return brightness_change ? brightness_change->change().requested : shown_brightness;
}

} // namespace settings::panes
