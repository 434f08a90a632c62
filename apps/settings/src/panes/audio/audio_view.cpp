// The Sound page, built from the pane's fields when a change it shows asks
// for it: the Output card (volume, mute and, on a stereo output, balance and
// mono) and the Input card (the input level). Every control is bound to the
// Sound section's own action.

#include "panes/audio/audio_keys.hpp"
#include "panes/audio/audio_pane.hpp"

#include "rows/setting_rows.hpp"
#include "section_resources/sound_resource.hpp"
#include "support/fatal.hpp"

#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/toggle.hpp>

namespace settings::panes {
namespace {

namespace keys = audio_keys;
using kavo_ui::boxed;

struct Control {
  std::string_view name;
  std::string_view key;
  std::string_view id;
  std::string_view action;
  // The invariant that a missing binding breaks.
  std::string_view invariant;
};

constexpr Control volume_control = {"settings.audio.volume",
                                    keys::volume,
                                    "audio.volume",
                                    "volume",
                                    "output volume is part of the static resource contract"};
constexpr Control mute_control = {
    "settings.audio.mute", keys::muted, "audio.mute", "muted", "output mute is part of the static resource contract"};
constexpr Control balance_control = {"settings.audio.balance",
                                     keys::balance,
                                     "audio.balance",
                                     "balance",
                                     "output balance is part of the static resource contract"};
constexpr Control mono_control = {
    "settings.audio.mono", keys::mono, "audio.mono", "mono", "mono output is part of the static resource contract"};
constexpr Control input_volume_control = {"settings.audio.input_volume",
                                          keys::input_volume,
                                          "audio.input_volume",
                                          "input-volume",
                                          "input volume is part of the static resource contract"};

// A slider or a toggle bound to its action of the Sound node.
template <class ControlWidget, class Binding>
WidgetBox bound(const Control& control, Binding (*binding_of)(std::string_view), bool enabled = true) {
  auto binding = binding_of(control.action);
  if (!binding) {
    fatal(audio_log_module, control.invariant);
  }
  ControlWidget built(std::string(control.name), std::string(control.key));
  built.with_id(control.id).with_enabled(enabled).on_action(std::move(*binding));
  return boxed(std::move(built));
}

WidgetBox slider(const Control& control) {
  return bound<kavo_ui::Slider>(control, sound_level_binding);
}

WidgetBox toggle(const Control& control, bool enabled = true) {
  return bound<kavo_ui::Toggle>(control, sound_toggle_binding, enabled);
}

// The line under a control while its change runs.
void add_change(std::vector<WidgetBox>& rows, const std::optional<std::string>& change) {
  if (change) {
    rows.push_back(caption_text(*change));
  }
}

WidgetBox output_card(bool stereo,
                      const media::audio::AudioCapabilities& capabilities,
                      const std::optional<std::string>& status,
                      const std::optional<std::string>& volume_change,
                      const std::optional<std::string>& mute_change) {
  std::vector<WidgetBox> rows;
  rows.push_back(setting_row("Volume", slider(volume_control)));
  add_change(rows, volume_change);
  // The switch holds the wanted position until the change answers.
  rows.push_back(setting_row("Mute", toggle(mute_control, !mute_change)));
  add_change(rows, mute_change);
  if (stereo) {
    if (capabilities.balance) {
      rows.push_back(setting_row("Balance", slider(balance_control)));
    }
    if (capabilities.mono) {
      rows.push_back(setting_row("Mono audio", toggle(mono_control)));
      rows.push_back(caption_text("Combines left and right across this desktop session. The session restores the "
                                  "physical output when you turn it off."));
    }
  }
  if (status) {
    rows.push_back(caption_text(*status));
  }
  return card_box("Output", section_box(std::move(rows)));
}

WidgetBox input_card(const std::optional<std::string>& level_change) {
  std::vector<WidgetBox> rows;
  rows.push_back(setting_row("Input level", slider(input_volume_control)));
  add_change(rows, level_change);
  return card_box("Input", section_box(std::move(rows)));
}

} // namespace

std::unique_ptr<kavo_ui::Widget> AudioPane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(output_card(default_sink_is_stereo(),
                              capabilities,
                              shown_status(),
                              level_change_text(LevelControl::output_volume),
                              level_change_text(LevelControl::mute)));
  cards.push_back(input_card(level_change_text(LevelControl::input_level)));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
