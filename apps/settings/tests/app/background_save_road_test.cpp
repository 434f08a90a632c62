// The window never waits on the disk: with every write held on a slow disk,
// frames go on and an agent's "state" is answered while a theme change and
// an accessibility change are being written; each set-setting is answered
// once its write has ended, "completed" when it landed and "failed" with the
// stored value back on the page when it did not.

#include "actions/state_values.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"
#include "published_settings.hpp"

#include <agent_bridge/protocol.hpp>
#include <atomic_file/atomic_file.hpp>
#include <desktop_policy/defaults.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/agent_server.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <logging/log.hpp>
#include <settings_store/sections.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/errno_text.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::RoadOutcome;

class BackgroundSaveRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    // Tall enough that no switch needs scrolling to.
    open_on_road(kavo_test::window_of(kavo_ui::SurfaceSize{1280, 2400, 1.0}));
    driver->pump();
  }

  std::string invoke(std::string_view resource, std::string_view action, std::string_view args) {
    auto ticket =
        road->invoke(driver->loop(), resource, action, kavo_actions::ActionArgs{nlohmann::ordered_json::parse(args)});
    EXPECT_TRUE(ticket) << ticket.error().display();
    return ticket.value_or("");
  }

  std::optional<RoadOutcome> polled(const std::string& ticket) {
    auto outcome = road->poll(driver->loop(), ticket, false);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? *outcome : std::nullopt;
  }

  // Frames until the set-setting has ended; none when it has not after 64.
  std::optional<RoadOutcome> outcome_of(const std::string& ticket) {
    for (int frame = 0; frame < 64; ++frame) {
      if (auto outcome = polled(ticket)) {
        driver->pump();
        return outcome;
      }
      run_frames(1);
    }
    return std::nullopt;
  }

  // The agent's "state", answered by the window's thread.
  std::optional<nlohmann::ordered_json> state() {
    std::optional<nlohmann::ordered_json> answer;
    kavo_ui::answer_request(driver->loop(), *road, agent_bridge::StateRequest{}, [&](nlohmann::ordered_json json) {
      answer = std::move(json);
    });
    return answer;
  }

  // settings.json as the disk holds it now.
  SettingsPrefs on_disk() const { return SettingsPrefs::parse(stored_file::read(path).value_or("")); }

  kavo_test::XdgSandbox sandbox;
  std::filesystem::path path = *settings_json_path();
  std::optional<kavo_test::SlowDisk> disk;
};

TEST_F(BackgroundSaveRoad, FramesAndRequestsGoOnWhileTwoChangesAreWrittenAndBothEndAfterTheirWrites) {
  disk.emplace();
  const auto theme = invoke("settings.section:appearance", "theme", R"({"choice": "Light"})");
  run_frames(4);
  ASSERT_FALSE(disk->waited_on_owner()) << "the window's thread never writes";
  ASSERT_TRUE(disk->reached(1)) << "the theme is being written";
  const auto sticky = invoke("settings.section:accessibility", "sticky-keys", R"({"value": true})");
  const auto frames = driver->loop().stats().frames;
  run_frames(8);
  ASSERT_FALSE(disk->waited_on_owner());
  EXPECT_EQ(driver->loop().stats().frames, frames + 8) << "every frame is drawn while the disk holds the writes";

  const auto answer = state();
  ASSERT_TRUE(answer) << "the state is answered at once";
  EXPECT_EQ(answer->value("section", ""), "accessibility");
  EXPECT_FALSE(polled(theme)) << "the theme is not answered before its write ended";
  EXPECT_FALSE(polled(sticky)) << "nor sticky keys";
  const auto shown = SettingsPrefs::load();
  EXPECT_EQ(shown.appearance.theme, "Light") << "a reader sees the queued theme";
  EXPECT_TRUE(shown.accessibility.sticky_keys) << "and the queued sticky keys";
  EXPECT_NE(on_disk().appearance.theme, "Light") << "while the disk has neither yet";
  EXPECT_EQ(read_state_bool(driver->document(), kavo_ui::ObjId::root(), "a11y.sticky_keys"), true)
      << "the switch shows the value being written";

  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  const auto theme_outcome = outcome_of(theme);
  const auto sticky_outcome = outcome_of(sticky);
  ASSERT_TRUE(theme_outcome);
  ASSERT_TRUE(sticky_outcome);
  EXPECT_EQ(theme_outcome->kind, RoadOutcome::Kind::completed) << theme_outcome->message;
  EXPECT_EQ(sticky_outcome->kind, RoadOutcome::Kind::completed) << sticky_outcome->message;
  const auto stored = on_disk();
  EXPECT_EQ(stored.appearance.theme, "Light") << "the earlier change was not lost to the later one";
  EXPECT_TRUE(stored.accessibility.sticky_keys);
}

