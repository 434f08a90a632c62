#include "prefs/settings_document.hpp"

#include "prefs/document_reading.hpp"

#include <kavo_test/source_dir.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/unusable_files.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using namespace settings;
namespace fs = std::filesystem;

const fs::path golden_dir = kavo_test::source_path("apps/settings/tests/prefs/golden");

class SettingsDocument : public ::testing::Test {
protected:
  kavo_test::XdgSandbox sandbox;

  fs::path path() const { return *settings_json_path(); }
  void store(const std::string& text) const { kavo_test::write_file(path(), text); }
  std::string stored() const { return kavo_test::read_file(path()); }
};

TEST_F(SettingsDocument, LivesUnderTheConfigurationRoot) {
  ASSERT_TRUE(settings_json_path().has_value());
  EXPECT_EQ(path().filename(), "settings.json");
  EXPECT_EQ(path().parent_path().parent_path(), sandbox.config);
}

TEST_F(SettingsDocument, FirstSaveWritesTheDefaultDocument) {
  EXPECT_EQ(SettingsPrefs::load(), SettingsPrefs{});
  auto written = SettingsPrefs{}.save();
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(written->path(), path());
  EXPECT_EQ(stored(), kavo_test::read_file(golden_dir / "default_settings.json"));
  EXPECT_EQ(SettingsPrefs::load(), SettingsPrefs{});
}

TEST_F(SettingsDocument, ADocumentThatIsNoObjectIsReplacedByAFreshOne) {
  for (const char* text : {"[]", "null", "{", "7"}) {
    store(text);
    ASSERT_TRUE(SettingsPrefs::load().save().has_value());
    EXPECT_EQ(stored(), kavo_test::read_file(golden_dir / "default_settings.json")) << text;
  }
}

// What loading a stored document gives. Each row is labelled with what it shows.
struct LoadCase {
  std::string kind;
  std::string name;
  std::string text;
  std::function<bool(const SettingsPrefs&)> holds;
};

const std::string member_fallback = "member fallback";
const std::string whole_document = "whole document";
const std::string accepted_form = "accepted form";

bool all_defaults(const SettingsPrefs& prefs) {
  return prefs == SettingsPrefs{};
}

