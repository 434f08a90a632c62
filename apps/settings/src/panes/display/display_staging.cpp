// Staging: the per-output controls read into a copy of the configuration the
// controls show, normalised (one primary, mirrored outputs on a common mode)
// and validated against the probed outputs before it waits for Apply.

#include "panes/display/display_staging.hpp"

#include "actions/state_values.hpp"
#include "model/display/arrangement_choices.hpp"
#include "model/display/display_choices.hpp"
#include "pane_lists/list_steps.hpp"
#include "panes/display/display_keys.hpp"
#include "panes/display/display_labels.hpp"
#include "panes/display/display_pane.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace settings::panes {
namespace {

namespace hw = settings_store::hardware;
namespace field = display_keys::field;
using kavo_ui::StateDocument;

constexpr std::string_view staged_message = "Display change staged. Apply it to preview the new configuration.";
constexpr std::string_view unchanged_message = "The display configuration already has this setting.";
constexpr std::string_view invalid_prefix = "The display configuration is not valid: ";
constexpr std::string_view unplaced_message = "The display position does not name a connected display.";

// Without a current mode an output counts as full HD.
constexpr std::uint32_t fallback_width = 1920;
constexpr std::uint32_t fallback_height = 1080;

// Measured in pixels of the mode the probe reported as current; placement_of_text uses it to set
// outputs edge to edge.
std::uint32_t width_of(const DisplayOutput& output) {
  return output.current_mode ? output.current_mode->width : fallback_width;
}

std::uint32_t height_of(const DisplayOutput& output) {
  return output.current_mode ? output.current_mode->height : fallback_height;
}

// The first output, in display order, that the text names by its title or
// by its display name: the pane offers titles, the published options names.
const DisplayOutput* output_called(const std::vector<DisplayOutput>& outputs, std::string_view name) {
  // The pointer refers into the vector, so it holds only as long as the outputs are not replaced.
  auto found = std::ranges::find_if(
      outputs, [&](const DisplayOutput& output) { return output.title == name || output.display_name == name; });
  return found == outputs.end() ? nullptr : &*found;
}

// Returns a copy, plain defaults when the connector has no entry. Unlike
// display_output_entry_or_default, it does not place the output by its index.
hw::OutputConfig entry_or_default(const hw::DisplayConfig& config, const std::string& connector) {
  auto found = config.outputs.find(connector);
  return found == config.outputs.end() ? hw::OutputConfig{} : found->second;
}

// A mirror of an output that is no longer connected, or a profile the output
// no longer offers: validation refuses it, so no change can keep it.
bool mirror_lost(const std::vector<DisplayOutput>& outputs, const hw::OutputConfig& entry) {
  return entry.mirror && std::ranges::find(outputs, *entry.mirror, &DisplayOutput::connector) == outputs.end();
}

bool profile_lost(const DisplayOutput& output, const hw::OutputConfig& entry) {
  // The profile has to be in both collections: the names supply the control's text, and the ids
  // are what output_capabilities hands to validation.
  return entry.color_profile &&
         (!output.color_profiles.contains(*entry.color_profile) ||
          std::ranges::find(output.color_profile_ids, *entry.color_profile) == output.color_profile_ids.end());
}

std::string mode_text(const DisplayOutput& output, const hw::OutputConfig& entry) {
  // Without a mode of its own the entry shows the output's current one; with neither, the text is
  // empty.
  const auto& mode = entry.mode ? entry.mode : output.current_mode;
  return mode ? mode->label() : std::string();
}

// None stands both for the system default and for a text no profile of this output has.
std::optional<std::string> profile_of_text(const DisplayOutput& output, std::string_view text) {
  if (text == system_default_color_profile) {
    return std::nullopt;
  }
  for (const auto& [id, name] : output.color_profiles) {
    if (color_profile_option_text(output.color_profiles, id) == text) {
      return id;
    }
  }
  return std::nullopt;
}

// None means either that the text is not a mirror choice or that no output has the name after the
// prefix.
std::optional<std::string> mirror_of_text(const std::vector<DisplayOutput>& outputs, std::string_view text) {
  if (!text.starts_with(mirror_choice_prefix)) {
    return std::nullopt;
  }
  const auto* mirrored = output_called(outputs, text.substr(mirror_choice_prefix.size()));
  return mirrored ? std::optional(mirrored->connector) : std::nullopt;
}

struct Placement {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Where a position text puts the output; none when it names no output.
std::optional<Placement> placement_of_text(const std::vector<DisplayOutput>& outputs,
                                           const hw::DisplayConfig& working,
                                           const DisplayOutput& output,
                                           std::string_view text) {
  // The position in output_position_directions decides the case in the switch below, so the words
  // there must stay in the order left, right, above, below.
  for (std::size_t word = 0; word < output_position_directions.size(); ++word) {
    const std::string prefix = std::string(output_position_directions[word]) + std::string(output_position_joint);
    if (!text.starts_with(prefix)) {
      continue;
    }
    const auto* other = output_called(outputs, text.substr(prefix.size()));
    // The rest of the text names no output under this direction, but a later direction's prefix
    // may still match.
    if (other == nullptr) {
      continue;
    }
    // The anchor is taken from the configuration being built, so an output moved earlier in the
    // same pass is followed at its new place.
    const auto anchor = entry_or_default(working, other->connector);
    // The sum is done in 64 bits because mixing the signed position with an unsigned size would
    // wrap: 0 with 1920 and sign -1 gives -1920.
    const auto across = [](std::int32_t at, std::uint32_t by, int sign) {
      return static_cast<std::int32_t>(static_cast<std::int64_t>(at) + sign * static_cast<std::int64_t>(by));
    };
    // Positions are top-left corners, so left and above step back by the output's own size, right
    // and below step on by the other's size. With the other at x 1920 and 2560 wide, right of it
    // is 4480; a 1920 wide output left of it lands at 0.
    switch (word) {
    case 0:
      return Placement{across(anchor.x, width_of(output), -1), anchor.y};
    case 1:
      return Placement{across(anchor.x, width_of(*other), 1), anchor.y};
    case 2:
      return Placement{anchor.x, across(anchor.y, height_of(output), -1)};
    default:
      return Placement{anchor.x, across(anchor.y, height_of(*other), 1)};
    }
  }
  return std::nullopt;
}

// Every value `edited` changed from `tested` goes into `into`.
template <auto... Fields>
void carry_fields(const hw::OutputConfig& edited, const hw::OutputConfig& tested, hw::OutputConfig& into) {
  ((edited.*Fields != tested.*Fields ? void(into.*Fields = edited.*Fields) : void()), ...);
}

// With scale 1.0 tested and 1.5 edited, 1.5 is written; a field equal in both keeps what the
// target already holds, even if that differs from the tested value.
void carry_changed_fields(const hw::OutputConfig& edited, const hw::OutputConfig& tested, hw::OutputConfig& into) {
  using C = hw::OutputConfig;
  // A field left out of this list is not carried over when the safety test ends, so a new field of
  // OutputConfig that can be edited belongs here too.
  carry_fields<&C::enabled,
               &C::primary,
               &C::scale,
               &C::mode,
               &C::transform,
               &C::hdr,
               &C::vrr,
               &C::color_profile,
               &C::mirror,
               &C::x,
               &C::y>(edited, tested, into);
}

} // namespace

std::optional<hw::OutputMode> find_mode_by_label(std::span<const hw::OutputMode> modes, std::string_view text) {
  // The label must match exactly; when two modes share one label, the first in the list is taken.
  auto found = std::ranges::find_if(modes, [&](const hw::OutputMode& mode) { return mode.label() == text; });
  return found == modes.end() ? std::nullopt : std::optional(*found);
}

std::optional<hw::OutputMode> largest_common_mode(std::span<const hw::OutputMode> mirroring,
                                                  std::span<const hw::OutputMode> mirrored) {
  std::optional<hw::OutputMode> best;
  auto rank = [](const hw::OutputMode& mode) {
    // Pixel count decides first and refresh rate breaks ties, so 3840 × 2160 (8294400) beats 2560
    // × 1440 (3686400) at any rate. Widening before the multiplication keeps the product from
    // overflowing 32 bits.
    return std::pair(std::uint64_t{mode.width} * mode.height, mode.refresh_mhz);
  };
  for (const auto& mode : mirroring) {
    if (std::ranges::find(mirrored, mode) == mirrored.end()) {
      continue;
    }
    // With equal rank the later mode in the mirroring output's list wins, for example 1080 × 1920
    // after 1920 × 1080 at the same rate.
    if (!best || rank(mode) >= rank(*best)) {
      best = mode;
    }
  }
  return best;
}

namespace {

// The choices are built from titles, and output_called accepts titles, so a chosen text finds its
// output again.
std::vector<NamedOutput> titled(const std::vector<DisplayOutput>& outputs) {
  std::vector<NamedOutput> named;
  for (const auto& output : outputs) {
    named.push_back({output.connector, output.title});
  }
  return named;
}

} // namespace

std::vector<std::string> position_choices(const DisplayOutput& output, const std::vector<DisplayOutput>& outputs) {
  return position_options(output.connector, titled(outputs));
}

std::vector<std::string> mirror_choices(const DisplayOutput& output, const std::vector<DisplayOutput>& outputs) {
  return mirror_options(output.connector, titled(outputs));
}

std::string mirror_choice_text(const std::vector<DisplayOutput>& outputs, const std::optional<std::string>& mirrored) {
  if (mirrored) {
    auto found = std::ranges::find(outputs, *mirrored, &DisplayOutput::connector);
    // A mirrored output that is gone reads as extending the workspace. The text alone then cannot
    // tell a lost mirror from none, which is why read_output_controls also asks what the operation
    // sets.
    if (found != outputs.end()) {
      return std::string(mirror_choice_prefix) + found->title;
    }
  }
  return std::string(extend_workspace_choice);
}

std::vector<hw::OutputCapabilities> output_capabilities(const std::vector<DisplayOutput>& outputs) {
  std::vector<hw::OutputCapabilities> probed;
  for (const auto& output : outputs) {
    // The values are matched by position, so their order must follow the fields of
    // OutputCapabilities.
    probed.push_back({output.connector,
                      output.display_name,
                      output.modes,
                      output.color_profile_ids,
                      output.hdr_available,
                      output.vrr_available});
  }
  return probed;
}

const hw::DisplayConfig& DisplayPane::shown_config() const {
  // The reference points into the staged configuration or the committed one; copy it before
  // changing either, as stage_output_change does.
  return staging->staged ? *staging->staged : config;
}

const hw::DisplayConfig& DisplayPane::active_config() const {
  return staging->applied ? *staging->applied : config;
}

hw::DisplayConfig DisplayPane::with_every_output(hw::DisplayConfig configuration) const {
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    // Entries already there stay as they are; only missing ones are filled in, the second output
    // at (1920, 0) for instance. Filling both sides lets a missing entry compare equal to its
    // default.
    configuration.outputs.try_emplace(outputs[index].connector, display_output_entry_or_default(index));
  }
  return configuration;
}

