// The Sound page, built from the pane's fields when a change it shows asks
// for it: the Output card (the device, volume, mute and, on a stereo output,
// balance, mono and the speaker test), the Input card (the device, the input
// level and the microphone test), the cards' profiles and codecs, and the
// applications that play or record. Every control is bound to the published
// action it stands for.

#include "panes/audio/audio_keys.hpp"
#include "panes/audio/audio_pane.hpp"
#include "panes/audio/audio_stream_card.hpp"

#include "actions/required_binding.hpp"
#include "rows/setting_rows.hpp"
#include "section_nodes/sound_resource.hpp"

#include "text/percent.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include "rows/status_line.hpp"
#include "section_nodes/section_nodes.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

namespace settings::panes {
namespace {

namespace keys = audio_keys;
using kavo_ui::boxed;

// One row of fixed data for a slider or toggle: key is the document entry the widget is built on,
// id its widget id, and action the name its binding is looked up by. The members are views, so a
// Control may only refer to text that outlives it, as the literals and key constants below do.
struct Control {
  std::string_view name;
  std::string_view key;
  std::string_view id;
  std::string_view action;
  // The invariant that a missing binding breaks.
  std::string_view invariant;
};

// The action name is resolved by the helper the control is passed to: sound_level_binding through
// slider, sound_toggle_binding through toggle. A control given to the wrong helper would be looked
// up among the wrong bindings.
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
  // The binding type is deduced from the lookup function, so one template serves sliders and
  // toggles whose bindings differ in type. The setters change the widget in place, and it is boxed
  // only once it is fully set up.
  ControlWidget built(std::string(control.name), std::string(control.key));
  built.with_id(control.id)
      .with_enabled(enabled)
      .on_action(required_binding(binding_of(control.action), audio_log_module, control.invariant));
  return boxed(std::move(built));
}

WidgetBox slider(const Control& control) {
  return bound<kavo_ui::Slider>(control, sound_level_binding);
}

// A disabled toggle keeps its binding and still shows the value under its key; output_card uses
// this while a mute change runs.
WidgetBox toggle(const Control& control, bool enabled = true) {
  return bound<kavo_ui::Toggle>(control, sound_toggle_binding, enabled);
}

// A button that invokes its action of the Sound node; `labels`: every
// label it shows in turn, whose widest it keeps.
WidgetBox action_button(std::string_view id,
                        std::string_view label,
                        std::string_view action,
                        std::string_view invariant,
                        std::span<const std::string_view> labels = {}) {
  // The label is what the button shows now, while labels lists the texts it may change to. A
  // button whose text is fixed leaves the list empty.
  return boxed(kavo_ui::Button(std::string(id), std::string(label))
                   .with_labels(labels)
                   .on_action(required_binding(sound_action_binding(action), audio_log_module, invariant)));
}

// Off, on.
constexpr std::array<std::string_view, 2> speaker_test_labels = {"Test speakers…", "Hide speaker test"};
// Both label arrays are indexed with a bool, so the off text must stay first: running == false
// picks "Test microphone", true picks "Stop test".
constexpr std::array<std::string_view, 2> microphone_test_labels = {"Test microphone", "Stop test"};

// The speaker test button and, while diagnostics are shown, the two tones.
void add_speaker_test(std::vector<WidgetBox>& rows, bool shown) {
  // The button is added in either state, since it is also the way to hide the test again.
  rows.push_back(boxed(kavo_ui::Row()
                           .push(action_button("settings.audio.advanced",
                                               speaker_test_labels[shown],
                                               "diagnostics",
                                               "audio diagnostics action is published",
                                               speaker_test_labels))
                           .push(boxed(kavo_ui::Spacer()))));
  // The tones and their caption belong to the open state only, so opening or closing the test
  // takes a rebuild of the page.
  if (!shown) {
    return;
  }
  rows.push_back(boxed(
      kavo_ui::Row()
          .push(action_button("settings.audio.test.left", "Left", "test-left", "left speaker test action is published"))
          .push(action_button(
              "settings.audio.test.right", "Right", "test-right", "right speaker test action is published"))
          .push(boxed(kavo_ui::Spacer()))));
  rows.push_back(caption_text("Plays a short, quiet tone only on the selected channel. Tests stop automatically."));
}

// The microphone test row: the meter's level while it runs, the test button
// and what the test keeps.
void add_microphone_test(std::vector<WidgetBox>& rows,
                         bool running,
                         const std::shared_ptr<kavo_ui::LocalStateInner<std::string>>& activity) {
  // While no test runs the line keeps this fixed text. During a test it follows the shared
  // activity text instead, so the level can change without rebuilding the row.
  kavo_ui::Text line("Microphone test records no audio");
  if (running) {
    line.following(activity);
  }
  rows.push_back(boxed(kavo_ui::Row()
                           .push(boxed(std::move(line).with_size(12)))
                           .push(boxed(kavo_ui::Spacer()))
                           .push(action_button("settings.audio.mic_test",
                                               microphone_test_labels[running],
                                               "microphone-meter",
                                               "microphone meter action is published",
                                               microphone_test_labels))));
  rows.push_back(caption_text("The test reads an eight-second level meter in memory. It never stores audio or routes "
                              "the microphone to speakers."));
}

// A card's one line of what its changes are doing, else how the last one
// ended, shown in the card's title line.
std::optional<std::string> card_line(std::initializer_list<const std::optional<std::string>*> lines) {
  // The order of the arguments is their priority, as the first one set is returned. With a mute
  // change running and an older status present, {volume, mute, status} gives the mute text. The
  // list holds pointers to avoid copying the strings, so what they point to must live until the
  // call returns.
  for (const auto* line : lines) {
    if (*line) {
      return *line;
    }
  }
  return std::nullopt;
}

// The chooser of the default output or input, offered with two devices or
// more; without a published action it is shown unbound.
void add_device_chooser(std::vector<WidgetBox>& rows,
                        std::string_view label,
                        std::string_view action,
                        std::string_view key,
                        const std::vector<AudioDeviceEntry>& entries) {
  // With no device or a single one there is nothing to choose, and the whole row is left out
  // rather than shown disabled.
  if (entries.size() < 2) {
    return;
  }
  // The names and the option table below are built from the same entries in the same order, so a
  // chosen name leads to the right id. Filtering one of them alone would break that.
  kavo_ui::Dropdown chooser(device_names(entries), std::string(key));
  chooser.with_id(key);
  // The placeholder names the current default. Without a default entry the chooser keeps its own
  // empty look.
  if (auto first_default = first_default_entry(entries)) {
    chooser.with_placeholder(*first_default);
  }
  if (auto binding = sound_device_choice_binding(action, device_option_table(entries))) {
    chooser.on_action(std::move(*binding));
  }
  rows.push_back(setting_row(label, boxed(std::move(chooser))));
}

WidgetBox output_card(const std::vector<AudioDeviceEntry>& outputs,
                      bool stereo,
                      const media::audio::AudioCapabilities& capabilities,
                      const std::optional<std::string>& status,
                      const std::optional<std::string>& volume_change,
                      const std::optional<std::string>& mute_change,
                      bool diagnostics_shown) {
  std::vector<WidgetBox> rows;
  add_device_chooser(rows, "Output device", "output-device", keys::output_device, outputs);
  rows.push_back(setting_row("Volume", slider(volume_control)));
  // The switch holds the wanted position until the change answers.
  rows.push_back(setting_row("Mute", toggle(mute_control, !mute_change)));
  // Balance, mono and the speaker test deal with left and right, so they need a stereo output
  // first and then their own capability. On another layout all three are left out, whatever the
  // capabilities say.
  if (stereo) {
    if (capabilities.balance) {
      rows.push_back(setting_row("Balance", slider(balance_control)));
    }
    if (capabilities.mono) {
      rows.push_back(setting_row("Mono audio", toggle(mono_control)));
      rows.push_back(caption_text("Combines left and right across this desktop session. The session restores the "
                                  "physical output when you turn it off."));
    }
    if (capabilities.channel_test) {
      add_speaker_test(rows, diagnostics_shown);
    }
  }
  // A running volume change comes before a running mute change, and both come before the status,
  // so the outcome of an earlier change never hides one still under way.
  return card_with_line("Output", card_line({&volume_change, &mute_change, &status}), section_box(std::move(rows)));
}

WidgetBox input_card(const std::vector<AudioDeviceEntry>& inputs,
                     const std::optional<std::string>& level_change,
                     const std::optional<std::string>& status,
                     bool meter_offered,
                     bool metering,
                     const std::shared_ptr<kavo_ui::LocalStateInner<std::string>>& activity) {
  std::vector<WidgetBox> rows;
  add_device_chooser(rows, "Input device", "input-device", keys::input_device, inputs);
  rows.push_back(setting_row("Input level", slider(input_volume_control)));
  // The row depends on meter_offered alone. When the meter isn't offered, metering and activity
  // have no effect on the card.
  if (meter_offered) {
    add_microphone_test(rows, metering, activity);
  }
  // As in the output card, the change in progress takes the title line before the status does.
  return card_with_line("Input", card_line({&level_change, &status}), section_box(std::move(rows)));
}

// A card's profile chooser, offering its available profiles; with fewer
// than two there is nothing to choose.
std::optional<WidgetBox> profile_row(const media::audio::AudioCard& card) {
  // Each pair holds the label people see and the index the request carries, so the choice doesn't
  // depend on a profile's position in the list.
  AudioOptionTable table;
  // The limit is applied before the availability test, so unavailable profiles use up places too:
  // with 3 unavailable ones among the first max_live_options, at most max_live_options - 3 are
  // offered.
  for (const auto& profile : first_entries(card.profiles, max_live_options)) {
    if (profile.available) {
      table.emplace_back(profile.label, profile.index);
    }
  }
  // Counts available profiles only. A card with four profiles of which one is available gets no
  // row.
  if (table.size() < 2) {
    return std::nullopt;
  }
  // The labels have to be copied before the table is moved into the binding below, since the
  // dropdown needs them afterwards.
  std::vector<std::string> labels;
  for (const auto& [label, index] : table) {
    labels.push_back(label);
  }
  // The table holds between two and max_live_options entries at this point, which is the bound the
  // invariant text speaks of.
  auto binding = required_binding(audio_device_profile_binding(card.id, std::move(table)),
                                  audio_log_module,
                                  "visible audio profiles form a bounded resource action");
  std::string placeholder = "Choose a profile";
  if (card.active_profile) {
    // Searches all of the card's profiles and not the table, so an active profile that is
    // unavailable or beyond the limit is still named. If the index matches none, the general
    // prompt stays.
    auto active = std::ranges::find(card.profiles, *card.active_profile, &media::audio::AudioProfile::index);
    if (active != card.profiles.end()) {
      placeholder = active->label;
    }
  }
  // request_entry and seed in the sync write a profile's label under this same key, which is how
  // the chooser comes to show the profile in use or asked for.
  const std::string key = keys::device_profile(card.id);
  return described_setting_row_fixed(card.name,
                                     "PipeWire device profile",
                                     boxed(kavo_ui::Dropdown(std::move(labels), key)
                                               .with_id("audio.profile." + std::to_string(card.id))
                                               .with_placeholder(placeholder)
                                               .on_action(std::move(binding))));
}

} // namespace

