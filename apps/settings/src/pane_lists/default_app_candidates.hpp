#pragma once
// The installed applications that open files and links, the kinds they offer
// and the names under which a kind's choice is recorded and shown; the
// Apps & Files page and its published nodes read the same lists.

#include <desktop_policy/defaults.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace settings {

// Every installed package with a graphical program, in the registry's order:
// its id is the manifest's application id, else the package id; its name the
// manifest's, else the registry's name for the id. An unreadable registry
// lists none; an unreadable manifest skips its package.
std::vector<desktop_policy::defaults::AppCandidate> installed_gui_apps();

// Every installed package with a graphical program, in display-name then id
// order, with the kinds its manifest declares (texts that are no kind are
// dropped). An unreadable registry lists none; an unreadable manifest skips
// its package.
std::vector<desktop_policy::defaults::AppCandidate> installed_app_candidates();

// The kinds that at least one candidate declares, by key.
std::vector<desktop_policy::defaults::ResourceKind>
offered_resource_kinds(const std::vector<desktop_policy::defaults::AppCandidate>& candidates);

// The candidates that open the kind, in display-name then id order.
std::vector<const desktop_policy::defaults::AppCandidate*>
candidates_for_kind(const std::vector<desktop_policy::defaults::AppCandidate>& candidates,
                    const desktop_policy::defaults::ResourceKind& kind);

// "default_apps.ext.tar.gz": the setting key of a kind's choice.
std::string default_apps_control_id(const desktop_policy::defaults::ResourceKind& kind);
// "personal-default.ext:tar.gz": the id of the kind's dropdown.
std::string default_app_dropdown_id(const desktop_policy::defaults::ResourceKind& kind);
// "{name} — {id}": the label by which a candidate is chosen.
std::string app_candidate_label(const desktop_policy::defaults::AppCandidate& candidate);

} // namespace settings
