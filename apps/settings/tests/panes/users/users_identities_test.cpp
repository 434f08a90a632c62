// The signing identities on the Users page, from a fixture identity folder:
// their rows, the "Signing protection" captions, and Use, Remove… and
// Protect now carried out by the identity library.

#include "users_fixture.hpp"

#include "panes/users/identity_row.hpp"

#include <kavo_test/identity_fixture.hpp>

#include <chrono>

namespace settings::panes::users_test {
namespace {

namespace unix_identity = runtime_identity::unix;
using unix_identity::IdentityEntry;
using unix_identity::IdentityProtection;

// Checks the signing identities on the Users page against a real identity folder inside the
// sandbox. The fixture adds two identities, adjusts the returned entries and writes them as the
// index before the window opens, since the page reads the folder then. Tests next press the row
// buttons, or put an action's key straight into the pane's document, and look at the rows, the
// error card and the folder itself. The last two tests put a plain file where a folder belongs, to
// make the store fail. This text is the error that they expect.
constexpr std::string_view store_unavailable = "identity store is unavailable";

// Adds an identity folder to the Users window. Its helpers must run in order: build the entries,
// adjust them if the test needs to, then open_with().
class UserIdentities : public UsersWindow {
protected:
  std::filesystem::path dir() const { return sandbox.dir.path() / "identity" / "identities"; }