std::vector<LoadCase> load_cases() {
  return {
      {member_fallback,
       "a missing required member takes its default and the others keep theirs",
       R"({"power": {"auto_suspend": false, "lock_minutes": 1},
           "audio": {"event_sounds": false, "chat_join": true, "chat_leave": true, "balance": 0.25},
           "updates": {"auto": false, "channel": "Beta", "last_checked": "today"}})",
       [](const SettingsPrefs& p) {
         return !p.power.auto_suspend && p.power.lock_minutes == 1 && p.power.blank_minutes == 10 &&
                !p.audio.event_sounds && p.audio.balance == 0.25F && !p.updates.auto_;
       }},
      {member_fallback,
       "audio without its switches keeps its balance",
       R"({"audio": {"balance": 0.25}})",
       [](const SettingsPrefs& p) { return p.audio.balance == 0.25F && p.audio.event_sounds; }},
      {member_fallback,
       "a member of the wrong type takes its default alone",
       R"({"display": {"auto_brightness": "yes", "night_light": true}, "appearance": {"theme": "Light",
           "high_contrast": true, "reduce_motion": false, "text_scale": 1.25}})",
       [](const SettingsPrefs& p) {
         return !p.display.auto_brightness && p.display.night_light && p.appearance.theme == "Light" &&
                p.appearance.text_scale == 1.25;
       }},
      {member_fallback,
       "32.5 for an integer takes the default size and keeps the large cursor",
       R"({"accessibility": {"cursor_size": 32.5, "large_cursor": true}, "notifications": {"do_not_disturb": true}})",
       [](const SettingsPrefs& p) {
         return p.accessibility.cursor_size == 24 && p.accessibility.large_cursor && p.notifications.do_not_disturb;
       }},
      {member_fallback,
       "a rule whose priority is a text keeps the rule's other switches and every other choice",
       R"({"notifications": {"do_not_disturb": true, "per_app": {"org.mail": {"priority": "yes", "sounds": false},
           "org.chat": {"banners": false}}}})",
       [](const SettingsPrefs& p) {
         return p.notifications.do_not_disturb && !p.notifications.per_app.at("org.mail").priority &&
                p.notifications.per_app.at("org.mail").sounds == false &&
                p.notifications.per_app.at("org.chat").banners == false;
       }},
      {member_fallback,
       "a mute time before the epoch keeps the notification choices",
       R"({"notifications": {"do_not_disturb": true, "per_app": {"org.mail": {"muted_until": -5}}}})",
       [](const SettingsPrefs& p) {
         return p.notifications.do_not_disturb && p.notifications.per_app.at("org.mail").muted_until == -5;
       }},
      {member_fallback,
       "an enumeration name outside its list takes its default",
       R"({"accessibility": {"color_filter": "sepia", "sticky_keys": true}})",
       [](const SettingsPrefs& p) {
         return p.accessibility.color_filter == ColorFilter::none && p.accessibility.sticky_keys;
       }},
      {member_fallback,
       "null for a float that is not optional takes its default",
       R"({"display": {"auto_brightness": true, "night_light": false, "scale": null}})",
       [](const SettingsPrefs& p) { return p.display.auto_brightness && p.display.scale == 1.0; }},
      {member_fallback,
       "updates without last_checked keeps its channel",
       R"({"updates": {"auto": false, "channel": "Beta"}})",
       [](const SettingsPrefs& p) {
         return !p.updates.auto_ && p.updates.channel == "Beta" && p.updates.last_checked == "Never";
       }},
      {member_fallback,
       "a section that is no object gives its defaults",
       R"({"power": 7, "display": "on", "notifications": [1, 2, 3, 4, 5, 6, 7, 8, 9]})",
       [](const SettingsPrefs& p) {
         return p.power == PowerPrefs{} && p.display == DisplayPrefs{} && p.notifications == NotificationPrefs{};
       }},
      {member_fallback,
       "input in the array form is not accepted",
       R"({"input": [true, false, false, false]})",
       [](const SettingsPrefs& p) { return p.input == InputPrefs{}; }},
      {member_fallback,
       "input with a wrong type keeps every other input choice",
       R"({"input": {"natural_scroll": true, "tap_to_click": "no", "left_handed": true, "keyboard_layouts": ["de"]}})",
       [](const SettingsPrefs& p) {
         return p.input.natural_scroll && p.input.tap_to_click && p.input.left_handed &&
                p.input.keyboard_layouts == std::vector<std::string>{"us", "de"};
       }},
      {member_fallback,
       "a power member given twice keeps the section",
       R"({"power": {"auto_suspend": false, "blank_minutes": 3, "blank_minutes": 3, "suspend_minutes": 40},
           "updates": {"auto": false, "channel": "Beta", "last_checked": "today"}})",
       [](const SettingsPrefs& p) {
         return !p.power.auto_suspend && p.power.suspend_minutes == 40 && p.power.blank_minutes == 3 &&
                p.updates.channel == "Beta";
       }},
      {whole_document, "an empty array gives all defaults", "[]", all_defaults},
      {whole_document, "null gives all defaults", "null", all_defaults},
      {whole_document, "an unfinished object gives all defaults", "{", all_defaults},
      {whole_document, "an empty file gives all defaults", "", all_defaults},
      {whole_document,
       "trailing content gives all defaults",
       R"({"display": {"auto_brightness": true, "night_light": true}} x)",
       all_defaults},
      {whole_document, "nesting past any settings document gives all defaults", std::string(100000, '['), all_defaults},
      {accepted_form,
       "a record in the array form",
       R"({"audio": [false, true, true, null, "mic", 0.25], "display": [true, false, 5000]})",
       [](const SettingsPrefs& p) {
         return !p.audio.event_sounds && p.audio.input_device == "mic" && p.audio.balance == 0.25F &&
                p.display.auto_brightness && p.display.night_light_temperature == 5000;
       }},
      {accepted_form,
       "an enumeration as {\"lock\": null}",
       R"({"power": {"auto_suspend": true, "blank_minutes": 3, "lid_close_action": {"lock": null}}})",
       [](const SettingsPrefs& p) {
         return p.power.lid_close_action == PowerAction::lock && p.power.blank_minutes == 3;
       }},
      {accepted_form,
       "an integer for a float",
       R"({"display": {"auto_brightness": true, "night_light": true, "scale": 2}})",
       [](const SettingsPrefs& p) { return p.display.scale == 2.0 && p.display.night_light_temperature == 3700; }},
      {accepted_form,
       "the single natural_scroll switch of older files reaches touchpad and mouse",
       R"({"input": {"natural_scroll": true}})",
       [](const SettingsPrefs& p) {
         return p.input.natural_scroll && p.input.touchpad_natural_scroll == true &&
                p.input.mouse_natural_scroll == true;
       }},
      {accepted_form,
       "own scroll switches win over natural_scroll, and null counts as missing",
       R"({"input": {"natural_scroll": true, "touchpad_natural_scroll": false, "mouse_natural_scroll": null}})",
       [](const SettingsPrefs& p) {
         return p.input.touchpad_natural_scroll == false && p.input.mouse_natural_scroll == true;
       }},
      {accepted_form,
       "input without natural_scroll gets touchpad on and mouse off",
       R"({"input": {"touchpad_natural_scroll": null}})",
       [](const SettingsPrefs& p) {
         return !p.input.natural_scroll && p.input.touchpad_natural_scroll == true &&
                p.input.mouse_natural_scroll == false;
       }},
      {accepted_form,
       "input without a layout list keeps only its active layout",
       R"({"input": {"keyboard_layout": "de"}})",
       [](const SettingsPrefs& p) {
         return p.input.keyboard_layout == "de" && p.input.keyboard_layouts == std::vector<std::string>{"de"};
       }},
      {accepted_form,
       "a legacy layouts member keeps the default list",
       R"({"input": {"keyboard_layout": "de", "layouts": ["fr"]}})",
       [](const SettingsPrefs& p) {
         return p.input.keyboard_layouts == std::vector<std::string>{"de", "us"};
       }},
      {accepted_form,
       "a stored layout list is normalised",
       R"({"input": {"keyboard_layout": "", "keyboard_layouts": ["fr", "", "fr", "de"]}})",
       [](const SettingsPrefs& p) {
         return p.input.keyboard_layout == "fr" && p.input.keyboard_layouts == std::vector<std::string>{"fr", "de"};
       }},
      {accepted_form,
       "a section given twice keeps the later one",
       R"({"updates": {"auto": true, "channel": "A", "last_checked": "x"},
           "updates": {"auto": true, "channel": "B", "last_checked": "y"}})",
       [](const SettingsPrefs& p) { return p.updates.channel == "B"; }},
  };
}

