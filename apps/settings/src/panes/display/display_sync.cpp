// The Displays pane's sync: the worker answers, the snapshot watch, the
// refresh of every control from live values, the request from the cell, the
// gate, and the handlers in their order.

#include "panes/display/display_keys.hpp"

#include "actions/state_values.hpp"
#include "panes/display/display_labels.hpp"
#include "panes/display/display_pane.hpp"
#include "panes/display/display_staging.hpp"

#include <utility>

namespace settings::panes {
namespace {

namespace keys = display_keys;
namespace field = display_keys::field;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

constexpr auto snapshot_check_interval = std::chrono::seconds(1);

} // namespace

void DisplayPane::sync(StateDocument& frame_document, kavo_ui::SyncContext& context) {
  StateDocument& document = working_document(frame_document);
  if (seed_pending) {
    // The probe starts with the first sync, through the starter the pane
    // has by then.
    seed_pending = false;
    start_probe();
    // The outputs were read with the pane: the first look only notes the
    // snapshot's time.
    look_at_snapshot(true);
    // A safety test that ended while no page of the section showed.
    if (staging->applied && !transaction_step && transaction && transaction->state > 3) {
      take_test_end();
    }
  }
  take_brightness_end(document);
  take_transaction_end();
  take_probe_result(document);
  watch_snapshot(context.now);
  if (refresh_pending) {
    refresh(document);
  }
  take_request(document);
  auto pending = running_operation();
  if (pending) {
    apply_operation(document, *pending);
  } else if (status_attached) {
    restore_gated_controls(document);
  }
  run_handlers(document, !(status_attached && !pending));
  sync_content(document, context);
}

void DisplayPane::take_probe_result(StateDocument& document) {
  if (!probe_results) {
    return;
  }
  auto received = probe_results->try_recv();
  if (received) {
    live_brightness = received->brightness;
    shown_brightness = received->brightness;
    has_ambient_light_sensor = received->has_sensor;
    put_state(document, keys::brightness, ScalarValue::f64(brightness_on_slider()));
    probe_results.reset();
    request_rebuild();
  } else if (received.error() == channel::TryRecvError::disconnected) {
    probe_results.reset();
  }
}

void DisplayPane::watch_snapshot(kavo_ui::Instant now) {
  take_snapshot_look();
  if (!last_snapshot_check) {
    last_snapshot_check = now;
    return;
  }
  if (now.to_steady() - last_snapshot_check->to_steady() < snapshot_check_interval) {
    return;
  }
  last_snapshot_check = now;
  look_at_snapshot(false);
}

void DisplayPane::take_snapshot_look() {
  if (!snapshot_look) {
    return;
  }
  auto received = snapshot_look->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  snapshot_look.reset();
  const bool baseline = std::exchange(snapshot_baseline, false);
  // A worker that could not look leaves it to the next look.
  if (!received || !received->looked) {
    return;
  }
  const bool changed = received->modified != snapshot_mtime;
  snapshot_mtime = received->modified;
  if (!changed) {
    return;
  }
  auto probed = load_display_outputs();
  // The outputs may have changed since the page read them, before the look
  // noted the time.
  if (baseline && probed == outputs) {
    return;
  }
  outputs = std::move(probed);
  config = settings_store::hardware::DisplayConfig::load();
  refresh_pending = true;
  request_rebuild();
}

void DisplayPane::refresh(StateDocument& document) {
  put_state(document, keys::brightness, ScalarValue::f64(brightness_change ? brightness_on_slider() : live_brightness));
  put_state(document, keys::auto_brightness, prefs.auto_brightness);
  put_state(document, keys::night_light, prefs.night_light);
  put_state(document, keys::night_light_temperature, night_light_label(prefs.night_light_temperature));
  put_state(document, keys::scale, scale_label(prefs.scale));
  put_state(document, keys::apply, false);
  put_state(document, keys::keep, false);
  put_state(document, keys::revert, false);
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    config.outputs.try_emplace(outputs[index].connector, display_output_entry_or_default(index));
  }
  // The controls show what is staged, which outlives the page that staged
  // it.
  const auto shown = with_every_output(shown_config());
  for (const DisplayOutput& output : outputs) {
    const auto& entry = shown.outputs.at(output.connector);
    auto key = [&](std::string_view name) { return display_output_key(output.connector, name); };
    put_state(document, key(field::primary), entry.primary);
    put_state(document, key(field::enabled), entry.enabled);
    put_state(document, key(field::scale), scale_label(entry.scale));
    put_state(document, key(field::position), keys::automatic_position);
    put_state(document, key(field::mirror), mirror_choice_text(outputs, entry.mirror));
    if (entry.mode) {
      put_state(document, key(field::mode), entry.mode->label());
    }
    put_state(document, key(field::transform), transform_label(entry.transform));
    put_state(document, key(field::hdr), entry.hdr);
    put_state(document, key(field::vrr), entry.vrr);
    put_state(document, key(field::color_profile), color_profile_label(output, entry));
  }
  applied_prefs = prefs;
  refresh_pending = false;
}

void DisplayPane::take_request(StateDocument& document) {
  auto request = take_request_of<DisplayOperation>();
  if (!request) {
    return;
  }
  apply_operation(document, *request);
  set_brightness(document);
  apply_preferences(document, true);
  stage_output_change(document);
  handle_transaction(document);
}

// `gated` means the gated handlers may act: no status to follow, or a
// display operation runs.
void DisplayPane::run_handlers(StateDocument& document, bool gated) {
  if (gated) {
    set_brightness(document);
  }
  apply_preferences(document, gated);
  if (gated) {
    stage_output_change(document);
    handle_transaction(document);
  }
  poll_transaction(document, settings_store::hardware::unix_ms());
}

} // namespace settings::panes