std::optional<hw::DisplayConfig> DisplayPane::edits_after_test() const {
  // The edits are the difference between what is staged and what was tested, so this has to run
  // while both are still held.
  if (!staging->staged || !staging->applied) {
    return std::nullopt;
  }
  const auto edited = with_every_output(*staging->staged);
  const auto tested = with_every_output(*staging->applied);
  auto carried = with_every_output(config);
  // Only values changed since Apply go onto the committed configuration. After a revert, a mode
  // that was tested but not edited again therefore stays at its committed value.
  for (const auto& [connector, entry] : edited.outputs) {
    auto was = tested.outputs.find(connector);
    carry_changed_fields(
        entry, was == tested.outputs.end() ? hw::OutputConfig{} : was->second, carried.outputs[connector]);
  }
  // The committed side is filled in the same way as the carried one; otherwise the added default
  // entries would pass for edits.
  if (carried == with_every_output(config) || !carried.validate_for(output_capabilities(outputs))) {
    return std::nullopt;
  }
  return carried;
}

// Reads one output's controls into its entry; true when a value was taken.
// A control counts as changed only when its text differs from what it shows
// for the entry, so a value the control merely displays is never taken.
bool DisplayPane::read_output_controls(const StateDocument& document,
                                       std::size_t index,
                                       hw::DisplayConfig& working,
                                       bool& unplaced) const {
  const DisplayOutput& o = outputs[index];
  auto key = [&](std::string_view name) { return display_output_key(o.connector, name); };
  auto shown_found = shown_config().outputs.find(o.connector);
  const hw::OutputConfig shown =
      shown_found == shown_config().outputs.end() ? display_output_entry_or_default(index) : shown_found->second;
  // Three versions are in play: shown is what the controls display, before is the entry as this
  // pass found it, and entry is the one being built. An output read earlier may already have
  // changed before, by taking its primary flag.
  const hw::OutputConfig before = entry_or_default(working, o.connector);
  hw::OutputConfig entry = before;
  // A lost value goes with any change; its control shows the choice that
  // clears it, so that choice counts only when the operation asks for it.
  if (mirror_lost(outputs, entry)) {
    entry.mirror.reset();
  }
  if (profile_lost(o, entry)) {
    entry.color_profile.reset();
  }
  auto asked_to_clear = [&](bool lost, std::string_view name) { return lost && running_operation_sets(key(name)); };
  bool took = false;
  if (auto enabled = state_bool_at(document, key(field::enabled)); enabled && *enabled != entry.enabled) {
    entry.enabled = *enabled;
    // An output that is off gives up the primary flag, and normalise_primary then hands it to an
    // enabled one.
    entry.primary = entry.primary && *enabled;
    took = true;
  }
  // Against the entry before the enabled step: turning an output off clears
  // its primary flag while its primary switch still reads on.
  if (auto primary = state_bool_at(document, key(field::primary)); primary && *primary != before.primary) {
    if (*primary) {
      // This also clears outputs still to be read, whose switch may yet read on and claim the flag
      // back. normalise_primary settles that by looking at the shown configuration.
      for (auto& [connector, other] : working.outputs) {
        other.primary = false;
      }
    }
    entry.primary = *primary;
    took = true;
  }
  if (auto text = state_text_at(document, key(field::scale)); text && *text != scale_label(shown.scale)) {
    auto scale = parse_scale_label(*text);
    // The factor must also differ from the entry's; a text that does not parse leaves the scale
    // alone.
    if (scale && std::fabs(*scale - entry.scale) > std::numeric_limits<double>::epsilon()) {
      entry.scale = *scale;
      took = true;
    }
  }
  // An entry without a mode shows the current one, so comparing texts keeps that mode from being
  // written into the entry as if it had been chosen.
  if (auto text = state_text_at(document, key(field::mode)); text && *text != mode_text(o, shown)) {
    auto mode = find_mode_by_label(o.modes, *text);
    if (mode && mode != entry.mode) {
      entry.mode = mode;
      took = true;
    }
  }
  if (auto text = state_text_at(document, key(field::transform))) {
    auto found = std::ranges::find(transform_labels, *text);
    if (found != transform_labels.end()) {
      // The label's index becomes the enum value, so transform_labels must list its texts in the
      // order of OutputTransform.
      auto transform = static_cast<hw::OutputTransform>(found - transform_labels.begin());
      took = took || transform != entry.transform;
      entry.transform = transform;
    }
  }
  // The switch counts only when the probe reported HDR for this output, so a leftover value in the
  // document cannot turn it on.
  if (auto hdr = state_bool_at(document, key(field::hdr)); o.hdr_available && hdr && *hdr != entry.hdr) {
    entry.hdr = *hdr;
    took = true;
  }
  if (auto vrr = state_bool_at(document, key(field::vrr)); o.vrr_available && vrr && *vrr != entry.vrr) {
    entry.vrr = *vrr;
    took = true;
  }
  if (auto text = state_text_at(document, key(field::color_profile));
      text &&
      (*text != color_profile_label(o, shown) || asked_to_clear(profile_lost(o, shown), field::color_profile))) {
    auto profile = profile_of_text(o, *text);
    // Compared with before, not entry: a lost profile was already reset in entry, and clearing it
    // on request would otherwise look like no change.
    took = took || profile != before.color_profile;
    entry.color_profile = std::move(profile);
  }
  if (auto text = state_text_at(document, key(field::mirror));
      text && (*text != mirror_choice_text(outputs, shown.mirror) ||
               asked_to_clear(mirror_lost(outputs, shown), field::mirror))) {
    // Extending the workspace clears the mirror. As with the profile, the change is judged against
    // before, since a lost mirror has already been reset in entry.
    auto mirror = *text == extend_workspace_choice ? std::nullopt : mirror_of_text(outputs, *text);
    took = took || mirror != before.mirror;
    entry.mirror = std::move(mirror);
  }
  // The automatic text asks for nothing and keeps the coordinates. Any other text is worked out
  // anew and counts only when it moves the output.
  if (auto text = state_text_at(document, key(field::position)); text && *text != automatic_output_position) {
    if (auto placed = placement_of_text(outputs, working, o, *text)) {
      took = took || placed->x != entry.x || placed->y != entry.y;
      entry.x = placed->x;
      entry.y = placed->y;
    } else {
      // The caller drops the whole pass on this flag, so what is written to the working copy below
      // is never staged.
      unplaced = true;
    }
  }
  // Written back even when no value was taken: every probed output then has an entry for the steps
  // that follow, and a lost value cleared above goes along with a change made elsewhere.
  working.outputs[o.connector] = std::move(entry);
  return took;
}

