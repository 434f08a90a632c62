// Pairing a home server in the window on the default simulated device, making
// this device serve through the action road, and renaming the server by
// typing into its card; the tall picture of the page is written when
// KAVO_DEVICE_MESH_PNG names a file.

#include "device_mesh_fixture.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/device_mesh/home_peer_card.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <cstdlib>

namespace settings::panes {
namespace {

using namespace std::chrono_literals;
using kavo_actions::ActionArgs;
using kavo_test::find_widget;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;

// The resource address that the role action is invoked on below. It names the whole section rather
// than one control, and the action and its choice are passed beside it.
constexpr std::string_view mesh_section_id = "settings.section:devices_sync";
// Node id of the server that discovery finds on the simulated device. The keys of its card and its
// availability are looked up by this id, so it has to agree with the simulated data.
constexpr std::string_view road_nas_node = "b7c41e0a9d2f5836";

class HomeServerRoad : public DeviceMeshFixture {
protected:
  void SetUp() override {
    // Clicks land on the middle of a widget's rectangle, so the surface is made tall enough to
    // hold the long page without scrolling.
    open_on_road(kavo_test::window_of(kavo_ui::SurfaceSize{1280, 3600, 1.0}));
    driver->pump();
    app().select_section(SettingsSection::devices_sync);
    // The page of the selected section has to be built before a test starts, because pane()
    // dereferences what it finds in the tree.
    driver->run_frame();
    driver->pump();
  }

  DeviceMeshPane& pane() { return *find_widget<DeviceMeshPane>(driver->root()); }
  std::vector<std::string> texts() { return kavo_test::page_texts(pane(), {true, true}); }
  bool shows(std::string_view text) { return kavo_test::shows(texts(), text); }

  std::string label(std::string_view id) {
    const auto* button = kavo_test::find_control<kavo_ui::Button>(pane(), id);
    return button ? button->label() : "<none>";
  }

  template <class W> void click(std::string_view id) {
    const auto* widget = kavo_test::find_control<W>(pane(), id);
    // A fatal assertion in a helper leaves the helper alone: after a missing widget the test body
    // still goes on with its next line.
    ASSERT_NE(widget, nullptr) << id;
    const auto at = widget->get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    driver->pump();
  }

  // Frames until no pairing or administration command runs.
  void settle_commands() {
    // Pairing and administration are tracked by separate flags, so both have to be down before a
    // result is read. The pump afterwards lets the page take up that result.
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !pane().pairing() && !pane().administering(); }));
    driver->pump();
  }
};

TEST_F(HomeServerRoad, PairServeAndRenameAHomeServer) {
  EXPECT_EQ(label("device_mesh.approve_personal_device"), "Add device");
  // One button id serves two steps. This first press runs the discovery, and once a candidate is
  // found the same button carries its name and code and approves it on the next press.
  click<kavo_ui::Button>("device_mesh.approve_enrollment");
  settle_commands();
  EXPECT_EQ(label("device_mesh.approve_enrollment"), "Approve Basement NAS · 482913");
  EXPECT_TRUE(shows("Found Basement NAS. Confirm code 482913 on both devices, then approve."));

  // The person reads the code before approving: the button waits for it.
  driver->advance(kavo_ui::Button::confirmation_wait);
  click<kavo_ui::Button>("device_mesh.approve_enrollment");
  settle_commands();
  EXPECT_TRUE(shows("Home server paired"));
  EXPECT_TRUE(shows("Basement NAS"));
  EXPECT_TRUE(shows("Checking…"));

  auto outcome = kavo_test::invoke_on_road(*driver,
                                           *road,
                                           mesh_section_id,
                                           "role",
                                           ActionArgs().set("choice", "Always-on server"),
                                           kavo_test::worker_patience);
  // The result has two layers: an error text when no outcome came back, otherwise an outcome whose
  // kind tells how the action ended.
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::succeeded) << outcome->message;
  // After pairing the row still read "Checking…". The clock moves on and running commands end
  // before the availability is read.
  driver->advance(2s);
  settle_commands();
  EXPECT_EQ(pane().availability(std::string(road_nas_node)), "Online · Files ready");
  EXPECT_TRUE(shows("Online · Files ready"));

  click<kavo_ui::TextInput>(home_peer_key(home_peer_field::name, road_nas_node));
  // The click before this gives the field the keyboard. The stored label must later equal exactly
  // this text, with nothing left of the old name.
  driver->type_text("Attic NAS");
  driver->pump();
  click<kavo_ui::Button>(home_peer_key(home_peer_field::rename, road_nas_node));
  settle_commands();
  // Reads the file back, so the rename is proved on disk and not just on the page. With an empty
  // array, at(0) throws and the test fails.
  const auto peers = nlohmann::json::parse(kavo_test::read_file(identity.path() / "home-peers.json"));
  EXPECT_EQ(peers.at(0).at("label"), "Attic NAS");
  EXPECT_TRUE(shows("Attic NAS"));
  EXPECT_FALSE(shows("Basement NAS"));

  if (const char* shot = std::getenv("KAVO_DEVICE_MESH_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
}

} // namespace
} // namespace settings::panes
