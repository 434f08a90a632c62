/*
 * Tests the user accounts of the device, which live in two places: the "users" section of the
 * device document, and the passwd and group files written from it. A test loads a document, calls
 * os_actions::users and then compares both places. The document is the record that counts: a
 * refused change must leave it as it was, and files that disagree with it are written again.
 * Several tests depend on the order of the fixture's accounts and groups.
 */
#include <os_actions/users.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/password_record.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using sim::Json;

namespace {

// Both alice and bob are administrators, but through different groups, wheel and sudo. Bob has a
// group ID of his own, 100, while root and alice have none and get their UID in the passwd file.
// The array order matters: tests reach alice as users[1] and bob as users[2].
const Json fixture_users = {
    {"users",
     {{{"login", "root"}, {"uid", 0}, {"full_name", "root"}, {"home", "/root"}, {"shell", "/bin/bash"}},
      {{"login", "alice"},
       {"uid", 1000},
       {"full_name", "Alice Liddell"},
       {"home", "/home/alice"},
       {"shell", "/bin/bash"}},
      {{"login", "bob"},
       {"uid", 1001},
       {"gid", 100},
       {"full_name", "Bob"},
       {"home", "/home/bob"},
       {"shell", "/bin/sh"}}}},
    {"groups",
     {{{"name", "wheel"}, {"gid", 10}, {"members", {"alice"}}},
      {{"name", "sudo"}, {"gid", 27}, {"members", {"bob"}}},
      {{"name", "users"}, {"gid", 100}, {"members", {"alice", "bob"}}}}},
    {"automatic_login", "alice"},
};

class UsersService : public ::testing::Test {
protected:
  // Replaces the device document alone. Passwd and group files already written in the same test
  // stay in the sandbox.
  void load(const Json& users, const Json& faults = Json::object()) {
    kavo_test::write_file(device_file(), Json{{"users", users}, {"faults", faults}}.dump(2));
  }
  Json stored() const { return Json::parse(kavo_test::read_file(device_file()))["users"]; }
  std::filesystem::path device_file() const { return sandbox.state / "kavo" / "device.json"; }
  // Goes through user_files, which writes a missing file first, so the text can be read right
  // after load.
  std::string group_file() { return kavo_test::read_file(os_actions::users::user_files().group); }
  std::string passwd_file() { return kavo_test::read_file(os_actions::users::user_files().passwd); }

  kavo_test::XdgSandbox sandbox;
  // Alice is thereby the signed-in user, whom delete_user must refuse to remove.
  kavo_test::ScopedEnv user{"USER", "alice"};
};

} // namespace

TEST_F(UsersService, WritesTheDevicesUserAndGroupFilesBesideTheDeviceWhenMissing) {
  load(fixture_users);
  // Asked for before user_files, because that call creates the files and the two checks below
  // would then fail.
  const auto places = os_actions::users::user_file_paths();
  EXPECT_FALSE(std::filesystem::exists(places.passwd)) << "their places are known before anything is written";
  EXPECT_FALSE(std::filesystem::exists(places.group));
  auto files = os_actions::users::user_files();
  EXPECT_EQ(files.passwd, places.passwd);
  EXPECT_EQ(files.group, places.group);
  EXPECT_EQ(files.passwd, sandbox.state / "kavo" / "system" / "etc" / "passwd");
  EXPECT_EQ(files.group, sandbox.state / "kavo" / "system" / "etc" / "group");
  // The fourth field is the group ID: 1000 for alice, taken from her UID, and the stored 100 for
  // bob.
  EXPECT_EQ(kavo_test::read_file(files.passwd),
            "root:x:0:0:root:/root:/bin/bash\n"
            "alice:x:1000:1000:Alice Liddell:/home/alice:/bin/bash\n"
            "bob:x:1001:100:Bob:/home/bob:/bin/sh\n");
  EXPECT_EQ(kavo_test::read_file(files.group), "wheel:x:10:alice\nsudo:x:27:bob\nusers:x:100:alice,bob\n");
}

