// The display preferences kept in settings.json: automatic brightness and the
// desktop scale (gated), Night Light and its warmth (acting on every recorded
// change). A value that cannot be saved is put back.

#include "panes/display/display_keys.hpp"
#include "panes/display/display_labels.hpp"
#include "panes/display/display_pane.hpp"

#include "actions/state_values.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"

#include <logging/log.hpp>

#include <cmath>
#include <functional>
#include <limits>

namespace settings::panes {
namespace {

namespace keys = display_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;

constexpr std::string_view no_sensor =
    "Automatic brightness is unavailable because this device has no ambient-light sensor.";

std::string automatic_brightness_message(bool enabled) {
  return enabled ? "Automatic brightness enabled." : "Automatic brightness disabled.";
}

std::string night_light_message(bool enabled) {
  return enabled ? "Night Light turned on." : "Night Light turned off.";
}

std::string warmth_message(std::string_view label) {
  return "Night Light warmth set to " + std::string(label) + ".";
}

std::string scale_message(std::string_view label) {
  return "Display scale set to " + std::string(label) + ".";
}

// A read-modify-write of settings.json changing one display field, built on
// `basis`; the saved record with its write, or the save's error, which is
// also logged.
std::expected<SavedSection<DisplayPrefs>, std::string> save_display(const std::function<void(DisplayPrefs&)>& change,
                                                                    const file_writer::Writes& basis) {
  // The change runs on the record that is read back from the file, so a caller's lambda sets its
  // own field and leaves the other display fields as stored.
  auto saved = save_prefs_section(&SettingsPrefs::display, change, basis);
  if (!saved) {
    logging::warn(display_keys::log_module,
                  "failed to persist display prefs",
                  {{"op", "display_prefs_save"}, {"error", saved.error()}});
  }
  // The error goes back to the caller as well, since the log line alone would leave the control
  // showing a value that was not saved.
  return saved;
}

// What the preference's control shows for the record: the value a failed
// save puts back.
StoredValue stored_preference(const DisplayPrefs& stored, std::string_view key) {
  // The text or switch value has to match what the control records, because the same key is read
  // back by the save handlers. Warmth and scale therefore go through their labels, not their
  // numbers.
  if (key == keys::auto_brightness) {
    return {std::string(key), stored.auto_brightness};
  }
  if (key == keys::night_light) {
    return {std::string(key), stored.night_light};
  }
  if (key == keys::night_light_temperature) {
    return {std::string(key), night_light_label(stored.night_light_temperature)};
  }
  // Any key not matched above is answered with the scale. A further preference needs its own
  // branch before this line, as well as an entry in preference_keys.
  return {std::string(keys::scale), scale_label(stored.scale)};
}

constexpr std::string_view preference_keys[] = {
    keys::auto_brightness, keys::night_light, keys::night_light_temperature, keys::scale};

} // namespace

std::vector<StoredValue> DisplayPane::values_as_stored() {
  // Both records are read again so that the next pass compares with the file. If Night Light was
  // taken as on and its write then failed, an applied_prefs still saying on would make
  // save_night_light report success for a second try without writing anything.
  prefs = SettingsPrefs::load().display;
  applied_prefs = prefs;
  std::vector<StoredValue> values;
  for (auto key : preference_keys) {
    values.push_back(stored_preference(applied_prefs, key));
  }
  return values;
}

// Each handler compares its control with applied_prefs and names itself when it finishes, so a
// handler the running operation does not belong to has its outcome dropped. That lets all of them
// run on every pass.
void DisplayPane::apply_preferences(StateDocument& document, bool gated) {
  if (gated) {
    save_automatic_brightness(document);
  }
  save_night_light(document);
  save_warmth(document);
  if (gated) {
    save_scale(document);
  }
}

void DisplayPane::save_automatic_brightness(StateDocument& document) {
  auto recorded = state_bool_at(document, keys::auto_brightness);
  if (!recorded) {
    return;
  }
  const bool enabled = *recorded;
  // Nothing needs writing, but an operation that asks for the value already in force still needs
  // its outcome.
  if (enabled == applied_prefs.auto_brightness) {
    finish_operation(DisplayHandler::auto_brightness, automatic_brightness_message(enabled));
    return;
  }
  // Only switching on depends on the sensor; switching off is saved even while the probe runs.
  // Returning without an outcome leaves the operation open for a later pass.
  if (enabled && probing()) {
    // Whether there is a sensor is not known yet: the request waits for the
    // probe.
    return;
  }
  if (enabled && !has_ambient_light_sensor) {
    // The applied value must be off here, since on would have matched above, so writing false puts
    // the control back to what is in force.
    put_state(document, keys::auto_brightness, false);
    finish_operation(DisplayHandler::auto_brightness, std::unexpected(std::string(no_sensor)));
    return;
  }
  auto saved = save_display([&](DisplayPrefs& display) { display.auto_brightness = enabled; }, saves_basis());
  if (!saved) {
    // applied_prefs has not been touched yet and still holds the earlier value, which is what the
    // control gets back. It may change only after the save succeeded.
    report_save_failure(document, saved.error(), {stored_preference(applied_prefs, keys::auto_brightness)});
    finish_operation(DisplayHandler::auto_brightness,
                     std::unexpected(std::string(setting_not_saved_prefix) + saved.error()));
    return;
  }
  report_saved(document, saved->write);
  // prefs takes the whole saved record, while applied_prefs takes just this field, so the other
  // handlers keep comparing with the values they applied themselves.
  prefs = saved->section;
  applied_prefs.auto_brightness = enabled;
  finish_operation(DisplayHandler::auto_brightness, automatic_brightness_message(enabled));
}

void DisplayPane::save_night_light(StateDocument& document) {
  auto recorded = state_bool_at(document, keys::night_light);
  if (!recorded) {
    return;
  }
  const bool enabled = *recorded;
  // This handler also runs on ungated passes, where usually nothing differs and this branch ends
  // it without a write.
  if (enabled == applied_prefs.night_light) {
    finish_operation(DisplayHandler::night_light, night_light_message(enabled));
    return;
  }
  // Night Light follows what is stored: a value that cannot be saved would
  // be gone at the next start.
  auto saved = save_display([&](DisplayPrefs& display) { display.night_light = enabled; }, saves_basis());
  if (!saved) {
    report_save_failure(document, saved.error(), {stored_preference(applied_prefs, keys::night_light)});
    finish_operation(DisplayHandler::night_light,
                     std::unexpected(std::string(setting_not_saved_prefix) + saved.error()));
    return;
  }
  report_saved(document, saved->write);
  applied_prefs.night_light = enabled;
  prefs = saved->section;
  finish_operation(DisplayHandler::night_light, night_light_message(enabled));
}

void DisplayPane::save_warmth(StateDocument& document) {
  auto label = state_text_at(document, keys::night_light_temperature);
  // A missing label and one that does not parse both end here as no value: nothing is written, put
  // back or reported.
  auto kelvin = label ? parse_night_light_label(*label) : std::nullopt;
  if (!kelvin) {
    return;
  }
  // The comparison is on the parsed temperature, while the message repeats the label as it was
  // recorded.
  if (*kelvin == applied_prefs.night_light_temperature) {
    finish_operation(DisplayHandler::warmth, warmth_message(*label));
    return;
  }
  auto saved = save_display([&](DisplayPrefs& display) { display.night_light_temperature = *kelvin; }, saves_basis());
  if (!saved) {
    report_save_failure(document, saved.error(), {stored_preference(applied_prefs, keys::night_light_temperature)});
    finish_operation(DisplayHandler::warmth, std::unexpected(std::string(setting_not_saved_prefix) + saved.error()));
    return;
  }
  report_saved(document, saved->write);
  applied_prefs.night_light_temperature = *kelvin;
  prefs = saved->section;
  finish_operation(DisplayHandler::warmth, warmth_message(*label));
}

void DisplayPane::save_scale(StateDocument& document) {
  auto label = state_text_at(document, keys::scale);
  auto factor = label ? parse_scale_label(*label) : std::nullopt;
  if (!factor) {
    return;
  }
  // Written as a negated "greater than" so that a difference that is not a number also counts as
  // unchanged and is never saved. From 1.0 to 1.25 the difference is 0.25, far above epsilon, and
  // the save goes ahead.
  if (!(std::fabs(*factor - applied_prefs.scale) > std::numeric_limits<double>::epsilon())) {
    finish_operation(DisplayHandler::scale, scale_message(*label));
    return;
  }
  auto saved = save_display([&](DisplayPrefs& display) { display.scale = *factor; }, saves_basis());
  if (!saved) {
    // The label is built from the factor still applied, so the control returns to the choice it
    // showed before.
    report_save_failure(document, saved.error(), {stored_preference(applied_prefs, keys::scale)});
    finish_operation(DisplayHandler::scale, std::unexpected(std::string(setting_not_saved_prefix) + saved.error()));
    return;
  }
  report_saved(document, saved->write);
  prefs = saved->section;
  applied_prefs.scale = *factor;
  finish_operation(DisplayHandler::scale, scale_message(*label));
}

} // namespace settings::panes