TEST_F(SettingsDocument, LoadsSectionBySection) {
  for (const auto& c : load_cases()) {
    store(c.text);
    EXPECT_TRUE(c.holds(SettingsPrefs::load())) << c.kind << ": " << c.name;
    EXPECT_TRUE(c.holds(SettingsPrefs::parse(c.text))) << c.kind << ": " << c.name;
  }
}

TEST_F(SettingsDocument, SaveKeepsWhatItDoesNotOwnInPlace) {
  store(R"({
  "zeta": [1, 2.5, {"deep": null}],
  "appearance": {"accent": "blue", "theme": "Light", "wallpaper": "dunes.png"},
  "locale": {"currency": "EUR"},
  "power": "broken",
  "version": 0
})");
  SettingsPrefs prefs = SettingsPrefs::load();
  prefs.appearance.theme = "Dark";
  prefs.appearance.ui_scale = 1.5;
  ASSERT_TRUE(prefs.save().has_value());
  auto root = nlohmann::ordered_json::parse(stored());
  std::vector<std::string> keys;
  for (const auto& [key, value] : root.items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"zeta",
                                      "appearance",
                                      "locale",
                                      "power",
                                      "version",
                                      "audio",
                                      "display",
                                      "input",
                                      "updates",
                                      "notifications",
                                      "accessibility"}));
  EXPECT_EQ(root["zeta"].dump(), R"([1,2.5,{"deep":null}])");
  EXPECT_EQ(root["appearance"].dump(),
            R"({"accent":"blue","theme":"Dark","wallpaper":"dunes.png","high_contrast":false,)"
            R"("reduce_motion":false,"text_scale":1.0,"ui_scale":1.5})");
  EXPECT_EQ(root["locale"].dump(), R"({"currency":"EUR"})");
  EXPECT_EQ(root["version"], 1);
  EXPECT_EQ(root["power"]["blank_minutes"], 10);
}

TEST_F(SettingsDocument, AnAppearanceThatIsNoObjectBecomesTheRecord) {
  store(R"({"appearance": "Dark"})");
  ASSERT_TRUE(SettingsPrefs::load().save().has_value());
  EXPECT_EQ(nlohmann::ordered_json::parse(stored())["appearance"].dump(),
            R"({"theme":"Dark","high_contrast":false,"reduce_motion":false,"text_scale":1.0,"ui_scale":1.0})");
}

TEST_F(SettingsDocument, LocaleAndSectionsKeepEachOther) {
  Locale locale;
  locale.currency = Currency::GBP;
  locale.time_format = HourCycle::H12;
  EXPECT_EQ(load_locale(), std::nullopt);
  ASSERT_TRUE(save_locale(locale).has_value());
  EXPECT_EQ(load_locale(), locale);
  EXPECT_EQ(SettingsPrefs::load(), SettingsPrefs{});

  SettingsPrefs prefs;
  prefs.power.blank_minutes = 3;
  prefs.notifications.per_app["org.mail"].priority = true;
  ASSERT_TRUE(prefs.save().has_value());
  EXPECT_EQ(load_locale(), locale);

  locale.first_day_of_week = FirstDayOfWeek::Sunday;
  ASSERT_TRUE(save_locale(locale).has_value());
  EXPECT_EQ(load_locale(), locale);
  EXPECT_EQ(SettingsPrefs::load(), prefs);

  auto text = stored();
  EXPECT_TRUE(text.starts_with("{\n  \"version\": 1,\n  \"locale\": {\n    \"currency\": \"GBP\",")) << text;
  EXPECT_NE(text.back(), '\n');
}

TEST_F(SettingsDocument, LocaleReadsMemberByMember) {
  for (const char* text : {"{", "[]", R"({"locale": null})", R"({"locale": "EUR"})"}) {
    store(text);
    EXPECT_EQ(load_locale(), std::nullopt) << text;
    EXPECT_EQ(parse_locale(text), std::nullopt) << text;
  }
  store(R"({"locale": {"currency": "XXX", "time_format": "H12"}})");
  EXPECT_EQ(load_locale(), (Locale{.time_format = HourCycle::H12}));
  store(R"({"locale": {"currency": "EUR", "currency": "EUR"}})");
  EXPECT_EQ(load_locale(), Locale{Currency::EUR});
  EXPECT_EQ(parse_locale(R"({"locale": {}})"), Locale{});
  EXPECT_EQ(parse_locale(R"({"locale": ["EUR", "EU"]})")->date_format, DateFormat::EU);
  const auto elsewhere =
      parse_locale(R"({"audio": {"mono": true, "mono": false}, "locale": {"first_day_of_week": {"Sunday": null}}})");
  ASSERT_TRUE(elsewhere) << "only the locale's own members count";
  EXPECT_EQ(elsewhere->first_day_of_week, FirstDayOfWeek::Sunday);
}

