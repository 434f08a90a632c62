#pragma once
// The set-settings a section publishes, and the arguments that change what
// its page shows, for tests that walk every published setting: a new setting
// is tried too.

#include "actions/state_values.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace settings {

using kavo_actions::ActionArgs;
using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using Json = nlohmann::ordered_json;

// The SetSetting an invocation with `args` carries: {"key": …, "value": …};
// none for an action that encodes something else.
inline std::optional<Json> set_setting_of(const ActionSpec& spec, const ActionArgs& args) {
  const auto encoded = spec.encode(args);
  auto json = Json::parse(encoded.payload, nullptr, false);
  if (!json.is_object() || !json.contains("SetSetting")) {
    return std::nullopt;
  }
  return json["SetSetting"];
}

// The document's value under the key, written as a SetSetting value is.
inline Json shown_value(const kavo_ui::StateDocument& document, const std::string& key) {
  if (auto flag = state_bool_at(document, key)) {
    return {{"Bool", *flag}};
  }
  if (auto text = state_text_at(document, key)) {
    return {{"Text", *text}};
  }
  if (auto number = read_state_number(document, kavo_ui::ObjId::root(), key)) {
    return {{"Float", *number}};
  }
  return nullptr;
}

// A free text's example, from its description ("e.g. Super+K").
inline std::optional<std::string> described_example(const ActionSpec& spec) {
  const auto* schema = std::get_if<Json>(&spec.input);
  if (schema == nullptr || !schema->contains("description") || !(*schema)["description"].is_string()) {
    return std::nullopt;
  }
  constexpr std::string_view marker = "e.g. ";
  const auto description = (*schema)["description"].get<std::string>();
  const auto at = description.find(marker);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  return description.substr(at + marker.size());
}

// The arguments to try for the action: a parameterless toggle turns the
// shown value around; a parameter is tried with its options, both truth
// values or its described example.
inline std::vector<ActionArgs> candidate_args(const ActionSpec& spec) {
  if (spec.params.empty()) {
    return {ActionArgs()};
  }
  if (spec.params.size() != 1) {
    return {};
  }
  const auto& param = spec.params.front();
  std::vector<ActionArgs> candidates;
  switch (param.kind) {
  case kavo_actions::ParamKind::boolean:
    candidates = {ActionArgs().set(param.name, true), ActionArgs().set(param.name, false)};
    break;
  case kavo_actions::ParamKind::text:
    for (const auto& option : param.options) {
      candidates.push_back(ActionArgs().set(param.name, option));
    }
    if (auto example = described_example(spec); param.options.empty() && example) {
      candidates.push_back(ActionArgs().set(param.name, *example));
    }
    break;
  case kavo_actions::ParamKind::number:
    break;
  }
  return candidates;
}

struct SettingCase {
  std::string resource;
  std::string action;
};

inline void collect_settings(const Resource& node, std::vector<SettingCase>& cases) {
  for (const auto& spec : node.actions) {
    if (spec.mode == kavo_actions::mode_set_setting) {
      cases.push_back({node.id, spec.id});
    }
  }
  for (const auto& child : node.children) {
    collect_settings(child, cases);
  }
}

// The set-settings of the section with the id ("settings.section:…") in the
// published trees, or of every section when none is named.
inline std::vector<SettingCase> settings_of_section(const std::vector<Resource>& trees,
                                                    std::optional<std::string_view> section) {
  std::vector<SettingCase> cases;
  for (const auto& tree : trees) {
    for (const auto& node : tree.children) {
      if (!section || node.id == *section) {
        collect_settings(node, cases);
      }
    }
  }
  return cases;
}

// A value of the setting that differs from the one its control shows: the
// arguments, the key and value of the SetSetting they carry, and the value
// shown before.
struct ChangingSetting {
  ActionArgs args;
  std::string key;
  Json value;
  Json before;
};

// The first candidate that changes what is shown; none when every one
// leaves it as it is. `only_option_shown`: the action offers one option
// only, and it is the one shown (a kind of file only one application opens).
inline std::optional<ChangingSetting>
changing_setting(const ActionSpec& spec, const kavo_ui::StateDocument& document, bool* only_option_shown = nullptr) {
  Json before;
  const auto candidates = candidate_args(spec);
  for (const auto& args : candidates) {
    auto setting = set_setting_of(spec, args);
    if (!setting) {
      continue;
    }
    const auto key = (*setting)["key"].get<std::string>();
    before = shown_value(document, key);
    if ((*setting)["value"] != before) {
      return ChangingSetting{args, key, (*setting)["value"], before};
    }
  }
  if (only_option_shown != nullptr) {
    *only_option_shown = candidates.size() == 1 && spec.params.size() == 1 && spec.params.front().options.size() == 1 &&
                         !before.is_null();
  }
  return std::nullopt;
}

} // namespace settings
