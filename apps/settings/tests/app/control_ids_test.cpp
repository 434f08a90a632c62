// The window follows a control that a page built anew replaced by its id
// (the focus, the place it keeps): on every section's page, as laid out on
// the default simulated device, no two controls share one, and none has the
// toolkit's default id that every control of its kind without one shares.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "shown_sections.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace settings {
namespace {

const std::set<std::string> default_ids = {kavo_ui::Toggle::default_id,
                                           kavo_ui::Dropdown::default_id,
                                           kavo_ui::Slider::default_id,
                                           kavo_ui::TextInput::default_id};

// The ids of the window's controls (what takes the focus), each with how
// many controls carry it; a control without one counts under "(none)".
std::map<std::string, int> control_ids(const kavo_ui::Widget& root) {
  std::map<std::string, int> ids;
  std::function<void(const kavo_ui::Widget&)> visit = [&](const kavo_ui::Widget& widget) {
    if (widget.is_focusable()) {
      ids[widget.id().value_or("(none)")] += 1;
    }
    for (const auto* child : widget.children()) {
      visit(*child);
    }
  };
  visit(root);
  return ids;
}

TEST(ControlIds, NoTwoControlsOfAPageShareAnIdAndNoneHasTheDefaultOne) {
  kavo_test::XdgSandbox sandbox;
  auto opened = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(opened) << opened.error();
  auto& driver = **opened;
  auto& app = dynamic_cast<SettingsApp&>(driver.root());
  for (const auto& c : sections) {
    SCOPED_TRACE(std::string(c.section.id()));
    app.select_section(c.section);
    driver.run_frame();
    ASSERT_TRUE(kavo_test::run_until(
        driver, [&] { return kavo_test::shows(kavo_test::page_texts(*app.shell()->content()), c.shown); }))
        << "never shown: " << c.shown;
    std::vector<std::string> shared;
    for (const auto& [id, count] : control_ids(driver.root())) {
      if (count > 1 || id == "(none)" || default_ids.contains(id)) {
        shared.push_back(id + " × " + std::to_string(count));
      }
    }
    EXPECT_TRUE(shared.empty()) << ::testing::PrintToString(shared);
  }
}

} // namespace
} // namespace settings