TEST_F(SettingsDocument, ANonFiniteValueIsRefusedAndTheFileUnchanged) {
  SettingsPrefs prefs;
  prefs.display.scale = 2.0;
  ASSERT_TRUE(prefs.save().has_value());
  const std::string before = stored();

  prefs.display.scale = std::nan("");
  auto written = prefs.save();
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "display.scale is not a finite number");

  prefs.display.scale = 2.0;
  prefs.input.touchpad_pointer_speed = -std::numeric_limits<double>::infinity();
  EXPECT_EQ(prefs.save().error(), "input.touchpad_pointer_speed is not a finite number");

  prefs.input.touchpad_pointer_speed.reset();
  prefs.appearance.theme = "Dark\xff";
  EXPECT_EQ(prefs.save().error(), "appearance.theme is not valid UTF-8 text");
  EXPECT_EQ(stored(), before);
}

// Lowers the file-size limit for the length of a scope, so that a write stops
// part way as on a full disk.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous);
    previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = previous;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);
  }

private:
  rlimit previous{};
  void (*previous_handler)(int) = nullptr;
};

TEST_F(SettingsDocument, AWriteThatFailsMidwayLeavesThePreviousFile) {
  store(R"({"locale": {"currency": "JPY"}, "mine": true})");
  const std::string before = stored();
  SettingsPrefs prefs;
  prefs.audio.balance = 0.7F;
  std::expected<file_writer::Write, std::string> written = std::unexpected(std::string("not written"));
  {
    FileSizeLimit limit(256);
    written = prefs.save();
  }
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("File too large"), std::string::npos) << written.error();
  EXPECT_EQ(stored(), before);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(path().parent_path())) {
    left.push_back(entry.path().filename());
  }
  EXPECT_EQ(left, std::vector<fs::path>{"settings.json"});
}

TEST_F(SettingsDocument, AFileThatCannotBeReadIsNotOverwritten) {
  fs::create_directories(path());
  auto written = SettingsPrefs{}.save();
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("could not read"), std::string::npos) << written.error();
  EXPECT_TRUE(fs::is_directory(path()));
  EXPECT_FALSE(save_locale(Locale{}).has_value());
}

TEST_F(SettingsDocument, WithoutAConfigurationRootThereIsNoDocument) {
  kavo_test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(settings_json_path(), std::nullopt);
  EXPECT_EQ(SettingsPrefs::load(), SettingsPrefs{});
  EXPECT_EQ(SettingsPrefs{}.save().error(), "no config dir");
  EXPECT_EQ(save_locale(Locale{}).error(), "no config dir");
  EXPECT_EQ(load_locale(), std::nullopt);
}

TEST_F(SettingsDocument, SavingKeepsTheFilesMode) {
  struct ScopedUmask {
    mode_t previous = ::umask(027);
    ~ScopedUmask() { ::umask(previous); }
  } umask;
  ASSERT_TRUE(SettingsPrefs{}.save().has_value());
  EXPECT_EQ(fs::status(path()).permissions(), fs::perms(0640));
  fs::permissions(path(), fs::perms(0604));
  ASSERT_TRUE(SettingsPrefs{}.save().has_value());
  ASSERT_TRUE(save_locale(Locale{}).has_value());
  EXPECT_EQ(fs::status(path()).permissions(), fs::perms(0604));
}

} // namespace

namespace {

std::vector<fs::path> kept_copies(const fs::path& folder) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("settings.json.invalid-")) {
      kept.push_back(entry.path());
    }
  }
  return kept;
}

} // namespace

TEST_F(SettingsDocument, ADocumentThatDoesNotParseIsKeptBeforeASaveReplacesIt) {
  const std::string typo = "{\n"
                           "  \"locale\": {\"currency\": \"JPY\"},\n"
                           "  \"appearance\": {\"theme\": \"Light\", \"high_contrast\": true,},\n"
                           "  \"dotfiles\": {\"synced\": true}\n"
                           "}";
  store(typo);
  ::chmod(path().c_str(), 0640);
  logging::Capture capture;
  SettingsPrefs prefs;
  prefs.power.blank_minutes = 3;

  auto written = prefs.save();
  ASSERT_TRUE(written.has_value()) << written.error();

  auto kept = kept_copies(path().parent_path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kavo_test::read_file(kept[0]), typo) << "the old bytes are kept byte for byte";
  struct stat kept_stat {};
  ::stat(kept[0].c_str(), &kept_stat);
  EXPECT_EQ(kept_stat.st_mode & 07777, 0640u);
  auto saved = nlohmann::ordered_json::parse(stored());
  EXPECT_EQ(saved["power"]["blank_minutes"], 3);
  EXPECT_EQ(SettingsPrefs::load(), prefs);

  auto warnings = capture.with_message(unparsable_kept_warning);
  ASSERT_EQ(warnings.size(), 1u);
  ASSERT_NE(warnings[0].field("path"), nullptr);
  ASSERT_NE(warnings[0].field("kept"), nullptr);
  EXPECT_EQ(*warnings[0].field("path"), path().string());
  EXPECT_EQ(*warnings[0].field("kept"), kept[0].string());

  // The document parses now: the next save keeps nothing more.
  ASSERT_TRUE(save_locale(Locale{}).has_value());
  EXPECT_EQ(kept_copies(path().parent_path()).size(), 1u);
  EXPECT_EQ(capture.with_message(unparsable_kept_warning).size(), 1u);
}