TEST_F(UsersService, WhatStandsWhereAUserFileBelongsStaysAndAChangeNamesIt) {
  load(fixture_users);
  const auto group = sandbox.state / "kavo" / "system" / "etc" / "group";
  // A folder in the place of the group file makes replacing it fail, while the passwd file can
  // still be written.
  std::filesystem::create_directories(group);

  // The missing passwd file is written; the folder stays.
  auto files = os_actions::users::user_files();
  EXPECT_TRUE(std::filesystem::is_directory(group));
  EXPECT_TRUE(kavo_test::read_file(files.passwd).starts_with("root:x:0:0:root:/root:/bin/bash\n"));

  // Taken after user_files, so the comparison below covers the effect of set_role alone.
  const auto before = stored();
  auto refused = os_actions::users::set_role("bob", false);
  ASSERT_FALSE(refused);
  // The message names the full path in the sandbox, so the reader can find what stands in the way.
  EXPECT_EQ(refused.error(),
            "The device's /etc/group could not be written: could not replace " + group.string() +
                ": it is a folder, not a file");
  EXPECT_EQ(stored(), before) << "the device keeps the role";
  EXPECT_TRUE(std::filesystem::is_directory(group));
}

TEST_F(UsersService, RolesMoveUsersInAndOutOfTheAdministratorGroups) {
  load(fixture_users);
  // Bob leaves sudo but stays in users, as a role touches just the administrator groups.
  ASSERT_TRUE(os_actions::users::set_role("bob", false));
  EXPECT_EQ(group_file(), "wheel:x:10:alice\nsudo:x:27:\nusers:x:100:alice,bob\n");
  // Bob comes back as a member of wheel, not of sudo where he was before. Making alice an
  // administrator again must not list her twice.
  ASSERT_TRUE(os_actions::users::set_role("bob", true));
  ASSERT_TRUE(os_actions::users::set_role("alice", true)) << "already an administrator";
  EXPECT_EQ(group_file(), "wheel:x:10:alice,bob\nsudo:x:27:\nusers:x:100:alice,bob\n");
  EXPECT_EQ(os_actions::users::set_role("carol", true).error(), "There is no user named \"carol\" on this device.");
}

// A role change cut after the user files were written and before the
// device's record was (the record is stored last, so it holds what the
// change's caller was answered): the start-up check writes the files again
// to say what the record says, and leaves files that agree and the record
// as they are.
TEST_F(UsersService, FilesLeftByACutChangeAreWrittenAgainFromTheDevicesRecord) {
  load(fixture_users);
  const auto files = os_actions::users::user_files();
  const auto group_before = group_file();
  const auto passwd_before = passwd_file();
  // The raw text is kept, not the parsed document, so putting it back restores the record byte for
  // byte.
  const auto record = kavo_test::read_file(device_file());
  ASSERT_TRUE(os_actions::users::set_role("bob", false));
  // Putting the old record back after the change leaves new files beside an old record, just as a
  // cut would.
  kavo_test::write_file(device_file(), record);
  // Without a real difference here the check below would pass even if nothing were corrected.
  ASSERT_NE(kavo_test::read_file(files.group), group_before);
  // Bob's role is not part of the passwd file, so that file still agrees with the record and its
  // time must not move.
  const auto passwd_time = std::filesystem::last_write_time(files.passwd);

  os_actions::users::correct_user_files();
  EXPECT_EQ(kavo_test::read_file(files.group), group_before);
  EXPECT_EQ(kavo_test::read_file(files.passwd), passwd_before);
  EXPECT_EQ(std::filesystem::last_write_time(files.passwd), passwd_time) << "a file that agrees is not written";
  EXPECT_EQ(kavo_test::read_file(device_file()), record) << "the record stays as it is";
}

TEST_F(UsersService, AtMostOneUserLogsInAutomatically) {
  load(fixture_users);
  EXPECT_EQ(os_actions::users::automatic_login("alice").value(), true);
  // One login is stored for the whole device, so giving it to bob takes it from alice without a
  // second call.
  ASSERT_TRUE(os_actions::users::set_automatic_login("bob", true));
  EXPECT_EQ(os_actions::users::automatic_login("alice").value(), false);
  EXPECT_EQ(os_actions::users::automatic_login("bob").value(), true);
  // Turning it off for someone who does not have it must not clear bob's.
  ASSERT_TRUE(os_actions::users::set_automatic_login("alice", false)) << "not the one: nothing changes";
  EXPECT_EQ(stored()["automatic_login"], "bob");
  ASSERT_TRUE(os_actions::users::set_automatic_login("bob", false));
  EXPECT_EQ(stored()["automatic_login"], nullptr);
}