// Exactly one primary output: the one newly switched on, else the enabled
// primary, else the first enabled output. Every primary switch follows.
bool DisplayPane::normalise_primary(StateDocument& document, hw::DisplayConfig& working) const {
  auto entry_of = [&](const DisplayOutput& o) {
    auto found = working.outputs.find(o.connector);
    return found == working.outputs.end() ? nullptr : &found->second;
  };
  const DisplayOutput* target = nullptr;
  for (const auto& o : outputs) {
    // Newly switched on means on in the document but not primary in the shown configuration. If
    // the first output is switched on while the second is still primary, both switches read on,
    // and only this comparison picks the first.
    auto shown = shown_config().outputs.find(o.connector);
    if (state_bool_at(document, display_output_key(o.connector, field::primary)) == true &&
        (shown == shown_config().outputs.end() || !shown->second.primary)) {
      target = &o;
      break;
    }
  }
  // The first round accepts only an enabled output that is primary, the second any enabled one.
  // Once a target is set, the null check stops further choices.
  for (auto wanted : {true, false}) {
    for (const auto& o : outputs) {
      const auto* entry = entry_of(o);
      if (target == nullptr && entry != nullptr && entry->enabled && (entry->primary || !wanted)) {
        target = &o;
      }
    }
  }
  // No output is enabled and none was newly chosen, so flags and switches stay as they are.
  if (target == nullptr) {
    return false;
  }
  bool changed = false;
  for (const auto& o : outputs) {
    const bool primary = o.connector == target->connector;
    if (auto* entry = entry_of(o); entry != nullptr && entry->primary != primary) {
      entry->primary = primary;
      changed = true;
    }
    // Without this the former primary's switch would still read on, and a later pass could take it
    // for a new choice.
    put_state(document, display_output_key(o.connector, field::primary), primary);
  }
  return changed;
}