  // "personal" is active; "work" has no label and awaits migration.
  std::vector<IdentityEntry> fixture_identities() {
    std::vector<IdentityEntry> entries;
    for (const auto& [id, seed, active] :
         std::vector<std::tuple<std::string, std::uint8_t, bool>>{{"personal", 1, true}, {"work", 2, false}}) {
      // This creates the identity in the folder. The changes made to entries below touch only the
      // copies in memory, until open_with() writes them to the index.
      auto entry = unix_identity::add_identity(
          dir(), id, id == "personal" ? "Personal" : "", kavo_test::test_seed(seed), active);
      EXPECT_TRUE(entry);
      entries.push_back(*entry);
    }
    entries[0].protection = IdentityProtection::SecretService;
    entries[1].label = "";
    // These four bytes give the caption "0aff0012…". They show that a leading zero, a high byte
    // and a zero byte each print as two hex digits.
    entries[1].key_bytes[0] = 0x0a;
    entries[1].key_bytes[1] = 0xff;
    entries[1].key_bytes[2] = 0x00;
    entries[1].key_bytes[3] = 0x12;
    // The two counts appear in the row as "2-of-3".
    entries[1].first_count = 2;
    entries[1].second_count = 3;
    entries[1].protection = IdentityProtection::MigrationRequired;
    return entries;
  }
  void open_with(const std::vector<IdentityEntry>& entries) {
    // The index has to be written before the window opens, or the page would show the identities
    // as add_identity() left them.
    ASSERT_TRUE(unix_identity::write_index(dir(), entries));
    open();
  }
  // Returns the texts strictly between two headings, so both must be on the page and in this order
  // for the range to be valid.
  std::vector<std::string> protection_captions() {
    auto texts = page_texts(pane(), false);
    return {std::next(std::find(texts.begin(), texts.end(), "Signing protection")),
            std::find(texts.begin(), texts.end(), "Identity boundary")};
  }
  // An absent button gives "", which the tests use to state that an action is not offered.
  std::string button_label(std::string_view id) {
    auto* button = kavo_test::find_widget<kavo_ui::Button>(pane(), id);
    return button == nullptr ? "" : button->label();
  }
};

TEST_F(UserIdentities, RowsShowTheActiveIdentityAndOfferProtectionOnlyWhereAKeyAwaitsIt) {
  const auto identities = fixture_identities();
  open_with(identities);
  auto texts = page_texts(pane());
  auto personal = std::find(texts.begin(), texts.end(), "Personal");
  ASSERT_NE(personal, texts.end());
  EXPECT_EQ(*std::next(personal), "Active");
  // The active identity can be neither chosen again nor removed, and its key is already in the
  // Secret Service, so none of the three buttons appears.
  EXPECT_EQ(button_label("settings.users.identity.activate.personal"), "");
  EXPECT_EQ(button_label("settings.users.identity.remove.personal"), "");
  EXPECT_EQ(button_label("settings.users.identity.protect.personal"), "");

  auto work = std::find(texts.begin(), texts.end(), "work");
  ASSERT_NE(work, texts.end()) << "an empty label shows the id";
  // Takes the five texts after the name: the state, three buttons and the detail line. Comparing
  // them as one list also fixes their order.
  EXPECT_EQ(std::vector<std::string>(std::next(work), std::next(work, 6)),
            (std::vector<std::string>{
                "Available", "Use", "Remove…", "Protect now", "work · key 0aff0012… · 2-of-3 · Migration required"}));
}

TEST_F(UserIdentities, SigningProtectionExplainsEachProtectionInUse) {
  const std::string preferred =
      "Secret Service is preferred. If the desktop keyring is locked, signing pauses and asks the session to unlock "
      "it; Kavo never silently copies that key into an app.";
  struct Case {
    std::string name;
    std::vector<IdentityProtection> protections;
    // One caption is always expected, plus one if a private file is in use and one if hardware is.
    // The "both" case therefore gives 3, even though neither identity uses the Secret Service.
    std::size_t captions;
  };
  const std::vector<Case> cases = {
      {"Secret Service only", {IdentityProtection::SecretService, IdentityProtection::SecretService}, 1},
      {"a private file", {IdentityProtection::SecretService, IdentityProtection::PrivateFile}, 2},
      {"hardware", {IdentityProtection::HardwareBacked, IdentityProtection::SecretService}, 2},
      {"both", {IdentityProtection::PrivateFile, IdentityProtection::HardwareBacked}, 3},
  };
  auto identities = fixture_identities();
  for (const auto& c : cases) {
    for (std::size_t index = 0; index < identities.size(); ++index) {
      identities[index].protection = c.protections[index];
    }
    // The captions are computed directly from the entries here, without a window. The page itself
    // is checked once, after the loop.
    auto captions = signing_protection_captions(identities);
    ASSERT_EQ(captions.size(), c.captions) << c.name;
    EXPECT_EQ(captions.front(), preferred);
    const bool file = std::ranges::find(c.protections, IdentityProtection::PrivateFile) != c.protections.end();
    EXPECT_EQ(std::ranges::any_of(captions, [](auto text) { return text.starts_with("This session is using"); }), file)
        << c.name;
    const bool hardware = std::ranges::find(c.protections, IdentityProtection::HardwareBacked) != c.protections.end();
    EXPECT_EQ(std::ranges::any_of(captions, [](auto text) { return text.starts_with("Hardware-backed means"); }),
              hardware)
        << c.name;
  }
  // The last case left the first identity on PrivateFile, so now both use it. That still gives two
  // captions, the preferred one and a single one for the private file.
  identities[1].protection = IdentityProtection::PrivateFile;
  open_with(identities);
  const auto shown = protection_captions();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[1],
            "This session is using the compatible private-file fallback for at least one identity. It is isolated from "
            "apps by the signing broker, but is not encrypted at rest. Install and unlock a freedesktop Secret "
            "Service to protect future identities in the desktop keyring.");
}

TEST_F(UserIdentities, UseRemoveAndProtectChangeTheIdentityFolder) {
  open_with(fixture_identities());
  press("settings.users.identity.protect.work");
  EXPECT_TRUE(shows("work · key 0aff0012… · 2-of-3 · Private session file + app-scoped signing broker"))
      << "no Secret Service on this device";
  // Once the key is in a private file it no longer awaits migration, so the button goes away.
  EXPECT_EQ(button_label("settings.users.identity.protect.work"), "");

  // This must come before the removal: "personal" offers Remove only after "work" has taken over
  // as the active identity.
  press("settings.users.identity.activate.work");
  auto texts = page_texts(pane());
  EXPECT_EQ(*std::next(std::find(texts.begin(), texts.end(), "work")), "Active");
  EXPECT_EQ(*std::next(std::find(texts.begin(), texts.end(), "Personal")), "Available");

  press("settings.users.identity.remove.personal");
  EXPECT_EQ(button_label("settings.users.identity.confirm_remove.personal"), "Remove identity");
  EXPECT_EQ(button_label("settings.users.identity.remove.personal"), "");
  // It removes the key for good: it takes a press once it has been read.
  press("settings.users.identity.confirm_remove.personal");
  // The press just made came too early and was ignored, so the identity is still there.
  EXPECT_TRUE(shows("Personal"));
  driver->advance(std::chrono::seconds(1));
  press("settings.users.identity.confirm_remove.personal");
  EXPECT_FALSE(shows("Personal"));
  ASSERT_EQ(unix_identity::list_identities(dir()).value().size(), 1U);
  EXPECT_EQ(cards().front(), "Login accounts") << "no error";
}

TEST_F(UserIdentities, AnUnusableIdentityFolderFailsEveryActionUntilAChangeSucceeds) {
  open_with(fixture_identities());
  const auto kept = sandbox.dir.path() / "kept-identities";
  std::filesystem::rename(dir(), kept);
  // A plain file now stands at the folder's path, so the store cannot be opened, while the real
  // folder waits under another name.
  kavo_test::write_file(dir(), "not a folder");
  for (const auto* key : {"settings.users.identity.activate.work",
                          "settings.users.identity.confirm_remove.work",
                          "settings.users.identity.protect.work"}) {
    // The key is put into the document directly because the confirming button is not on the page:
    // Remove was never pressed for "work".
    pane().own_document().put(kavo_ui::ObjId::root(), key, true);
    driver->run_frame();
    driver->pump();
    settle();
    ASSERT_EQ(cards().front(), "Could not apply that change") << key;
    EXPECT_EQ(pane().error_message(), std::string(store_unavailable)) << key;
    EXPECT_TRUE(shows("work · key 0aff0012… · 2-of-3 · Migration required")) << "the rows last read stay";
  }
  // The plain file has to go first, since a folder cannot be renamed onto it.
  std::filesystem::remove(dir());
  std::filesystem::rename(kept, dir());
  press("settings.users.identity.activate.work");
  // The error card stood first while the actions failed. Having "Login accounts" first again shows
  // that the success cleared it.
  EXPECT_EQ(cards().front(), "Login accounts");
}

TEST_F(UserIdentities, WithoutAnIdentityFolderAtOpeningEveryActionReportsTheStoreUnavailable) {
  // The file takes the place of the parent folder, so the identities folder below it cannot exist
  // when the window opens.
  kavo_test::write_file(sandbox.dir.path() / "identity", "not a folder");
  open();
  EXPECT_TRUE(pane().listed_identities().empty());
  std::filesystem::remove(sandbox.dir.path() / "identity");
  ASSERT_TRUE(unix_identity::write_index(dir(), fixture_identities()));
  // A role change has nothing to do with identities, but it makes the page read them again, and
  // both rows appear.
  press("settings.users.role.bob");
  ASSERT_EQ(pane().listed_identities().size(), 2U) << "a change reads the identities again";
  for (const auto* key : {"settings.users.identity.activate.work",
                          "settings.users.identity.confirm_remove.work",
                          "settings.users.identity.protect.work"}) {
    pane().own_document().put(kavo_ui::ObjId::root(), key, true);
    driver->run_frame();
    driver->pump();
    settle();
    // The folder is readable by now and its rows are listed, yet the actions still fail: listing
    // identities again does not give them a store that was unavailable at opening.
    EXPECT_EQ(pane().error_message(), std::string(store_unavailable)) << key;
  }
  EXPECT_EQ(unix_identity::list_identities(dir()).value().size(), 2U) << "nothing changed";
}

} // namespace
} // namespace settings::panes::users_test
