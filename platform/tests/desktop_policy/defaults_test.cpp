#include <desktop_policy/defaults.hpp>

#include <logging/log.hpp>
#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/swelling_json.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/unusable_files.hpp>

#include <gtest/gtest.h>

#include <filesystem>

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::DefaultAppResolver;
using desktop_policy::defaults::PersonalDefaults;
using desktop_policy::defaults::ResourceKind;
using sim::Json;

namespace {

ResourceKind kind(std::string_view key) {
  return ResourceKind::from_key(key).value();
}

struct KindCase {
  std::expected<ResourceKind, std::string> (*make)(std::string_view);
  std::string_view text;
  std::string_view key; // empty: refused
};

} // namespace

TEST(ResourceKind, AcceptsLowerCasesAndRefusesByKind) {
  const KindCase cases[] = {
      {ResourceKind::extension, "PDF", "ext:pdf"},
      {ResourceKind::extension, ".tar.gz", "ext:tar.gz"},
      {ResourceKind::extension, "c++", "ext:c++"},
      {ResourceKind::extension, "edit", ""},
      {ResourceKind::extension, "tar.error", ""},
      {ResourceKind::extension, "a/b", ""},
      {ResourceKind::extension, "", ""},
      {ResourceKind::extension, ".", ""},
      {ResourceKind::extension, "..pdf", ""},
      {ResourceKind::extension, "pdf.", ""},
      {ResourceKind::extension, std::string_view("abcdefghijklmnopqrstuvwxyz0123456"), ""},
      {ResourceKind::extension,
       std::string_view("abcdefghijklmnopqrstuvwxyz012345"),
       "ext:abcdefghijklmnopqrstuvwxyz012345"},
      {ResourceKind::mime, "Text/Plain", "mime:text/plain"},
      {ResourceKind::mime, "application/vnd.ms-excel", "mime:application/vnd.ms-excel"},
      {ResourceKind::mime, "text", ""},
      {ResourceKind::mime, "text/", ""},
      {ResourceKind::mime, "text/plain/x", ""},
      {ResourceKind::mime, "text/x.edit", ""},
      {ResourceKind::mime, "text/plain; charset=utf-8", ""},
      {ResourceKind::scheme, "HTTPS", "scheme:https"},
      {ResourceKind::scheme, "git+ssh", "scheme:git+ssh"},
      {ResourceKind::scheme, "1http", ""},
      {ResourceKind::scheme, "", ""},
      {ResourceKind::scheme, "x.edit", ""},
      {ResourceKind::scheme, "ht tp", ""},
  };
  for (const auto& item : cases) {
    auto made = item.make(item.text);
    if (item.key.empty()) {
      EXPECT_FALSE(made.has_value()) << item.text;
      continue;
    }
    ASSERT_TRUE(made.has_value()) << item.text << ": " << made.error();
    EXPECT_EQ(made->key(), item.key);
    auto again = ResourceKind::from_key(made->key());
    ASSERT_TRUE(again.has_value()) << item.key;
    EXPECT_EQ(*again, *made);
  }
  EXPECT_FALSE(ResourceKind::from_key("ext:PDF").has_value());
  EXPECT_FALSE(ResourceKind::from_key("ext:.pdf").has_value());
  EXPECT_FALSE(ResourceKind::from_key("file:pdf").has_value());
}

TEST(ResourceKind, LabelsNameTheFileOrLink) {
  EXPECT_EQ(kind("ext:pdf").display_label(), ".pdf files");
  EXPECT_EQ(kind("mime:text/plain").display_label(), "text/plain files");
  EXPECT_EQ(kind("scheme:https").display_label(), "https links");
}

namespace {

class Defaults : public ::testing::Test {
protected:
  void device(const Json& defaults) {
    kavo_test::write_device(sandbox, Json{{"default_apps", {{"defaults", defaults}}}}.dump());
  }
  std::filesystem::path file() const { return sandbox.config / "kavo" / "default-apps.json"; }

