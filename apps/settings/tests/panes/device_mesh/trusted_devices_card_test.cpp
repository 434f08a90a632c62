/*
 * Drives the trusted devices part of the pane through its state document instead of through
 * clicks. A press is a flag set under a device's key, which the next sync takes up; the first
 * marks a device for revocation and the second confirms it. The confirmed revocation is written on
 * a worker, so its end is seen after waiting for the wake and syncing again. Results are read from
 * the page's texts and badges, the pane's own state and the stored fleet file.
 */
#include "device_mesh_fixture.hpp"

#include "actions/state_values.hpp"
#include "identity/device_fleet.hpp"

#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/badge.hpp>

namespace settings::panes {
namespace {

using kavo_test::IdentityFixture;
using kavo_test::page_texts;
using kavo_test::shows;
using kavo_test::test_key;

using BadgeSeen = std::pair<std::string, std::uint8_t>;

// Walks the tree depth first, a parent before its children, so the badges come out in page order.
// Badges whose colour is not given as a tone number are left out.
void collect_badges(const kavo_ui::Widget& widget, std::vector<BadgeSeen>& badges) {
  if (const auto* badge = dynamic_cast<const kavo_ui::Badge*>(&widget)) {
    if (const auto* tone = std::get_if<std::uint8_t>(&badge->colour_choice())) {
      badges.emplace_back(badge->text(), *tone);
    }
  }
  for (const auto* child : widget.children()) {
    collect_badges(*child, badges);
  }
}

class TrustedDevicesTest : public DeviceMeshFixture {
protected:
  std::vector<std::string> texts(DeviceMeshPane& pane) { return page_texts(*pane.fresh_page(), {true, true}); }

  std::vector<BadgeSeen> badges(DeviceMeshPane& pane) {
    std::vector<BadgeSeen> seen;
    collect_badges(*pane.fresh_page(), seen);
    return seen;
  }

  void press(DeviceMeshPane& pane, std::string_view field, std::uint8_t device) {
    // The flag stands for the button's press. The sync has to follow, because that is when the
    // pane reads it.
    put_state(document, personal_device_key(field, test_key(device)), true);
    sync(pane);
  }

  // The revocation confirmed at the last sync is written on a worker: the
  // next sync after its wake takes its end.
  void let_the_revocation_end(DeviceMeshPane& pane) {
    // The wait comes first: a sync before the worker has finished would find the revocation still
    // running.
    wake->wait();
    sync(pane);
    ASSERT_FALSE(pane.trusted_devices().revoking) << "the revocation did not end";
  }

  std::string fingerprint(std::uint8_t device) { return "Identity fingerprint · " + key_fingerprint(test_key(device)); }

