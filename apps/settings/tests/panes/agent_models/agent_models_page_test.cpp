// The local inference page built from what the pane holds: its cards, texts,
// badges, buttons and progress bars.

#include "agent_models_fixture.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>

#include <algorithm>

namespace settings::panes::agent_models_test {
namespace {

namespace phase = local_model_phase;
namespace setup_state = accelerator_setup_state;

// The text right after `label` on the page: a value row's value, a card's badge.
std::string text_after(const std::vector<std::string>& texts, std::string_view label) {
  // Takes the first exact match, so a label that occurs twice gives the value after its first
  // place. With "Status", "Ready" on the page, "Status" gives "Ready"; a label that is absent or
  // comes last gives an empty string.
  auto found = std::find(texts.begin(), texts.end(), label);
  return found == texts.end() || std::next(found) == texts.end() ? "" : *std::next(found);
}

// The labels of the buttons of the model cards.
std::vector<std::string> model_buttons(kavo_ui::Widget& built) {
  std::vector<std::string> labels;
  for (const auto* button : kavo_test::find_all<kavo_ui::Button>(built)) {
    // The prefix ends in the first letter of the model id, so a test's models need ids that begin
    // with "m". It matches "agent_models.local.m_2d1.start" and leaves out
    // "agent_models.local.setup". Buttons without a state key are passed over before the key is
    // read.
    if (button->state_key() && button->state_key()->starts_with("agent_models.local.m")) {
      labels.push_back(button->label());
    }
  }
  return labels;
}

class AgentModelsPage : public AgentModelsPaneTest {
protected:
  // The page belongs to the pane held by this fixture. Each call replaces that pane, so a
  // reference or widget pointer from an earlier call must not be used afterwards. The single
  // snapshot is enough, as the fake service repeats its last answer.
  kavo_ui::Widget& page_of(const Snapshot& taken) {
    pane = opened({taken});
    return shown(*pane);
  }

