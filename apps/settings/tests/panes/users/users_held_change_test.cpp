// A role change its page never took: the page is replaced before it takes
// the agent's request, so nothing is done and the answer says so. (A change
// the page took is asked by the table of operation kinds.)

#include "users_fixture.hpp"

#include "app/launch_description.hpp"
#include "panes/users/make_users_pane.hpp"

#include <kavo_test/section_window.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>

namespace settings::panes::users_test {
namespace {

class UsersHeldChange : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    kavo_test::write_device(sandbox, Json{{"users", fixture_users()}}.dump(2));
    // Every Users page runs its workers only when the test lets them.
    auto held_users = [jobs = jobs](SettingsSection, const PaneCells& cells) {
      auto pane = make_users_pane(cells);
      dynamic_cast<UsersPane&>(*pane).use_workers(WorkerStarter::holding(jobs));
      return pane;
    };
    open_on_road(settings_launch_description(replacing_pane(SettingsSection::users, held_users)),
                 kavo_test::window_of(kavo_ui::SurfaceSize{1280, 1600, 1.0}));
    app().select_section(SettingsSection::users);
    run_held();
  }

  void run_held() {
    for (int round = 0; round < 4; ++round) {
      jobs->run_all();
      run_frames(2);
    }
  }

  std::optional<kavo_ui::RoadOutcome> polled(const std::string& ticket) {
    auto outcome = road->poll(driver->loop(), ticket, false);
    return outcome ? *outcome : std::nullopt;
  }

  std::string group_file() const {
    return kavo_test::read_file(kavo_test::device_file(sandbox).parent_path() / "system/etc/group");
  }
  bool bob_in_wheel() const {
    const Json device = Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
    for (const auto& group : device["users"]["groups"]) {
      if (group["name"] == "wheel") {
        return std::ranges::find(group["members"], Json("bob")) != group["members"].end();
      }
    }
    return false;
  }

  std::shared_ptr<HeldWorkers> jobs = std::make_shared<HeldWorkers>();
  kavo_test::XdgSandbox sandbox;
  kavo_test::ScopedEnv user{"USER", "me"};
};

TEST_F(UsersHeldChange, ARequestThePageNeverTookIsAnsweredPaneClosedAndChangesNothing) {
  // The page is replaced before it takes the request: nothing was done.
  auto ticket = road->invoke(driver->loop(), "settings.user:bob", "set-admin", {});
  ASSERT_TRUE(ticket) << ticket.error().display();
  app().select_section(SettingsSection::displays);
  run_frames(2);
  run_held();
  const auto outcome = polled(*ticket);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome->message, "The Settings pane was closed before the operation finished.");
  EXPECT_NE(group_file().find("wheel:x:10:alice\n"), std::string::npos);
  EXPECT_FALSE(bob_in_wheel());
}

} // namespace
} // namespace settings::panes::users_test
