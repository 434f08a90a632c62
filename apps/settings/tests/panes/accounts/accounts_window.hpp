#pragma once
// A Settings window on a temporary XDG tree for the External Accounts tests,
// with the agent's road installed, and the clicks, typing and looks at the
// page, the published tree and the vault that those tests share.

#include "panes/accounts/accounts_pane.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/vault.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/event.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

// A mail account and a files account, as stored.
inline constexpr std::string_view mail_and_files_store = R"({"accounts":[
  {"id":"m1","type_id":"email","display_name":"Work mail","config":{"display_name":"Work mail",
   "email":"alice@example.test","imap_host":"imap.example.test","imap_port":993,"imap_tls":true,
   "smtp_host":"smtp.example.test","smtp_port":465,"smtp_tls":true,"username":"alice"}},
  {"id":"w1","type_id":"webdav","display_name":"Team files","config":{"id":"w1","label":"Team files",
   "base_url":"https://dav.example.test/files","username":"alice"}}
]})";

class AccountsWindow : public kavo_test::SectionWindow {
protected:
  void open_window(kavo_ui::LaunchDescription launch) {
    open_on_road(std::move(launch));
    driver->pump();
  }

  std::filesystem::path root() const { return sandbox.config / "kavo"; }
  std::filesystem::path journal() const { return accounts::accounts_dir_in(root()) / "mutation-journal.json"; }

  // An agent's invocation, and the frame that shows its change. It comes
  // once the person has paused, as an agent's page switch waits for them, and
  // the person acts on its page once they took it in.
  kavo_ui::RoadOutcome agent(std::string_view resource, std::string_view action) {
    driver->advance(kavo_ui::ActionRoad::person_pause);
    auto outcome = kavo_test::invoke_on_road(*driver, *road, resource, action);
    EXPECT_TRUE(outcome) << outcome.error();
    kavo_test::look_at_agents_page(*driver);
    return outcome.value_or(kavo_ui::RoadOutcome{});
  }

  // An agent shows About, then External Accounts again: a page built anew.
  // The person has left the window alone in between, as an agent switches
  // the page only once in a pause of a person who may come back.
  void agent_reopens_the_page() {
    ASSERT_NE(agent("settings.section:about", "open").kind, kavo_ui::RoadOutcome::Kind::rejected);
    driver->advance(kavo_ui::ActionRoad::person_away_after);
    ASSERT_NE(agent("settings.section:external_accounts", "open").kind, kavo_ui::RoadOutcome::Kind::rejected);
  }

  AccountsPane& pane() {
    auto* found = kavo_test::find_widget<AccountsPane>(driver->root());
    EXPECT_NE(found, nullptr);
    return *found;
  }

  bool page_shows(std::string_view text) { return kavo_test::shows(kavo_test::page_texts(pane()), text); }

  void click(std::string_view control) {
    const auto* widget = kavo_test::find_control<kavo_ui::Widget>(pane(), control);
    ASSERT_NE(widget, nullptr) << control;
    const auto at = widget->get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    driver->pump();
  }

  void type_into(std::string_view field, std::string text) {
    click(field);
    driver->type_text(std::move(text));
    driver->pump();
  }

  // Whether the published tree holds the account's node.
  bool tree_lists(std::string_view id) {
    auto section = app().resolve_resource(driver->document(), "settings.section:external_accounts");
    EXPECT_TRUE(section);
    const std::string node = "settings.account:" + std::string(id);
    return section &&
           std::ranges::find(section->children, node, &kavo_actions::Resource::id) != section->children.end();
  }

  static std::optional<std::string> secret_of(std::string_view id) {
    const auto vault = accounts::vault::SecretVault::open();
    const auto* record = vault.get(id);
    return record ? std::optional(std::string(record->secret.view())) : std::nullopt;
  }

  kavo_test::XdgSandbox sandbox;
};

} // namespace settings::panes
