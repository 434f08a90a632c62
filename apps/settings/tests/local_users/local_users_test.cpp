// Reading the device's login users from its user and group files.

#include "local_users/local_users.hpp"

#include "faults/unreadable_file.hpp"
#include "text/file_text.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/unusable_files.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

// Each test gets a fixture object of its own from gtest, so the files one test writes into the
// temporary directory are gone for the next. Both account files sit side by side there, which lets
// a test name a sibling that was not written, "missing", to stand for an absent file.
class LocalUsersFiles : public ::testing::Test {
protected:
  // Both files are rewritten on every call, so a table loop may call this again and again without
  // rows from the last round showing up. Without a group argument the group file still exists but
  // is empty, which is a readable file that makes nobody an administrator, not a missing one.
  std::vector<LocalUser>
  load(const std::string& passwd, const std::string& group = "", std::optional<std::string> signed_in = std::nullopt) {
    kavo_test::write_file(dir / "passwd", passwd);
    kavo_test::write_file(dir / "group", group);
    return load_local_users({dir / "passwd", dir / "group", std::move(signed_in), nullptr});
  }

  kavo_test::TempDir dir;
};

TEST_F(LocalUsersFiles, ListsOnlyRegularLoginUsers) {
  struct Case {
    std::string what;
    // One row in passwd form: login, password, uid, gid, comment, home and shell, split at colons.
    // The loop adds the line feed.
    std::string line;
    // The display name and uid of the listed user; none when left out.
    std::optional<std::pair<std::string, std::uint64_t>> listed;
  };
  // Each row changes one thing and keeps the rest acceptable, so a failure points at a single
  // rule. The accepted uids run from 1000 to 59999, with a row on each side of both ends. The
  // shell is the seventh field counted from the left: in the last row that is "/bin/false", so the
  // "/bin/bash" after it changes nothing. The row ending in a colon has seven fields with an empty
  // shell, while the one ending in "/home/six" has six.
  const std::vector<Case> cases = {
      {"the first piece of the comment names the user",
       "alice:x:1000:1000:Alice Liddell,Room 4,,:/home/alice:/bin/bash",
       {{"Alice Liddell", 1000}}},
      {"an empty comment gives the login", "alice:x:1000:1000::/home/alice:/bin/bash", {{"alice", 1000}}},
      {"blanks before the first comma give the login",
       "alice:x:1000:1000: \u00a0\t,Room 4:/home/alice:/bin/bash",
       {{"alice", 1000}}},
      {"Unicode blanks around the name are trimmed",
       "alice:x:1000:1000:\u2003Alice\u3000:/home/alice:/bin/bash",
       {{"Alice", 1000}}},
      {"uid 999 is a system account", "svc:x:999:999:Service:/:/bin/bash", std::nullopt},
      {"uid 60000 is past the login range", "big:x:60000:60000:Big:/:/bin/bash", std::nullopt},
      {"uid 1000 is the first login", "first:x:1000:1000:First:/:/bin/bash", {{"First", 1000}}},
      {"uid 59999 is the last login", "last:x:59999:1:Last:/:/bin/bash", {{"Last", 59999}}},
      {"a leading plus is allowed", "plus:x:+1500:1:Plus:/:/bin/bash", {{"Plus", 1500}}},
      {"a negative uid is no number", "neg:x:-1:1:Neg:/:/bin/bash", std::nullopt},
      {"an exponent is no number", "exp:x:1e3:1:Exp:/:/bin/bash", std::nullopt},
      {"a uid past 64 bits is no number", "huge:x:18446744073709551617:1:Huge:/:/bin/bash", std::nullopt},
      {"/usr/sbin/nologin cannot log in", "svc:x:1100:1:Svc:/:/usr/sbin/nologin", std::nullopt},
      {"/sbin/nologin cannot log in", "svc:x:1100:1:Svc:/:/sbin/nologin", std::nullopt},
      {"/bin/false cannot log in", "svc:x:1100:1:Svc:/:/bin/false", std::nullopt},
      {"/bin/sh logs in", "sh:x:1200:1:Sh:/:/bin/sh", {{"Sh", 1200}}},
      {"an empty shell logs in", "empty:x:1201:1:Empty:/:", {{"Empty", 1201}}},
      {"6 fields are too few", "six:x:1300:1:Six:/home/six", std::nullopt},
      {"an eighth field is ignored", "eight:x:1301:1:Eight:/home/eight:/bin/bash:extra", {{"Eight", 1301}}},
      {"an eighth field does not rescue a service shell", "eight:x:1301:1:Eight:/:/bin/false:/bin/bash", std::nullopt},
  };
  for (const auto& c : cases) {
    auto users = load(c.line + "\n");
    // A row without an expectation must yield an empty list. The continue keeps the code below
    // from dereferencing the empty optional.
    if (!c.listed) {
      EXPECT_TRUE(users.empty()) << c.what;
      continue;
    }
    // ASSERT ends the test here because users[0] would read past the end of an empty list.
    ASSERT_EQ(users.size(), 1U) << c.what;
    EXPECT_EQ(users[0].display_name, c.listed->first) << c.what;
    EXPECT_EQ(users[0].uid, c.listed->second) << c.what;
  }
}

