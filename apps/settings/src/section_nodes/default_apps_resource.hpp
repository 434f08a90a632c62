#pragma once
// The Apps & Files node of the resource tree: one child per kind of file or
// link that an installed application opens, each choosing the kind's default
// application by its label. Current values come from the state document.

#include <desktop_policy/defaults.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

#include <vector>

namespace settings {

inline constexpr std::size_t max_default_app_kinds = 256;
inline constexpr std::size_t max_default_app_options = 128;

// The section node without "open".
kavo_actions::Resource default_apps_section(const kavo_ui::StateDocument& document,
                                            const std::vector<desktop_policy::defaults::AppCandidate>& candidates);
kavo_actions::Resource default_apps_section(const kavo_ui::StateDocument& document);

} // namespace settings