TEST_F(SettingsDocument, WhichStoredTextsAreKeptBeforeTheyAreReplaced) {
  struct Case {
    std::string name;
    std::optional<std::string> text;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, false},
      {"an empty file", "", false},
      {"an object", R"({"mine": 1})", false},
      {"cut short", "{", true},
      {"an array", "[]", true},
      {"null", "null", true},
      {"a number", "7", true},
      {"not UTF-8", "{\"theme\": \"\xff\"}", true},
  };
  for (bool locale : {false, true}) {
    for (const auto& c : cases) {
      std::error_code ec;
      fs::remove_all(path().parent_path(), ec);
      if (c.text) {
        store(*c.text);
      }
      auto written = locale ? save_locale(Locale{}) : SettingsPrefs{}.save();
      ASSERT_TRUE(written.has_value()) << c.name << ": " << written.error();
      auto kept = kept_copies(path().parent_path());
      ASSERT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name << (locale ? " (locale)" : "");
      if (c.kept) {
        EXPECT_EQ(kavo_test::read_file(kept[0]), *c.text) << c.name;
      }
    }
  }
}

TEST_F(SettingsDocument, WhenNoCopyCanBeKeptTheDocumentIsNotReplaced) {
  // Larger than the file system lets a file grow: the copy cannot be made.
  const std::string typo = R"({"locale": {"currency": "JPY"}, "notes": ")" + std::string(8192, 'n') + "\",}";
  store(typo);
  std::expected<file_writer::Write, std::string> written = std::unexpected(std::string("not written"));
  {
    FileSizeLimit limit(4096);
    written = SettingsPrefs{}.save();
  }
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().starts_with("could not keep a copy of " + path().string())) << written.error();
  EXPECT_EQ(stored(), typo);
}

TEST_F(SettingsDocument, ASymlinkedDocumentIsSavedThroughTheLink) {
  auto dotfiles = sandbox.config / "dotfiles" / "settings.json";
  kavo_test::write_file(dotfiles, R"({"locale": {"currency": "CHF"}, "dotfiles": "mine"})");
  fs::create_directories(path().parent_path());
  fs::create_symlink(dotfiles, path());

  SettingsPrefs prefs;
  prefs.updates.channel = "Beta";
  ASSERT_TRUE(prefs.save().has_value());
  ASSERT_TRUE(save_locale(Locale{Currency::EUR}).has_value());

  EXPECT_TRUE(fs::is_symlink(path()));
  EXPECT_EQ(fs::read_symlink(path()), dotfiles);
  auto target = nlohmann::ordered_json::parse(kavo_test::read_file(dotfiles));
  EXPECT_EQ(target["updates"]["channel"], "Beta");
  EXPECT_EQ(target["locale"]["currency"], "EUR");
  EXPECT_EQ(target["dotfiles"], "mine");
}

namespace {

// One member in each section that does not read back, beside members this
// version does not know.
const std::string mixed_document = R"({
  "version": 1,
  "locale": {"currency": "CHF", "calendar": "gregorian"},
  "audio": {"event_sounds": false, "chat_join": true, "chat_leave": true, "balance": "left", "mono_output": true},
  "display": {"auto_brightness": "yes", "night_light": true, "night_light_temperature": 4200, "hdr_boost": 2},
  "input": {"left_handed": true, "pointer_speed": "fast", "keyboard_layouts": ["us", "de"], "future": [1]},
  "power": {"auto_suspend": true, "blank_minutes": 7, "suspend_minutes": 45, "lock_minutes": -1},
  "updates": {"auto": false, "channel": "Beta", "last_checked": 12},
  "appearance": {"theme": "Nord", "high_contrast": "no", "reduce_motion": true, "text_scale": 1.25, "accent": "teal"},
  "notifications": {"do_not_disturb": "yes", "show_banners": false,
                    "focus": {"enabled": true, "weekdays": 31, "start_minute": "late", "mood": "calm"},
                    "per_app": {"org.mail": {"banners": false, "priority": "high", "snooze": 5},
                                "org.chat": {"sounds": false}}},
  "accessibility": {"sticky_keys": true, "cursor_size": 32.5, "magnifier_zoom": 2},
  "dotfiles": {"synced": true}
})";

} // namespace