  std::unique_ptr<AgentModelsPane> pane;
};

TEST_F(AgentModelsPage, AnEmptySnapshotWaitsForTheCatalog) {
  auto& built = page_of(snapshot_of({}));
  const auto texts = kavo_test::page_texts(built);
  const std::vector<std::string> cards = {"Private by design", "Recommended for this device", "Models on this device"};
  for (const auto& card : cards) {
    EXPECT_TRUE(kavo_test::shows(texts, card)) << card;
  }
  EXPECT_EQ(text_after(texts, "Recommended model"), "Waiting for signed model catalog");
  // The same text is a card's title, and what follows a title is its badge.
  EXPECT_EQ(text_after(texts, "Recommended for this device"), "Service unavailable") << "the badge";
  EXPECT_TRUE(kavo_test::shows(texts,
                               "No local models are installed. Setup shows the download, storage, source, revision, "
                               "and license before anything changes."));
  // Without a recommendation a button with another id stands on the page. It is disabled and has
  // no state key, unlike the real setup button in the next test.
  const auto* unavailable = kavo_test::find_control<kavo_ui::Button>(built, "agent-models-setup-unavailable");
  ASSERT_NE(unavailable, nullptr);
  EXPECT_EQ(unavailable->label(), "Set up unavailable");
  EXPECT_FALSE(unavailable->is_enabled());
  EXPECT_FALSE(unavailable->state_key());
  // snapshot_of was given no setup state, so the snapshot has no accelerator to show a card for.
  EXPECT_FALSE(kavo_test::shows(texts, "Accelerator support"));
}

TEST_F(AgentModelsPage, SetUpIsEnabledOnlyForAFitAndAnActiveOrMissingAccelerator) {
  struct Case {
    std::string name;
    HardwareFit fit;
    std::optional<AcceleratorSetupState> setup;
    bool enabled;
  };
  // Each disabled row has a single cause. The unsupported device has no accelerator that could
  // block it, and the rows with an unfinished accelerator all have a good fit.
  const std::vector<Case> cases = {
      {"good, no accelerator", HardwareFit::good, std::nullopt, true},
      {"tight, active", HardwareFit::tight, setup_state::Active{}, true},
      {"unsupported", HardwareFit::unsupported, std::nullopt, false},
      {"available", HardwareFit::good, setup_state::Available{}, false},
      {"queued", HardwareFit::good, setup_state::Queued{}, false},
      {"staging", HardwareFit::good, setup_state::Staging{}, false},
      {"restart required", HardwareFit::good, setup_state::RestartRequired{}, false},
      {"in error", HardwareFit::good, setup_state::Error{"no"}, false},
  };
  for (const auto& c : cases) {
    auto taken = snapshot_of({}, c.setup);
    // snapshot_of reports a good fit in every snapshot, so the case's own fit has to be written
    // over it.
    taken.hardware.fit = c.fit;
    // Needed for the real setup button to appear; the previous test shows that an empty snapshot
    // gets the unavailable one.
    taken.recommendation = test_package("rec");
    auto& built = page_of(taken);
    const auto* setup = kavo_test::find_control<kavo_ui::Button>(built, "agent-models-setup-local");
    ASSERT_NE(setup, nullptr) << c.name;
    EXPECT_EQ(setup->label(), "Set up on this device");
    EXPECT_EQ(setup->state_key(), "agent_models.local.setup");
    EXPECT_EQ(setup->is_enabled(), c.enabled) << c.name;
    EXPECT_EQ(text_after(kavo_test::page_texts(built), "Recommended model"), "rec model") << c.name;
  }
}

TEST_F(AgentModelsPage, TheAcceleratorCardShowsItsStateAsItsBadge) {
  struct Case {
    AcceleratorSetupState state;
    std::string badge;
    std::optional<std::string> button;
    std::optional<std::string> bar;
  };
  // Button holds the expected id and bar the expected label, with nullopt where the card must have
  // none. Only Available and Error offer a button, and only Queued and Staging show a bar.
  const std::vector<Case> cases = {
      {setup_state::Available{}, "Ready to set up", "agent-models-accelerator-setup", std::nullopt},
      {setup_state::Queued{}, "Queued", std::nullopt, "Preparing accelerator support"},
      {setup_state::Staging{}, "Staging", std::nullopt, "Staging accelerator support"},
      {setup_state::RestartRequired{}, "Restart required", std::nullopt, std::nullopt},
      {setup_state::Active{}, "Active", std::nullopt, std::nullopt},
      {setup_state::Error{"signature mismatch"}, "Needs attention", "agent-models-accelerator-retry", std::nullopt},
  };
  for (const auto& c : cases) {
    auto& built = page_of(snapshot_of({}, c.state));
    const auto texts = kavo_test::page_texts(built);
    EXPECT_EQ(text_after(texts, "Accelerator support"), c.badge);
    EXPECT_EQ(text_after(texts, "Signed hardware match"), "test-pack") << c.badge;
    auto buttons = kavo_test::find_all<kavo_ui::Button>(built);
    // Searches by state key because the setup and retry buttons share it and differ only in their
    // id, which is compared next.
    auto accelerator_button = std::find_if(buttons.begin(), buttons.end(), [](const kavo_ui::Button* b) {
      return b->state_key() == "agent_models.accelerator.setup";
    });
    // A button found without an id becomes an empty string, which matches neither nullopt nor an
    // expected id, so it fails the case instead of passing for no button.
    EXPECT_EQ(accelerator_button != buttons.end() ? std::optional((*accelerator_button)->id().value_or(""))
                                                  : std::nullopt,
              c.button)
        << c.badge;
    auto bars = kavo_test::find_all<kavo_ui::ProgressBar>(built);
    EXPECT_EQ(bars.empty() ? std::nullopt : bars.front()->label(), c.bar) << c.badge;
    if (!bars.empty()) {
      // The setup states carry no measure of progress, so the bar must not claim a fraction.
      EXPECT_TRUE(bars.front()->is_indeterminate());
    }
  }
}

TEST_F(AgentModelsPage, ProgressBarsFollowTheDownloadAndTheInstallation) {
  struct Case {
    std::string name;
    LocalModelPhase phase;
    std::optional<float> fraction;
    std::string caption;
  };
  // The fraction is the downloaded part of the total: 1 GiB of 4 GiB gives 0.25, and 0 of 0 must
  // give 0 instead of a division by zero. An installation at 40 percent gives 0.4. The total is
  // written with ULL because 4 shifted by 30 is 2 to the power of 32, which does not fit in 32
  // bits.
  const std::vector<Case> cases = {
      {"an empty download", phase::Downloading{0, 0}, 0.0F, "0.0 GiB of 0.0 GiB downloaded · safe to leave this page"},
      {"a quarter",
       phase::Downloading{1U << 30, 4ULL << 30},
       0.25F,
       "1.0 GiB of 4.0 GiB downloaded · safe to leave this page"},
      {"40 percent", phase::Installing{"Unpacking", 40}, 0.4F, "Unpacking"},
      {"no percent", phase::Installing{"Verifying", std::nullopt}, std::nullopt, "Verifying"},
  };
  for (const auto& c : cases) {
    auto& built = page_of(snapshot_of({{test_package("m1"), c.phase}}));
    auto bars = kavo_test::find_all<kavo_ui::ProgressBar>(built);
    ASSERT_EQ(bars.size(), 1U) << c.name;
    // A case without a fraction expects an indeterminate bar, and its fraction is then not read.
    EXPECT_EQ(bars[0]->is_indeterminate(), !c.fraction) << c.name;
    if (c.fraction) {
      EXPECT_FLOAT_EQ(bars[0]->fraction(), *c.fraction) << c.name;
    }
    const auto texts = kavo_test::page_texts(built);
    EXPECT_TRUE(kavo_test::shows(texts, c.caption)) << c.name;
    // The model is called m1, so model_buttons would find its buttons if the card had any.
    EXPECT_EQ(model_buttons(built), std::vector<std::string>{}) << c.name << ": no action while busy";
  }
}

TEST_F(AgentModelsPage, AModelCardOffersTheButtonsOfItsPhase) {
  struct Case {
    LocalModelPhase phase;
    std::string badge;
    std::vector<std::string> buttons;
  };
  // The buttons are compared as a list, so their order on the card counts as well as their labels.
  const std::vector<Case> cases = {
      {phase::Ready{false, std::nullopt}, "Ready", {"Start", "Remove…"}},
      {phase::Ready{true, LocalModelEndpoint{"http://127.0.0.1:8000/v1", "m-1"}}, "Running", {"Stop", "Remove…"}},
      {phase::Error{"disk full"}, "Needs attention", {"Retry install", "Remove…"}},
  };
  for (const auto& c : cases) {
    auto& built = page_of(snapshot_of({{test_package("m-1"), c.phase}}));
    const auto texts = kavo_test::page_texts(built);
    // The badge is read twice: after the card's title, which test_package makes from the id, and
    // in the "Status" row. Both must agree.
    EXPECT_EQ(text_after(texts, "m-1 model"), c.badge);
    EXPECT_EQ(text_after(texts, "Status"), c.badge);
    // test_package asks for a tenth more storage than the download: 1 GiB plus 0.1 GiB is shown as
    // 1.1 GiB. The download size alone would read 1.0 GiB.
    EXPECT_EQ(text_after(texts, "Storage"), "1.1 GiB");
    EXPECT_EQ(text_after(texts, "License"), "MIT");
    EXPECT_EQ(model_buttons(built), c.buttons) << c.badge;
  }
  auto& built = page_of(snapshot_of({{test_package("m-1"), phase::Ready{false, std::nullopt}}}));
  // The hyphen of "m-1" appears in the key as "_2d", its ASCII code in hexadecimal. The control's
  // id is "agent-models-start-" followed by that whole state key.
  const auto* start =
      kavo_test::find_control<kavo_ui::Button>(built, "agent-models-start-agent_models.local.m_2d1.start");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->state_key(), "agent_models.local.m_2d1.start");
}

} // namespace
} // namespace settings::panes::agent_models_test
