/*
 * Finds out whether a speech engine and an on-screen keyboard are installed. The speech check
 * walks the search path once per engine until one is found; the keyboard check goes from the
 * package registry to the package's manifest. No result is kept here, so each call looks again.
 */
#include "model/accessibility/assistive_tools.hpp"

#include <launcher/manifest.hpp>
#include <launcher/registry.hpp>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace settings {
namespace {

struct SpeechEngine {
  std::string_view program;
  std::string_view display_name;
};

// The order is a preference: the first engine wins even when the second lies in an earlier
// directory of the path.
constexpr std::array<SpeechEngine, 2> speech_engines = {{
    {"speech-dispatcher", "Speech Dispatcher"},
    {"espeak-ng", "eSpeak NG"},
}};

constexpr std::string_view service_kind = "service";

bool regular_file_at(const std::filesystem::path& path) {
  // With an error code passed in, a failed lookup gives false instead of throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

} // namespace

bool find_on_path(std::string_view name, std::optional<std::string_view> search_path) {
  if (!search_path) {
    return false;
  }
  // Split as the shell does: at each ':', an empty entry meaning the current
  // directory.
  std::string_view rest = *search_path;
  // The entry is tested before the end check, so the last one counts: "/bin:" searches "/bin" and
  // then the current directory. An empty search path is likewise one empty entry, unlike an absent
  // one.
  while (true) {
    auto colon = rest.find(':');
    auto directory = rest.substr(0, colon);
    if (regular_file_at(std::filesystem::path(directory.empty() ? "." : directory) / name)) {
      return true;
    }
    if (colon == std::string_view::npos) {
      return false;
    }
    rest.remove_prefix(colon + 1);
  }
}

std::optional<std::string> process_search_path() {
  const char* path = std::getenv("PATH");
  return path == nullptr ? std::nullopt : std::optional<std::string>(path);
}

std::optional<std::string_view> speech_engine_name(std::optional<std::string_view> search_path) {
  for (const auto& engine : speech_engines) {
    if (find_on_path(engine.program, search_path)) {
      return engine.display_name;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> speech_engine_name() {
  auto path = process_search_path();
  // The local string owns the text during the search. The returned name points into the constant
  // table, so it stays valid afterwards.
  return speech_engine_name(path ? std::optional<std::string_view>(*path) : std::nullopt);
}

bool screen_reader_engine_available() {
  return speech_engine_name().has_value();
}

bool find_on_screen_keyboard() {
  auto installed = launcher::registry::list_installed();
  if (!installed) {
    return false;
  }
  for (const auto& package : *installed) {
    // The registry names each package by its manifest's id: another
    // package's manifest need not be read.
    if (package.package_id != on_screen_keyboard_package) {
      continue;
    }
    auto manifest = launcher::manifest::read_manifest(package.manifest_location);
    // The manifest must confirm the id and describe a service with a graphical program. If it does
    // not, the search goes on with the next package.
    if (manifest && manifest->package_id == on_screen_keyboard_package && manifest->kind == service_kind &&
        manifest->entrypoint.gui_bin()) {
      return true;
    }
  }
  return false;
}

} // namespace settings
