// The Users pane never makes the window wait on its files: the first read,
// which may write the device's user files and the default identities, and
// every change run on a held worker while frames and an agent's "state" go
// on and the page says what runs. A change is answered only once its write
// has ended; one that fails late shows the stored state and why.

#include "users_fixture.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/window_goes_on.hpp>

#include <functional>

namespace settings::panes::users_test {
namespace {

namespace op = user_operation;
namespace unix_identity = runtime_identity::unix;

class UsersWrites : public UsersWindow {
protected:
  UsersWrites() { starter = WorkerStarter::holding(jobs); }

  // Opens the page on the fixture users and two identities, "personal"
  // active, and lets its first read answer.
  void open_read() {
    // The device writes its user files anew from the fixture.
    std::filesystem::remove_all(kavo_test::device_file(sandbox).parent_path() / "system");
    const auto dir = sandbox.dir.path() / "identity" / "identities";
    ASSERT_TRUE(unix_identity::add_identity(dir, "personal", "Personal", kavo_test::test_seed(1), true));
    ASSERT_TRUE(unix_identity::add_identity(dir, "work", "Work", kavo_test::test_seed(2), false));
    open();
    ASSERT_EQ(jobs->run_all(), 1U);
    driver->run_frame();
    driver->pump();
    ASSERT_TRUE(shows("Bob Stone"));
  }
  // Lets the held change write, and the page take its end.
  void let_write() {
    ASSERT_EQ(jobs->run_all(), 1U);
    driver->run_frame();
    driver->pump();
  }
  std::string button_label(std::string_view id) {
    auto* button = kavo_test::find_widget<kavo_ui::Button>(pane(), id);
    return button == nullptr ? "" : button->label();
  }

  std::shared_ptr<HeldWorkers> jobs = std::make_shared<HeldWorkers>();
};

TEST_F(UsersWrites, TheFirstReadWritesOnAWorkerWhileThePageSaysItLoads) {
  // The default identities are put into the data folder when the page
  // first looks there.
  kavo_test::ScopedEnv data_folder{unix_identity::identity_root_variable, ""};
  const auto index = sandbox.data / "kavo" / "identities" / unix_identity::index_file_name;
  open();
  EXPECT_TRUE(shows(users_loading_text));
  EXPECT_TRUE(shows(identities_loading_text));
  EXPECT_FALSE(shows("No regular login accounts found on this device."));
  EXPECT_FALSE(std::filesystem::exists(index)) << "nothing is written on the window's thread";
  EXPECT_TRUE(file_writer::busy()) << "the files the read may write count as writes in progress";
  EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));

  ASSERT_EQ(jobs->run_all(), 1U);
  driver->run_frame();
  driver->pump();
  EXPECT_TRUE(std::filesystem::exists(index));
  EXPECT_FALSE(file_writer::busy());
  EXPECT_FALSE(shows(users_loading_text));
  EXPECT_TRUE(shows("Bob Stone"));
  EXPECT_TRUE(shows("Personal")) << "the default identity, read after it was written";
}

TEST_F(UsersWrites, EachChangeIsAnsweredAfterItsWriteAndOneThatFailsLateShowsTheStoredState) {
  struct Case {
    std::string name;
    // A request as the runner hands it over, else a person's press.
    std::optional<UserOperation> request;
    std::string press;
    // The device's fault that fails the write once it runs.
    std::string fault;
    // The button that shows the change, with its label before and after
    // ("" for no button).
    std::string button;
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"a role",
       op::SetAdmin{"bob", true},
       "",
       "users.set_role",
       "settings.users.role.bob",
       "Make administrator",
       "Make standard"},
      {"automatic login",
       op::SetAutologin{"bob", true},
       "",
       "users.set_automatic_login",
       "settings.users.autologin.bob",
       "Enable automatic login",
       "Disable automatic login"},
      {"a removal", op::Remove{"carol", false}, "", "users.delete_user", "settings.users.remove.carol", "Remove…", ""},
      {"a pressed role",
       std::nullopt,
       "settings.users.role.carol",
       "users.set_role",
       "settings.users.role.carol",
       "Make administrator",
       "Make standard"},
      {"a pressed identity",
       std::nullopt,
       "settings.users.identity.activate.work",
       "identity.set_active_identity",
       "settings.users.identity.activate.work",
       "Use",
       ""},
  };
  const std::string reason = "The disk is full.";
  for (const auto& c : cases) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(c.name + (fails ? ", failing late" : ""));
      open_read();
      const auto device_before = device();
      std::optional<std::string> text;
      if (c.request) {
        text = encode_user_operation(op::kind, *c.request);
        status().publish(OperationStatus::running(*text));
        requests().publish(DeviceLocalRequest::of(*c.request, status().last));
      } else {
        pane().own_document().put(kavo_ui::ObjId::root(), c.press, true);
        driver->loop().request_frame();
      }
      driver->run_frame();
      driver->pump();

      ASSERT_TRUE(pane().changing());
      EXPECT_EQ(pane().page_line(), std::string(change_running_text));
      EXPECT_TRUE(file_writer::busy()) << "the change's files count as writes in progress";
      EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));
      if (text) {
        EXPECT_EQ(status().snapshot(), OperationStatus::running(*text)) << "no answer before the write";
      }
      EXPECT_EQ(device(), device_before) << "nothing written on the window's thread";
      EXPECT_EQ(button_label(c.button), c.before);

      if (fails) {
        kavo_test::write_device(sandbox, Json{{"users", fixture_users()}, {"faults", {{c.fault, reason}}}}.dump(2));
      }
      let_write();
      EXPECT_EQ(pane().page_line(), std::nullopt);
      EXPECT_FALSE(file_writer::busy());
      if (text) {
        EXPECT_EQ(status().snapshot(),
                  fails ? OperationStatus::failed(*text, reason)
                        : OperationStatus::succeeded(*text, "User account updated."));
      }
      EXPECT_EQ(button_label(c.button), fails ? c.before : c.after) << "the page shows what is stored";
      EXPECT_EQ(shows(reason), fails);
      EXPECT_EQ(cards().front(), fails ? "Could not apply that change" : "Login accounts");
      driver.reset();
    }
  }
}

TEST_F(UsersWrites, APressDuringAChangeWaitsForItsEnd) {
  open_read();
  press("settings.users.role.bob");
  ASSERT_TRUE(pane().changing());
  press("settings.users.role.bob");
  EXPECT_EQ(jobs->waiting(), 1U) << "one change at a time";
  let_write();
  EXPECT_EQ(button_label("settings.users.role.bob"), "Make standard");
  ASSERT_TRUE(pane().changing()) << "the second press takes the new role";
  let_write();
  EXPECT_EQ(button_label("settings.users.role.bob"), "Make administrator");
  EXPECT_EQ(backend->calls, 2);
}

} // namespace
} // namespace settings::panes::users_test