TEST_F(BackgroundSaveRoad, AWriteThatFailsAnswersFailedAndTheStoredValueComesBack) {
  const auto stored_theme = SettingsPrefs::load().appearance.theme;
  ASSERT_NE(stored_theme, "Light");
  disk.emplace();
  disk->fail_with("the disk is full");
  const auto theme = invoke("settings.section:appearance", "theme", R"({"choice": "Light"})");
  run_frames(4);
  ASSERT_FALSE(disk->waited_on_owner());
  ASSERT_TRUE(disk->reached(1));
  run_frames(4);
  EXPECT_FALSE(polled(theme)) << "not answered before the write ended";
  EXPECT_TRUE(state()) << "the state is answered meanwhile";

  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  const auto failed = outcome_of(theme);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed);
  const std::string line =
      std::string(panes::setting_not_saved_prefix) + "could not write " + path.string() + ": the disk is full";
  EXPECT_EQ(failed->message, line);
  EXPECT_EQ(read_state_text(driver->document(), kavo_ui::ObjId::root(), "appearance.theme"), stored_theme)
      << "the control shows the stored theme again";
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(driver->root()), line)) << "the page says why";
  EXPECT_EQ(SettingsPrefs::load().appearance.theme, stored_theme) << "nothing of the failed write is read";
}

TEST_F(BackgroundSaveRoad, AClickEndsWithItsWriteAndOneThatFailsShowsTheStoredValue) {
  // Spell checking is kept in the settings store.
  app().select_section(SettingsSection::mouse_keyboard);
  driver->run_frame();
  auto toggle = [&] {
    return kavo_test::find_control<kavo_ui::Toggle>(*app().shell()->content(), "text.check_spelling");
  };
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return toggle() != nullptr && toggle()->is_enabled(); }));
  const bool stored = toggle()->is_on();
  disk.emplace();
  disk->fail_with("the disk is full");

  click_on(*toggle());
  run_frames(4);
  ASSERT_FALSE(disk->waited_on_owner()) << "the window's thread never writes";
  ASSERT_TRUE(disk->reached(1));
  EXPECT_EQ(road->in_flight(), 1U) << "the click has not ended before its write";
  EXPECT_FALSE(road->last_notice());

  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return road->in_flight() == 0 && toggle() != nullptr; }));
  driver->pump();
  const std::string line = std::string(panes::setting_not_saved_prefix) + "could not write " +
                           settings_store::settings_path()->string() + ": the disk is full";
  ASSERT_TRUE(road->last_notice());
  EXPECT_EQ(road->last_notice()->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(road->last_notice()->message, line);
  EXPECT_EQ(toggle()->is_on(), stored) << "the switch shows the stored value again";
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*app().shell()->content()), line)) << "the page says why";
}

// A page built from content still being written waits for that write: when
// it fails, the page shows the stored value, however often it was opened
// meanwhile.
TEST_F(BackgroundSaveRoad, APageOpenedWhileItsWriteIsPendingShowsTheStoredValueWhenTheWriteFails) {
  const auto stored_theme = SettingsPrefs::load().appearance.theme;
  ASSERT_NE(stored_theme, "Nord");
  disk.emplace();
  disk->fail_with("the disk is full");
  const auto theme = invoke("settings.section:appearance", "theme", R"({"choice": "Nord"})");
  run_frames(4);
  ASSERT_TRUE(disk->reached(1));
  for (auto section : {SettingsSection::accessibility, SettingsSection::appearance}) {
    app().select_section(section);
    run_frames(4);
  }
  EXPECT_EQ(read_state_text(driver->document(), kavo_ui::ObjId::root(), "appearance.theme"), "Nord")
      << "the page opened meanwhile shows the theme being written";

  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  const auto failed = outcome_of(theme);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed);
  run_frames(4);
  EXPECT_EQ(read_state_text(driver->document(), kavo_ui::ObjId::root(), "appearance.theme"), stored_theme)
      << "the reopened page shows the stored theme again";
  EXPECT_EQ(SettingsPrefs::load().appearance.theme, stored_theme);
}