TEST_F(SettingsDocument, AMemberThatDoesNotReadBackCostsOnlyItselfAndTheFileIsKeptFirst) {
  store(mixed_document);
  logging::Capture capture;
  SettingsPrefs prefs = SettingsPrefs::load();
  prefs.appearance.theme = "Light";
  ASSERT_TRUE(prefs.save().has_value());

  auto kept = kept_copies(path().parent_path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kavo_test::read_file(kept[0]), mixed_document);
  auto warnings = capture.with_message(unread_members_kept_warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("path"), path().string());
  EXPECT_EQ(*warnings[0].field("kept"), kept[0].string());
  for (const char* member : {"audio.balance",
                             "display.auto_brightness",
                             "input.pointer_speed",
                             "power.lock_minutes",
                             "updates.last_checked",
                             "appearance.high_contrast",
                             "notifications.do_not_disturb",
                             "notifications.focus.start_minute",
                             "notifications.per_app.org.mail.priority",
                             "accessibility.cursor_size"}) {
    EXPECT_NE(warnings[0].field("members")->find(member), std::string::npos) << member;
  }

  auto saved = nlohmann::ordered_json::parse(stored());
  EXPECT_EQ(saved["appearance"]["theme"], "Light");
  EXPECT_EQ(saved["appearance"]["reduce_motion"], true);
  EXPECT_EQ(saved["audio"]["mono_output"], true);
  EXPECT_EQ(saved["display"]["night_light"], true);
  EXPECT_EQ(saved["display"]["night_light_temperature"], 4200);
  EXPECT_EQ(saved["input"]["left_handed"], true);
  EXPECT_EQ(saved["input"]["keyboard_layouts"], nlohmann::ordered_json::array({"us", "de"}));
  EXPECT_EQ(saved["power"]["suspend_minutes"], 45);
  EXPECT_EQ(saved["power"]["blank_minutes"], 7);
  EXPECT_EQ(saved["updates"]["channel"], "Beta");
  EXPECT_EQ(saved["notifications"]["show_banners"], false);
  EXPECT_EQ(saved["notifications"]["focus"]["enabled"], true);
  EXPECT_EQ(saved["notifications"]["focus"]["weekdays"], 31);
  EXPECT_EQ(saved["notifications"]["per_app"]["org.mail"]["banners"], false);
  EXPECT_EQ(saved["notifications"]["per_app"]["org.chat"]["sounds"], false);
  EXPECT_EQ(saved["accessibility"]["sticky_keys"], true);
  EXPECT_EQ(saved["accessibility"]["magnifier_zoom"], 2);
  // What this version does not know stays, nested members too.
  EXPECT_EQ(saved["display"]["hdr_boost"], 2);
  EXPECT_EQ(saved["input"]["future"], nlohmann::ordered_json::array({1}));
  EXPECT_EQ(saved["appearance"]["accent"], "teal");
  EXPECT_EQ(saved["notifications"]["focus"]["mood"], "calm");
  EXPECT_EQ(saved["notifications"]["per_app"]["org.mail"]["snooze"], 5);
  EXPECT_EQ(saved["locale"]["calendar"], "gregorian");
  EXPECT_EQ(saved["dotfiles"]["synced"], true);

  // Everything reads back now: the next save keeps no other copy.
  prefs.appearance.theme = "Dark";
  ASSERT_TRUE(prefs.save().has_value());
  EXPECT_EQ(kept_copies(path().parent_path()).size(), 1u);
}

TEST_F(SettingsDocument, AWriterKeepsTheFileOnlyForTheSectionsItWrites) {
  store(R"({"display": {"auto_brightness": "yes", "night_light": true}, "locale": {"currency": "CHF"}})");
  ASSERT_TRUE(save_locale(Locale{Currency::EUR}).has_value());
  EXPECT_TRUE(kept_copies(path().parent_path()).empty()) << "the display section is not written";
  EXPECT_EQ(nlohmann::ordered_json::parse(stored())["display"]["auto_brightness"], "yes");

  store(R"({"locale": {"currency": "CHF", "currency": "GBP", "era": "CE"}})");
  ASSERT_TRUE(save_locale(Locale{Currency::EUR}).has_value());
  EXPECT_EQ(kept_copies(path().parent_path()).size(), 1u) << "a member written twice";
  EXPECT_EQ(nlohmann::ordered_json::parse(stored())["locale"]["era"], "CE");

  // An array that holds the members in order reads whole, but its values
  // are written back as an object: the array is kept beside it first.
  store(R"({"locale": ["CHF", "EU", "H12"]})");
  auto locale = load_locale();
  ASSERT_EQ(locale, (Locale{.currency = Currency::CHF, .date_format = DateFormat::EU, .time_format = HourCycle::H12}));
  locale->first_day_of_week = FirstDayOfWeek::Sunday;
  ASSERT_TRUE(save_locale(*locale).has_value());
  EXPECT_EQ(kept_copies(path().parent_path()).size(), 2u);
  EXPECT_EQ(load_locale(), locale);
}

