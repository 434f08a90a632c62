/*
 * Checks the conversions between stored accounts, their JSON text and the lists shown for each
 * kind of account. Text goes through a strict reader into an account, whose config stays plain
 * JSON until it is read as mail settings or turned into a list entry. Strictness differs by step:
 * the readers return an error that names the fault, while the lists leave out a mail account that
 * does not decode. The last test covers two small helpers, for merging JSON objects and shortening
 * addresses.
 */
#include "accounts/account_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;
using Json = nlohmann::ordered_json;

// The members stand in the order of the record's fields, which the array form below relies on;
// `username` is the last of the nine.
constexpr std::string_view mail_config =
    R"({"display_name":"Alice","email":"alice@example.test","imap_host":"imap.example.test","imap_port":993,)"
    R"("imap_tls":true,"smtp_host":"smtp.example.test","smtp_port":465,"smtp_tls":true,"username":"alice"})";

TEST(AccountRecords, TheStrictReaderRefusesWhatDoesNotFit) {
  struct Case {
    std::string name;
    std::string text;
    std::string error; // empty: accepted
  };
  // Columns point at the end of the offending token: 39 is the last digit of 256, and 33 the
  // closing quote of the second `id`. The array form takes up to seven values, of which the last,
  // the owner, may be left out: six are accepted, and the eighth, at column 35, is refused.
  const std::vector<Case> cases = {
      {"a tint of 256",
       R"({"id":"a","type_id":"webdav","tint":256})",
       "invalid value: integer `256`, expected u8 at line 1 column 39"},
      {"an owner given as null reads as none", R"({"id":"a","type_id":"webdav","owner":null})", ""},
      {"a duplicate key", R"({"id":"a","type_id":"webdav","id":"b"})", "duplicate field `id` at line 1 column 33"},
      {"a missing type", R"({"id":"a"})", "missing field `type_id` at line 1 column 10"},
      {"the array form", R"(["a","webdav","Files",null,false,3])", ""},
      {"the array form with too many values",
       R"(["a","webdav","",null,true,0,null,1])",
       "trailing characters at line 1 column 35"},
  };
  for (const auto& c : cases) {
    auto account = read_account(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(account) << c.name << ": " << account.error().display();
    } else {
      ASSERT_FALSE(account) << c.name;
      EXPECT_EQ(account.error().display(), c.error) << c.name;
    }
  }
}

TEST(AccountRecords, MailSettingsAreReadWithTheirRanges) {
  Json config = Json::parse(mail_config);
  struct Case {
    std::string name;
    Json value;
    std::string error;
  };
  auto with = [&](std::string_view key, Json value) {
    Json changed = config;
    changed[std::string(key)] = std::move(value);
    return changed;
  };
  // Takes the values in member order, giving the array form of the same settings.
  Json eight = Json::array();
  for (const auto& [key, value] : config.items()) {
    eight.push_back(value);
  }
  // Copied before the erase below, so that one array keeps all nine values and the other lacks the
  // user name.
  Json nine = eight;
  eight.erase(eight.size() - 1);
  // A port has to be a JSON integer from the u16 range, so 1.0 is refused although it is a whole
  // number.
  const std::vector<Case> cases = {
      {"a port above 65535", with("imap_port", 65536), "invalid value: integer `65536`, expected u16"},
      {"a float for a port", with("smtp_port", 1.0), "invalid type: floating point `1.0`, expected u16"},
      {"a missing user name",
       [&] {
         Json less = config;
         less.erase("username");
         return less;
       }(),
       "missing field `username`"},
      {"the eight-value array", eight, "invalid length 8, expected struct AccountConfig with 9 elements"},
      {"the nine-value array", nine, ""},
  };
  for (const auto& c : cases) {
    auto read = account_config_from_value(c.value);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << c.name << ": " << read.error();
      EXPECT_EQ(read->imap_port, 993);
      EXPECT_EQ(read->username, "alice");
    } else {
      ASSERT_FALSE(read) << c.name;
      EXPECT_TRUE(read.error().starts_with(c.error)) << c.name << ": " << read.error();
    }
  }
}

