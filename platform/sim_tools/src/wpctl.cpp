// wpctl over the "audio" section (see media/audio.cpp for its members):
// "status" draws the graph as the real tool does, "get-volume" and
// "set-volume" read and change a node's "volume" and "muted", and
// "set-default" moves the default mark. A fault on "wpctl.<verb>" fails that
// verb with its text on standard error.

#include "tool_support.hpp"

#include <sim/members.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

namespace sim::tools {
namespace {

constexpr std::string_view wpctl_service = "audio";
constexpr std::string_view default_sink_name = "@DEFAULT_AUDIO_SINK@";
constexpr std::string_view default_source_name = "@DEFAULT_AUDIO_SOURCE@";
// The real tool pads names to a column before the volume note.
constexpr std::size_t name_column = 35;

// Returns a reference into the section, or to one shared empty array when the key is missing or
// not an array, so callers can loop without a check. The section must outlive the reference.
const Json& list_of(const Json& section, std::string_view key) {
  static const Json empty = Json::array();
  auto found = section.find(key);
  return found != section.end() && found->is_array() ? *found : empty;
}

// Two decimals, so 0.456 reads "0.46". A node without a volume counts as 1.00.
std::string volume_text(const Json& node) {
  std::array<char, 32> buffer{};
  const double volume = sim::number_member(node, "volume").value_or(1.0);
  std::snprintf(buffer.data(), buffer.size(), "%.2f", volume);
  return buffer.data();
}

// "  48. Name                                [note]": the id right-aligned in
// four columns and the name padded to 35, as the real tool draws its lists.
std::string listed(std::uint32_t id, const std::string& name, const std::string& note) {
  std::array<char, 32> number{};
  std::snprintf(number.data(), number.size(), "%4u. ", id);
  std::string line = number.data() + name;
  // A name of 35 or more is kept whole and pushes the note to the right. The check also keeps the
  // unsigned subtraction from wrapping.
  if (name.size() < name_column) {
    line.append(name_column - name.size(), ' ');
  }
  return line + " " + note;
}

// The 0 for a missing id is only for drawing; find_node compares the optional itself, so the
// target "0" does not match a node that has no id.
std::uint32_t id_of(const Json& item) {
  return sim::integer_member<std::uint32_t>(item, "id").value_or(0);
}

// Shows the description if there is one, then the name, then nothing. The two openings are equally
// wide, so the star of a default node does not shift the columns. Node 48 at 0.46 and muted ends
// in "[vol: 0.46 MUTED]".
std::string node_line(const Json& node) {
  const bool is_default = sim::flag_member(node, "is_default").value_or(false);
  const auto name = sim::text_member(node, "description").value_or(sim::text_member(node, "name").value_or(""));
  const bool muted = sim::flag_member(node, "muted").value_or(false);
  return std::string(is_default ? " │  * " : " │    ") +
         listed(id_of(node), name, "[vol: " + volume_text(node) + (muted ? " MUTED" : "") + "]") + "\n";
}

// Playback streams come before recording streams. The lines carry no branch mark because Streams
// is the last branch of its block. find_node does not search these lists, so the id of a stream
// alone names no node.
std::string stream_lines(const Json& section) {
  std::string lines;
  for (const auto* key : {"playback_streams", "recording_streams"}) {
    for (const auto& stream : list_of(section, key)) {
      std::array<char, 32> number{};
      std::snprintf(number.data(), number.size(), "%4u. ", id_of(stream));
      lines += std::string("      ") + number.data() + sim::text_member(stream, "name").value_or("") + "\n";
    }
  }
  return lines;
}

std::string device_lines(const Json& section) {
  std::string lines;
  for (const auto& card : list_of(section, "cards")) {
    lines += " │    " + listed(id_of(card), sim::text_member(card, "name").value_or(""), "[alsa]") + "\n";
  }
  return lines;
}

// The closing branch line is written for an empty list as well, so the heading that follows keeps
// its distance.
std::string nodes_block(const Json& nodes) {
  std::string lines;
  for (const auto& node : nodes) {
    lines += node_line(node);
  }
  return lines + " │  \n";
}

// Cards, sinks, sources and streams come from the section. The client lines, both endpoint
// headings and the Video and Settings blocks are fixed text that keeps the full outline of the
// tool's output.
std::string status_text(const Json& section) {
  std::string out = "PipeWire 'pipewire-0' [0.3.65, kavo@simulated-device, cookie:0]\n"
                    " └─ Clients:\n"
                    "        31. WirePlumber                         [0.3.65, kavo@simulated-device, pid:1]\n"
                    "\n"
                    "Audio\n";
  out += " ├─ Devices:\n" + device_lines(section) + " │  \n";
  out += " ├─ Sinks:\n" + nodes_block(list_of(section, "sinks"));
  out += " ├─ Sink endpoints:\n │  \n";
  out += " ├─ Sources:\n" + nodes_block(list_of(section, "sources"));
  out += " ├─ Source endpoints:\n │  \n";
  out += " └─ Streams:\n" + stream_lines(section) + "\n";
  out += "Video\n"
         " ├─ Devices:\n │  \n"
         " ├─ Sinks:\n │  \n"
         " ├─ Sink endpoints:\n │  \n"
         " ├─ Sources:\n │  \n"
         " ├─ Source endpoints:\n │  \n"
         " └─ Streams:\n\n"
         "Settings\n"
         " └─ Default Configured Node Names:\n";
  return out;
}

// The node a target names: one of the two defaults, or a node id in decimal.
Json* find_node(Json& section, std::string_view target) {
  // Gives a pointer into the section, so a change through it changes the section. Entries that are
  // not objects are skipped, and the first match in list order wins.
  auto in_list = [&](std::string_view key, auto&& matches) -> Json* {
    auto list = section.find(key);
    if (list == section.end() || !list->is_array()) {
      return nullptr;
    }
    auto found = std::ranges::find_if(*list, [&](const Json& node) { return node.is_object() && matches(node); });
    return found == list->end() ? nullptr : &*found;
  };
  auto is_default = [](const Json& node) { return sim::flag_member(node, "is_default").value_or(false); };
  if (target == default_sink_name) {
    return in_list("sinks", is_default);
  }
  if (target == default_source_name) {
    return in_list("sources", is_default);
  }
  std::uint32_t id = 0;
  auto [end, error] = std::from_chars(target.data(), target.data() + target.size(), id);
  // The whole target must be a number: "48x" stops early, "-1" does not parse as unsigned, and
  // 4294967296 is out of range for 32 bits. All of them give null, which callers report as not
  // found.
  if (error != std::errc() || end != target.data() + target.size() || target.empty()) {
    return nullptr;
  }
  auto has_id = [id](const Json& node) { return sim::integer_member<std::uint32_t>(node, "id") == id; };
  // Sinks are searched first, so an id present in both lists names the sink.
  Json* sink = in_list("sinks", has_id);
  return sink != nullptr ? sink : in_list("sources", has_id);
}

std::string not_found(std::string_view target) {
  return "Node '" + std::string(target) + "' not found";
}

// "0.46" or "46%"; none for anything else or a negative level.
std::optional<double> parse_level(std::string_view text) {
  // The sign is taken off before parsing and the result divided by 100, so "46%" and "0.46" both
  // give 0.46. There is no upper limit: "150%" gives 1.5.
  const bool percent = text.ends_with('%');
  if (percent) {
    text.remove_suffix(1);
  }
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing must use up the text, so "5%-" is rejected, as is a lone "%", which leaves nothing to
  // parse. from_chars accepts "inf" and "nan", hence the finite check.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0.0) {
    return std::nullopt;
  }
  return percent ? value / 100.0 : value;
}

// Each verb asks this before it touches the section; an empty result means it may go on. Arguments
// are checked earlier, so a wrong argument count is answered as such even while a fault is set.
std::optional<Outcome> refused(const Invocation& invocation, std::string_view verb) {
  if (auto failed = invocation.device.fault("wpctl", verb)) {
    return failure(1, *failed);
  }
  return std::nullopt;
}

Outcome wpctl_status(const Invocation& invocation, std::span<const std::string> args) {
  if (!args.empty()) {
    return not_answered(invocation);
  }
  if (auto failed = refused(invocation, "status")) {
    return *failed;
  }
  auto section = invocation.device.read(wpctl_service, "wpctl");
  if (!section) {
    return failure(1, section.error());
  }
  return success(status_text(*section));
}

// Exit code 3 is kept for a target that names no node; a scripted fault or a failed read gives 1.
Outcome get_volume(const Invocation& invocation, std::span<const std::string> args) {
  if (args.size() != 1) {
    return not_answered(invocation);
  }
  if (auto failed = refused(invocation, "get-volume")) {
    return *failed;
  }
  auto section = invocation.device.read(wpctl_service, "wpctl");
  if (!section) {
    return failure(1, section.error());
  }
  const Json* node = find_node(*section, args[0]);
  if (node == nullptr) {
    return failure(3, not_found(args[0]));
  }
  const bool muted = sim::flag_member(*node, "muted").value_or(false);
  return success("Volume: " + volume_text(*node) + (muted ? " [MUTED]" : "") + "\n");
}

// Changes the node the target names; the change returns what the tool says on failure.
Outcome change_node(const Invocation& invocation,
                    std::string_view verb,
                    std::string_view target,
                    const std::function<std::optional<std::string>(Json& section, Json& node)>& change) {
  if (auto failed = refused(invocation, verb)) {
    return *failed;
  }
  // Set inside the update when the target or the change itself is refused. The update then fails
  // too, so this text is looked at first: it gives exit code 3, while other failures of the update
  // give 1.
  std::optional<std::string> said;
  auto changed = invocation.device.update(wpctl_service, "wpctl", [&](Json& section) -> sim::Result {
    Json* node = find_node(section, target);
    said = node == nullptr ? std::optional(not_found(target)) : change(section, *node);
    return said ? sim::Result(std::unexpected(*said)) : sim::Result();
  });
  if (said) {
    return failure(3, *said);
  }
  return changed ? success() : failure(1, changed.error());
}

// Moves the mark within the one list that holds the node, so choosing a sink leaves the default
// source alone.
Outcome set_default(const Invocation& invocation, std::span<const std::string> args) {
  if (args.size() != 1) {
    return not_answered(invocation);
  }
  return change_node(invocation, "set-default", args[0], [](Json& section, Json& node) -> std::optional<std::string> {
    const auto id = sim::integer_member<std::uint32_t>(node, "id");
    for (const auto* key : {"sinks", "sources"}) {
      auto list = section.find(key);
      // Membership is tested by address, because a sink and a source could carry the same id.
      // find_node returned a reference into this very section, which is what makes the comparison
      // work.
      if (list == section.end() || std::ranges::none_of(*list, [&](const Json& n) { return &n == &node; })) {
        continue;
      }
      for (auto& other : *list) {
        if (other.is_object()) {
          // Every object in the list is written, which clears the old mark in the same pass that
          // sets the new one.
          other["is_default"] = sim::integer_member<std::uint32_t>(other, "id") == id;
        }
      }
    }
    return std::nullopt;
  });
}

Outcome set_volume(const Invocation& invocation, std::span<const std::string> args) {
  if (args.size() != 2) {
    return not_answered(invocation);
  }
  auto level = parse_level(args[1]);
  // An invalid level is reported before change_node runs, so neither a scripted fault nor an
  // unknown target is looked at first.
  if (!level) {
    return failure(1, "Invalid volume: " + args[1]);
  }
  // Only the volume is written; a muted node stays muted at its new level.
  return change_node(invocation, "set-volume", args[0], [&](Json&, Json& node) -> std::optional<std::string> {
    node["volume"] = *level;
    return std::nullopt;
  });
}

// Each handler checks its own argument count: none for status, one for get-volume and set-default,
// two for set-volume.
constexpr std::array<Verb, 4> wpctl_verbs = {{
    {"status", wpctl_status},
    {"get-volume", get_volume},
    {"set-default", set_default},
    {"set-volume", set_volume},
}};

} // namespace

Outcome run_wpctl(const Invocation& invocation) {
  return dispatch(invocation, wpctl_verbs);
}

} // namespace sim::tools