// Each change waits for its own writes: a write of another file that fails
// meanwhile is not this change's.
TEST_F(BackgroundSaveRoad, ASetSettingWhoseWriteLandedIsCompletedThoughAnotherFilesWriteFailedMeanwhile) {
  const auto store = *settings_store::settings_path();
  disk.emplace();
  disk->fail_with("the disk is full", store);
  const auto theme = invoke("settings.section:appearance", "theme", R"({"choice": "Light"})");
  const auto other = file_writer::write(store, "{}\n");
  ASSERT_TRUE(other);
  run_frames(4);
  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  EXPECT_FALSE(*other->outcome()) << "the other file's write failed";
  const auto landed = outcome_of(theme);
  ASSERT_TRUE(landed);
  EXPECT_EQ(landed->kind, RoadOutcome::Kind::completed) << landed->message;
  EXPECT_EQ(on_disk().appearance.theme, "Light");
}

// A change answered "failed" is never stored by a later write: not by one
// queued behind it on its content, nor by the next change of the same page.
TEST_F(BackgroundSaveRoad, ARefusedChangeIsNeverStoredByALaterWrite) {
  const auto stored = SettingsPrefs::load().appearance;
  ASSERT_NE(stored.theme, "Nord");
  ASSERT_NE(stored.text_scale, 1.3);
  disk.emplace();
  disk->fail_with("the disk is full");
  const auto theme = invoke("settings.section:appearance", "theme", R"({"choice": "Nord"})");
  run_frames(4);
  ASSERT_TRUE(disk->reached(1));
  const auto text = invoke("settings.section:appearance", "text_size", R"({"choice": "Larger"})");
  run_frames(4);
  EXPECT_FALSE(polled(theme));
  EXPECT_FALSE(polled(text)) << "the change built on the theme's content waits for it";
  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  for (const auto& ticket : {theme, text}) {
    const auto failed = outcome_of(ticket);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed) << failed->message;
  }

  disk->heal();
  const auto motion = invoke("settings.section:appearance", "reduce_motion", R"({"value": true})");
  const auto landed = outcome_of(motion);
  ASSERT_TRUE(landed);
  EXPECT_EQ(landed->kind, RoadOutcome::Kind::completed) << landed->message;
  const auto now = on_disk().appearance;
  EXPECT_TRUE(now.reduce_motion);
  EXPECT_EQ(now.theme, stored.theme) << "the refused theme is not written with the next change";
  EXPECT_EQ(now.text_scale, stored.text_scale);
}

// A value asked for again while the write holding it is still on its way is
// answered with that write: it is not stored yet.
TEST_F(BackgroundSaveRoad, AValueAskedAgainWhileItsWriteIsPendingWaitsForThatWrite) {
  disk.emplace();
  disk->fail_with("the disk is full");
  const auto first = invoke("settings.section:appearance", "theme", R"({"choice": "Light"})");
  run_frames(4);
  ASSERT_TRUE(disk->reached(1));
  const auto again = invoke("settings.section:appearance", "theme", R"({"choice": "Light"})");
  run_frames(4);
  EXPECT_FALSE(polled(again)) << "not answered before the write that holds it ended";
  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  for (const auto& ticket : {first, again}) {
    const auto failed = outcome_of(ticket);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, RoadOutcome::Kind::failed) << failed->message;
  }
}

// An outcome waits for its caller for ten minutes of the loop's clock, not
// for a count of others; one never asked for is then said to have expired.
TEST_F(BackgroundSaveRoad, AnOutcomeWaitsTenMinutesForItsCallerThenIsSaidToHaveExpired) {
  const auto kept = invoke("settings.section:appearance", "theme", R"({"choice": "Light"})");
  const auto forgotten = invoke("settings.section:appearance", "reduce_motion", R"({"value": true})");
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return road->in_flight() == 0; }));
  driver->clock().advance(kavo_ui::ActionRoad::results_kept_for - std::chrono::seconds(1));
  const auto answered = polled(kept);
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->kind, RoadOutcome::Kind::completed);

  driver->clock().advance(std::chrono::seconds(2));
  auto expired = road->poll(driver->loop(), forgotten, false);
  ASSERT_FALSE(expired);
  EXPECT_NE(expired.error().find("expired"), std::string::npos) << expired.error();
}

