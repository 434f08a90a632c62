// The registry over the device's "launcher" section:
//   {"packages": [{"package_id": "so.kavo.files",
//                  "manifest_location": "/usr/share/kavo/packages/so.kavo.files/manifest.json",
//                  "manifest": {"kind": "app", "app_id": "so.kavo.Files", "display_name": "Files",
//                               "entrypoint": {"gui_bin": "/usr/bin/kavo-files"},
//                               "file_extensions": [...], "mime_types": [...], "url_schemes": [...]}}]}
// A package whose "manifest" is not an object has a manifest that cannot be read.

#include <launcher/manifest.hpp>
#include <launcher/registry.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <optional>

namespace launcher {
namespace {

constexpr std::string_view service = "launcher";

std::optional<registry::InstalledPackage> package_of(const sim::Json& entry) {
  auto id = sim::text_member(entry, "package_id");
  auto location = sim::text_member(entry, "manifest_location");
  if (!id || !location) {
    return std::nullopt;
  }
  return registry::InstalledPackage{*id, *location};
}

std::expected<std::vector<registry::InstalledPackage>, std::string> packages_of(const sim::Json& section) {
  return sim::list_member(section, "packages", service, "package list", [](const sim::Json& entry) {
    return entry.is_object() ? package_of(entry) : std::nullopt;
  });
}

// The first package entry whose text member `key` is `value`.
const sim::Json* find_package(const sim::Json& section, std::string_view key, std::string_view value) {
  auto packages = section.find("packages");
  if (packages == section.end() || !packages->is_array()) {
    return nullptr;
  }
  for (const auto& entry : *packages) {
    if (entry.is_object() && sim::text_member(entry, key) == value) {
      return &entry;
    }
  }
  return nullptr;
}

manifest::Manifest manifest_of(const std::string& package_id, const sim::Json& object) {
  manifest::Manifest record;
  record.package_id = package_id;
  record.kind = sim::text_member(object, "kind").value_or("app");
  record.app_id = sim::text_member(object, "app_id").value_or("");
  record.display_name = sim::text_member(object, "display_name");
  if (auto entry = object.find("entrypoint"); entry != object.end() && entry->is_object()) {
    record.entrypoint = manifest::Entrypoint(sim::text_member(*entry, "gui_bin"));
  }
  record.file_extensions = sim::text_list_member(object, "file_extensions");
  record.mime_types = sim::text_list_member(object, "mime_types");
  record.url_schemes = sim::text_list_member(object, "url_schemes");
  return record;
}

} // namespace

namespace registry {

std::expected<std::vector<InstalledPackage>, std::string> list_installed() {
  auto section = sim::device().look(service, "list_installed");
  if (!section) {
    return std::unexpected(section.error());
  }
  return packages_of(**section);
}

std::string display_name_for_package_id(std::string_view package_id) {
  auto section = sim::device().look(service, "display_name_for_package_id");
  const sim::Json* entry = section ? find_package(**section, "package_id", package_id) : nullptr;
  if (entry != nullptr) {
    auto found = entry->find("manifest");
    if (found != entry->end() && found->is_object()) {
      if (auto name = sim::text_member(*found, "display_name"); name && !name->empty()) {
        return *name;
      }
    }
  }
  return std::string(package_id);
}

} // namespace registry

namespace manifest {

std::expected<Manifest, std::string> read_manifest(std::string_view location) {
  // Read once per package by a caller that lists them all: the section is
  // looked at in place, not copied.
  auto section = sim::device().look(service, "read_manifest");
  if (!section) {
    return std::unexpected(section.error());
  }
  const sim::Json* entry = find_package(**section, "manifest_location", location);
  if (entry == nullptr) {
    return std::unexpected("no package is installed with the manifest " + std::string(location));
  }
  auto id = sim::text_member(*entry, "package_id");
  auto found = entry->find("manifest");
  if (!id || found == entry->end() || !found->is_object()) {
    return std::unexpected("the manifest at " + std::string(location) + " cannot be read");
  }
  return manifest_of(*id, *found);
}

} // namespace manifest
} // namespace launcher
