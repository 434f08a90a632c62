// The texts of the three Continuity cards.

#include "panes/device_mesh/continuity_cards.hpp"
#include "panes/device_mesh/trusted_devices_card.hpp"

#include "section_nodes/device_mesh_resource.hpp"

#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using kavo_test::page_texts;
using kavo_test::shows;

// Every device gets the same fingerprint, so tests tell them apart by label and by the two flags
// alone.
FleetDevice device(std::string label, bool this_device, bool revoked = false) {
  FleetDevice row;
  row.label = std::move(label);
  row.fingerprint = "3F 0A 9C 11 D2 7E";
  row.this_device = this_device;
  row.revoked = revoked;
  return row;
}

TEST(ContinuityCards, CapabilityDescriptionsFollowTheMasterSwitchAndTheTarget) {
  ContinuityPrivacy record;
  record.enabled = true;
  // allowed() gives a reference into the record, so assigning to it sets the person's choice for
  // that capability.
  record.allowed(ContinuityCapability::wifi_settings) = true;
  const auto laptop = device("Laptop", false);
  // A null target does not turn the capability off: it still counts as active, with the missing
  // target named in the sentence.
  EXPECT_EQ(capability_description(record, ContinuityCapability::wifi_settings, nullptr),
            "Offer saved network and compatible personal settings. Active for No certified target.");
  EXPECT_EQ(capability_description(record, ContinuityCapability::wifi_settings, &laptop),
            "Offer saved network and compatible personal settings. Active for Laptop.");
  // Media was never allowed, so its own choice decides the text even though the master switch is
  // on and a target exists.
  EXPECT_EQ(capability_description(record, ContinuityCapability::media, &laptop),
            "Continue playback and expose media transport controls. Off on this device.");

  record.enabled = false;
  EXPECT_TRUE(record.allowed(ContinuityCapability::wifi_settings)) << "the master switch forgets no choice";
  // The choice is still allowed, so the text says "Prepared" and not "Off": the two tell a stopped
  // capability from one that was never chosen.
  EXPECT_EQ(capability_description(record, ContinuityCapability::wifi_settings, &laptop),
            "Offer saved network and compatible personal settings. Prepared, but stopped by the master switch.");
}

TEST(ContinuityCards, ThePrivacyCardBindsEverySwitchAndShowsASaveFailure) {
  ContinuityPrivacy record;
  // Only this capability is allowed and the master switch is left untouched, so its description
  // must be the "Prepared" one checked below.
  record.allowed(ContinuityCapability::typed_gamepad) = true;
  auto card = continuity_privacy_card(device_mesh_section_resource(),
                                      record,
                                      std::string("The setting could not be saved: disk full"),
                                      ContinuityRoute{});
  // Walks the capability table itself, so a capability added there must have a switch on the card
  // under "device_mesh.continuity." and its key.
  for (const auto& row : continuity_capabilities) {
    const auto* toggle =
        kavo_test::find_control<kavo_ui::Toggle>(*card, "device_mesh.continuity." + std::string(row.key));
    ASSERT_NE(toggle, nullptr) << row.key;
    EXPECT_TRUE(toggle->is_enabled()) << row.key << " is bound to its published action";
  }
  const auto texts = page_texts(*card);
  EXPECT_TRUE(shows(texts,
                    "Forward typed gamepad events, never an untyped input stream. Prepared, but stopped by the "
                    "master switch."));
  EXPECT_TRUE(shows(texts, "The setting could not be saved: disk full"));
}

