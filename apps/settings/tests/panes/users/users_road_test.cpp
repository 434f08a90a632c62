// The Users section as the program builds it, driven as an agent drives it
// through the action road: the published user nodes, a role granted and an
// account removed, each seen on the page, on the device and in the next tree.

#include "users_fixture.hpp"

#include "resource_tree/section_resource.hpp"
#include "section_nodes/users_resource.hpp"

#include "state/local_state.hpp"

#include <kavo_test/section_window.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>

namespace settings::panes::users_test {
namespace {

// Opens the whole application on a sandboxed device and drives it by resource and action names.
// The tests compare three views after a change: the page's texts, the device's files and a newly
// built section tree.
class UsersRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    // The device file has to be there before the window opens, since the page and the nodes are
    // read from it.
    kavo_test::write_device(sandbox, Json{{"users", fixture_users()}}.dump(2));
    open_on_road(kavo_test::window_of(kavo_ui::SurfaceSize{1280, 1600, 1.0}));
    driver->pump();
  }

  // Waits for the action up to the workers' patience. An error is recorded as a test failure and a
  // default outcome is returned, so the caller's own checks still run.
  kavo_ui::RoadOutcome invoke(std::string_view resource, std::string_view action) {
    auto outcome = kavo_test::invoke_on_road(*driver, *road, resource, action, {}, kavo_test::worker_patience);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome.value_or(kavo_ui::RoadOutcome{});
  }

  // Null until the Users section is open; page() dereferences it, so a test must have opened the
  // section first.
  UsersPane* pane() { return kavo_test::find_widget<UsersPane>(driver->root()); }
  std::vector<std::string> page() { return page_texts(*pane()); }
  // Matches the prefix joined with the login against direct children only. The result points into
  // the given section, which has to outlive it; null means that the login has no node.
  const kavo_actions::Resource* user_node(const kavo_actions::Resource& section, std::string_view login) {
    for (const auto& child : section.children) {
      if (child.id == std::string(user_id_prefix) + std::string(login)) {
        return &child;
      }
    }
    return nullptr;
  }

  kavo_test::XdgSandbox sandbox;
  kavo_test::ScopedEnv user{"USER", "me"};
};

TEST_F(UsersRoad, AnAgentGrantsARoleAndTheNextTreeOffersTheOpposite) {
  auto before = users_section();
  EXPECT_EQ(user_node(before, "me"), nullptr) << "no node for the signed-in user";
  EXPECT_EQ(user_node(before, "bob")->find_action("set-admin")->label, "Make administrator");

  // No section was selected beforehand; the action itself brings the Users section up.
  const auto outcome = invoke("settings.user:bob", "set-admin");
  EXPECT_EQ(outcome.kind, kavo_ui::RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, "User account updated.");
  ASSERT_NE(pane(), nullptr) << "the road opened the Users section";
  auto texts = page();
  auto row = std::find(texts.begin(), texts.end(), "Bob Stone");
  ASSERT_NE(row, texts.end());
  // The role is the text right after the full name in the page's order.
  EXPECT_EQ(*std::next(row), "Administrator");
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::Button>(*pane(), "settings.users.role.bob")->label(), "Make standard");
  EXPECT_NE(kavo_test::read_file(kavo_test::device_file(sandbox).parent_path() / "system/etc/group")
                .find("wheel:x:10:alice,bob\n"),
            std::string::npos);
  // The tree is built anew, because "before" still holds the state from before the change. The
  // node's label is longer than the button's "Make standard".
  EXPECT_EQ(user_node(users_section(), "bob")->find_action("set-admin")->label, "Make standard user");
}

TEST_F(UsersRoad, AnAgentRemovesAnAccountWithItsFiles) {
  const auto outcome = invoke("settings.user:carol", "remove-files");
  EXPECT_EQ(outcome.kind, kavo_ui::RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, "User account updated.");
  EXPECT_FALSE(kavo_test::shows(page(), "carol · UID 1002"));
  EXPECT_EQ(user_node(users_section(), "carol"), nullptr);
  const auto device = Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)));
  // Comparing the whole list shows that exactly one account was removed and that the choice to
  // delete its files was recorded.
  EXPECT_EQ(
      device["users"]["removed_users"],
      Json::parse(R"([{"login": "carol", "uid": 1002, "gid": 1002, "home": "/home/carol", "files_removed": true}])"));
}

TEST_F(UsersRoad, AnAccountCreatedInTheWindowIsPublishedAndAnAgentMakesItAnAdministrator) {
  // Nothing has gone through the road yet, so the section is opened by hand; otherwise pane()
  // would be null.
  dynamic_cast<SettingsApp&>(driver->root()).select_section(SettingsSection::users);
  driver->run_frame();
  driver->pump();
  // The first read must end on its own worker before the held ones are put in, so that run_all
  // below counts the account's creation alone.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return pane()->loaded(); }));
  auto jobs = std::make_shared<HeldWorkers>();
  pane()->use_workers(WorkerStarter::holding(jobs));
  // A failed ASSERT leaves only this lambda, not the test that calls it.
  auto press = [&](std::string_view id) {
    auto* button = kavo_test::find_widget<kavo_ui::Button>(*pane(), id);
    ASSERT_NE(button, nullptr) << id;
    button->press();
    driver->run_frame();
    driver->pump();
  };
  press("settings.users.add");
  put_text_object(pane()->own_document(), "users.form.full_name", "Sam Lee");
  put_text_object(pane()->own_document(), "users.form.username", "sam");
  // The password goes into the pane's own buffer, not into the document with the other two fields.
  pane()->password_buffer()->set("correct horse battery");
  press("settings.users.save");
  // Saving only queues the creation; it runs here, and the next frame lets the page take its
  // result.
  ASSERT_EQ(jobs->run_all(), 1U);
  driver->run_frame();
  driver->pump();
  ASSERT_TRUE(kavo_test::shows(page(), "sam · UID 1004"));
  EXPECT_NE(user_node(users_section(), "sam"), nullptr);
  // The agent's change runs on a thread of its own again.
  pane()->use_workers(WorkerStarter());

  const auto outcome = invoke("settings.user:sam", "set-admin");
  EXPECT_EQ(outcome.kind, kavo_ui::RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, "User account updated.");
  auto texts = page();
  EXPECT_EQ(*std::next(std::find(texts.begin(), texts.end(), "Sam Lee")), "Administrator");
  // Only alice and sam are in the group: each test has a sandbox of its own, so bob's grant above
  // does not carry over.
  EXPECT_NE(kavo_test::read_file(kavo_test::device_file(sandbox).parent_path() / "system/etc/group")
                .find("wheel:x:10:alice,sam\n"),
            std::string::npos);
}

} // namespace
} // namespace settings::panes::users_test