// A change taken in the frame right after an earlier write of the page
// failed rests on that failure until the page has put the stored value back:
// the refused value is never stored with it.
TEST_F(BackgroundSaveRoad, AnEditTakenRightAfterAWriteFailedDoesNotStoreTheRefusedValue) {
  const auto stored = SettingsPrefs::load().appearance;
  ASSERT_NE(stored.theme, "Nord");
  ASSERT_NE(stored.text_scale, 1.3);
  disk.emplace();
  disk->fail_with("the disk is full");
  const auto theme = invoke("settings.section:appearance", "theme", R"({"choice": "Nord"})");
  run_frames(4);
  ASSERT_TRUE(disk->reached(1));
  // The failure lands before the frame that takes the next edit.
  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  disk->heal();
  const auto text = invoke("settings.section:appearance", "text_size", R"({"choice": "Larger"})");
  const auto theme_outcome = outcome_of(theme);
  const auto text_outcome = outcome_of(text);
  ASSERT_TRUE(theme_outcome);
  ASSERT_TRUE(text_outcome);
  EXPECT_EQ(theme_outcome->kind, RoadOutcome::Kind::failed) << theme_outcome->message;
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  EXPECT_EQ(on_disk().appearance.theme, stored.theme) << "the refused theme is not stored with the text size";
  if (text_outcome->kind == RoadOutcome::Kind::completed) {
    EXPECT_EQ(on_disk().appearance.text_scale, 1.3);
  } else {
    EXPECT_EQ(on_disk().appearance.text_scale, stored.text_scale) << text_outcome->message;
  }

  const auto again = invoke("settings.section:appearance", "text_size", R"({"choice": "Larger"})");
  const auto landed = outcome_of(again);
  ASSERT_TRUE(landed);
  EXPECT_EQ(landed->kind, RoadOutcome::Kind::completed) << landed->message;
  EXPECT_EQ(on_disk().appearance.text_scale, 1.3);
  EXPECT_EQ(on_disk().appearance.theme, stored.theme);
}

// A page rests on the writes still to land of the files it read: a write of
// another file that fails meanwhile is not its change's, in either order.
TEST_F(BackgroundSaveRoad, APageBuiltBesideAnotherFilesFailingWriteStoresItsChange) {
  struct Case {
    SettingsSection page;
    std::filesystem::path other;
  };
  const Case cases[] = {
      {SettingsSection::appearance, *desktop_policy::defaults::PersonalDefaults::default_path()},
      {SettingsSection::default_apps, path},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page.id()));
    app().select_section(SettingsSection::about);
    run_frames(2);
    disk.emplace();
    disk->fail_with("the disk is full", c.other);
    const auto other = file_writer::write(c.other, "{}\n");
    ASSERT_TRUE(other);
    ASSERT_TRUE(disk->reached(1)) << "the other file's write is held";
    app().select_section(c.page);
    run_frames(4);

    std::optional<SettingCase> setting;
    std::optional<ChangingSetting> changing;
    const auto settings =
        settings_of_section(app().resources(driver->document()), "settings.section:" + std::string(c.page.id()));
    for (const auto& candidate : settings) {
      auto spec =
          road->find_action(driver->loop(), kavo_ui::InvocationOrigin::agent, candidate.resource, candidate.action);
      if (spec && (changing = changing_setting(*spec, driver->document()))) {
        setting = candidate;
        break;
      }
    }
    ASSERT_TRUE(setting) << "the page publishes a setting to change";
    const auto ticket = road->invoke(driver->loop(), setting->resource, setting->action, changing->args).value_or("");
    run_frames(4);
    disk->open();
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    EXPECT_FALSE(*other->outcome()) << "the other file's write failed";
    const auto landed = outcome_of(ticket);
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->kind, RoadOutcome::Kind::completed) << landed->message;
    disk.reset();
    // Stored: a page opened anew reads it.
    app().select_section(SettingsSection::about);
    run_frames(2);
    app().select_section(c.page);
    run_frames(4);
    EXPECT_EQ(shown_value(driver->document(), changing->key), changing->value);
  }
}