std::string microphone_activity_text(float level) {
  // std::max needs both arguments of one type, hence 0L beside the long from whole_percent. A
  // negative percent shows as 0%.
  return "Input activity: " + std::to_string(std::max(0L, whole_percent(level))) + "%";
}

// Gathers the rows first and returns null when there are none, so callers must test the result
// before using it, as view does.
std::unique_ptr<kavo_ui::Widget> AudioPane::capabilities_card() const {
  std::vector<WidgetBox> rows;
  for (const auto& card : graph.cards) {
    if (auto row = profile_row(card)) {
      rows.push_back(std::move(*row));
    }
  }
  // Codec rows come from the sinks alone, one for each sink that reports a codec, and follow all
  // the profile rows.
  for (const auto& sink : graph.sinks) {
    if (sink.codec) {
      rows.push_back(value_row(sink.description + " codec", *sink.codec));
    }
  }
  if (rows.empty()) {
    return nullptr;
  }
  // The status line goes here only when the last change concerned this card; otherwise it shows in
  // the card it belongs to.
  return card_with_line("Device capabilities",
                        line_card == SoundCard::capabilities ? status_line : std::nullopt,
                        section_box(std::move(rows)));
}

std::unique_ptr<kavo_ui::Widget> AudioPane::view() const {
  std::vector<WidgetBox> cards;
  // The status line shows in the card of the control it speaks of.
  const auto line_in = [this](SoundCard card) { return line_card == card ? status_line : std::nullopt; };
  // The page is built anew from the fields on each call and changes none of them, so a changed
  // field reaches it only through another build. The status and change texts are temporaries
  // passed by reference; they last until output_card returns, which is long enough because it
  // copies the one it shows.
  cards.push_back(output_card(devices.outputs,
                              default_sink_is_stereo(),
                              capabilities,
                              line_in(SoundCard::output),
                              level_change_text(LevelControl::output_volume),
                              level_change_text(LevelControl::mute),
                              diagnostics_shown));
  // The meter needs both the capability and a default source to read from. Whether a test runs is
  // told by mic_test being set: apply_topology resets it and asks for a rebuild, which brings the
  // button back to "Test microphone".
  cards.push_back(input_card(devices.inputs,
                             level_change_text(LevelControl::input_level),
                             line_in(SoundCard::input),
                             capabilities.microphone_meter && graph.default_source() != nullptr,
                             mic_test != nullptr,
                             mic_activity));
  // The card is left out entirely when no profile can be chosen and no sink reports a codec.
  if (auto capabilities_shown = capabilities_card()) {
    cards.push_back(std::move(capabilities_shown));
  }
  // Playing streams are paired with the outputs and recording ones with the inputs, because a
  // stream can be routed only to a device of its own direction. The last argument is the text for
  // an empty list.
  cards.push_back(
      stream_card("Applications", graph.playback_streams, devices.outputs, "No applications are playing audio."));
  cards.push_back(stream_card("Recording", graph.recording_streams, devices.inputs, "No applications are recording."));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