TEST(ContinuityCards, TheRouteNamesTheFirstUsableTargetAndThisDevice) {
  // An empty fleet lacks both a target and this device, so the card has to explain each absence.
  const auto texts_without = page_texts(*continuity_route_card(continuity_route({})));
  for (const auto* text :
       {"No certified target",
        "Add another personal device to make it an eligible Continuity target.",
        "This source is not yet present in the certified-device fleet.",
        "No capability can become active until another non-revoked certified device is available."}) {
    EXPECT_TRUE(shows(texts_without, text)) << text;
  }

  // One device for each rule, in order: Old phone is passed over as revoked, Desk because it is
  // this device, and Laptop is the first one left. Tablet would do as well but comes later. The
  // vector outlives the route, whose target is a pointer.
  const std::vector<FleetDevice> fleet = {
      device("Old phone", false, true), device("Desk", true), device("Laptop", false), device("Tablet", false)};
  const auto route = continuity_route(fleet);
  ASSERT_NE(route.target, nullptr);
  EXPECT_EQ(route.target->label, "Laptop");
  const auto texts = page_texts(*continuity_route_card(route));
  EXPECT_TRUE(shows(texts, "Laptop"));
  EXPECT_TRUE(shows(texts,
                    "Certified by your Kavo identity · fingerprint 3F 0A 9C 11 D2 7E. Private keys and pairing "
                    "credentials never appear here."));
  // This device is named as the source, although it can never be the target.
  EXPECT_TRUE(shows(texts, "Desk · certified fingerprint 3F 0A 9C 11 D2 7E"));
  EXPECT_FALSE(
      shows(texts, "No capability can become active until another non-revoked certified device is available."));
}

// Before the trusted devices are read nothing is said of a target: the
// route and an active capability say they load.
TEST(ContinuityCards, UntilTheDevicesAreReadTheRouteAndAnActiveCapabilitySayTheyLoad) {
  ContinuityPrivacy record;
  record.enabled = true;
  record.allowed(ContinuityCapability::clipboard) = true;
  ContinuityRoute unknown;
  // Unknown is not the same as empty: with no target and this flag false, the card must not claim
  // that none exists.
  unknown.known = false;
  const auto route = page_texts(*continuity_route_card(unknown));
  // The loading text stands in twice, so neither the target nor this device is described before
  // the devices are read.
  EXPECT_EQ(std::ranges::count(route, std::string(trusted_devices_loading)), 2);
  EXPECT_FALSE(shows(route, "No certified target"));
  const auto privacy =
      page_texts(*continuity_privacy_card(device_mesh_section_resource(), record, std::nullopt, unknown));
  // The capability's own sentence stays and only the part that would name the target is replaced.
  EXPECT_TRUE(
      shows(privacy,
            "Share copied text and images with the current certified device. " + std::string(trusted_devices_loading)));
  EXPECT_TRUE(shows(privacy, "Continue playback and expose media transport controls. Off on this device."))
      << "what does not depend on the target is said";
}

TEST(ContinuityCards, ActivityShowsTheSixNewestChangesNewestFirst) {
  ContinuityPrivacy record;
  EXPECT_TRUE(shows(page_texts(*continuity_activity_card(record)),
                    "No local Continuity control changes have been recorded yet."));

  // No capability means the entry is about all of Continuity, and false means stopped. This oldest
  // entry must not appear among the rows.
  push_audit_entry(record, std::nullopt, false, 1700000000);
  for (std::uint64_t i = 1; i < 10; ++i) {
    // Odd steps stop media and even ones allow it, so neighbouring rows differ and a wrong order
    // shows in the words as well as in the times.
    push_audit_entry(record, ContinuityCapability::media, i % 2 == 0, 1700000000 + i);
  }
  push_audit_entry(record, std::nullopt, false, 1700000010);
  std::vector<std::string> rows;
  for (const auto& text : page_texts(*continuity_activity_card(record))) {
    // Leaves out the headings and the closing note, so what remains is the activity rows in the
    // order the card shows them.
    if (text != "Local policy change" && text != "Recent Continuity activity" && !text.starts_with("Only the latest")) {
      rows.push_back(text);
    }
  }
  // Eleven entries were pushed, ending in 0 to 10. The six newest run from 10 down to 5, and those
  // from 4 to 0 are not shown.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"All Continuity stopped · local record 1700000010",
                                      "Media stopped · local record 1700000009",
                                      "Media allowed · local record 1700000008",
                                      "Media stopped · local record 1700000007",
                                      "Media allowed · local record 1700000006",
                                      "Media stopped · local record 1700000005"}));
}

} // namespace
} // namespace settings::panes
