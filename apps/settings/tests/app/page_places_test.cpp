// What a person does on a page moves nothing they look at: staging a display
// change, applying it, freeing synced files and a page's line that appears
// leave every control in view where it was; the layout picker a person used
// stays where it was when the added layout's row appears above it; a form
// that opens above the button that asked for it comes into view heading
// first. Every page starts its first card at the same height, and the cards
// of a page stand the same distance apart. The window is 1280 × 800 on the
// simulated device, with the driver's clock.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "controls_in_view.hpp"
#include "panes/display/display_pane.hpp"
#include "prefs/settings_document.hpp"
#include "shown_sections.hpp"

#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace settings::page_places {
namespace {

using namespace std::chrono_literals;
using kavo_ui::Point;
using kavo_ui::Rect;

Point centre(const Rect& rect) {
  return Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

// Rounding of positions kept by scrolling, far below a pixel.
constexpr double slack = 0.01;

class PagePlaces : public kavo_test::SectionWindow {
public:
  void open(SettingsSection section) {
    open_section(section, kavo_test::window_of(kavo_ui::SurfaceSize{1280, 800, 1.0}));
    driver->run_frame();
    driver->pump();
  }

  // Shows another section in the same window.
  void show(SettingsSection section) {
    app().select_section(section);
    driver->run_frame();
    driver->pump();
  }

  kavo_ui::Widget& content() { return *app().shell()->content(); }
  kavo_ui::Scrollable& page_view() { return *kavo_test::find_widget<kavo_ui::Scrollable>(content()); }
  bool until(const std::function<bool()>& done) { return kavo_test::run_until(*driver, done); }
  bool page_shows(std::string_view text) { return kavo_test::shows(kavo_test::page_texts(content()), text); }
  const kavo_ui::Widget* control(std::string_view id) {
    return kavo_test::find_control<kavo_ui::Widget>(content(), id);
  }

  bool in_view(const kavo_ui::Widget& widget) {
    const Rect view = page_view().get_rect();
    return widget.get_rect().y0 >= view.y0 && widget.get_rect().y1 <= view.y1;
  }

  // Wheels the page down until the control lies wholly in view.
  void wheel_to(std::string_view id) {
    for (int turn = 0; turn < 80 && control(id) != nullptr && !in_view(*control(id)); ++turn) {
      driver->scroll(centre(page_view().get_rect()), 0, 40);
    }
    ASSERT_NE(control(id), nullptr) << id;
    ASSERT_TRUE(in_view(*control(id))) << id;
    // What the wheel moved has settled under the pointer.
    driver->advance(1s);
  }

  // Displays has read its outputs.
  void wait_for_outputs() {
    ASSERT_TRUE(until([&] {
      const auto* pane = kavo_test::find_widget<panes::DisplayPane>(driver->root());
      return pane != nullptr && !pane->probing();
    }));
  }

  // Frames and the workers they start until nothing runs on the road.
  void settle() {
    ASSERT_TRUE(until([&] { return road->in_flight() == 0; }));
    driver->pump();
  }

  std::map<std::string, Rect> controls_in_view() {
    return controls_in(content(), page_view().get_rect(), InView::wholly);
  }
  std::vector<std::string> moved_since(const std::map<std::string, Rect>& before) {
    return moved_between(before, controls_in_view(), slack);
  }

  // Opens the list and picks the option.
  void choose(std::string_view id, std::string_view option) {
    const auto* list = kavo_test::find_control<kavo_ui::Dropdown>(content(), id);
    ASSERT_NE(list, nullptr) << id;
    click_on(*list);
    auto* open = kavo_test::find_widget<kavo_ui::Dropdown>(content(), id);
    ASSERT_TRUE(open->is_open()) << id;
    const auto& options = open->options();
    const auto at = std::ranges::find(options, option);
    ASSERT_NE(at, options.end()) << option;
    open->choose(static_cast<std::size_t>(at - options.begin()));
    driver->loop().request_frame();
    driver->pump();
  }

  // The page's cards that stand in no other card, in order.
  std::vector<const kavo_ui::Card*> outer_cards() {
    std::vector<const kavo_ui::Card*> cards;
    std::function<void(const kavo_ui::Widget&)> visit = [&](const kavo_ui::Widget& widget) {
      if (const auto* card = dynamic_cast<const kavo_ui::Card*>(&widget)) {
        cards.push_back(card);
        return;
      }
      for (const auto* child : widget.children()) {
        visit(*child);
      }
    };
    visit(content());
    return cards;
  }

  const kavo_ui::Card* card_titled(std::string_view title) {
    for (const auto* card : kavo_test::find_all<kavo_ui::Card>(content())) {
      if (card->title() == title) {
        return card;
      }
    }
    return nullptr;
  }

  kavo_test::XdgSandbox sandbox;
};

// One thing a person does, and what must stay where it was after it.
struct StillCase {
  std::string name;
  SettingsSection section;
  // Brings the page to where the person acts.
  std::function<void(PagePlaces&)> prepare;
  std::function<void(PagePlaces&)> act;
  // Controls in view that may go with the deed (the one that ends itself).
  std::vector<std::string> going;
  // Empty: every control in view stays; else only these.
  std::vector<std::string> staying;
};

void PrintTo(const StillCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<StillCase> still_cases() {
  return {
      {"Displays: staging a rotation moves nothing below the output's card",
       SettingsSection::displays,
       [](PagePlaces& w) {
         ASSERT_NO_FATAL_FAILURE(w.wait_for_outputs());
         ASSERT_NO_FATAL_FAILURE(w.wheel_to("display.night_light"));
         ASSERT_TRUE(w.in_view(*w.control("display.output.DP-1.transform")));
       },
       [](PagePlaces& w) { w.choose("display.output.DP-1.transform", "Portrait right"); },
       {},
       {}},
      {"Displays: Apply leaves Keep in its place and moves nothing else",
       SettingsSection::displays,
       [](PagePlaces& w) {
         ASSERT_NO_FATAL_FAILURE(w.wait_for_outputs());
         ASSERT_NO_FATAL_FAILURE(w.wheel_to("display.night_light"));
         w.choose("display.output.DP-1.transform", "Portrait right");
         w.settle();
         w.driver->advance(1s);
       },
       [](PagePlaces& w) {
         const Rect apply = w.control("settings.display.apply")->get_rect();
         w.click_on(*w.control("settings.display.apply"));
         ASSERT_TRUE(w.until([&] { return w.control("settings.display.keep") != nullptr; }));
         const Rect keep = w.control("settings.display.keep")->get_rect();
         EXPECT_TRUE(keep.contains(centre(apply))) << "Keep stands where Apply was";
         EXPECT_EQ(keep.y0, apply.y0);
       },
       {"settings.display.apply"},
       {}},
      {"Mouse & Keyboard: the picker stays where it was when the added layout's row appears above it",
       SettingsSection::mouse_keyboard,
       [](PagePlaces& w) { ASSERT_TRUE(w.until([&] { return w.page_shows("English (US)"); })); },
       [](PagePlaces& w) { w.choose("input.source.add_picker", "German"); },
       {},
       {"input.source.add_picker"}},
      {"Storage: freeing synced files moves no control below their card",
       SettingsSection::storage,
       [](PagePlaces& w) {
         ASSERT_TRUE(w.until([&] { return w.control("storage.sync.free") && w.control("storage.clean"); }));
         ASSERT_NO_FATAL_FAILURE(w.wheel_to("storage.clean"));
         ASSERT_TRUE(w.in_view(*w.control("storage.sync.free")));
       },
       [](PagePlaces& w) {
         w.click_on(*w.control("storage.sync.free"));
         ASSERT_TRUE(w.until([&] {
           return w.page_shows("Nothing is safely reclaimable. Dirty, pinned, shared, and unverified content stays "
                               "local.");
         }));
       },
       {"storage.sync.free"},
       {}},
      {"Power: a preference that could not be saved says so above the first card and moves nothing",
       SettingsSection::power,
       [](PagePlaces& w) {
         ASSERT_TRUE(w.until([&] { return w.page_shows("Battery health") && w.control("power.auto_suspend"); }));
         ASSERT_NO_FATAL_FAILURE(w.wheel_to("power.auto_suspend"));
         const auto store = *settings_json_path();
         std::filesystem::remove(store);
         std::filesystem::create_directories(store);
       },
       [](PagePlaces& w) {
         w.click_on(*w.control("power.auto_suspend"));
         ASSERT_TRUE(w.until([&] {
           const auto texts = kavo_test::page_texts(w.content());
           return std::ranges::any_of(texts, [](const std::string& text) { return text.ends_with("not a file"); });
         }));
       },
       {},
       {}},
  };
}

class StillAfterDeeds : public PagePlaces, public ::testing::WithParamInterface<StillCase> {};

TEST_P(StillAfterDeeds, WhatIsInViewStaysWhereItWas) {
  const auto& c = GetParam();
  open(c.section);
  ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
  auto before = controls_in_view();
  for (const auto& id : c.staying) {
    ASSERT_TRUE(before.contains(id)) << id << " is in view";
  }
  if (!c.staying.empty()) {
    std::erase_if(before, [&](const auto& entry) { return !std::ranges::count(c.staying, entry.first); });
  }
  for (const auto& id : c.going) {
    before.erase(id);
  }
  ASSERT_GE(before.size(), 1U);

  ASSERT_NO_FATAL_FAILURE(c.act(*this));
  ASSERT_NO_FATAL_FAILURE(settle());

  EXPECT_EQ(moved_since(before), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Deeds, StillAfterDeeds, ::testing::ValuesIn(still_cases()));

// "Add account" near the page's end opens the form above the kinds' cards:
// the form comes into view, heading and all.
TEST_F(PagePlaces, AFormOpenedNearThePagesEndShowsItsHeading) {
  open(SettingsSection::external_accounts);
  const std::string add = "settings.accounts.add.nextcloud";
  ASSERT_TRUE(until([&] { return control(add) != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(wheel_to(add));
  for (int turn = 0; turn < 20; ++turn) {
    driver->scroll(centre(page_view().get_rect()), 0, 40);
  }
  driver->advance(1s);
  ASSERT_TRUE(in_view(*control(add)));

  click_on(*control(add));
  ASSERT_TRUE(until([&] { return card_titled("Add Nextcloud account") != nullptr; }));
  settle();

  const auto* form = card_titled("Add Nextcloud account");
  const Rect view = page_view().get_rect();
  EXPECT_GE(form->title_rect().y0, view.y0) << "the heading is below the window's top edge";
  EXPECT_LE(form->title_rect().y1, view.y1);
}

// One window walks every section: each page's first card starts where the
// first page's does.
TEST_F(PagePlaces, EveryPageStartsItsFirstCardAtTheSameHeight) {
  open(sections.front().section);
  std::optional<double> first_top;
  for (const auto& s : sections) {
    SCOPED_TRACE(std::string(s.section.title()));
    show(s.section);
    ASSERT_TRUE(
        until([&] { return page_shows(s.shown) || (!s.shown_without.empty() && page_shows(s.shown_without)); }));
    ASSERT_EQ(page_view().offset(), 0.0);
    const auto cards = outer_cards();
    ASSERT_FALSE(cards.empty());
    const double top = cards.front()->get_rect().y0 - page_view().get_rect().y0;
    if (!first_top) {
      first_top = top;
    }
    EXPECT_NEAR(top, *first_top, slack);
  }
}

// Power's cards stand as far apart as Appearance's: no kept line between two
// of them.
TEST_F(PagePlaces, PowersCardsStandAsFarApartAsOtherPagesCards) {
  const auto gaps = [&] {
    std::vector<double> between;
    const auto cards = outer_cards();
    for (std::size_t i = 1; i < cards.size(); ++i) {
      between.push_back(cards[i]->get_rect().y0 - cards[i - 1]->get_rect().y1);
    }
    return between;
  };
  open(SettingsSection::appearance);
  ASSERT_TRUE(until([&] { return page_shows("Active theme"); }));
  const auto appearance = gaps();
  ASSERT_GE(appearance.size(), 3U);
  show(SettingsSection::power);
  ASSERT_TRUE(until([&] { return page_shows("Battery health"); }));
  const auto power = gaps();
  ASSERT_GE(power.size(), 3U);
  for (const double gap : power) {
    EXPECT_NEAR(gap, appearance.front(), slack);
  }
}

// The lowest edge of what a widget shows: its texts, controls and pictures,
// not the empty room a gap or a kept line holds.
double content_bottom(const kavo_ui::Widget& widget) {
  const auto children = widget.children();
  if (children.empty()) {
    const auto type = widget.type_name();
    const bool room = type == "Container" || type == "Spacer" || type == "StatusLineRow";
    return room ? -std::numeric_limits<double>::infinity() : widget.get_rect().y1;
  }
  double bottom = -std::numeric_limits<double>::infinity();
  for (const auto* child : children) {
    bottom = std::max(bottom, content_bottom(*child));
  }
  return bottom;
}

// Every card of Power and Displays ends as far below its last line as
// Appearance's cards do: no blank line kept at a card's end.
TEST_F(PagePlaces, CardsEndWithTheSameRoomAsEveryOtherPagesCards) {
  const auto rooms = [&] {
    std::vector<std::pair<std::string, double>> found;
    for (const auto* card : outer_cards()) {
      found.emplace_back(card->title().value_or("(untitled)"), card->get_rect().y1 - content_bottom(*card));
    }
    return found;
  };
  open(SettingsSection::appearance);
  ASSERT_TRUE(until([&] { return page_shows("Active theme"); }));
  const auto appearance = rooms();
  ASSERT_FALSE(appearance.empty());
  const double room = appearance.front().second;
  for (const auto& [title, each] : appearance) {
    EXPECT_NEAR(each, room, slack) << title;
  }
  show(SettingsSection::power);
  ASSERT_TRUE(until([&] { return page_shows("Battery health"); }));
  for (const auto& [title, each] : rooms()) {
    EXPECT_NEAR(each, room, slack) << "Power: " << title;
  }
  show(SettingsSection::displays);
  ASSERT_NO_FATAL_FAILURE(wait_for_outputs());
  for (const auto& [title, each] : rooms()) {
    EXPECT_NEAR(each, room, slack) << "Displays: " << title;
  }
}

// With nothing staged the configuration card offers only the step that
// will apply a change, labelled; a test offers the way back beside Keep.
TEST_F(PagePlaces, TheDisplayConfigurationCardOffersNoWayBackWhileNothingIsStaged) {
  open(SettingsSection::displays);
  ASSERT_NO_FATAL_FAILURE(wait_for_outputs());
  EXPECT_NE(card_titled("Display configuration"), nullptr);
  EXPECT_EQ(control("settings.display.revert"), nullptr);
  ASSERT_NE(control("settings.display.apply"), nullptr);
  EXPECT_FALSE(control("settings.display.apply")->is_enabled());

  ASSERT_NO_FATAL_FAILURE(wheel_to("display.night_light"));
  choose("display.output.DP-1.transform", "Portrait right");
  settle();
  driver->advance(1s);
  const Rect card = card_titled("Apply display changes")->get_rect();
  click_on(*control("settings.display.apply"));
  ASSERT_TRUE(until([&] { return control("settings.display.keep") != nullptr; }));
  settle();
  ASSERT_NE(control("settings.display.revert"), nullptr);
  EXPECT_TRUE(control("settings.display.revert")->is_enabled());
  EXPECT_LT(control("settings.display.revert")->get_rect().x1, control("settings.display.keep")->get_rect().x0)
      << "the way back before Keep, which stands where Apply was";
  const Rect testing = card_titled("Keep this display configuration?")->get_rect();
  EXPECT_NEAR(testing.y0, card.y0, slack);
  EXPECT_NEAR(testing.height(), card.height(), slack) << "the test's card is as tall as the staged one";
}

} // namespace
} // namespace settings::page_places