  kavo_test::XdgSandbox sandbox;
  const std::vector<AppCandidate> candidates = {
      {"so.kavo.Viewer", "Document Viewer", {kind("ext:pdf"), kind("ext:png")}},
      {"so.kavo.Photos", "Photos", {kind("ext:png")}},
      {"so.kavo.Editor", "Text Editor", {kind("ext:txt")}},
  };
};

} // namespace

TEST_F(Defaults, ResolvesPersonalThenDeviceThenFirstHandler) {
  device({{"ext:png", "so.kavo.Photos"}, {"ext:txt", "so.kavo.Viewer"}});
  auto personal = PersonalDefaults::load();
  auto resolve = [&](std::string_view key, std::uint8_t personal_layer = 1) {
    return DefaultAppResolver::resolve(candidates, kind(key), personal_layer, 0, personal);
  };
  EXPECT_EQ(resolve("ext:png"), "so.kavo.Photos");
  // The device names an application that does not open the kind.
  EXPECT_EQ(resolve("ext:txt"), "so.kavo.Editor");
  EXPECT_EQ(resolve("ext:pdf"), "so.kavo.Viewer");
  EXPECT_EQ(resolve("ext:doc"), std::nullopt);

  ASSERT_TRUE(personal.set(kind("ext:png"), "so.kavo.Viewer", candidates));
  EXPECT_EQ(resolve("ext:png"), "so.kavo.Viewer");
  EXPECT_EQ(resolve("ext:png", 0), "so.kavo.Photos");
}

TEST_F(Defaults, SetRefusesAnApplicationThatDoesNotOpenTheKind) {
  auto personal = PersonalDefaults::load();
  EXPECT_FALSE(personal.set(kind("ext:txt"), "so.kavo.Photos", candidates));
  EXPECT_FALSE(personal.set(kind("ext:txt"), "so.kavo.Missing", candidates));
  EXPECT_TRUE(personal.choices().empty());
}

TEST_F(Defaults, SavesInKeyOrderAndLoadsBack) {
  auto personal = PersonalDefaults::load();
  ASSERT_TRUE(personal.set(kind("ext:png"), "so.kavo.Photos", candidates));
  ASSERT_TRUE(personal.set(kind("ext:pdf"), "so.kavo.Viewer", candidates));
  ASSERT_TRUE(personal.save());
  EXPECT_EQ(
      kavo_test::read_file(file()),
      "{\n  \"defaults\": {\n    \"ext:pdf\": \"so.kavo.Viewer\",\n    \"ext:png\": \"so.kavo.Photos\"\n  }\n}\n");
  EXPECT_EQ(PersonalDefaults::load().choice(kind("ext:png")), "so.kavo.Photos");
}

TEST_F(Defaults, KeepsEntriesItCannotReadAcrossASave) {
  kavo_test::write_file(file(), R"({"defaults": {"ext:PDF": "x", "ext:png": 3, "ext:txt": "so.kavo.Editor"}})");
  auto personal = PersonalDefaults::load();
  EXPECT_EQ(personal.choice(kind("ext:txt")), "so.kavo.Editor");
  ASSERT_TRUE(personal.set(kind("ext:pdf"), "so.kavo.Viewer", candidates));
  ASSERT_TRUE(personal.save());
  const auto saved = Json::parse(kavo_test::read_file(file()));
  EXPECT_EQ(saved["defaults"]["ext:PDF"], "x");
  EXPECT_EQ(saved["defaults"]["ext:png"], 3);
  EXPECT_EQ(saved["defaults"]["ext:pdf"], "so.kavo.Viewer");
}

