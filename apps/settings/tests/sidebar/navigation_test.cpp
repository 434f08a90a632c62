/*
 * Checks the sidebar's navigation column: which headers, rows and captions a search text yields,
 * how the spacing scales, and where a row sends its request. The Navigation fixture builds the
 * widget tree together with the request cell its rows write to, and its helpers read the tree by
 * widget type. Most checks need no layout, and just the scale test runs one, to measure a row's
 * height.
 */
#include "sidebar/navigation.hpp"

#include "sidebar/sidebar_row.hpp"
#include "sidebar_harness.hpp"

#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using sidebar_test::all_of;

// The cell is declared before root because members are initialised in that order and
// build_navigation receives the cell. It is also destroyed after root, so it outlives the rows
// that use it.
struct Navigation {
  SectionRequestCell cell{std::nullopt};
  std::unique_ptr<kavo_ui::Widget> root;

  Navigation(std::string_view search, double scale = 1.0, SettingsSection current = SettingsSection::network)
      : root(build_navigation(current, search, cell, scale)) {}

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto* text : all_of<kavo_ui::Text>(*root)) {
      out.push_back(text->text());
    }
    return out;
  }
  std::vector<const SidebarRow*> rows() const { return all_of<SidebarRow>(*root); }
  // The column's entries: gaps are the empty containers with a fixed height.
  const kavo_ui::Column& column() const {
    // all_of walks in pre-order, so front() is the outermost Column even if others are nested
    // inside it.
    auto columns = all_of<kavo_ui::Column>(*root);
    EXPECT_FALSE(columns.empty());
    return *columns.front();
  }
  std::vector<double> gaps() const {
    std::vector<double> out;
    for (const kavo_ui::Widget* child : column().children()) {
      const auto* gap = dynamic_cast<const kavo_ui::Container*>(child);
      // A container with a child is content, so the missing child is what marks a gap.
      if (gap != nullptr && gap->child() == nullptr) {
        out.push_back(gap->style().height.value);
      }
    }
    return out;
  }
};

TEST(Navigation, GroupsTheSectionsUnderUpperCaseHeaders) {
  Navigation nav("");
  EXPECT_EQ(nav.root->type_name(), "Container");
  ASSERT_EQ(nav.root->children().size(), 1U);
  EXPECT_EQ(nav.root->children()[0]->type_name(), "Scrollable");

  // With no search, the group headers are the only Text widgets in the tree, so rows must not hold
  // their labels as Text children.
  EXPECT_EQ(nav.texts(),
            (std::vector<std::string>{"CONNECTIVITY", "DEVICES", "SYSTEM", "ACCOUNTS & PERMISSIONS", "MAINTENANCE"}));
  auto rows = nav.rows();
  ASSERT_EQ(rows.size(), 22U);
  int selected = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->section(), SIDEBAR_ORDER[i]) << i;
    selected += rows[i]->is_selected() ? 1 : 0;
  }
  // Counting the selected rows catches a second highlighted row, which the check on rows[0] alone
  // would miss.
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(rows[0]->is_selected());
}

TEST(Navigation, HeadersAreMutedSingleLineGroupTexts) {
  Navigation nav("");
  const auto* header = all_of<kavo_ui::Text>(*nav.root).front();
  EXPECT_EQ(header->style().size, 12.0);
  EXPECT_FALSE(header->wraps());
  EXPECT_TRUE(header->is_muted());
  // The sharp s has no single-letter form here and grows to SS, so upper-casing can lengthen a
  // header and can't be done byte by byte.
  const auto direct = group_header("Ünïcode ß");
  EXPECT_EQ(dynamic_cast<const kavo_ui::Text&>(*direct).text(), "ÜNÏCODE SS") << "full Unicode upper-casing";
}

TEST(Navigation, SearchShowsResultsOrTheNoMatchCaption) {
  // The caption quotes the search without its surrounding spaces.
  Navigation none("  xyz ");
  EXPECT_EQ(none.texts(), (std::vector<std::string>{"RESULTS", "No settings match \u201cxyz\u201d"}));
  EXPECT_TRUE(none.rows().empty());

  // Matching ignores case and can reach beyond section titles: MIC finds both sound and
  // permissions.
  Navigation some("MIC", 1.0, SettingsSection::sound);
  EXPECT_EQ(some.texts(), (std::vector<std::string>{"RESULTS"}));
  auto rows = some.rows();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0]->section(), SettingsSection::sound);
  EXPECT_TRUE(rows[0]->is_selected());
  EXPECT_EQ(rows[1]->section(), SettingsSection::permissions);

  Navigation blank(" \t ");
  EXPECT_EQ(blank.rows().size(), 22U) << "a blank search shows the grouped list";
}

TEST(Navigation, GapsScaleWithTheClampedScale) {
  struct Case {
    double scale;
    std::vector<double> gaps;
  };
  // There are ten gaps, two for each of the five headers. The scale is held between 0.5 and 4, so
  // 8.0 gives 14 * 4 = 56 and 0.25 gives 14 * 0.5 = 7.
  std::vector<Case> cases = {
      {1.0, {14, 2, 18, 2, 18, 2, 18, 2, 18, 2}},
      {2.0, {28, 4, 36, 4, 36, 4, 36, 4, 36, 4}},
      {8.0, {56, 8, 72, 8, 72, 8, 72, 8, 72, 8}},
      {0.25, {7, 1, 9, 1, 9, 1, 9, 1, 9, 1}},
  };
  for (const auto& c : cases) {
    Navigation nav("", c.scale);
    EXPECT_EQ(nav.gaps(), c.gaps) << c.scale;
    sidebar_test::Harness harness;
    harness.layout(*nav.root, kavo_ui::Size{264.0, 4000.0});
    EXPECT_NEAR(nav.rows().front()->get_rect().height(), 40.0 * clamp_ui_scale(c.scale), 1e-9) << c.scale;
  }
}

TEST(Navigation, RowsShareTheSectionRequestCell) {
  Navigation nav("");
  // Index 3 counts from zero in sidebar order, which makes sound the fourth row.
  nav.rows()[3]->request_section();
  EXPECT_EQ(nav.cell.snapshot(), SettingsSection::sound);
}

} // namespace
} // namespace settings
