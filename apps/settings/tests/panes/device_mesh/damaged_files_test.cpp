// The stored files that the pages read beside their own, each damaged in
// turn: every page that reads one, and every later sync, names it once in a
// warning; once it changed and is still damaged, it is named once more.

#include "device_mesh_fixture.hpp"

#include "faults/unreadable_file.hpp"
#include "panes/privacy/privacy_page.hpp"
#include "panes/users/users_pane.hpp"
#include "section_nodes/device_mesh_resource.hpp"

#include <kavo_test/identity_fixture.hpp>
#include <logging/log.hpp>
#include <settings_store/roaming_provenance.hpp>

#include <optional>

namespace settings::panes {
namespace {

namespace fs = std::filesystem;

const std::string too_deep = std::string(70, '[') + std::string(70, ']');

class DamagedFilesTest : public DeviceMeshFixture {
protected:
  fs::path workspace_state() const { return *settings_store::config_root() / "state.json"; }
  fs::path roaming_record() const { return *settings_store::roaming_provenance::path(); }
  fs::path identity_index() const { return identity_files.identities() / runtime_identity::unix::index_file_name; }
  fs::path home_peers_list() const { return identity_files.dir.path() / home_peers_file; }
  fs::path fleet() const { return identity_files.fleet_file(); }

  // Reads the files as the pages do: Devices & Sync opened again (its first
  // sync and one past its refresh) while an earlier one keeps syncing, its
  // node in the tree, Device Privacy's facts and the Users page's identities.
  void read_by_every_page() {
    if (!kept_open) {
      kept_open.emplace(open());
    }
    {
      auto pane = open();
      sync(pane);
    }
    now = now.after(std::chrono::seconds(3));
    sync(*kept_open);
    (void)device_mesh_section_resource();
    (void)load_privacy_facts(identity.path() / "efivars");
    (void)open_identity_store();
  }

  static std::vector<logging::Event> naming(const logging::Capture& capture, const fs::path& file) {
    std::vector<logging::Event> found;
    for (auto& event : capture.with_message(unreadable_file_warning)) {
      if (const auto* path = event.field("path"); path != nullptr && *path == file.string()) {
        found.push_back(std::move(event));
      }
    }
    return found;
  }

  // Declared after the pane fixture's identity root, so this one is in force.
  kavo_test::IdentityFixture identity_files;
  std::optional<DeviceMeshPane> kept_open;
};

TEST_F(DamagedFilesTest, EachIsNamedOncePerChange) {
  struct Damage {
    std::string name;
    // The text written, or none for a folder in place of the file.
    std::optional<std::string> text;
  };
  struct File {
    std::string name;
    fs::path path;
    std::string wrong_types;
    // Nesting past the limit where the reader would otherwise take it.
    std::string deep;
  };
  const File files[] = {
      {"the identity index", identity_index(), R"({"identities": "personal"})", too_deep},
      {"the roaming record", roaming_record(), R"({"settings": {"setting": "Text size"}})", too_deep},
      {"the workspace state", workspace_state(), R"({"workspaces": {"id": 7}})", too_deep},
      {"the home-peer list",
       home_peers_list(),
       R"([{"schema_version": "1", "label": 5}])",
       R"([{"schema_version": 1, "label": "NAS", "user_public_key": "ab", "device_node_id": "n1",
           "relay_service_node_id": "s1", "relay_workspace_ids": [], "relay_endpoint": )" +
           too_deep + "}]"},
      {"the device fleet",
       fleet(),
       R"({"schema_version": "1", "identity_id": "personal", "certificates": {}, "revocations": []})",
       too_deep},
  };
  identity_files.write();
  {
    logging::Capture capture;
    read_by_every_page();
    EXPECT_TRUE(capture.with_message(unreadable_file_warning).empty()) << "nothing is damaged yet";
  }
  for (const auto& file : files) {
    const fs::path& path = file.path;
    const std::string intact = fs::exists(path) ? kavo_test::read_file(path) : std::string();
    const Damage damages[] = {
        {"not JSON", R"({"oops)"},
        {"wrong types", file.wrong_types},
        {"nesting over 64 levels", file.deep},
        {"a folder in place of the file", std::nullopt},
    };
    for (const auto& damage : damages) {
      SCOPED_TRACE(file.name + ": " + damage.name);
      fs::remove_all(path);
      if (damage.text) {
        kavo_test::write_file(path, *damage.text);
      } else {
        fs::create_directories(path);
      }
      logging::Capture capture;
      read_by_every_page();
      read_by_every_page();
      auto named = naming(capture, path);
      ASSERT_EQ(named.size(), 1U) << "read again by other pages and later syncs, it is named once";
      ASSERT_NE(named[0].field("error"), nullptr);
      EXPECT_FALSE(named[0].field("error")->empty());

      if (damage.text) {
        kavo_test::write_file(path, *damage.text + "\n\n");
      } else {
        kavo_test::write_file(path / "left-here", "");
      }
      read_by_every_page();
      read_by_every_page();
      EXPECT_EQ(naming(capture, path).size(), 2U) << "changed and still damaged, it is named again";
    }
    fs::remove_all(path);
    if (!intact.empty()) {
      kavo_test::write_file(path, intact);
    }
  }
}

} // namespace
} // namespace settings::panes