TEST_F(SettingsDocument, WhatIsNoSmallRegularFileReadsAsDefaultsAndIsNeverReplaced) {
  for (auto kind : kavo_test::unusable_files()) {
    SCOPED_TRACE(std::string(kavo_test::unusable_file_name(kind)));
    kavo_test::place_unusable_file(path(), kind);
    logging::Capture capture;
    EXPECT_EQ(SettingsPrefs::load(), SettingsPrefs{});
    EXPECT_EQ(load_locale(), std::nullopt);
    auto warnings = capture.with_message(unreadable_document_warning);
    ASSERT_EQ(warnings.size(), 1u) << "one warning for the file as it stands";
    EXPECT_EQ(*warnings[0].field("path"), path().string());

    auto written = SettingsPrefs{}.save();
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().starts_with("could not read " + path().string())) << written.error();
    EXPECT_FALSE(save_locale(Locale{}).has_value());
    const auto left = fs::status(path());
    EXPECT_EQ(left.type(),
              kind == kavo_test::UnusableFile::folder ? fs::file_type::directory
              : kind == kavo_test::UnusableFile::fifo ? fs::file_type::fifo
                                                      : fs::file_type::regular);
    if (kind == kavo_test::UnusableFile::huge) {
      EXPECT_EQ(fs::file_size(path()), kavo_test::huge_file_size);
    }
  }
}

TEST_F(SettingsDocument, TheFileIsParsedOncePerChange) {
  store(R"({"display": {"auto_brightness": "yes", "night_light": true}})");
  logging::Capture capture;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(SettingsPrefs::load().display.night_light);
  }
  EXPECT_EQ(capture.with_message(unread_members_warning).size(), 1u);

  // Another program's change of the same length in the same file, within
  // the same instant.
  store(R"({"display": {"auto_brightness": "yes", "night_light": true, "night_light_temperature": 4000}})");
  EXPECT_EQ(SettingsPrefs::load().display.night_light_temperature, 4000u);
  store(R"({"display": {"auto_brightness": "yes", "night_light": true, "night_light_temperature": 5000}})");
  EXPECT_EQ(SettingsPrefs::load().display.night_light_temperature, 5000u);
  EXPECT_EQ(capture.with_message(unread_members_warning).size(), 3u);

  SettingsPrefs prefs = SettingsPrefs::load();
  prefs.display.night_light_temperature = 3000;
  ASSERT_TRUE(prefs.save().has_value());
  EXPECT_EQ(SettingsPrefs::load().display.night_light_temperature, 3000u) << "its own write is read again";
}

namespace {

// A save that changes nothing the stored edge is in.
struct UnrelatedSave {
  std::string name;
  std::function<std::expected<file_writer::Write, std::string>()> save;
  // The change as a reader sees it afterwards.
  std::function<void(SettingsPrefs&, std::optional<Locale>&)> change;
};

UnrelatedSave locale_save() {
  return {"a locale save",
          [] { return save_locale(Locale{Currency::EUR}); },
          [](SettingsPrefs&, std::optional<Locale>& locale) { locale = Locale{Currency::EUR}; }};
}

UnrelatedSave theme_save() {
  return {"a theme save",
          [] {
            auto saved = save_prefs_section(&SettingsPrefs::appearance, [](AppearancePrefs& a) { a.theme = "Dark"; });
            return saved ? std::expected<file_writer::Write, std::string>(saved->write)
                         : std::unexpected(saved.error());
          },
          [](SettingsPrefs& prefs, std::optional<Locale>&) { prefs.appearance.theme = "Dark"; }};
}

} // namespace

