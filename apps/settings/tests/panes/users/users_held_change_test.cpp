// A role change outlives its page: the change held on a worker while an
// agent's page is replaced is answered as what it did, the group file and
// the device agree with the answer, and a Users page opened meanwhile shows
// the change running and then its result.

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

  UsersPane* pane() { return kavo_test::find_widget<UsersPane>(driver->root()); }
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

TEST_F(UsersHeldChange, ARoleChangeWhosePageIsReplacedIsAnsweredAsDoneAndShownByTheNextPage) {
  ASSERT_NE(pane(), nullptr);
  ASSERT_TRUE(pane()->loaded());
  auto ticket = road->invoke(driver->loop(), "settings.user:bob", "set-admin", {});
  ASSERT_TRUE(ticket) << ticket.error().display();
  run_frames(2);
  ASSERT_EQ(jobs->waiting(), 1U) << "the change waits on its worker";

  app().section_request_cell().publish(SettingsSection::displays);
  run_frames(2);
  EXPECT_FALSE(polled(*ticket)) << "a change under way is not answered \"pane closed\"";

  app().section_request_cell().publish(SettingsSection::users);
  run_frames(2);
  ASSERT_NE(pane(), nullptr);
  EXPECT_TRUE(pane()->changing()) << "the new page shows the change running";
  EXPECT_EQ(pane()->page_line(), std::string(change_running_text));

  run_held();
  const auto outcome = polled(*ticket);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome->message, "User account updated.");
  EXPECT_NE(group_file().find("wheel:x:10:alice,bob\n"), std::string::npos) << "the group file holds the answer";
  EXPECT_TRUE(bob_in_wheel()) << "and so does the device";
  ASSERT_NE(pane(), nullptr);
  EXPECT_FALSE(pane()->changing());
  auto texts = page_texts(*pane());
  auto row = std::find(texts.begin(), texts.end(), "Bob Stone");
  ASSERT_NE(row, texts.end());
  EXPECT_EQ(*std::next(row), "Administrator") << "the new page shows the result";
}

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
