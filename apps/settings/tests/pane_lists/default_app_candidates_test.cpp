/*
 * Checks how installed packages become the candidates for default applications. Each registry test
 * writes a simulated device file into a sandbox and then reads the candidates back, so the sandbox
 * and the file must exist before the list is requested. The resource kinds found in the manifests
 * then feed the offered kinds, the candidates for one kind and the ids of the controls.
 */
#include "pane_lists/default_app_candidates.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::ResourceKind;
using sim::Json;

Json package(std::string id, Json manifest) {
  // The manifest is any JSON value, not just an object, which lets a test pass a bare string as a
  // manifest that cannot be used.
  return {{"package_id", id}, {"manifest_location", "/pkg/" + id}, {"manifest", std::move(manifest)}};
}

Json app(std::string app_id,
         std::optional<std::string> name,
         Json extensions,
         Json mimes = Json::array(),
         Json schemes = Json::array()) {
  Json manifest = {{"kind", "app"},
                   {"app_id", std::move(app_id)},
                   {"entrypoint", {{"gui_bin", "/usr/bin/app"}}},
                   {"file_extensions", std::move(extensions)},
                   {"mime_types", std::move(mimes)},
                   {"url_schemes", std::move(schemes)}};
  // Without a name the key is left out altogether instead of being written as null or as an empty
  // string.
  if (name) {
    manifest["display_name"] = *name;
  }
  return manifest;
}

ResourceKind kind(std::string_view key) {
  // A key that does not parse makes value() throw, so a mistyped kind fails the test instead of
  // comparing as something else.
  return ResourceKind::from_key(key).value();
}

std::vector<std::string> ids(const std::vector<const AppCandidate*>& list) {
  std::vector<std::string> out;
  for (const auto* candidate : list) {
    out.push_back(candidate->id);
  }
  return out;
}

TEST(DefaultAppCandidates, ListsGraphicalAppsByNameThenIdWithTheirKinds) {
  kavo_test::XdgSandbox sandbox;
  // Three of the five packages are expected back: the service and the package whose manifest is a
  // string drop out. For so.b.Viewer, "PDF" and "pdf" fall together as ext:pdf, ".tar.gz" loses
  // its leading dot, and "a/b" and "text" yield no kind. "1http" yields none either, as a URL
  // scheme has to start with a letter.
  const Json packages = Json::array({
      package("pkg.viewer.b", app("so.b.Viewer", "Viewer", {"PDF", "pdf", ".tar.gz", "a/b"}, {"Text/Plain", "text"})),
      package("pkg.viewer.a", app("so.a.Viewer", "Viewer", {"pdf"}, Json::array(), {"HTTPS", "1http"})),
      package(
          "pkg.daemon",
          {{"kind", "service"}, {"app_id", "so.Daemon"}, {"entrypoint", Json::object()}, {"file_extensions", {"pdf"}}}),
      package("pkg.broken", "unreadable"),
      package("pkg.anon", app("", std::nullopt, Json::array())),
  });
  kavo_test::write_device(sandbox, Json{{"launcher", {{"packages", packages}}}}.dump());

  const auto candidates = installed_app_candidates();
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].id, "so.a.Viewer");
  EXPECT_EQ(candidates[1].id, "so.b.Viewer");
  EXPECT_EQ(candidates[1].kinds, (std::set{kind("ext:pdf"), kind("ext:tar.gz"), kind("mime:text/plain")}));
  // Without a name or an application id, the package id stands for both
  // (and sorts by its bytes: after "Viewer").
  EXPECT_EQ(candidates[2].id, "pkg.anon");
  EXPECT_EQ(candidates[2].display_name, "pkg.anon");
  EXPECT_TRUE(candidates[2].kinds.empty());

  std::vector<std::string> offered;
  for (const auto& each : offered_resource_kinds(candidates)) {
    offered.push_back(each.key());
  }
  // Both viewers declare pdf, yet it is offered once; the kinds come out in the order of their
  // keys.
  EXPECT_EQ(offered, (std::vector<std::string>{"ext:pdf", "ext:tar.gz", "mime:text/plain", "scheme:https"}));
  EXPECT_EQ(ids(candidates_for_kind(candidates, kind("ext:pdf"))),
            (std::vector<std::string>{"so.a.Viewer", "so.b.Viewer"}));
  // Two candidates are called "Viewer", and the id in the label is what tells them apart.
  EXPECT_EQ(app_candidate_label(candidates[0]), "Viewer — so.a.Viewer");
}

TEST(DefaultAppCandidates, AnUnreadableRegistryListsNone) {
  kavo_test::XdgSandbox sandbox;
  // The fault makes the registry call fail, and the caller sees that as an empty list, not as an
  // error.
  kavo_test::write_device(sandbox, R"({"faults": {"launcher.list_installed": "registry gone"}})");
  EXPECT_TRUE(installed_app_candidates().empty());
}

TEST(DefaultAppCandidates, AKindKeepsItsColonInTheDropdownIdOnly) {
  EXPECT_EQ(default_apps_control_id(kind("ext:tar.gz")), "default_apps.ext.tar.gz");
  EXPECT_EQ(default_app_dropdown_id(kind("ext:tar.gz")), "personal-default.ext:tar.gz");
  EXPECT_EQ(default_apps_control_id(kind("mime:text/plain")), "default_apps.mime.text/plain");
}

} // namespace
} // namespace settings