TEST_F(SettingsDocument, WhatAnUnrelatedSaveWouldLoseIsKeptBesideTheDocumentAndNamed) {
  struct Case {
    std::string name;
    std::string text;
    UnrelatedSave save;
    std::string_view warning;
    // The field of the warning that names the edge, and a piece of its value.
    std::string field;
    std::string named;
    std::function<bool(const SettingsPrefs&, const std::optional<Locale>&)> read;
  };
  const std::vector<Case> cases = {
      {"a section written twice at the root",
       R"({"locale": {"currency": "CHF"}, "power": {"blank_minutes": 3, "suspend_minutes": 40},
           "updates": {"channel": "Beta"}, "power": {"blank_minutes": 7}})",
       locale_save(),
       unread_members_kept_warning,
       "members",
       "power (written twice)",
       [](const SettingsPrefs& p, const std::optional<Locale>&) {
         return p.power.blank_minutes == 7 && p.power.suspend_minutes == PowerPrefs{}.suspend_minutes &&
                p.updates.channel == "Beta";
       }},
      {"the locale written twice at the root",
       R"({"locale": {"currency": "CHF"}, "locale": {"currency": "GBP"}, "power": {"blank_minutes": 3}})",
       theme_save(),
       unread_members_kept_warning,
       "members",
       "locale (written twice)",
       [](const SettingsPrefs& p, const std::optional<Locale>& l) {
         return l == Locale{Currency::GBP} && p.power.blank_minutes == 3;
       }},
      {"a notification rule written twice",
       R"({"notifications": {"do_not_disturb": true, "per_app": {"org.mail": {"banners": false},
           "org.chat": {"badges": false}, "org.mail": {"sounds": false}}}})",
       locale_save(),
       unread_members_kept_warning,
       "members",
       "notifications.per_app.org.mail (written twice)",
       [](const SettingsPrefs& p, const std::optional<Locale>&) {
         const auto& mail = p.notifications.per_app.at("org.mail");
         return p.notifications.do_not_disturb && mail.sounds == false && !mail.banners &&
                p.notifications.per_app.at("org.chat").badges == false;
       }},
      {"focus days written twice",
       R"({"notifications": {"focus": {"enabled": true, "weekdays": 31, "weekdays": 96}}})",
       theme_save(),
       unread_members_kept_warning,
       "members",
       "notifications.focus.weekdays (written twice)",
       [](const SettingsPrefs& p, const std::optional<Locale>&) {
         return p.notifications.focus.enabled && p.notifications.focus.weekdays == 96;
       }},
      {"a member written twice in a section the save does not write",
       R"({"accessibility": {"sticky_keys": true, "sticky_keys": false, "large_cursor": true}})",
       locale_save(),
       unread_members_kept_warning,
       "members",
       "accessibility.sticky_keys (written twice)",
       [](const SettingsPrefs& p, const std::optional<Locale>&) {
         return !p.accessibility.sticky_keys && p.accessibility.large_cursor;
       }},
      {"a member this version does not know written twice",
       R"({"dotfiles": {"synced": true, "synced": false}, "display": {"night_light": true}})",
       theme_save(),
       unread_members_kept_warning,
       "members",
       "dotfiles.synced (written twice)",
       [](const SettingsPrefs& p, const std::optional<Locale>&) { return p.display.night_light; }},
      {"the locale written as an array longer than its record",
       R"({"locale": ["GBP", "EU", "H12", "Imperial", "DecimalComma", "Sunday", "CE"], "power": {"blank_minutes": 3}})",
       locale_save(),
       unread_members_kept_warning,
       "members",
       "locale",
       [](const SettingsPrefs& p, const std::optional<Locale>& l) {
         return l == std::nullopt && p.power.blank_minutes == 3;
       }},
      {"the locale written as the array of its values",
       R"({"locale": ["GBP", "EU", "H12"], "power": {"blank_minutes": 3}})",
       locale_save(),
       unread_members_kept_warning,
       "members",
       "locale (written as an array)",
       [](const SettingsPrefs& p, const std::optional<Locale>& l) {
         return l == Locale{.currency = Currency::GBP, .date_format = DateFormat::EU, .time_format = HourCycle::H12} &&
                p.power.blank_minutes == 3;
       }},
      {"the locale written as an empty array",
       R"({"locale": []})",
       locale_save(),
       unread_members_kept_warning,
       "members",
       "locale (written as an array)",
       [](const SettingsPrefs&, const std::optional<Locale>& l) { return l == Locale{}; }},
      {"the locale written as an array with a member that does not read back",
       R"({"locale": ["GBP", "Julian", "H12"]})",
       locale_save(),
       unread_members_kept_warning,
       "members",
       "locale.date_format",
       [](const SettingsPrefs&, const std::optional<Locale>& l) {
         return l == Locale{.currency = Currency::GBP, .time_format = HourCycle::H12};
       }},
      {"a document of a later version",
       R"({"version": 99, "locale": {"currency": "CHF"}, "display": {"night_light": true, "glow": 2}})",
       theme_save(),
       newer_version_kept_warning,
       "version",
       "99",
       [](const SettingsPrefs& p, const std::optional<Locale>& l) {
         return p.display.night_light && l == Locale{Currency::CHF};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " (" + c.save.name + ")");
    std::error_code ec;
    fs::remove_all(path().parent_path(), ec);
    store(c.text);
    auto expected = SettingsPrefs::load();
    auto expected_locale = load_locale();
    ASSERT_TRUE(c.read(expected, expected_locale)) << "as read before the save";
    c.save.change(expected, expected_locale);

    logging::Capture capture;
    auto saved = c.save.save();
    ASSERT_TRUE(saved.has_value()) << saved.error();

    auto kept = kept_copies(path().parent_path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kavo_test::read_file(kept[0]), c.text);
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, c.warning);
    EXPECT_EQ(*events[0].field("path"), path().string());
    EXPECT_EQ(*events[0].field("kept"), kept[0].string());
    ASSERT_NE(events[0].field(c.field), nullptr);
    EXPECT_NE(events[0].field(c.field)->find(c.named), std::string::npos) << *events[0].field(c.field);

    EXPECT_EQ(SettingsPrefs::load(), expected) << "the values a reader took are the ones written";
    EXPECT_EQ(load_locale(), expected_locale);
    EXPECT_EQ(nlohmann::ordered_json::parse(stored())["version"], 1);

    // The document reads back whole now: the next save keeps nothing more.
    ASSERT_TRUE(c.save.save().has_value());
    EXPECT_EQ(kept_copies(path().parent_path()).size(), 1u);
  }
}

TEST_F(SettingsDocument, MembersWrittenTwiceAreNamedWhenTheDocumentIsRead) {
  store(R"({"power": {"blank_minutes": 3}, "power": {"blank_minutes": 7},
            "notifications": {"per_app": {"org.mail": {}, "org.mail": {"sounds": false, "sounds": true}}}})");
  logging::Capture capture;
  EXPECT_EQ(SettingsPrefs::load().power.blank_minutes, 7u);
  auto warnings = capture.with_message(unread_members_warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("members"),
            "power (written twice), notifications.per_app.org.mail (written twice), "
            "notifications.per_app.org.mail.sounds (written twice)");
}