TEST_F(LocalUsersFiles, ReadsCarriageReturnLinesLikeLineFeedOnesInFileOrder) {
  // The carriage return must go before the shell is compared: "/bin/false\r" would match no
  // service shell, and svc would turn up as a fourth user. The blank line has too few fields and
  // adds nobody. In file order zed precedes amy, whereas sorting by name or by uid (1002 and 1001)
  // would swap them.
  auto users = load("zed:x:1002:1:Zed:/home/zed:/bin/bash\r\n"
                    "svc:x:1100:1:Svc:/:/bin/false\r\n"
                    "amy:x:1001:1:Amy:/home/amy:/bin/bash\r\n"
                    "\n"
                    "last:x:1003:1:Last:/home/last:/bin/sh");
  ASSERT_EQ(users.size(), 3U);
  EXPECT_EQ(users[0].login, "zed");
  EXPECT_EQ(users[1].login, "amy");
  EXPECT_EQ(users[2].login, "last") << "a last line without a line feed counts";
}

TEST_F(LocalUsersFiles, AdministratorsAreTheMembersOfWheelOrSudo) {
  const std::string passwd = "alice:x:1000:1:A:/:/bin/bash\n"
                             "bob:x:1001:1:B:/:/bin/bash\n"
                             "carol:x:1002:1:C:/:/bin/bash\n"
                             "dave:x:1003:1:D:/:/bin/bash\n";
  // Bob stands last before "\r\n", so he matches only if the carriage return is dropped. Splitting
  // "root, carol" at the comma leaves " carol" with its blank, which differs from the login
  // "carol". Dave is listed under other groups alone. The last row has three fields and so no
  // member list to add.
  auto users = load(passwd,
                    "wheel:x:10:alice,bob\r\n"
                    "sudo:x:27:root, carol\n"
                    "admin:x:115:dave\n"
                    "adm:x:4:dave,carol\n"
                    "sudo:x:27\n");
  // Flags are gathered in file order, alice to dave, so one comparison covers the values and the
  // number of users together.
  std::vector<bool> admin;
  for (const auto& user : users) {
    admin.push_back(user.admin);
  }
  EXPECT_EQ(admin, (std::vector<bool>{true, true, false, false}))
      << "\" carol\" matches nobody; \"admin\" and \"adm\" make nobody one";
  // The parser is also asked directly, to show that the blank in " bob" survives in the set
  // itself. The std::less<> in the type has to match for the two sets to compare.
  EXPECT_EQ(admin_members("wheel:x:10:alice, bob\n"), (std::set<std::string, std::less<>>{"alice", " bob"}));
}