TEST(AccountRecords, AnAccountIsWrittenCompactInRecordOrder) {
  // The keys come in another order than they are written. The members of `config` keep their own
  // order, `b` before `a`, and 1.0 stays a float; an owner of null is left out, and absent fields
  // get their defaults, such as `enabled` true.
  auto account = read_account(R"({"owner":null,"tint":2,"type_id":"email","id":"m1","config":{"b":1.0,"a":[true]}})");
  ASSERT_TRUE(account) << account.error().display();
  EXPECT_FALSE(account->owner);
  EXPECT_EQ(account_text(*account),
            R"({"id":"m1","type_id":"email","display_name":"","config":{"b":1.0,"a":[true]},"enabled":true,"tint":2})");
  account->owner = "ada";
  EXPECT_EQ(read_account(account_text(*account)).value(), *account);
}

accounts::Account stored(std::string id, std::string type_id, Json config) {
  auto account = new_account(std::move(id), std::move(type_id));
  account.config = std::move(config);
  return account;
}

TEST(AccountLists, ViewsFollowTheAccountAndLeaveOutWhatDoesNotDecode) {
  Json broken_mail = Json::parse(mail_config);
  broken_mail.erase("username");
  accounts::AccountStore store;
  // Stored ahead of `m1` on purpose: `m1` is second in the store but first in the mail list, so
  // the active index must be 0, counted after the broken account is left out.
  store.upsert(stored("m-broken", "email", broken_mail));
  store.upsert(stored("m1", "email", Json::parse(mail_config)));
  store.upsert(stored("c1", "caldav", nullptr));
  // The config repeats fields that the account itself has, with other values. The list entry must
  // take id, name, enabled and tint from the account, and only the address and user name from the
  // config.
  auto files = stored("w1",
                      "webdav",
                      {{"id", "other"},
                       {"label", "Config label"},
                       {"base_url", "https://dav.example.test/"},
                       {"username", "bob"},
                       {"enabled", true},
                       {"tint", 9}});
  files.display_name = "My files";
  files.enabled = false;
  files.tint = 3;
  store.upsert(files);
  store.upsert(stored("n1", "nextcloud", {{"id", "n"}, {"label", "x"}, {"server_url", "s"}, {"username", "u"}}));
  store.active["email"] = "m1";

  auto lists = account_lists_from_store(store);
  ASSERT_EQ(lists.mail.size(), 1U);
  EXPECT_EQ(lists.mail[0].id, "m1");
  EXPECT_EQ(lists.active_mail, 0U);
  // Leaving an account out of the lists does not remove it from the store.
  EXPECT_EQ(store.accounts.size(), 5U);

  ASSERT_EQ(lists.caldav.size(), 1U);
  // A null config still gives a DAV entry with empty texts, unlike a mail account, which needs its
  // settings to decode.
  EXPECT_EQ(lists.caldav[0], (DavAccount{"c1", "", "", "", true, 0}));

  ASSERT_EQ(lists.webdav.size(), 1U);
  EXPECT_EQ(lists.webdav[0], (DavAccount{"w1", "My files", "https://dav.example.test/", "bob", false, 3}));

  ASSERT_EQ(lists.nextcloud.size(), 1U);
  const auto& cloud = lists.nextcloud[0];
  // The config names none of the `use_` switches, and absent ones read as on.
  EXPECT_TRUE(cloud.use_files && cloud.use_calendar && cloud.use_mail && cloud.enabled);
  EXPECT_EQ(cloud.tint, 0);
  EXPECT_FALSE(account_lists_empty(lists));
  EXPECT_TRUE(account_lists_empty(account_lists_from_store({})));
}

TEST(AccountRecords, MergeAndUrlDisplay) {
  // A target that is not an object is replaced by one before the merge, while a patch that is not
  // an object changes nothing. A key already present keeps its place and takes the new value; a
  // new key goes to the end.
  Json target = Json::array({1, 2});
  merge_json_object(target, {{"a", 1}});
  EXPECT_EQ(target.dump(), R"({"a":1})");

  Json unchanged = {{"a", 1}};
  merge_json_object(unchanged, "patch");
  EXPECT_EQ(unchanged.dump(), R"({"a":1})");

  Json ordered = {{"a", 1}, {"b", 2}};
  merge_json_object(ordered, {{"c", 3}, {"a", 9}});
  EXPECT_EQ(ordered.dump(), R"({"a":9,"b":2,"c":3})");

  // Repeated schemes and all trailing slashes are removed. Only http and https count as schemes
  // here, so the ftp address loses just its slash.
  EXPECT_EQ(strip_url_scheme("https://https://dav.example.test/files/"), "dav.example.test/files");
  EXPECT_EQ(strip_url_scheme("ftp://host/"), "ftp://host");
  EXPECT_EQ(strip_url_scheme("http://cloud.example.test//"), "cloud.example.test");
}

} // namespace
