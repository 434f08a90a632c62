// The way out of a removal on the Users page: the account's choices offer
// Cancel, and Escape or a click anywhere but on the choices closes them, for
// an account and for an identity alike; nothing is removed and "Remove…" is
// back where it was, with the focus when the keyboard had it.

#include "users_fixture.hpp"

#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/button.hpp>

#include <runtime_identity/unix.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace settings::panes::users_test {
namespace {

using kavo_ui::KeyCode;
using kavo_ui::Point;

Point middle(const kavo_ui::Widget& widget) {
  const auto rect = widget.get_rect();
  return Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

class RemovalChoices : public UsersWindow {
public:
  bool page_shows(std::string_view text) { return shows(text); }
  bool identity_kept(std::string_view id) {
    auto listed = runtime_identity::unix::list_identities(sandbox.dir.path() / "identity" / "identities");
    return listed && std::ranges::any_of(*listed, [&](const auto& entry) { return entry.id == id; });
  }

protected:
  void SetUp() override {
    const auto dir = sandbox.dir.path() / "identity" / "identities";
    ASSERT_TRUE(runtime_identity::unix::add_identity(dir, "personal", "Personal", kavo_test::test_seed(1), true));
    ASSERT_TRUE(runtime_identity::unix::add_identity(dir, "work", "Work", kavo_test::test_seed(2), false));
    open();
  }

  const kavo_ui::Button* button(std::string_view id) { return kavo_test::find_widget<kavo_ui::Button>(pane(), id); }
  void click(std::string_view id) {
    ASSERT_NE(button(id), nullptr) << id;
    driver->click(middle(*button(id)));
    settle();
  }
  const kavo_ui::Widget* focused() {
    const kavo_ui::Widget* found = nullptr;
    std::function<void(const kavo_ui::Widget&)> visit = [&](const kavo_ui::Widget& widget) {
      if (found == nullptr && widget.is_focused()) {
        found = &widget;
      }
      for (const auto* child : widget.children()) {
        visit(*child);
      }
    };
    visit(driver->root());
    return found;
  }
  bool tab_to(std::string_view id) {
    for (int tabs = 0; tabs < 100 && focused() != button(id); ++tabs) {
      driver->key(KeyCode::Tab);
    }
    return focused() != nullptr && focused() == button(id);
  }
};

struct Removal {
  std::string name;
  std::string remove;
  // The first of its choices, which takes the place of "Remove…".
  std::string choice;
  std::function<bool(RemovalChoices&)> kept;
};

std::vector<Removal> removals() {
  return {
      {"an account",
       "settings.users.remove.bob",
       "settings.users.confirm_remove_keep.bob",
       [](RemovalChoices& t) { return t.page_shows("bob · UID 1001"); }},
      {"an identity",
       "settings.users.identity.remove.work",
       "settings.users.identity.confirm_remove.work",
       [](RemovalChoices& t) { return t.page_shows("Work") && t.identity_kept("work"); }},
  };
}

TEST_F(RemovalChoices, TheAccountsChoicesOfferCancelWhichRemovesNothing) {
  click("settings.users.remove.bob");
  ASSERT_NE(button("settings.users.cancel_remove.bob"), nullptr);
  EXPECT_EQ(button("settings.users.cancel_remove.bob")->label(), "Cancel");
  EXPECT_TRUE(button("settings.users.cancel_remove.bob")->is_enabled()) << "a way out takes a press at once";

  click("settings.users.cancel_remove.bob");
  EXPECT_EQ(button("settings.users.confirm_remove_keep.bob"), nullptr);
  EXPECT_EQ(button("settings.users.cancel_remove.bob"), nullptr);
  EXPECT_NE(button("settings.users.remove.bob"), nullptr);
  EXPECT_TRUE(shows("bob · UID 1001"));
  EXPECT_EQ(backend->calls, 0);
}

TEST_F(RemovalChoices, EscapeClosesTheChoicesOpenedByAClick) {
  for (const auto& r : removals()) {
    SCOPED_TRACE(r.name);
    click(r.remove);
    ASSERT_NE(button(r.choice), nullptr);
    driver->advance(std::chrono::seconds(1));
    driver->key(KeyCode::Escape);
    settle();
    EXPECT_EQ(button(r.choice), nullptr) << "closed";
    EXPECT_NE(button(r.remove), nullptr);
    EXPECT_TRUE(r.kept(*this));
  }
  EXPECT_EQ(backend->calls, 0);
}

// Opened from the keyboard, the focus is on the first choice; Escape gives
// it back to "Remove…", from which Tab goes on.
TEST_F(RemovalChoices, EscapeClosesTheChoicesOpenedFromTheKeyboardAndTheFocusGoesBackToRemove) {
  for (const auto& r : removals()) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(tab_to(r.remove));
    driver->key(KeyCode::Enter);
    settle();
    ASSERT_NE(button(r.choice), nullptr);
    ASSERT_EQ(focused(), button(r.choice));
    driver->key(KeyCode::Escape);
    settle();
    EXPECT_EQ(button(r.choice), nullptr) << "closed";
    EXPECT_EQ(focused(), button(r.remove)) << "the focus is back on Remove…";
    EXPECT_TRUE(r.kept(*this));
  }
  EXPECT_EQ(backend->calls, 0);
}

// A click on the page's background, or on another control (which does its
// own deed), closes them; a click on a choice, early or not, does not.
TEST_F(RemovalChoices, AClickElsewhereClosesTheChoicesAndAClickOnThemDoesNot) {
  for (const auto& r : removals()) {
    SCOPED_TRACE(r.name);
    click(r.remove);
    ASSERT_NE(button(r.choice), nullptr);
    driver->click(middle(*button(r.choice)));
    settle();
    ASSERT_NE(button(r.choice), nullptr) << "a press on a choice that waits keeps them open";

    const auto card = button(r.choice)->get_rect();
    driver->advance(std::chrono::seconds(1));
    driver->click(Point{card.x0 - 4, card.y0 - 2});
    settle();
    EXPECT_EQ(button(r.choice), nullptr) << "a click beside them closes them";
    EXPECT_TRUE(r.kept(*this));
  }
  EXPECT_EQ(backend->calls, 0);

  click("settings.users.remove.bob");
  click("settings.users.autologin.carol");
  EXPECT_EQ(button("settings.users.confirm_remove_keep.bob"), nullptr);
  EXPECT_EQ(backend->calls, 1) << "the other control did its deed";
  EXPECT_EQ(button("settings.users.autologin.carol")->label(), "Disable automatic login");
  EXPECT_TRUE(shows("bob · UID 1001"));
}

} // namespace
} // namespace settings::panes::users_test