TEST_F(UsersService, RemovingAUserTakesItOutOfEveryGroupAndRecordsItsFiles) {
  Json users = fixture_users;
  // Bob gets the automatic login so that his removal has to clear it as well.
  users["automatic_login"] = "bob";
  load(users);
  // The UID goes along with the login, so a request based on outdated data can be refused.
  ASSERT_TRUE(os_actions::users::delete_user("bob", 1001, true));
  EXPECT_EQ(passwd_file(), "root:x:0:0:root:/root:/bin/bash\nalice:x:1000:1000:Alice Liddell:/home/alice:/bin/bash\n");
  EXPECT_EQ(group_file(), "wheel:x:10:alice\nsudo:x:27:\nusers:x:100:alice\n");
  EXPECT_EQ(stored()["automatic_login"], nullptr);
  // The entry keeps the IDs and whether the files are gone. create_user reads this list later to
  // choose an ID.
  EXPECT_EQ(stored()["removed_users"],
            Json::parse(R"([{"login": "bob", "uid": 1001, "gid": 100, "home": "/home/bob", "files_removed": true}])"));
}

TEST_F(UsersService, RefusesToRemoveSystemAccountsTheCallerOrAStaleUid) {
  load(fixture_users);
  struct Case {
    std::string login;
    std::uint64_t uid;
    std::string error;
  };
  // The UID range is checked first: bob with 60000 gets the range error, although that UID is not
  // his either. Bob with 1002 passes the range and then fails against his stored 1001.
  const std::vector<Case> cases = {
      {"root", 0, "Only login accounts with a UID from 1000 to 59999 can be removed."},
      {"bob", 60000, "Only login accounts with a UID from 1000 to 59999 can be removed."},
      {"alice", 1000, "The signed-in user cannot be removed."},
      {"bob", 1002, "The user \"bob\" no longer has UID 1002."},
      {"carol", 1003, "There is no user named \"carol\" on this device."},
  };
  for (const auto& refused : cases) {
    auto result = os_actions::users::delete_user(refused.login, refused.uid, false);
    ASSERT_FALSE(result) << refused.login;
    EXPECT_EQ(result.error(), refused.error);
  }
  EXPECT_EQ(stored()["users"].size(), 3U);
}

TEST_F(UsersService, InjectedFaultsAreTheErrorsAndChangeNothing) {
  // The keys are the names of the calls, and the texts must come back unaltered.
  load(fixture_users,
       {{"users.set_role", "Not authorized to change roles."},
        {"users.delete_user", "userdel: user bob is currently used by process 4242"},
        {"users.set_automatic_login", "The display manager refused."}});
  EXPECT_EQ(os_actions::users::set_role("bob", false).error(), "Not authorized to change roles.");
  EXPECT_EQ(os_actions::users::delete_user("bob", 1001, true).error(),
            "userdel: user bob is currently used by process 4242");
  EXPECT_EQ(os_actions::users::set_automatic_login("bob", true).error(), "The display manager refused.");
  // Compares all users, groups and the automatic login at once, so a change made before the fault
  // was noticed would show.
  EXPECT_EQ(stored(), fixture_users);
}