TEST_F(LocalUsersFiles, MarksTheSignedInLoginExactly) {
  const std::string passwd = "alice:x:1000:1:A:/:/bin/bash\nalicia:x:1001:1:B:/:/bin/bash\n";
  // The two logins share the beginning "alic", so a comparison by prefix would be too loose. The
  // display names are "A" and "B", so the mark can come from the login field alone.
  auto users = load(passwd, "", "alice");
  EXPECT_TRUE(users[0].signed_in);
  EXPECT_FALSE(users[1].signed_in);
  for (const auto& user : load(passwd)) {
    EXPECT_FALSE(user.signed_in) << "without \"USER\" nobody is signed in";
  }
}

TEST_F(LocalUsersFiles, UnreadableFilesLeaveOutWhatTheyHeld) {
  // The user file is written directly here because load() would also create the group file, and
  // this test needs one of the two to be absent.
  kavo_test::write_file(dir / "passwd", "alice:x:1000:1:A:/:/bin/bash\n");
  auto no_group = load_local_users({dir / "passwd", dir / "missing", std::nullopt, nullptr});
  ASSERT_EQ(no_group.size(), 1U);
  EXPECT_FALSE(no_group[0].admin);
  // The paths are swapped: the good user rows now sit in the group position. They must not be
  // taken for users when the user file itself is absent.
  EXPECT_TRUE(load_local_users({dir / "missing", dir / "passwd", std::nullopt, nullptr}).empty());
  // The byte 0xFF occurs nowhere in valid UTF-8. It sits in the comment field, yet the whole file
  // is refused, so alice is not listed although her login is plain ASCII.
  EXPECT_TRUE(load("alice:x:1000:1:A\xff:/:/bin/bash\n").empty()) << "a user file that is not UTF-8";
}

TEST_F(LocalUsersFiles, AFileThatIsThereButCannotBeUsedIsNamedOnce) {
  kavo_test::write_file(dir / "passwd", "alice:x:1000:1:A:/:/bin/bash\n");
  // The user file written above stays as it is through the loop, and each pass puts another kind
  // of unusable file at the group path.
  for (auto kind : kavo_test::unusable_files()) {
    SCOPED_TRACE(std::string(kavo_test::unusable_file_name(kind)));
    kavo_test::place_unusable_file(dir / "group", kind);
    // A capture per pass makes the count of one below apply to this kind alone, not to the sum
    // over the kinds.
    logging::Capture log;
    auto users = load_local_users({dir / "passwd", dir / "group", std::nullopt, nullptr});
    ASSERT_EQ(users.size(), 1U) << "the users are listed without their roles";
    EXPECT_FALSE(users[0].admin);
    auto warnings = log.with_message(unreadable_file_warning);
    ASSERT_EQ(warnings.size(), 1U);
    // The warning has to carry the group path, since the user file was read without trouble in the
    // same call.
    EXPECT_EQ(*warnings[0].field("path"), (dir / "group").string());
  }
  // This group file can be opened but its bytes are not UTF-8. It ends in the same warning and the
  // same list without roles, with the reason given in the "error" field.
  kavo_test::write_file(dir / "group", "wheel:x:10:alice\xff\n");
  logging::Capture log;
  EXPECT_EQ(load_local_users({dir / "passwd", dir / "group", std::nullopt, nullptr}).size(), 1U);
  auto warnings = log.with_message(unreadable_file_warning);
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(*warnings[0].field("error"), not_utf8_reason);

  // A missing file is no fault.
  logging::Capture quiet;
  (void)load_local_users({dir / "passwd", dir / "missing", std::nullopt, nullptr});
  // The check covers every captured event, not just the unreadable file warning, so any other
  // message about the absent file would fail it too.
  EXPECT_TRUE(quiet.events().empty());
}

