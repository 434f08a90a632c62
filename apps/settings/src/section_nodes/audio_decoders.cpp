/*
 * Turns the arguments of Sound actions into encoded audio operations. Each decoder joins what it
 * was built with to a label, number or boolean from the arguments, and labels go through one
 * exact-match lookup in the decoder's table. A label that matches nothing still yields an
 * operation, carrying the unknown id.
 */
#include "section_nodes/audio_decoders.hpp"

#include "actions/action_params.hpp"
#include "operations/operation_text.hpp"

namespace settings {

using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;
using namespace audio_operation;

std::uint32_t audio_label_lookup(const AudioOptionTable& table, std::string_view label) {
  for (const auto& [text, id] : table) {
    if (text == label) {
      return id;
    }
  }
  return unknown_audio_id;
}

namespace {

std::uint32_t chosen(const AudioOptionTable& table, const ActionArgs& args) {
  return audio_label_lookup(table, args.text(param_choice).value_or(std::string()));
}

} // namespace

EncodedAction AudioDeviceChoiceDecoder::operator()(const ActionArgs& args) const {
  const std::uint32_t device = chosen(*table, args);
  return audio_encoded_action(output ? AudioOperation{SelectOutput{device}} : AudioOperation{SelectInput{device}});
}

EncodedAction AudioProfileDecoder::operator()(const ActionArgs& args) const {
  return audio_encoded_action(SetDeviceProfile{card_id, chosen(*table, args)});
}

EncodedAction AudioRouteDecoder::operator()(const ActionArgs& args) const {
  const std::string choice = args.text(param_choice).value_or(std::string());
  std::optional<std::uint32_t> device;
  // The default label is tested before the table, so a device with that very label cannot be
  // picked here. With the single entry "Speakers" at 41, "Speakers" gives 41, "Default" leaves the
  // device empty and "Headset" gives unknown_audio_id.
  if (choice != default_route_label) {
    device = audio_label_lookup(*table, choice);
  }
  return audio_encoded_action(RouteStream{stream_id, playback, device});
}

EncodedAction AudioStreamVolumeDecoder::operator()(const ActionArgs& args) const {
  return audio_encoded_action(SetStreamVolume{stream_id, args.number(param_value).value_or(0.0)});
}

EncodedAction AudioStreamMuteDecoder::operator()(const ActionArgs& args) const {
  return audio_encoded_action(SetStreamMuted{stream_id, args.boolean(param_value).value_or(false)});
}

} // namespace settings
