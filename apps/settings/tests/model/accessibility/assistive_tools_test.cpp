/*
 * Checks how the speech engine and the on-screen keyboard are detected. The engine is looked up in
 * a search path made of temporary directories holding empty files, directories and links. The
 * keyboard is looked up among the packages of a device description that is rewritten for each
 * case.
 */
#include "model/accessibility/assistive_tools.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace settings {
namespace {

namespace fs = std::filesystem;

TEST(AssistiveTools, SpeechEngineIsTheFirstProgramFoundInEngineOrder) {
  kavo_test::TempDir root;
  const fs::path espeak_only = root / "espeak";
  const fs::path dispatcher_dir = root / "dispatcher-dir";
  const fs::path linked = root / "linked";
  const fs::path both = root / "both";
  kavo_test::write_file(espeak_only / "espeak-ng", "");
  kavo_test::write_file(both / "espeak-ng", "");
  kavo_test::write_file(both / "speech-dispatcher", "");
  // A directory bears the engine's name here, so a bare check that the name exists would report an
  // engine that cannot be run.
  fs::create_directories(dispatcher_dir / "speech-dispatcher");
  fs::create_directories(linked);
  fs::create_symlink(espeak_only / "espeak-ng", linked / "espeak-ng");
  // The link for the preferred engine points nowhere, so the lookup has to move on to the working
  // espeak-ng link beside it.
  fs::create_symlink(root / "missing", linked / "speech-dispatcher");

  struct Case {
    std::string name;
    std::optional<std::string> search_path;
    std::optional<std::string_view> engine;
  };
  // When both programs are present Speech Dispatcher wins, so engine order decides. The path with
  // "::" has an absent directory and an empty element before the useful one, and neither may stop
  // the search.
  const std::vector<Case> cases = {
      {"only espeak-ng", espeak_only.string(), "eSpeak NG"},
      {"both engines", both.string(), "Speech Dispatcher"},
      {"a directory named like the engine does not count",
       dispatcher_dir.string() + ":" + espeak_only.string(),
       "eSpeak NG"},
      {"links are followed and dangling ones skipped", linked.string(), "eSpeak NG"},
      {"later directories are searched", (root / "absent").string() + "::" + both.string(), "Speech Dispatcher"},
      {"no engine", dispatcher_dir.string(), std::nullopt},
      {"no search path", std::nullopt, std::nullopt},
  };
  for (const auto& test : cases) {
    // The view points into the string held by the case, which outlives the call. An absent path
    // stays absent and is not turned into an empty one.
    auto path = test.search_path ? std::optional<std::string_view>(*test.search_path) : std::nullopt;
    EXPECT_EQ(speech_engine_name(path), test.engine) << test.name;
  }
}

// The kind is placed inside quotes, while the entrypoint is inserted as raw JSON and must be a
// complete value such as "{}". A package with a null manifest comes first, so the lookup has to
// get past it to reach the keyboard.
std::string osk_device(const std::string& kind, const std::string& entrypoint) {
  return R"({"launcher": {"packages": [
      {"package_id": "so.kavo.broken", "manifest_location": "/b", "manifest": null},
      {"package_id": "so.kavo.osk", "manifest_location": "/osk",
       "manifest": {"kind": ")" +
         kind + R"(", "entrypoint": )" + entrypoint + "}}]}}";
}

TEST(AssistiveTools, OnScreenKeyboardNeedsTheServicePackageWithAGraphicalProgram) {
  kavo_test::XdgSandbox sandbox;
  struct Case {
    std::string name;
    std::string device;
    bool found;
  };
  // Package id, kind and graphical program must all fit. A registry that fails to list counts as
  // no keyboard and not as an error.
  const std::vector<Case> cases = {
      {"a service with a graphical program", osk_device("service", R"({"gui_bin": "/usr/libexec/kavo-osk"})"), true},
      {"another kind", osk_device("app", R"({"gui_bin": "/usr/libexec/kavo-osk"})"), false},
      {"no graphical program", osk_device("service", "{}"), false},
      {"the registry cannot be listed",
       R"({"launcher": {"packages": []}, "faults": {"launcher.list_installed": "locked"}})",
       false},
  };
  for (const auto& test : cases) {
    kavo_test::write_device(sandbox, test.device);
    EXPECT_EQ(find_on_screen_keyboard(), test.found) << test.name;
  }
}

} // namespace
} // namespace settings