// "Completed" means the folder's entry is flushed too: a flush that fails
// with an I/O error fails the change, with the reason; a file system that
// cannot flush folders at all has nothing more to flush.
TEST_F(BackgroundSaveRoad, AChangeWhoseFolderCannotBeFlushedIsAnsweredFailedUnlessFoldersCannotBeFlushed) {
  struct Case {
    std::string name;
    int error;
    std::string theme;
    RoadOutcome::Kind kind;
  };
  const std::vector<Case> cases = {
      {"an I/O error", EIO, "Light", RoadOutcome::Kind::failed},
      {"no folder flush on this file system", EINVAL, "Dark", RoadOutcome::Kind::completed},
  };
  disk.emplace();
  disk->open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    atomic_file::set_folder_flush_error([&](const std::filesystem::path& file) { return file == path ? c.error : 0; });
    logging::Capture capture;
    const auto theme = invoke("settings.section:appearance", "theme", R"({"choice": ")" + c.theme + R"("})");
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
    const auto outcome = outcome_of(theme);
    atomic_file::set_folder_flush_error(nullptr);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, c.kind) << outcome->message;
    EXPECT_EQ(capture.with_message(atomic_file::folder_not_flushed_warning).size(),
              c.kind == RoadOutcome::Kind::failed ? 1U : 0U);
    if (c.kind == RoadOutcome::Kind::failed) {
      EXPECT_EQ(outcome->message,
                std::string(setting_not_saved_prefix) + "could not flush the folder of " + path.string() + ": " +
                    text_forms::errno_text(c.error));
    }
  }
}

// "Completed" promises a flushed folder: after a flush that failed, the
// file holds the value but it is not taken as stored, so the same value
// asked again is written and flushed again, and answered by that write; the
// page meanwhile shows the value stored before.
TEST_F(BackgroundSaveRoad, AValueWhoseFolderFlushFailedIsWrittenAgainWhenAskedAgain) {
  struct Case {
    std::string name;
    std::string resource;
    std::string action;
    std::string args;
    std::filesystem::path file;
    std::string key;
    Json asked;
  };
  const std::vector<Case> cases = {
      {"settings.json",
       "settings.section:appearance",
       "theme",
       R"({"choice": "Light"})",
       path,
       "appearance.theme",
       Json::parse(R"({"Text": "Light"})")},
      {"the settings store",
       "settings.section:mouse_keyboard",
       "spell-checking",
       R"({"value": false})",
       *settings_store::settings_path(),
       "text.check_spelling",
       Json::parse(R"({"Bool": false})")},
  };
  disk.emplace();
  disk->open();
  std::vector<std::filesystem::path> flushed;
  atomic_file::set_step_observer([&](atomic_file::Step step, const std::filesystem::path& file) {
    if (step == atomic_file::Step::folder_flushed) {
      flushed.push_back(file);
    }
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ask = [&] {
      const auto ticket = invoke(c.resource, c.action, c.args);
      EXPECT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
      const auto outcome = outcome_of(ticket);
      return outcome ? outcome->kind : RoadOutcome::Kind::cancelled;
    };
    atomic_file::set_folder_flush_error([&](const std::filesystem::path& file) { return file == c.file ? EIO : 0; });
    ASSERT_EQ(ask(), RoadOutcome::Kind::failed);
    const auto before = shown_value(driver->document(), c.key);
    EXPECT_NE(before, c.asked) << "the page shows the value stored before";
    const auto writes = disk->written().size();
    EXPECT_EQ(ask(), RoadOutcome::Kind::failed) << "asked again while the folder still cannot be flushed";
    EXPECT_EQ(disk->written().size(), writes + 1) << "it was written again";

    atomic_file::set_folder_flush_error(nullptr);
    flushed.clear();
    EXPECT_EQ(ask(), RoadOutcome::Kind::completed);
    EXPECT_EQ(flushed, std::vector<std::filesystem::path>{c.file}) << "answered once its folder was flushed";
    EXPECT_EQ(shown_value(driver->document(), c.key), c.asked);
  }
  atomic_file::set_step_observer(nullptr);
}

} // namespace
} // namespace settings