TEST_F(UsersService, CreatingAUserGivesTheNextFreeUidAndAStandardAccount) {
  load(fixture_users);
  // 1000 and 1001 are taken, so carol gets 1002, both as UID and as the ID of a new group with her
  // name. That group lists no members, and she joins no administrator group.
  ASSERT_TRUE(os_actions::users::create_user("carol", "Carol Ann", false));
  EXPECT_EQ(passwd_file(),
            "root:x:0:0:root:/root:/bin/bash\n"
            "alice:x:1000:1000:Alice Liddell:/home/alice:/bin/bash\n"
            "bob:x:1001:100:Bob:/home/bob:/bin/sh\n"
            "carol:x:1002:1002:Carol Ann:/home/carol:/bin/bash\n");
  EXPECT_EQ(group_file(), "wheel:x:10:alice\nsudo:x:27:bob\nusers:x:100:alice,bob\ncarol:x:1002:\n");

  // An empty full name leaves its field empty, hence the two colons in a row. The last argument
  // makes the account an administrator, which adds it to wheel.
  ASSERT_TRUE(os_actions::users::create_user("dave_2", "", true));
  EXPECT_NE(passwd_file().find("dave_2:x:1003:1003::/home/dave_2:/bin/bash\n"), std::string::npos);
  EXPECT_NE(group_file().find("wheel:x:10:alice,dave_2\n"), std::string::npos);
}

