// A card of application streams: each stream's route, volume and mute,
// bound to the actions of its own stream node.

#include "panes/audio/audio_stream_card.hpp"

#include "panes/audio/audio_keys.hpp"
#include "panes/audio/audio_pane.hpp"

#include "actions/required_binding.hpp"
#include "rows/setting_rows.hpp"
#include "section_nodes/section_nodes.hpp"
#include "section_nodes/sound_resource.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <algorithm>

namespace settings::panes {

namespace keys = audio_keys;
using kavo_ui::boxed;

// Pairs each name with its device id, in list order. Entries that share a name keep their own
// pairs, so position i here matches position i of device_names for the same list.
AudioOptionTable device_option_table(const std::vector<AudioDeviceEntry>& entries) {
  AudioOptionTable table;
  table.reserve(entries.size());
  for (const auto& entry : entries) {
    table.emplace_back(entry.name, entry.id);
  }
  return table;
}

// Keeps order and duplicates, so the names line up with device_option_table when both are given
// the same entries.
std::vector<std::string> device_names(const std::vector<AudioDeviceEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& entry : entries) {
    names.push_back(entry.name);
  }
  return names;
}

namespace {

// Builds the three rows of one stream. The choices are cut to max_route_devices first, and both
// the shown options and the action's table are made from that shortened copy, so they can't
// disagree about which devices are offered.
WidgetBox stream_section(const media::audio::AudioStream& stream,
                         const std::vector<AudioDeviceEntry>& all_choices,
                         const std::string& route_label) {
  // A route offers as many devices as its published action, so a long list
  // leaves the rest out instead of losing the binding.
  const std::vector<AudioDeviceEntry> route_choices(
      all_choices.begin(),
      all_choices.begin() + static_cast<std::ptrdiff_t>(std::min(all_choices.size(), max_route_devices)));
  // The stream id is part of each key, so two streams of the same name keep separate values. The
  // widget ids below add a suffix to these keys and so differ from stream to stream too.
  const std::string sink_key = keys::stream(stream.id, "sink");
  const std::string volume_key = keys::stream(stream.id, "volume");
  const std::string muted_key = keys::stream(stream.id, "muted");

  // The default label comes first and has no device behind it, so the options are one longer than
  // the device table: with two devices there are three options, and option 1 is the table's entry
  // 0.
  std::vector<std::string> options{std::string(default_route_label)};
  for (auto& name : device_names(route_choices)) {
    options.push_back(std::move(name));
  }
  // The table must come from route_choices, not all_choices: with more devices than the limit, the
  // full list would exceed what the action publishes and no binding would result.
  auto route = required_binding(
      audio_stream_route_binding(stream.id, stream.playback, stream.label(), device_option_table(route_choices)),
      audio_log_module,
      "visible stream routes form a bounded resource action");
  auto volume = required_binding(audio_stream_volume_binding(stream.id, stream.playback, stream.label()),
                                 audio_log_module,
                                 "stream volume is part of its resource contract");
  auto mute = required_binding(audio_stream_mute_binding(stream.id, stream.playback, stream.label()),
                               audio_log_module,
                               "stream mute is part of its resource contract");
  std::vector<WidgetBox> rows;
  // A stream without detail gets an empty description. The placeholder is the route label worked
  // out from the stream itself, not from the shortened options, so it can name a device that the
  // cut left out.
  rows.push_back(described_setting_row_fixed(stream.name,
                                             stream.detail.value_or(""),
                                             boxed(kavo_ui::Dropdown(std::move(options), sink_key)
                                                       .with_id(sink_key + ".dd")
                                                       .with_placeholder(route_label)
                                                       .on_action(std::move(route)))));
  // Volume and mute act on the stream alone and need no device list, so the cut above doesn't
  // touch them.
  rows.push_back(setting_row("Volume",
                             boxed(kavo_ui::Slider("settings.audio.volume", volume_key)
                                       .with_id(volume_key + ".sl")
                                       .on_action(std::move(volume)))));
  rows.push_back(setting_row(
      "Mute",
      boxed(kavo_ui::Toggle("settings.audio.mute", muted_key).with_id(muted_key + ".tg").on_action(std::move(mute)))));
  return section_box(std::move(rows));
}

} // namespace

// Every stream is given the same full device list, and stream_section shortens its own copy. The
// route label is worked out here because it needs the pane's state, which the free function can't
// reach.
std::unique_ptr<kavo_ui::Widget> AudioPane::stream_card(std::string_view title,
                                                        const std::vector<media::audio::AudioStream>& streams,
                                                        const std::vector<AudioDeviceEntry>& route_choices,
                                                        std::string_view empty_text) const {
  std::vector<WidgetBox> sections;
  // The caption stands in for the sections: the loop below then adds nothing, so the card holds
  // either this one line or one section per stream, in the order given.
  if (streams.empty()) {
    sections.push_back(caption_text(empty_text));
  }
  for (const auto& stream : streams) {
    sections.push_back(stream_section(stream, route_choices, stream_route_label(stream)));
  }
  return card_box(title, section_box(std::move(sections)));
}

} // namespace settings::panes