// Mirrored outputs show the largest mode both list.
bool DisplayPane::share_mirror_modes(hw::DisplayConfig& working) const {
  bool changed = false;
  for (auto& [connector, entry] : working.outputs) {
    if (!entry.mirror) {
      continue;
    }
    auto mirroring = std::ranges::find(outputs, connector, &DisplayOutput::connector);
    auto mirrored = std::ranges::find(outputs, *entry.mirror, &DisplayOutput::connector);
    // Either side may be missing from the probe; there are then no two mode lists to compare, and
    // the entry is left alone.
    if (mirroring == outputs.end() || mirrored == outputs.end()) {
      continue;
    }
    auto common = largest_common_mode(mirroring->modes, mirrored->modes);
    // With no mode in common, or an empty list, both outputs keep the modes they have.
    if (!common) {
      continue;
    }
    // Both sides are set, so changing the mirroring output can also change the mode of the
    // mirrored one. Lists of 2560 × 1440 and 1920 × 1080 against 3840 × 2160 and 1920 × 1080 put
    // both on 1920 × 1080. The lookup finds an existing entry, since the reading pass wrote one
    // for each probed output.
    for (auto* side : {&entry, &working.outputs[*entry.mirror]}) {
      if (side->mode != common) {
        side->mode = common;
        changed = true;
      }
    }
  }
  return changed;
}