TEST(DeviceLocalUsers, ReadsTheDevicesUsersWithUserAndAutomaticLogin) {
  kavo_test::XdgSandbox sandbox;
  // Root falls out by uid 0 and svc by its shell, which leaves alice and bob. Bob's empty full
  // name makes his login the display name.
  kavo_test::write_device(sandbox, R"({"users": {
    "users": [
      {"login": "root", "uid": 0, "full_name": "root", "home": "/root", "shell": "/bin/bash"},
      {"login": "alice", "uid": 1000, "full_name": "Alice Liddell", "home": "/home/alice", "shell": "/bin/bash"},
      {"login": "bob", "uid": 1001, "full_name": "", "home": "/home/bob", "shell": "/bin/bash"},
      {"login": "svc", "uid": 1100, "full_name": "Service", "home": "/", "shell": "/usr/sbin/nologin"}],
    "groups": [{"name": "wheel", "gid": 10, "members": ["alice"]}],
    "automatic_login": "bob"}})");
  {
    // The inner block limits how long USER is "alice", so the variable is put back before the
    // second half unsets it. Of the three flags in the expected rows, alice has the first two,
    // being in wheel and signed in, and bob has the last, for automatic login.
    kavo_test::ScopedEnv user("USER", "alice");
    EXPECT_EQ(load_local_users(),
              (std::vector<LocalUser>{{"alice", "Alice Liddell", 1000, true, true, false},
                                      {"bob", "bob", 1001, false, false, true}}));
  }
  kavo_test::ScopedEnv unset("USER", std::nullopt);
  for (const auto& user : load_local_users()) {
    EXPECT_FALSE(user.signed_in);
  }
}

// The published tree is built on the window's thread: listing the users
// writes no file, and lists the users the device would write.
TEST(DeviceLocalUsers, ListingWritesNothingAndReadsAFileNotYetWrittenAsItWouldBe) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, R"({"users": {
    "users": [
      {"login": "alice", "uid": 1000, "full_name": "Alice Liddell", "home": "/home/alice", "shell": "/bin/bash"},
      {"login": "bob", "uid": 1001, "full_name": "", "home": "/home/bob", "shell": "/bin/bash"}],
    "groups": [{"name": "wheel", "gid": 10, "members": ["alice"]}],
    "automatic_login": "bob"}})");
  kavo_test::ScopedEnv user("USER", "alice");
  const std::vector<LocalUser> expected = {{"alice", "Alice Liddell", 1000, true, true, false},
                                           {"bob", "bob", 1001, false, false, true}};
  // These are the paths the device would write to. They are kept so that the checks below can tell
  // whether a call created the files.
  const auto files = os_actions::users::user_file_paths();

  // Listing has to come before loading: load_local_users() writes the files, after which the two
  // absence checks could no longer hold.
  EXPECT_EQ(list_local_users(), expected);
  EXPECT_FALSE(std::filesystem::exists(files.passwd));
  EXPECT_FALSE(std::filesystem::exists(files.group));

  // The written files list the same users; one file missing reads as the
  // device would write it beside the other as it stands.
  EXPECT_EQ(load_local_users(), expected);
  // The file must exist before the test goes on, because its text is read back and extended below.
  ASSERT_TRUE(std::filesystem::exists(files.passwd));
  std::filesystem::remove(files.group);
  // Carol is appended to the text as written, which relies on that text ending in a line feed;
  // otherwise her row would run on from bob's. She is unknown to the device description, so
  // finding her proves that the file on disk was read.
  kavo_test::write_file(files.passwd, kavo_test::read_file(files.passwd) + "carol:x:1002:1002::/home/carol:/bin/sh\n");
  auto listed = list_local_users();
  ASSERT_EQ(listed.size(), 3U);
  EXPECT_EQ(listed[2].login, "carol") << "the user file as it stands";
  EXPECT_TRUE(listed[0].admin) << "the group file as the device would write it";
  // Working out the absent group file's content for alice's role must not have created the file.
  EXPECT_FALSE(std::filesystem::exists(files.group));
}

} // namespace
} // namespace settings
