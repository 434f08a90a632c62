#pragma once
// The Settings window on the test driver with the Users section open on a
// fixture device: "USER" names one listed user, and the pane's back end is the
// device's own, counted, so a test sees both the change and whether a call
// was made. The pane's workers are real threads whose answers the helpers
// wait for, unless a test gives a starter of its own.

#include "app/launch_description.hpp"
#include "app/pane_factory.hpp"
#include "app/settings_app.hpp"
#include "operations/operation_text.hpp"
#include "panes/users/users_pane.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/password_record.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <runtime_identity/unix.hpp>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes::users_test {

using Json = nlohmann::ordered_json;

// The page's card titles, texts and badges, depth first, with the button
// labels when asked.
inline void collect_texts(const kavo_ui::Widget& widget, bool buttons, std::vector<std::string>& texts) {
  if (const auto* card = dynamic_cast<const kavo_ui::Card*>(&widget); card != nullptr && card->title()) {
    texts.push_back(*card->title());
  } else if (const auto* text = dynamic_cast<const kavo_ui::Text*>(&widget)) {
    texts.push_back(text->text());
  } else if (const auto* badge = dynamic_cast<const kavo_ui::Badge*>(&widget)) {
    texts.push_back(badge->text());
  } else if (const auto* button = dynamic_cast<const kavo_ui::Button*>(&widget); button != nullptr && buttons) {
    texts.push_back(button->label());
  }
  for (const auto* child : widget.children()) {
    collect_texts(*child, buttons, texts);
  }
}

inline std::vector<std::string> page_texts(const kavo_ui::Widget& widget, bool buttons = true) {
  std::vector<std::string> texts;
  collect_texts(widget, buttons, texts);
  return texts;
}

// alice administers through "wheel" and logs in automatically; "me" is
// signed in; "svc" is a service account.
inline Json fixture_users() {
  return Json::parse(R"({
    "users": [
      {"login": "root", "uid": 0, "full_name": "root", "home": "/root", "shell": "/bin/bash"},
      {"login": "alice", "uid": 1000, "full_name": "Alice Liddell,Room 4,,", "home": "/home/alice", "shell": "/bin/bash"},
      {"login": "bob", "uid": 1001, "full_name": "Bob Stone", "home": "/home/bob", "shell": "/bin/bash"},
      {"login": "carol", "uid": 1002, "full_name": "", "home": "/home/carol", "shell": "/bin/zsh"},
      {"login": "me", "uid": 1003, "full_name": "Signed In", "home": "/home/me", "shell": "/bin/bash"},
      {"login": "svc", "uid": 1100, "full_name": "Service", "home": "/", "shell": "/usr/sbin/nologin"}],
    "groups": [
      {"name": "wheel", "gid": 10, "members": ["alice"]},
      {"name": "sudo", "gid": 27, "members": []},
      {"name": "users", "gid": 100, "members": ["alice", "bob", "carol", "me"]}],
    "automatic_login": "alice"})");
}

// The device's back end, with the calls that reached it counted.
class CountingBackend final : public UsersBackend {
public:
  UserChange create_user(std::string_view login, std::string_view full_name, std::string_view password) const override {
    ++calls;
    created.push_back({std::string(login), std::string(full_name), std::string(password)});
    return system.create_user(login, full_name, password);
  }
  UserChange delete_user(const LocalUser& user, bool remove_files) const override {
    ++calls;
    return system.delete_user(user, remove_files);
  }
  UserChange set_role(std::string_view login, bool admin) const override {
    ++calls;
    return system.set_role(login, admin);
  }
  UserChange set_automatic_login(std::string_view login, bool enabled) const override {
    ++calls;
    return system.set_automatic_login(login, enabled);
  }

  mutable std::atomic<int> calls = 0;
  // What each creation received: login, full name and password.
  mutable std::vector<std::array<std::string, 3>> created;

private:
  SystemUsersBackend system;
};

using kavo_test::password_verifies;