  // Declared after the pane fixture's identity root, so this one is in force.
  IdentityFixture identity_files;
};

TEST_F(TrustedDevicesTest, RowsShowEachDevicesStateAndFingerprint) {
  // The identity files are written before the pane opens, so its first sync finds a fleet to list.
  identity_files.write();
  auto pane = open();
  sync(pane);
  const auto shown = texts(pane);
  for (auto device : {IdentityFixture::this_device, IdentityFixture::laptop, IdentityFixture::server}) {
    EXPECT_TRUE(shows(shown, fingerprint(device))) << int(device);
    // The sync prepares the controls of all three devices: no press pending, and "Retired" as the
    // reason until another is chosen.
    EXPECT_EQ(state_bool_at(document, personal_device_key("revoke", test_key(device))), false);
    EXPECT_EQ(state_text_at(document, personal_device_key("reason", test_key(device))), "Retired");
  }
  EXPECT_TRUE(shows(shown, "Your trusted devices"));
  EXPECT_TRUE(shows(shown, "Decommission"));
  // The laptop has no badge, so two badges stand for three devices.
  EXPECT_EQ(badges(pane), (std::vector<BadgeSeen>{{"This device", 0}, {"Home server", 2}}));
}

TEST_F(TrustedDevicesTest, TwoPressesWithAReasonRevokeAndCancelWithdraws) {
  identity_files.write();
  auto pane = open();
  sync(pane);

  press(pane, "revoke", IdentityFixture::this_device);
  press(pane, "revoke", IdentityFixture::server);
  // Two devices were pressed but one is marked. It is the server, since cancelling the server
  // empties the set again.
  EXPECT_TRUE(pane.trusted_devices().revoke_pending.size() == 1) << "only a host-capable device can be marked";
  press(pane, "cancel", IdentityFixture::server);
  EXPECT_TRUE(pane.trusted_devices().revoke_pending.empty());
  // The press on this device was refused, and its flag is back at false, so it cannot act as a
  // press at a later sync.
  EXPECT_EQ(state_bool_at(document, personal_device_key("revoke", test_key(IdentityFixture::this_device))), false);

  press(pane, "revoke", IdentityFixture::laptop);
  auto shown = texts(pane);
  for (auto text : {"Revoke access", "Why is access ending?", "Access ends permanently", "Cancel"}) {
    EXPECT_TRUE(shows(shown, text)) << text;
  }
  const auto before = kavo_test::read_file(identity_files.fleet_file());
  // The reason is put without a sync of its own; the sync inside the next press takes the reason
  // and the confirmation together.
  put_state_string(document, personal_device_key("reason", test_key(IdentityFixture::laptop)), "Lost");
  press(pane, "revoke", IdentityFixture::laptop);
  // While the worker writes, the pane holds the key of the device being revoked, and the row shows
  // that state until the end is taken.
  EXPECT_EQ(pane.trusted_devices().revoking, test_key(IdentityFixture::laptop));
  shown = texts(pane);
  EXPECT_TRUE(shows(shown, revoking_label)) << "the row says it is being written";
  let_the_revocation_end(pane);

  auto fleet = read_stored_fleet(kavo_test::read_file(identity_files.fleet_file()));
  ASSERT_TRUE(fleet);
  // Exactly one revocation is stored: marking and cancelling the server left nothing behind.
  ASSERT_EQ(fleet->revocations.size(), 1U);
  EXPECT_EQ(fleet->revocations[0].reason, RevocationReason::Lost);
  EXPECT_EQ(pane.shown_status(), "Laptop can no longer access your workspaces");
  shown = texts(pane);
  EXPECT_FALSE(shows(shown, "Decommission"));
  // The revoked laptop stays in the list, at its place between this device and the server.
  EXPECT_EQ(badges(pane), (std::vector<BadgeSeen>{{"This device", 0}, {"Revoked", 2}, {"Home server", 2}}));
  EXPECT_NE(kavo_test::read_file(identity_files.fleet_file()), before);
}

TEST_F(TrustedDevicesTest, FailuresShowAndAMissingFleetIsNoError) {
  {
    // This pane lives in a block of its own and is gone before the identity files are written. It
    // sees no fleet at all, which shows a hint instead of an error.
    auto pane = open();
    sync(pane);
    EXPECT_FALSE(pane.trusted_devices().devices_error);
    EXPECT_TRUE(shows(texts(pane), "This device appears here after identity setup completes."));
  }
  identity_files.write();
  auto pane = open();
  sync(pane);
  // Removed after the sync, so the device list is already loaded and the failure falls on the
  // revocation, not on the listing.
  std::filesystem::remove(identity_files.identities() / "personal.key");
  press(pane, "revoke", IdentityFixture::laptop);
  press(pane, "revoke", IdentityFixture::laptop);
  let_the_revocation_end(pane);
  ASSERT_TRUE(pane.trusted_devices().devices_error);
  EXPECT_TRUE(shows(texts(pane), "Device list unavailable: " + *pane.trusted_devices().devices_error));
  EXPECT_EQ(pane.trusted_devices().devices.size(), 3U) << "the list stays";
  // The failed revocation leaves the fleet file exactly as the fixture wrote it.
  EXPECT_EQ(kavo_test::read_file(identity_files.fleet_file()), identity_files.text());
}

} // namespace
} // namespace settings::panes
