// In the window's text fields, the search field and a form's, a double click
// selects the word under the pointer and a triple click the whole line, so a
// person replaces a word without dragging over it.

#include "app/settings_app.hpp"
#include "panes/users/users_keys.hpp"

#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace settings {
namespace {

using namespace std::chrono_literals;
using kavo_test::find_control;
using kavo_ui::Point;
namespace users_keys = panes::users_keys;

// Both helpers look their field up again by id on each call, so a test holds no widget pointer
// across frames. They use the result without a null check: the field has to be on screen first,
// and `driver` has to hold an open window.
class TextFieldClicks : public kavo_test::SectionWindow {
public:
  // The search starts at the window's root, not at the section's content, so one lookup serves the
  // search field and a form's field alike.
  const kavo_ui::TextInput* field(std::string_view id) { return find_control<kavo_ui::TextInput>(driver->root(), id); }

  // Where the middle of the field's first character of `word` was drawn.
  Point on_word(std::string_view id, std::string_view word) {
    const auto* input = field(id);
    const std::string shown = input->display_text();
    const auto box = input->get_rect();
    // A run matches when its text is the field's whole text and its start lies between the box's
    // sides. The run's own height plays no part: the y tested is one just inside the box's top.
    for (const auto* run : driver->scene().all<kavo_ui::TextCommand>()) {
      if (run->text != shown || !box.contains(Point{run->position.x, box.y0 + 1})) {
        continue;
      }
      // The widths before and after the word's first character give its middle. For "light" in
      // "night light", `before` is 6, so "night " and "night l" are measured and the point falls
      // halfway across the "l". The word has to occur in the text, and its first occurrence
      // counts.
      kavo_ui::FixedAdvanceTextMeasurer measurer;
      const std::size_t before = shown.find(word);
      const double from = measurer.measure(shown.substr(0, before), run->style).width;
      const double to = measurer.measure(shown.substr(0, before + 1), run->style).width;
      return Point{run->position.x + (from + to) / 2, (box.y0 + box.y1) / 2};
    }
    // This marks the test failed without ending it; the caller goes on with the default point.
    ADD_FAILURE() << "the field's text was not drawn";
    return Point{};
  }

  std::string selected(std::string_view id) {
    const auto* input = field(id);
    // The caret may stand on either side of the anchor, so the lower one starts the selection: 6
    // and 11 in "night light" give five characters, "light". Equal positions give an empty string.
    const std::size_t from = std::min(input->caret(), input->anchor());
    return input->text().substr(from, std::max(input->caret(), input->anchor()) - from);
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(TextFieldClicks, ADoubleClickSelectsTheWordAndATripleClickTheLine) {
  struct Case {
    std::string name;
    SettingsSection section;
    // What shows the field, once the section is open.
    std::function<void(TextFieldClicks&)> open;
    std::string id;
    std::string typed;
    std::string word;
    int clicks;
    std::string selected;
  };
  const auto nothing = [](TextFieldClicks&) {};
  // A failed ASSERT in here leaves only this lambda, so the loop below wraps the call to end the
  // test as well.
  const auto add_user = [](TextFieldClicks& t) {
    const auto add = [&] { return find_control<kavo_ui::Button>(t.driver->root(), users_keys::add_user); };
    ASSERT_TRUE(kavo_test::run_until(*t.driver, [&] { return add() && add()->is_enabled(); }));
    t.driver->advance(1s);
    const auto at = add()->get_rect();
    t.driver->click(Point{(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    ASSERT_TRUE(kavo_test::run_until(*t.driver, [&] { return t.field(users_keys::form_full_name) != nullptr; }));
  };
  const std::vector<Case> cases = {
      {"the search field, a double click",
       SettingsSection::about,
       nothing,
       std::string(search_field_id),
       "night light",
       "light",
       2,
       "light"},
      {"the search field, a triple click",
       SettingsSection::about,
       nothing,
       std::string(search_field_id),
       "night light",
       "light",
       3,
       "night light"},
      {"a form's field, a double click",
       SettingsSection::users,
       add_user,
       std::string(users_keys::form_full_name),
       "Alex Morgan Lee",
       "Morgan",
       2,
       "Morgan"},
      {"a form's field, a triple click",
       SettingsSection::users,
       add_user,
       std::string(users_keys::form_full_name),
       "Alex Morgan Lee",
       "Morgan",
       3,
       "Alex Morgan Lee"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_section(c.section, kavo_test::window_of(kavo_ui::SurfaceSize{1280, 900, 1.0}));
    driver->run_frame();
    driver->pump();
    ASSERT_NO_FATAL_FAILURE(c.open(*this));
    ASSERT_NE(field(c.id), nullptr);
    // This pause and the one after typing keep the focusing click from counting as one of the
    // clicks on the word.
    driver->advance(1s);
    const auto box = field(c.id)->get_rect();
    driver->click(Point{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2});
    driver->type_text(c.typed);
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return field(c.id) && field(c.id)->text() == c.typed; }));

    // The person reads what they typed, then clicks on the word.
    driver->advance(1s);
    const Point at = on_word(c.id, c.word);
    // The clicks come 120 ms apart on one spot, worked out before the first, so they count
    // together as a double or triple click.
    for (int click = 0; click < c.clicks; ++click) {
      driver->advance(120ms);
      driver->click(at);
    }
    driver->pump();
    EXPECT_EQ(selected(c.id), c.selected);
    EXPECT_TRUE(field(c.id)->is_focused());
    driver.reset();
  }
}

} // namespace
} // namespace settings
