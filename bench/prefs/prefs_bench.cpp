// Load and save of a full "settings.json": every section with non-default
// values, a locale, foreign members and a few hundred per-app rules.

#include "prefs/settings_document.hpp"

#include <kavo_test/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace settings;

// The argument sets only the number of per-app rules; with 0 the other sections still get their
// values.
SettingsPrefs full_prefs(int apps) {
  SettingsPrefs prefs;
  prefs.audio.output_device = "alsa_output.pci-0000_00_1f.3.analog-stereo";
  prefs.audio.balance = 0.7F;
  prefs.display.scale = 1.25;
  prefs.input.touchpad_pointer_speed = 0.35;
  prefs.input.key_repeat_delay_ms = 300;
  prefs.input.keyboard_layouts = {"us", "de", "us:colemak"};
  prefs.input.compose_key = "ralt";
  prefs.power.lid_close_action = PowerAction::lock;
  prefs.appearance.text_scale = 1.1;
  prefs.notifications.focus.enabled = true;
  for (int i = 0; i < apps; ++i) {
    // Indexing creates the rule, and the number in the name keeps the keys distinct, so the map
    // ends up with one entry for each pass.
    auto& rule = prefs.notifications.per_app["org.example.app" + std::to_string(i)];
    rule.sounds = i % 2 == 0;
    rule.muted_until = 1700000000000ULL + static_cast<unsigned>(i);
  }
  prefs.accessibility.color_filter = ColorFilter::grayscale;
  return prefs;
}

// A configuration root of its own for the length of a benchmark.
struct Sandbox {
  // As a member it is constructed before the constructor's body runs, so the folders are in place
  // when the two saves below write, and they last as long as the benchmark holds the sandbox.
  kavo_test::XdgSandbox xdg;

  explicit Sandbox(int apps) {
    Locale locale;
    locale.currency = Currency::EUR;
    save_locale(locale);
    full_prefs(apps).save();
  }
};

void BM_Load(benchmark::State& state) {
  Sandbox sandbox(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(SettingsPrefs::load());
  }
}
BENCHMARK(BM_Load)->Arg(0)->Arg(300);

void BM_Save(benchmark::State& state) {
  Sandbox sandbox(static_cast<int>(state.range(0)));
  // The same values the sandbox has just saved, so the first timed save already differs from the
  // stored ones only by the line in the loop.
  auto prefs = full_prefs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Steps through 1 to 30 and wraps, 29 to 30 and then 30 to 1, so no save repeats the value of
    // the one before.
    prefs.power.blank_minutes = prefs.power.blank_minutes % 30 + 1;
    benchmark::DoNotOptimize(prefs.save());
  }
}
BENCHMARK(BM_Save)->Arg(0)->Arg(300);

void BM_ToJsonText(benchmark::State& state) {
  Sandbox sandbox(static_cast<int>(state.range(0)));
  auto prefs = full_prefs(static_cast<int>(state.range(0)));
  // Built once from empty text and never updated, so each pass gets the same full document as its
  // existing text.
  auto existing = prefs.to_json_text("");
  for (auto _ : state) {
    benchmark::DoNotOptimize(prefs.to_json_text(*existing));
  }
}
BENCHMARK(BM_ToJsonText)->Arg(0)->Arg(300);

} // namespace