// Files kept from a removed account still carry its numbers, so a new account with the same ID
// would own them. One number serves as both UID and GID, and so must be free in both roles.
TEST_F(UsersService, ANewAccountNeverTakesTheIdsOfKeptFilesOrOfAGroup) {
  struct Case {
    std::string name;
    Json removed;
    Json more_groups;
    // A removal made through the service before the account is added.
    std::optional<bool> remove_bob_files;
    // Holds the ID the new account must get, or the error when no account may be made.
    std::expected<std::uint64_t, std::string> id;
  };
  // Leaves out "gid" and "files_removed" unless the case supplies them, which makes the case of
  // unknown files possible.
  auto removed = [](std::uint64_t uid, const Json& more) {
    Json record = {{"login", "gone"}, {"uid", uid}, {"home", "/home/gone"}};
    record.update(more);
    return Json::array({record});
  };
  const Json none = Json::array();
  // With UID 1002 and GID 1003 both kept, the next number free in both roles is 1004. An entry
  // without "files_removed" counts as kept. After bob is removed, his 1001 is given out again if
  // his files went too and is skipped if they stayed, which yields 1002. A list that cannot be
  // read stops the creation, since the numbers to avoid are then unknown.
  const std::vector<Case> cases = {
      {"the next id after the accounts", none, none, std::nullopt, 1002},
      {"the UID of kept files is skipped", removed(1002, {{"files_removed", false}}), none, std::nullopt, 1003},
      {"the UID of removed files is free again", removed(1002, {{"files_removed", true}}), none, std::nullopt, 1002},
      {"files not known to be removed are kept", removed(1002, Json::object()), none, std::nullopt, 1003},
      {"the GID of kept files is skipped too",
       removed(1002, {{"gid", 1003}, {"files_removed", false}}),
       none,
       std::nullopt,
       1004},
      {"a GID a group holds is skipped",
       none,
       Json::array({{{"name", "devs"}, {"gid", 1002}, {"members", Json::array()}}}),
       std::nullopt,
       1003},
      {"bob removed with his files kept", none, none, false, 1002},
      {"bob removed with his files", none, none, true, 1001},
      {"an unreadable list of removed accounts makes no account",
       Json::array({"bob"}),
       none,
       std::nullopt,
       std::unexpected("the users service's list of removed users is malformed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json users = fixture_users;
    users["removed_users"] = c.removed;
    for (const auto& group : c.more_groups) {
      users["groups"].push_back(group);
    }
    load(users);
    // Bob is removed through the service and not by editing the document, so the entry it writes
    // is what create_user reads.
    if (c.remove_bob_files) {
      ASSERT_TRUE(os_actions::users::delete_user("bob", 1001, *c.remove_bob_files));
    }
    // Taken after the removal, so it describes the state just before the account is asked for.
    const auto before = stored();
    auto created = os_actions::users::create_user("jo", "Jo", false);
    if (!c.id) {
      ASSERT_FALSE(created);
      EXPECT_EQ(created.error(), c.id.error());
      EXPECT_EQ(stored(), before) << "no account and no group";
      continue;
    }
    ASSERT_TRUE(created) << created.error();
    // New accounts are added at the end of the list.
    const auto jo = stored()["users"].back();
    EXPECT_EQ(jo["uid"], *c.id);
    EXPECT_EQ(jo["gid"], *c.id);
    const auto id = std::to_string(*c.id);
    EXPECT_NE(passwd_file().find("jo:x:" + id + ":" + id + ":Jo:"), std::string::npos);
    EXPECT_NE(group_file().find("jo:x:" + id + ":\n"), std::string::npos);
  }
}

// A colon separates the fields of a user file and a newline its entries. "Carol\nroot::0:0" would
// therefore start a second entry for root if it were written as it is.
TEST_F(UsersService, RefusesNamesThatWouldBreakTheUserFiles) {
  load(fixture_users);
  struct Case {
    std::string login;
    std::string full_name;
    std::string error;
  };
  const std::string bad_login = "is not a valid user name";
  // 33 bytes is one more than a login may have. The bytes c2 85 are one control character, U+0085,
  // in UTF-8, so a check of the ASCII control characters alone would let it through.
  const std::vector<Case> cases = {
      {"-x", "", bad_login},
      {"a:b", "", bad_login},
      {"Carol", "", bad_login},
      {"", "", bad_login},
      {"carol name", "", bad_login},
      {std::string(33, 'c'), "", bad_login},
      {"bob", "Bob Again", "A user named \"bob\" already exists on this device."},
      {"carol", "Carol:Ann", "A full name cannot hold \":\" or control characters."},
      {"carol", "Carol\nroot::0:0", "A full name cannot hold \":\" or control characters."},
      {"carol", "Carol\xc2\x85", "A full name cannot hold \":\" or control characters."},
  };
  for (const auto& refused : cases) {
    auto result = os_actions::users::create_user(refused.login, refused.full_name, false);
    ASSERT_FALSE(result) << refused.login;
    // Searches within the message, because the expected text for a bad login is just a part of it.
    EXPECT_NE(result.error().find(refused.error), std::string::npos) << result.error();
  }
  EXPECT_EQ(stored(), fixture_users);
  // The literal is split after \xb1 because the following "a" is a hex digit and would otherwise
  // be read as part of the escape.
  EXPECT_TRUE(os_actions::users::create_user(std::string(32, 'c'),
                                             "Ca\xc3\xb1"
                                             "a",
                                             false))
      << "32 bytes and UTF-8 pass";
}

TEST_F(UsersService, StoresOnlyASaltedHashOfThePassword) {
  load(fixture_users);
  // The blanks at both ends belong to the password. The trimmed form must not verify later on.
  const std::string password = "  correct horse  ";
  ASSERT_TRUE(os_actions::users::set_password("bob", password));
  ASSERT_TRUE(os_actions::users::set_password("alice", password));
  const auto users = stored()["users"];
  const auto& record = users[2]["password"];
  EXPECT_TRUE(kavo_test::password_verifies(record, password));
  EXPECT_FALSE(kavo_test::password_verifies(record, "correct horse"));
  // Both users were given the same password, so equal salts would also give equal hashes.
  EXPECT_NE(record["salt"], users[1]["password"]["salt"]) << "each hash has its own salt";
  // Searches without the outer blanks, so the password would be found whether it was stored whole
  // or trimmed.
  EXPECT_EQ(kavo_test::read_file(device_file()).find("correct horse"), std::string::npos);
  EXPECT_EQ(passwd_file().find("correct"), std::string::npos);

  EXPECT_EQ(os_actions::users::set_password("carol", password).error(),
            "There is no user named \"carol\" on this device.");
  EXPECT_EQ(os_actions::users::set_password("bob", "").error(), "The password is empty.");
}

TEST_F(UsersService, RefusesAPasswordShorterThanTenCharacters) {
  const std::string too_short = "The password is too short: it needs at least 10 characters.";
  struct Case {
    std::string name;
    std::string password;
    std::optional<std::string> refusal;
  };
  // Characters count, not bytes: nine times é is 18 bytes and is refused, ten times é passes. "
  // pass wd " has exactly ten characters with its four blanks. An empty password has a message of
  // its own, not the one about length.
  const std::vector<Case> cases = {
      {"five letters", "short", too_short},
      {"nine characters", "123456789", too_short},
      {"nine two-byte characters, 18 bytes", "ééééééééé", too_short},
      {"nothing", "", "The password is empty."},
      {"ten characters", "1234567890", std::nullopt},
      {"ten two-byte characters", "éééééééééé", std::nullopt},
      {"ten with blanks counted", "  pass wd ", std::nullopt},
  };
  for (const auto& c : cases) {
    // Loaded again for each case, so a password stored by one cannot make the next seem to have
    // stored something.
    load(fixture_users);
    auto set = os_actions::users::set_password("bob", c.password);
    const auto record = stored()["users"][2];
    if (c.refusal) {
      ASSERT_FALSE(set) << c.name;
      EXPECT_EQ(set.error(), *c.refusal) << c.name;
      EXPECT_FALSE(record.contains("password")) << c.name << ": nothing stored";
    } else {
      // The error is read just when there is one, because error() may not be called on a result
      // that succeeded.
      EXPECT_TRUE(set) << c.name << ": " << (set ? "" : set.error());
      EXPECT_TRUE(kavo_test::password_verifies(record["password"], c.password)) << c.name;
    }
  }
}

TEST_F(UsersService, CreateAndPasswordFaultsAreTheirErrors) {
  load(fixture_users,
       {{"users.create_user", "useradd: cannot lock /etc/passwd"}, {"users.set_password", "chpasswd: PAM failure"}});
  EXPECT_EQ(os_actions::users::create_user("carol", "", false).error(), "useradd: cannot lock /etc/passwd");
  // Long enough to be accepted, so the error can only be the injected one.
  EXPECT_EQ(os_actions::users::set_password("bob", "secret-secret").error(), "chpasswd: PAM failure");
  EXPECT_EQ(stored(), fixture_users);
}

// Creating and setting the password are one step for the caller: a refusal of either must leave no
// account without a password and no group without its user.
TEST_F(UsersService, CreatingAUserWithAPasswordMakesBothOrNothing) {
  const std::string too_short = "The password is too short: it needs at least 10 characters.";
  struct Case {
    std::string name;
    std::string login;
    std::string password;
    Json faults;
    std::optional<std::string> refusal;
  };
  // With both a short password and the bad login "-x", the password error is expected, so the
  // password is checked before the name.
  const std::vector<Case> cases = {
      {"a short password", "jo", "short", Json::object(), too_short},
      {"no password", "jo", "", Json::object(), "The password is empty."},
      {"a short password and a bad login", "-x", "short", Json::object(), too_short},
      {"a refused create",
       "jo",
       "correct horse",
       {{"users.create_user", "useradd: cannot lock /etc/passwd"}},
       "useradd: cannot lock /etc/passwd"},
      {"a login that exists",
       "bob",
       "correct horse",
       Json::object(),
       "A user named \"bob\" already exists on this device."},
  };
  for (const auto& c : cases) {
    load(fixture_users, c.faults);
    // Reading the group file here also makes sure it exists before the call, so the comparison
    // below shows whether the refused creation touched it.
    const std::string groups_before = group_file();
    auto created = os_actions::users::create_user(c.login, "Jo Tester", false, c.password);
    ASSERT_FALSE(created) << c.name;
    EXPECT_EQ(created.error(), *c.refusal) << c.name;
    EXPECT_EQ(stored(), fixture_users) << c.name << ": no account and no group";
    EXPECT_EQ(group_file(), groups_before) << c.name;
  }

  load(fixture_users);
  // The same login and password that met the injected fault above now succeed, so the refusal came
  // from the fault.
  ASSERT_TRUE(os_actions::users::create_user("jo", "Jo Tester", false, "correct horse"));
  // The fixture holds three accounts, so the new one has index 3.
  const auto jo = stored()["users"][3];
  EXPECT_EQ(jo["login"], "jo");
  EXPECT_EQ(jo["uid"], 1002);
  EXPECT_TRUE(kavo_test::password_verifies(jo["password"], "correct horse"));
  EXPECT_NE(group_file().find("jo:x:1002:\n"), std::string::npos);
  // The password must not be stored in clear text on this way in either, as set_password already
  // ensures on its own.
  EXPECT_EQ(kavo_test::read_file(device_file()).find("correct horse"), std::string::npos);
}
