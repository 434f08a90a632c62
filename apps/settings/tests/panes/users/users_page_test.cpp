// The Users page on a fixture device: its cards, the user rows with their
// badges and buttons, the two-step removal and the empty list.

#include "users_fixture.hpp"

namespace settings::panes::users_test {
namespace {

// Opens the Users page on the fixture device and reads it back as a person would see it, through
// its card titles, texts and button labels. Most of the tests use the window fixture's default
// users: alice is an administrator, bob, carol and me are standard, and me is signed in. Removal
// takes two steps, where the first press only marks a user as pending and swaps the row's buttons,
// and the second changes the device. The last test supplies its own loader, to show the page with
// no users.
TEST_F(UsersWindow, ShowsTheFourCardsAndOneRowPerLoginUser) {
  open();
  EXPECT_EQ(
      cards(),
      (std::vector<std::string>{"Login accounts", "Your Kavo identities", "Signing protection", "Identity boundary"}));
  const auto texts = page_texts(pane(), false);
  // Cuts the page from the first user's name up to the next card's title, leaving three texts for
  // each of the four users: name, role, and login with UID.
  const std::vector<std::string> rows(std::find(texts.begin(), texts.end(), "Alice Liddell"),
                                      std::find(texts.begin(), texts.end(), "Your Kavo identities"));
  EXPECT_EQ(rows,
            (std::vector<std::string>{"Alice Liddell",
                                      "Administrator",
                                      "alice · UID 1000",
                                      "Bob Stone",
                                      "Standard",
                                      "bob · UID 1001",
                                      "carol",
                                      "Standard",
                                      "carol · UID 1002",
                                      "Signed In",
                                      "Standard",
                                      "me · UID 1003 · signed in"}));
  EXPECT_TRUE(shows("No signing identity is available. Identity setup runs in your personal session; it never "
                    "runs as root."));
}

TEST_F(UsersWindow, EachRowOffersTheOppositeOfItsUserAndTheSignedInUserNothing) {
  open();
  auto* alice_role = kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.role.alice");
  ASSERT_NE(alice_role, nullptr);
  // The label names the change that a press would make, not the present state: alice is an
  // administrator, so she is offered "Make standard".
  EXPECT_EQ(alice_role->label(), "Make standard");
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.autologin.alice")->label(),
            "Disable automatic login");
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.role.bob")->label(), "Make administrator");
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.autologin.bob")->label(),
            "Enable automatic login");
  // The signed-in user's row has no role, automatic login or removal button, so people cannot
  // change or remove their own account here.
  for (const std::string key : {"role", "autologin", "remove"}) {
    EXPECT_FALSE(has_button("settings.users." + key + ".me")) << key;
  }
}

TEST_F(UsersWindow, OnlyTheLastUserAskedToBeRemovedOffersTheConfirmingButtons) {
  open();
  press("settings.users.remove.bob");
  EXPECT_TRUE(has_button("settings.users.confirm_remove_keep.bob"));
  press("settings.users.remove.carol");
  // Only one removal can be pending. Asking for carol withdraws the question about bob, whose
  // plain Remove button returns.
  EXPECT_FALSE(has_button("settings.users.confirm_remove_keep.bob"));
  EXPECT_FALSE(has_button("settings.users.confirm_remove.bob"));
  EXPECT_TRUE(has_button("settings.users.remove.bob"));
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.confirm_remove_keep.carol")->label(),
            "Remove, keep files");
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.confirm_remove.carol")->label(),
            "Remove account and files");
  EXPECT_FALSE(has_button("settings.users.remove.carol"));

  // Both choices remove the account: neither takes a press before the
  // person has had a second to read it.
  press("settings.users.confirm_remove_keep.carol");
  EXPECT_TRUE(shows("carol · UID 1002"));
  driver->advance(std::chrono::seconds(1));
  press("settings.users.confirm_remove_keep.carol");
  EXPECT_FALSE(shows("carol · UID 1002"));
  // A finished removal also clears the pending mark, so no confirming buttons are left waiting for
  // a user who is gone.
  EXPECT_FALSE(pane().pending_removal());
  EXPECT_EQ(device()["users"]["removed_users"][0]["files_removed"], false);
}

TEST_F(UsersWindow, AnUnreadableUserFileListsNobody) {
  open(Json::object(), [this] {
    // Both paths point at a file that does not exist, so the loader has nothing to read. The page
    // then shows its empty sentence, and no error card comes before the accounts.
    return load_local_users({sandbox.dir.path() / "missing", sandbox.dir.path() / "missing", "me", nullptr});
  });
  EXPECT_TRUE(shows("No regular login accounts found on this device."));
  EXPECT_EQ(cards().front(), "Login accounts");
}

} // namespace
} // namespace settings::panes::users_test
