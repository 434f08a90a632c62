/*
 * Checks how the relay's configuration is read, written and refused, using a sandboxed file that
 * stands for the system path. Text goes through RelayConfig::load to a config or a ConfigError,
 * and relay_toml turns a config back into text; the round trips compare the two ends. Further
 * tests cover the metrics loader, where absent and broken are different results, and the id
 * derived from a room name.
 */
#include <kavo_relay/relay_config.hpp>
#include <kavo_relay/store.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using kavo_relay::ConfigError;
using kavo_relay::RelayConfig;

constexpr std::string_view relay_path = "/etc/kavo/relay.toml";

class RelayFile : public ::testing::Test {
protected:
  // sim::system_file gives the place that stands for the device path, while the errors expected
  // below still name /etc/kavo/relay.toml itself.
  void write(const std::string& text) const { kavo_test::write_file(sim::system_file(relay_path), text); }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(RelayFile, AMissingFileIsToldApartFromABrokenOne) {
  auto missing = RelayConfig::load(relay_path);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ConfigError::Kind::not_found);

  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"role = \"server\"\n", "/etc/kavo/relay.toml: 'role' must be one of interactive, always-on, hybrid"},
      {"compute = 1\n", "/etc/kavo/relay.toml: 'compute' must be true or false"},
      {"[[workspaces]]\nid = -4\n", "/etc/kavo/relay.toml: 'id' must be a whole number of at least 0"},
      {"[[workspaces]]\nid = 4\nreplication = \"most\"\n", "/etc/kavo/relay.toml: unknown replication \"most\""},
  };
  for (const auto& c : cases) {
    write(c.text);
    auto loaded = RelayConfig::load(relay_path);
    ASSERT_FALSE(loaded) << c.text;
    EXPECT_EQ(loaded.error().kind, ConfigError::Kind::invalid);
    EXPECT_EQ(loaded.error().display(), c.error);
  }
  // An unclosed array is not even valid TOML, so the error carries a line number instead of a key
  // name; only its start is compared, which leaves the rest of the wording open.
  write("role = [\n");
  auto unparsable = RelayConfig::load(relay_path);
  ASSERT_FALSE(unparsable);
  EXPECT_TRUE(unparsable.error().display().starts_with("/etc/kavo/relay.toml: line 1: ")) << unparsable.error().text;
}

TEST_F(RelayFile, WhatIsWrittenLoadsBackWithItsPlacesOnTheDevice) {
  RelayConfig config;
  config.role = kavo_relay::DeviceRole::hybrid;
  config.serving = true;
  config.compute = true;
  config.state_dir = "/srv/relay";
  config.workspaces = {
      {kavo_relay::replication::Full{}, {}, 9, true},
      {kavo_relay::replication::Selected{{"Photos", "Music"}}, {"Notes"}, 3, true},
  };
  auto text = kavo_relay::relay_toml(config);
  ASSERT_TRUE(text) << text.error();
  write(*text);

  auto loaded = RelayConfig::load(relay_path);
  ASSERT_TRUE(loaded) << loaded.error().text;
  // The written text holds the device path, and loading turns it into the simulated place, so
  // state_dir does not come back as the string that was set.
  EXPECT_EQ(loaded->state_dir, sim::system_file("/srv/relay"));
  // Left alone in the config above, so it must load as the default.
  EXPECT_EQ(loaded->status_file, RelayConfig::default_config().status_file);
  EXPECT_EQ(loaded->workspaces, config.workspaces);
  EXPECT_EQ(loaded->role, kavo_relay::DeviceRole::hybrid);
  EXPECT_TRUE(loaded->compute);
  EXPECT_FALSE(loaded->inbound_relay);

  loaded->remove_workspace(9);
  // Removing an id that is not there, 77, must change nothing: only workspace 9 goes.
  loaded->remove_workspace(77);
  ASSERT_EQ(loaded->workspaces.size(), 1U);
  EXPECT_EQ(loaded->workspaces[0].workspace_id, 3U);
}

TEST_F(RelayFile, KeysThisVersionDoesNotKnowSurviveAWrite) {
  write("colour = \"blue\"\nrole = \"hybrid\"\n[limits]\npeers = 4\n"
        "[[workspaces]]\nid = 3\nreplication = \"full\"\nquota = \"5G\"\n"
        "[[workspaces]]\nid = 9\nreplication = \"on-demand\"\n");
  auto loaded = RelayConfig::load(relay_path);
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_EQ(loaded->role, kavo_relay::DeviceRole::hybrid);
  ASSERT_EQ(loaded->workspaces.size(), 2U);
  loaded->compute = true;
  auto text = kavo_relay::relay_toml(*loaded);
  ASSERT_TRUE(text) << text.error();
  auto again = kavo_relay::RelayConfig::read(*text);
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_TRUE(again->compute);
  // Unknown keys are kept beside the typed fields, those of a workspace under its id. The quota
  // belongs to workspace 3, so 9 must have no entry.
  EXPECT_EQ(again->unknown_keys, loaded->unknown_keys);
  EXPECT_EQ(again->workspace_unknown_keys, loaded->workspace_unknown_keys);
  EXPECT_NE(text->find("colour = "), std::string::npos) << *text;
  EXPECT_NE(text->find("peers = 4"), std::string::npos) << *text;
  EXPECT_NE(text->find("quota = "), std::string::npos) << *text;
  EXPECT_EQ(again->workspace_unknown_keys.count(9), 0U);
}

TEST_F(RelayFile, AnIdTheFileCannotHoldIsRefusedNotDropped) {
  RelayConfig config;
  // 1 << 63 is 9223372036854775808, one more than the largest signed 64-bit integer, the range
  // TOML integers are sure to have.
  config.workspaces = {{kavo_relay::replication::OnDemand{}, {}, 1ULL << 63, false}};
  auto text = kavo_relay::relay_toml(config);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "workspace id 9223372036854775808 does not fit the relay file");
}

TEST_F(RelayFile, MetricsArePresentOnlyWhenTheyParse) {
  const auto state_dir = sandbox.dir.path() / "relay";
  auto none = kavo_relay::store::load_metrics(state_dir);
  ASSERT_TRUE(none);
  // A missing file is a success that holds nothing, and the cut-off JSON below is an error, so a
  // caller has to test both layers before it reads the metrics.
  EXPECT_FALSE(*none);

  kavo_test::write_file(state_dir / "metrics.json", "{\"peers\": 2}");
  auto present = kavo_relay::store::load_metrics(state_dir);
  ASSERT_TRUE(present && *present);

  kavo_test::write_file(state_dir / "metrics.json", "{\"peers\": ");
  EXPECT_FALSE(kavo_relay::store::load_metrics(state_dir));
}

TEST(RoomWorkspaceId, IsStableAndNeedsARoom) {
  auto first = kavo_relay::room_workspace_id("!team:example.org");
  ASSERT_TRUE(first);
  EXPECT_EQ(first, kavo_relay::room_workspace_id("!team:example.org"));
  EXPECT_NE(first, kavo_relay::room_workspace_id("!other:example.org"));
  // An id above INT64_MAX could not be written, since relay_toml refuses it.
  EXPECT_LE(*first, static_cast<std::uint64_t>(INT64_MAX));
  EXPECT_FALSE(kavo_relay::room_workspace_id(""));
}

} // namespace