TEST_F(Defaults, KeepsMembersItDoesNotKnowAcrossASave) {
  kavo_test::write_file(file(), R"({"version": 3, "defaults": {"ext:txt": "so.kavo.Editor"}, "history": ["a"]})");
  auto personal = PersonalDefaults::load();
  ASSERT_TRUE(personal.set(kind("ext:pdf"), "so.kavo.Viewer", candidates));
  ASSERT_TRUE(personal.save());
  const auto saved = Json::parse(kavo_test::read_file(file()));
  EXPECT_EQ(saved["version"], 3);
  EXPECT_EQ(saved["history"], Json::array({"a"}));
  EXPECT_EQ(saved["defaults"]["ext:pdf"], "so.kavo.Viewer");
}

TEST_F(Defaults, AFileThatCannotBeReadLoadsEmptyAndIsNeverReplaced) {
  for (auto unusable : kavo_test::unusable_files()) {
    SCOPED_TRACE(std::string(kavo_test::unusable_file_name(unusable)));
    kavo_test::place_unusable_file(file(), unusable);
    auto personal = PersonalDefaults::load();
    EXPECT_TRUE(personal.choices().empty());
    ASSERT_TRUE(personal.set(kind("ext:pdf"), "so.kavo.Viewer", candidates));
    auto saved = personal.save();
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("could not read " + file().string())) << saved.error();
    EXPECT_FALSE(std::filesystem::is_regular_file(file()) && std::filesystem::file_size(file()) < 1024);
  }
}

TEST_F(Defaults, ASaveThatWouldOutgrowTheReadersIsRefused) {
  // Compact, the foreign member is small; saved indented, it is not.
  const std::string before =
      R"({"defaults": {"ext:txt": "so.kavo.Editor"}, "history": )" + kavo_test::swelling_json_value() + "}";
  kavo_test::write_file(file(), before);
  auto personal = PersonalDefaults::load();
  ASSERT_TRUE(personal.set(kind("ext:pdf"), "so.kavo.Viewer", candidates));
  auto saved = personal.save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(),
            "could not write " + file().string() + ": it is larger than 16 MiB, more than can be read back");
  EXPECT_EQ(kavo_test::read_file(file()), before);
}

TEST_F(Defaults, AMalformedFileLoadsEmptyAndIsKeptBesideItAtTheFirstSave) {
  logging::Capture log;
  for (const std::string bytes : {"{not json", "[1, 2]", R"({"defaults": []})"}) {
    std::filesystem::remove_all(file().parent_path());
    kavo_test::write_file(file(), bytes);
    auto personal = PersonalDefaults::load();
    EXPECT_TRUE(personal.choices().empty()) << bytes;
    // Loading alone moves nothing.
    EXPECT_EQ(kavo_test::read_file(file()), bytes);
    ASSERT_TRUE(personal.set(kind("ext:pdf"), "so.kavo.Viewer", candidates));
    ASSERT_TRUE(personal.save());
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
      if (entry.path().filename().string().starts_with("default-apps.json.invalid-")) {
        kept.push_back(entry.path());
      }
    }
    ASSERT_EQ(kept.size(), 1u) << bytes;
    EXPECT_EQ(kavo_test::read_file(kept.front()), bytes);
    EXPECT_EQ(PersonalDefaults::load().choice(kind("ext:pdf")), "so.kavo.Viewer");
  }
}

TEST_F(Defaults, AFailedSaveKeepsTheChoiceInMemoryAndReportsTheError) {
  std::filesystem::create_directories(file());
  auto personal = PersonalDefaults::load();
  EXPECT_TRUE(personal.choices().empty());
  ASSERT_TRUE(personal.set(kind("ext:pdf"), "so.kavo.Viewer", candidates));
  EXPECT_FALSE(personal.save());
  EXPECT_EQ(personal.choice(kind("ext:pdf")), "so.kavo.Viewer");
  std::filesystem::remove(file());
  ASSERT_TRUE(personal.save());
  EXPECT_EQ(PersonalDefaults::load().choice(kind("ext:pdf")), "so.kavo.Viewer");
}