// Whether any file under `folder` holds `text`.
inline bool some_file_holds(const std::filesystem::path& folder, const std::string& text) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && kavo_test::read_file(entry.path()).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class UsersWindow : public kavo_test::SectionWindow {
protected:
  // Opens the window on the fixture device (with its faults) and shows Users.
  void open(
      const Json& faults = Json::object(),
      LocalUsersReader reader = [] { return load_local_users(); },
      const Json& users = fixture_users()) {
    kavo_test::write_device(sandbox, Json{{"users", users}, {"faults", faults}}.dump(2));
    auto counted = backend;
    auto shared = cells;
    auto given_starter = starter;
    open_section(SettingsSection::users,
                 settings_launch_description(
                     replacing_pane(SettingsSection::users,
                                    [counted, shared, reader, given_starter](SettingsSection, const PaneCells& given) {
                                      *shared = given;
                                      auto pane = UsersPane(counted, reader)
                                                      .with_requests(given.device_local_requests)
                                                      .with_status(given.held_operations);
                                      if (given_starter) {
                                        pane.use_workers(*given_starter);
                                      }
                                      return kavo_ui::boxed(std::move(pane));
                                    })),
                 kavo_test::window_of(kavo_ui::SurfaceSize{1280, 1600, 1.0}));
    driver->pump();
    if (!starter) {
      ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return pane().loaded(); })) << "the users were never read";
    }
  }

  kavo_test::RecordedStatus& status() {
    recorded.records = cells->value().held_operations;
    return recorded;
  }
  DeviceLocalRequestCell& requests() { return cells->value().device_local_requests; }
  UsersPane& pane() { return *kavo_test::find_widget<UsersPane>(driver->root()); }
  std::vector<std::string> page() { return page_texts(pane()); }
  bool shows(std::string_view text) { return kavo_test::shows(page(), text); }

  // The titles of the page's cards, in order.
  std::vector<std::string> cards() {
    std::vector<std::string> titles;
    collect_cards(pane(), titles);
    return titles;
  }

  // A user operation run on the root as the runner gets it.
  std::string run(const UserOperation& operation) {
    auto encoded = encoded_action(user_operation::kind, operation);
    EXPECT_TRUE(encoded);
    return kavo_test::run_operation(*driver,
                                    kavo_ui::testing::Driver::ticket(++tickets),
                                    kavo_ui::OperationClass::Effect,
                                    encoded->operation_type,
                                    encoded->payload,
                                    kavo_test::worker_patience);
  }

  // A person's press of one of the page's buttons, and the change it
  // started, when the workers are the pane's own threads.
  void press(std::string_view id) {
    auto* button = kavo_test::find_widget<kavo_ui::Button>(pane(), id);
    ASSERT_NE(button, nullptr) << id;
    button->press();
    driver->run_frame();
    driver->pump();
    settle();
  }
  // Runs the window until no change of the pane runs.
  void settle() {
    if (!starter) {
      ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !pane().changing(); })) << "the change never ended";
    }
  }
  bool has_button(std::string_view id) { return kavo_test::find_widget<kavo_ui::Button>(pane(), id) != nullptr; }

  Json device() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  std::string group_file() const {
    return kavo_test::read_file(kavo_test::device_file(sandbox).parent_path() / "system" / "etc" / "group");
  }

  kavo_test::XdgSandbox sandbox;
  kavo_test::ScopedEnv user{"USER", "me"};
  // An identity folder of the test's own, empty until a test writes one.
  kavo_test::ScopedEnv identity_root{runtime_identity::unix::identity_root_variable,
                                     (sandbox.dir.path() / "identity").string()};
  std::shared_ptr<CountingBackend> backend = std::make_shared<CountingBackend>();
  // The pane's workers when a test holds them; none: real threads.
  std::optional<WorkerStarter> starter;
  // The cells the factory handed the pane last.
  std::shared_ptr<std::optional<PaneCells>> cells = std::make_shared<std::optional<PaneCells>>();
  kavo_test::RecordedStatus recorded;
  std::uint64_t tickets = 0;

private:
  static void collect_cards(const kavo_ui::Widget& widget, std::vector<std::string>& titles) {
    if (const auto* card = dynamic_cast<const kavo_ui::Card*>(&widget); card != nullptr && card->title()) {
      titles.push_back(*card->title());
    }
    for (const auto* child : widget.children()) {
      collect_cards(*child, titles);
    }
  }
};

} // namespace settings::panes::users_test
