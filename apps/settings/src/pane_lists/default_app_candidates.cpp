/*
 * Builds the list of installed apps with a GUI and the resource kinds they declare, then answers
 * which kinds are on offer and which apps handle one. Candidates come from the launcher registry
 * and each package's manifest; the queries work on the list they are given and do not read the
 * registry again. The last functions derive control ids and labels from a kind or candidate.
 */
#include "pane_lists/default_app_candidates.hpp"

#include "pane_lists/list_orders.hpp"

#include <launcher/manifest.hpp>
#include <launcher/registry.hpp>

#include <algorithm>

namespace settings {

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::ResourceKind;

namespace {

// A text for which make gives no kind is skipped without failing the app, and the set drops
// repeats.
template <typename Make>
void add_kinds(std::set<ResourceKind>& kinds, const std::vector<std::string>& texts, Make make) {
  for (const auto& text : texts) {
    if (auto kind = make(text)) {
      kinds.insert(std::move(*kind));
    }
  }
}

} // namespace

std::vector<AppCandidate> installed_gui_apps() {
  std::vector<AppCandidate> candidates;
  auto installed = launcher::registry::list_installed();
  // A failed listing looks the same to callers as having no apps.
  if (!installed) {
    return candidates;
  }
  for (const auto& package : *installed) {
    auto manifest = launcher::manifest::read_manifest(package.manifest_location);
    // One unreadable manifest costs only its own app; packages without a GUI binary are left out
    // too.
    if (!manifest || !manifest->entrypoint.gui_bin()) {
      continue;
    }
    AppCandidate candidate;
    add_kinds(candidate.kinds, manifest->file_extensions, ResourceKind::extension);
    add_kinds(candidate.kinds, manifest->mime_types, ResourceKind::mime);
    add_kinds(candidate.kinds, manifest->url_schemes, ResourceKind::scheme);
    // The id has to be settled before the name, because the fallback name is derived from it.
    candidate.id = manifest->app_id.empty() ? package.package_id : manifest->app_id;
    candidate.display_name = manifest->display_name ? *manifest->display_name
                                                    : launcher::registry::display_name_for_package_id(candidate.id);
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::vector<AppCandidate> installed_app_candidates() {
  auto candidates = installed_gui_apps();
  std::ranges::stable_sort(candidates, app_candidate_order);
  return candidates;
}

std::vector<ResourceKind> offered_resource_kinds(const std::vector<AppCandidate>& candidates) {
  std::set<ResourceKind> kinds;
  for (const auto& candidate : candidates) {
    kinds.insert(candidate.kinds.begin(), candidate.kinds.end());
  }
  // The set has removed repeats across apps and leaves the kinds in ResourceKind's own order, not
  // in candidate order.
  return {kinds.begin(), kinds.end()};
}

std::vector<const AppCandidate*> candidates_for_kind(const std::vector<AppCandidate>& candidates,
                                                     const ResourceKind& kind) {
  std::vector<const AppCandidate*> handling;
  for (const auto& candidate : candidates) {
    if (candidate.handles(kind)) {
      // Points into the caller's vector, so the result is valid only while that vector lives and
      // is not reallocated.
      handling.push_back(&candidate);
    }
  }
  // The order is applied to pointers here and to values in installed_app_candidates, so it has to
  // accept both.
  std::ranges::stable_sort(handling, app_candidate_order);
  return handling;
}

std::string default_apps_control_id(const ResourceKind& kind) {
  std::string key = "default_apps." + kind.key();
  // Every colon becomes a dot: a key a:b gives default_apps.a.b, while default_app_dropdown_id
  // keeps it as personal-default.a:b.
  std::ranges::replace(key, ':', '.');
  return key;
}

std::string default_app_dropdown_id(const ResourceKind& kind) {
  return "personal-default." + kind.key();
}

// The id keeps apart two apps that share a display name.
std::string app_candidate_label(const AppCandidate& candidate) {
  return candidate.display_name + " — " + candidate.id;
}

} // namespace settings