void DisplayPane::stage_output_change(StateDocument& document) {
  // All work happens on a copy, so an early return leaves what is staged untouched.
  hw::DisplayConfig working = shown_config();
  bool changed = false;
  bool unplaced = false;
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    const bool took = read_output_controls(document, index, working, unplaced);
    // Checked after each output, while the index still tells which position control to reset.
    if (unplaced) {
      put_state(document, display_output_key(outputs[index].connector, field::position), automatic_output_position);
      finish_operation(DisplayHandler::staging, std::unexpected(std::string(unplaced_message)));
      return;
    }
    changed = took || changed;
  }
  // The call stands before the "or" so that it always runs; the other way round, an earlier change
  // would skip it. It needs every output read first, because it weighs all the switches against
  // each other.
  changed = normalise_primary(document, working) || changed;
  changed = share_mirror_modes(working) || changed;
  if (!changed) {
    finish_operation(DisplayHandler::staging, std::string(unchanged_message));
    return;
  }
  // Both sides are filled with default entries, so an output that merely gained its default entry
  // in this pass does not count as a difference.
  if (with_every_output(working) == with_every_output(active_config())) {
    // Set back to what the outputs show: nothing is left to apply (on
    // test, what is staged is the tested layout itself).
    staging->staged = staging->applied;
    request_rebuild();
    finish_operation(DisplayHandler::staging, std::string(unchanged_message));
    return;
  }
  // Validation comes last, on the normalised configuration that would be staged. A refused one is
  // logged and reported, and the earlier staged configuration stays.
  if (auto valid = working.validate_for(output_capabilities(outputs)); !valid) {
    logging::warn(
        display_keys::log_module, "rejected invalid display configuration", {{"error", hw::debug_form(valid.error())}});
    finish_operation(DisplayHandler::staging,
                     std::unexpected(std::string(invalid_prefix) + hw::display_text(valid.error()) + "."));
    return;
  }
  // The rebuilt page reads its controls through shown_config, which from here on returns this
  // configuration.
  staging->staged = std::move(working);
  request_rebuild();
  finish_operation(DisplayHandler::staging, std::string(staged_message));
}

} // namespace settings::panes
