/*
 * Builds the Apps & Files node from the installed applications. The candidates decide which kinds
 * are offered, each kind collects the labels of the candidates that handle it, and a kind with
 * labels becomes a child whose one action writes the chosen label under the kind's settings key.
 */
#include "section_nodes/default_apps_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/state_values.hpp"
#include "pane_lists/default_app_candidates.hpp"
#include "section_nodes/section_nodes.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace settings {
namespace {

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::ResourceKind;
using kavo_actions::Resource;

// The labels of the first candidates that open the kind, sorted, each once.
std::vector<std::string> option_texts(const std::vector<AppCandidate>& candidates, const ResourceKind& kind) {
  std::vector<std::string> options;
  for (const auto& candidate : candidates) {
    // The limit counts labels before duplicates are removed. If 130 candidates handle a kind and
    // two of the first 128 share a label, 127 options remain and the last two candidates are not
    // considered.
    if (options.size() == max_default_app_options) {
      break;
    }
    if (candidate.handles(kind)) {
      options.push_back(app_candidate_label(candidate));
    }
  }
  // std::unique drops adjacent repeats only, so the sort has to come first.
  std::ranges::sort(options);
  options.erase(std::unique(options.begin(), options.end()), options.end());
  return options;
}

// The options must not be empty, because the first one in sorted order is the fallback for the
// current value; the section builder skips kinds without options.
Resource
kind_node(const kavo_ui::StateDocument& document, const ResourceKind& kind, const std::vector<std::string>& options) {
  const std::string key = default_apps_control_id(kind);
  Resource node{"settings.default-app:" + kind.key(), "settings.default-app-handler", kind.display_label(), {}, {}};
  return Resource::with_action(std::move(node),
                               action_spec_set_setting("set-handler",
                                                       "Set default application",
                                                       key,
                                                       "Choose an installed application",
                                                       {options.begin(), options.end()},
                                                       current_text_or(document, key, options.front()),
                                                       "Installed application"));
}

} // namespace

Resource default_apps_section(const kavo_ui::StateDocument& document, const std::vector<AppCandidate>& candidates) {
  auto node = section_node(SettingsSection::default_apps);
  const auto kinds = offered_resource_kinds(candidates);
  // The limit applies before the empty check, so a kind that ends up without options still uses up
  // a place.
  for (const auto& kind : first_entries(kinds, max_default_app_kinds)) {
    const auto options = option_texts(candidates, kind);
    if (!options.empty()) {
      node = Resource::with_child(std::move(node), kind_node(document, kind, options));
    }
  }
  return node;
}

Resource default_apps_section(const kavo_ui::StateDocument& document) {
  return default_apps_section(document, installed_app_candidates());
}

} // namespace settings
