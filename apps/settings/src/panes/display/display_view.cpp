// The Displays page, built from the pane's fields when a change it shows
// asks for it: the list of outputs and the brightness card.

#include "panes/display/display_keys.hpp"
#include "panes/display/display_labels.hpp"
#include "panes/display/display_output_card.hpp"
#include "panes/display/display_pane.hpp"
#include "panes/display/display_transaction_card.hpp"

#include "actions/required_binding.hpp"
#include "model/display/display_choices.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/displays_resource.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/toggle.hpp>

namespace settings::panes {
namespace {

namespace keys = display_keys;
using kavo_ui::boxed;

// The key is both the document key the toggle is bound to and its widget id. The invariant is the
// text handed to required_binding() with the log module: it says why the action must have a
// binding.
WidgetBox toggle(std::string_view name, std::string_view key, std::string_view action, std::string_view invariant) {
  return boxed(kavo_ui::Toggle(std::string(name), std::string(key))
                   .with_id(key)
                   .on_action(required_binding(display_toggle_binding(action), keys::log_module, invariant)));
}

// Disabled is tested before primary, so an entry that is both primary and disabled reads
// "Disabled". The index must lie within outputs. The returned views point at literals and so
// outlive the local entry.
std::string_view output_status(const std::vector<DisplayOutput>& outputs,
                               const settings_store::hardware::DisplayConfig& config,
                               std::size_t index) {
  const auto& output = outputs[index];
  auto found = config.outputs.find(output.connector);
  // An output the configuration does not name gets the default for its place in the list, which is
  // why the index is passed rather than the output.
  const auto entry = found == config.outputs.end() ? display_output_entry_or_default(index) : found->second;
  if (!entry.enabled) {
    return "Disabled";
  }
  return entry.primary ? "Active · primary" : "Active";
}

WidgetBox displays_card(const std::vector<DisplayOutput>& outputs,
                        const settings_store::hardware::DisplayConfig& config) {
  std::vector<WidgetBox> rows;
  if (outputs.empty()) {
    rows.push_back(caption_text("No displays detected on this device."));
    return card_box("Displays", section_box(std::move(rows)));
  }
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    rows.push_back(value_row(outputs[index].title, output_status(outputs, config, index)));
  }
  rows.push_back(caption_text("Connect a second display to extend or mirror your screen."));
  return card_box("Displays", section_box(std::move(rows)));
}

WidgetBox brightness_card(bool has_ambient_light_sensor,
                          std::uint32_t night_light_temperature,
                          const std::optional<std::string>& status_line) {
  std::vector<WidgetBox> rows;
  // The slider is given a key and no value: take_probe_result() and refresh() write the number
  // into the document under that same key.
  rows.push_back(
      setting_row("Brightness",
                  boxed(kavo_ui::Slider("settings.display.brightness", std::string(keys::brightness))
                            .with_id(keys::brightness)
                            .on_action(required_binding(brightness_binding("brightness"),
                                                        keys::log_module,
                                                        "brightness is part of the static resource contract")))));
  // The probe answers after the page may already be built. take_probe_result() then sets the
  // sensor flag and asks for a rebuild, which is what swaps the plain text for the toggle.
  if (has_ambient_light_sensor) {
    rows.push_back(setting_row("Automatic brightness",
                               toggle("settings.display.auto_brightness",
                                      keys::auto_brightness,
                                      "auto_brightness",
                                      "automatic brightness is part of the static resource contract")));
  } else {
    rows.push_back(value_row("Automatic brightness", "No ambient-light sensor detected"));
  }
  rows.push_back(setting_row("Night light",
                             toggle("settings.display.night_light",
                                    keys::night_light,
                                    "night_light",
                                    "Night Light is part of the static resource contract")));
  // The choices are label texts, and refresh() writes night_light_label() under the same key, so
  // the document holds a label here and not a temperature.
  std::vector<std::string> warmths;
  for (const auto& choice : night_light_warmth_choices) {
    warmths.emplace_back(choice.label);
  }
  rows.push_back(setting_row_fixed(
      "Night light warmth",
      boxed(kavo_ui::Dropdown(std::move(warmths), std::string(keys::night_light_temperature))
                .with_id(keys::night_light_temperature)
                .on_action(required_binding(night_light_warmth_binding("night_light_temperature"),
                                            keys::log_module,
                                            "Night Light warmth is part of the static resource contract"))
                .with_placeholder(night_light_label(night_light_temperature)))));
  rows.push_back(caption_text("Night Light applies a whole-desktop colour transform. Automatic brightness follows the "
                              "kernel ambient-light sensor with smoothing and a deadband."));
  return card_with_line("Brightness", status_line, section_box(std::move(rows)));
}

} // namespace

// Builds from the fields alone and changes none, so a changed field reaches the page only after
// request_rebuild(). The list and the output cards are given config, while refresh() fills the
// controls from shown_config(), which covers what is staged.
std::unique_ptr<kavo_ui::Widget> DisplayPane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(displays_card(outputs, config));
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    // The entry can be missing: take_test_end() replaces config with a fresh load, which need not
    // name every connected output.
    auto found = config.outputs.find(outputs[index].connector);
    cards.push_back(
        output_card(outputs[index],
                    outputs,
                    found == config.outputs.end() ? display_output_entry_or_default(index) : found->second));
  }
  // A step is also held for Keep and Revert, so its kind is checked too. After a rejected plan,
  // "Try again" holds an Apply step, and the card turns to "Applying display configuration" at
  // once although the last transaction seen is still the rejected one.
  const bool applying = transaction_step && transaction_step->change().call == TransactionCall::apply;
  // The card gets the shared countdown record, not a number: show_countdown() writes each new
  // second into it, and the line changes without another call of view().
  cards.push_back(transaction_card(transaction, staging->staged.has_value(), applying, countdown_line));
  cards.push_back(brightness_card(has_ambient_light_sensor, prefs.night_light_temperature, status_line));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
