/*
 * Tests the Settings root widget at two levels. Some tests hold a bare app and lay it out by hand
 * through LayoutRun, to look at shell building, scale and node handling; others open it under the
 * test driver through DrivenApp, so that clicks, keys and frames take their normal path. Requests
 * travel through cells: a test publishes a section or a search text, and the next frame takes it
 * and updates the page or the sidebar. Results are read by walking the live widget tree, so rows
 * and texts must be looked up again after a change that rebuilds them.
 */
#include "app/settings_app.hpp"

#include "app/launch_description.hpp"
#include "sidebar/sidebar_row.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using namespace kavo_ui;

// Walks parents before children and children in order, and goes on below a match, so nested
// matches are found too. The dynamic_cast also accepts classes derived from T.
template <class T> void collect(const Widget& widget, std::vector<const T*>& found) {
  if (const auto* typed = dynamic_cast<const T*>(&widget)) {
    found.push_back(typed);
  }
  for (const Widget* child : widget.children()) {
    collect(*child, found);
  }
}

// The pointers borrow from the tree and go stale once the widgets are replaced, for example when
// the sidebar column is rebuilt.
template <class T> std::vector<const T*> all_of(const Widget& root) {
  std::vector<const T*> found;
  collect(root, found);
  return found;
}

// The title of the shown page: the 24-pixel text of the content column.
std::string page_title(const SettingsApp& app) {
  for (const auto* text : all_of<kavo_ui::Text>(*app.shell()->content())) {
    // The first match in tree order wins; a page without a text of this size gives an empty
    // string.
    if (text->style().size == 24.0) {
      return text->text();
    }
  }
  return {};
}

// Keeps the tree, registry and measurer alive after a build, because the tests go on to compute
// the layout and look up widgets by node. Each build clears the tree and registry first, so node
// ids from an earlier build must not be used again.
struct LayoutRun {
  FixedAdvanceTextMeasurer measurer;
  LayoutTree tree;
  WidgetRegistry registry;

  NodeId build(SettingsApp& app, float scale) {
    tree.clear();
    registry.clear();
    LayoutContext context(scale, measurer);
    return app.build_layout(tree, context, registry);
  }
};

TEST(SettingsApp, StartsWithoutShellOrPane) {
  kavo_test::XdgSandbox sandbox;
  SettingsApp app;
  EXPECT_EQ(app.shell(), nullptr);
  EXPECT_TRUE(app.children().empty());
  EXPECT_EQ(app.current_section(), SettingsSection::network);
  EXPECT_EQ(app.shell_scale(), 1.0F);
  EXPECT_TRUE(app.accounts().empty());
  EXPECT_EQ(app.search_catalog().name(), "Personal Settings");
  EXPECT_EQ(app.search_catalog().size(), 22U) << "one document per section from construction on";
  EXPECT_EQ(app.held().status_line(), "");
  EXPECT_EQ(app.device_local_request_cell().snapshot().tag(), DeviceLocalRequest::Tag::none);
  EXPECT_FALSE(app.section_request_cell().snapshot());
  EXPECT_FALSE(app.account_command_cell().snapshot());

  // Drawing before any layout has to be harmless: there is no shell yet, so the scene stays empty.
  Scene scene;
  FixedAdvanceTextMeasurer measurer;
  TextRenderer text(scene, measurer);
  app.draw(scene, Affine::identity(), text, Theme::dark(), PaintContext{});
  EXPECT_TRUE(scene.empty());

  auto record = app.accessibility();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "Settings");
  EXPECT_EQ(record->id, "settings.app");
  EXPECT_EQ(record->role, 2);
  EXPECT_FALSE(record->action_address);

  auto kinds = app.operation_kinds();
  ASSERT_EQ(kinds.size(), 17U);
  // First, eighth and last entries are checked along with the count, which pins the order at three
  // points without repeating the list.
  EXPECT_EQ(kinds.front(), "settings.open-pane");
  EXPECT_EQ(kinds[7], "settings.network-operation");
  EXPECT_EQ(kinds.back(), "settings.agent-provider-operation");
}

TEST(SettingsApp, RebuildsTheShellOnlyWhenTheScaleChanges) {
  kavo_test::XdgSandbox sandbox;
  SettingsApp app;
  LayoutRun run;
  run.build(app, 1.0F);
  AppShell* first = app.shell();
  ASSERT_NE(first, nullptr) << "the first layout builds the shell";
  EXPECT_EQ(first->sidebar_width(), 264.0);
  EXPECT_EQ(first->narrow_breakpoint(), 720.0);
  EXPECT_TRUE(first->narrow_screen_enabled());
  ASSERT_NE(first->search(), nullptr);
  EXPECT_EQ(first->search()->id(), "settings.search");
  ASSERT_EQ(app.children().size(), 1U);
  EXPECT_EQ(app.children()[0], first);

  // As a float this is the next value above 1.0. The reported scale must stay at exactly 1.0, the
  // one the shell was built for.
  run.build(app, 1.0000001F);
  EXPECT_EQ(app.shell(), first) << "a change within the epsilon keeps the shell";
  EXPECT_EQ(app.shell_scale(), 1.0F);

  struct Case {
    float scale;
    double sidebar;
    double breakpoint;
  };
  // The widths agree with 264 times the scale, held between 0.5 and 4: 1.25 gives 330, 0.25 gives
  // 132 and 8 gives 1056. The breakpoints agree with the width plus 456 but at least 720: 330
  // gives 786, while 132 would give 588 and so stays at 720.
  std::vector<Case> cases = {
      {1.25F, 330.0, 786.0},
      {1.5F, 396.0, 852.0},
      {0.25F, 132.0, 720.0},
      {8.0F, 1056.0, 1512.0},
  };
  for (const auto& c : cases) {
    run.build(app, c.scale);
    // The app reports the scale as passed in, even for 0.25 and 8, where the widths no longer
    // follow it.
    EXPECT_EQ(app.shell_scale(), c.scale);
    EXPECT_EQ(app.shell()->sidebar_width(), c.sidebar) << c.scale;
    EXPECT_EQ(app.shell()->narrow_breakpoint(), c.breakpoint) << c.scale;
    EXPECT_EQ(sidebar_width_for_scale(c.scale), c.sidebar);
    EXPECT_EQ(narrow_breakpoint_for_scale(c.scale), c.breakpoint);
  }
}

TEST(SettingsApp, LaysOutTheShellInsideItsOwnNode) {
  kavo_test::XdgSandbox sandbox;
  SettingsApp app;
  LayoutRun run;
  NodeId node = run.build(app, 1.0F);
  // The returned node must lead back to the app itself and not to the shell laid out inside it.
  EXPECT_EQ(run.registry.widget(node), &app);
  ASSERT_TRUE(run.tree.compute_layout(node, Size{1280.0, 800.0}, run.measurer));
  app.apply_layout(run.tree, node, 0.0, 0.0);
  EXPECT_EQ(app.get_rect(), (Rect{0.0, 0.0, 1280.0, 800.0}));
  EXPECT_EQ(app.shell()->get_rect(), (Rect{0.0, 0.0, 1280.0, 800.0}));

  // Without a node of its own (the last one a build creates) the app stands
  // on the shell's node.
  const std::size_t nodes = run.tree.node_count();
  run.tree.clear();
  run.registry.clear();
  // A second build at the same scale asks for as many nodes as the first, so a limit one short
  // refuses just the last request, the app's own node.
  run.tree.refuse_creations_after(nodes - 1);
  LayoutContext context(1.0F, run.measurer);
  NodeId fallback = app.build_layout(run.tree, context, run.registry);
  EXPECT_EQ(run.tree.node_count(), nodes - 1);
  // The shell's node is now registered to the app, so a lookup by the returned node still finds
  // the root.
  EXPECT_EQ(run.registry.widget(fallback), &app);
  run.tree.allow_all_creations();
  ASSERT_TRUE(run.tree.compute_layout(fallback, Size{1000.0, 700.0}, run.measurer));
  app.apply_layout(run.tree, fallback, 0.0, 0.0);
  // A size different from the first layout's makes sure these rectangles come from the fallback
  // and are not left over.
  EXPECT_EQ(app.get_rect(), (Rect{0.0, 0.0, 1000.0, 700.0}));
  EXPECT_EQ(app.shell()->get_rect(), app.get_rect());
}

// The sandbox is declared before the driver, so it exists before the app first reads its folders
// and is removed after the app is gone.
struct DrivenApp {
  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<kavo_ui::testing::Driver> driver;

  explicit DrivenApp(std::optional<PaneFactory> panes = std::nullopt) {
    auto description = settings_launch_description();
    // Without a pane factory the launch description keeps its own app factory, and the real panes
    // are used.
    if (panes) {
      // The factory is copied into the lambda, which is stored in the description and must not
      // refer to the constructor's parameter.
      description.app_factory = [panes = *panes] { return std::make_unique<SettingsApp>(panes); };
    }
    auto opened = kavo_ui::testing::Driver::open(std::move(description));
    EXPECT_TRUE(opened.has_value());
    driver = std::move(*opened);
    driver->run_frame();
    driver->pump();
  }
  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }
  // Looks the row up in the present column on each call. Don't keep the reference across a section
  // change, since the column is rebuilt then.
  const SidebarRow& row(SettingsSection section) {
    for (const auto* row : all_of<SidebarRow>(*app().shell()->nav())) {
      if (row->section() == section) {
        return *row;
      }
    }
    ADD_FAILURE() << "no row for " << section.id();
    return *all_of<SidebarRow>(*app().shell()->nav()).front();
  }
};

Point centre(const Rect& r) {
  return Point{(r.x0 + r.x1) / 2.0, (r.y0 + r.y1) / 2.0};
}

TEST(SettingsApp, AClickOnARowSwitchesThePage) {
  DrivenApp driven;
  // The rectangle is copied, so it stays usable after the click has replaced the row it came from.
  const Rect bluetooth = driven.row(SettingsSection::bluetooth).get_rect();
  driven.driver->click(centre(bluetooth));
  driven.driver->pump();
  EXPECT_EQ(driven.app().current_section(), SettingsSection::bluetooth);
  EXPECT_EQ(page_title(driven.app()), "Bluetooth");
  EXPECT_TRUE(driven.row(SettingsSection::bluetooth).is_selected());
  EXPECT_FALSE(driven.app().section_request_cell().snapshot()) << "the request was taken";

  // The title found above is a widget; this looks at the drawn commands, to catch a page that was
  // switched but not painted. The size is compared too, so the same word drawn at another size
  // does not count.
  bool drawn = false;
  for (const auto* text : driven.driver->scene().all<TextCommand>()) {
    drawn = drawn || (text->text == "Bluetooth" && text->style.size == 24.0);
  }
  EXPECT_TRUE(drawn) << "the new page is drawn";
}

TEST(SettingsApp, KeyboardFocusStaysOnTheRowWhenTheColumnIsRebuilt) {
  DrivenApp driven;
  driven.driver->click(centre(driven.row(SettingsSection::bluetooth).get_rect()));
  driven.driver->pump();
  ASSERT_EQ(driven.app().current_section(), SettingsSection::bluetooth);
  EXPECT_TRUE(driven.row(SettingsSection::bluetooth).is_focused()) << "the rebuilt column's row keeps the focus";

  // Tab has to continue from the clicked row to the next one, which works only if the focus
  // survived the rebuild.
  driven.driver->key(KeyCode::Tab);
  EXPECT_TRUE(driven.row(SettingsSection::devices_sync).is_focused());
  driven.driver->key(KeyCode::Enter);
  driven.driver->pump();
  EXPECT_EQ(driven.app().current_section(), SettingsSection::devices_sync);
  EXPECT_EQ(page_title(driven.app()), "Devices & Sync");

  // The focus must first leave the current row: a repeat that wrongly selected that same row would
  // change nothing and go unnoticed.
  driven.driver->key(KeyCode::Tab);
  driven.driver->key(KeyCode::Enter, true);
  driven.driver->pump();
  EXPECT_EQ(driven.app().current_section(), SettingsSection::devices_sync) << "a key repeat selects nothing";
}

TEST(SettingsApp, SearchFiltersTheNavigationAndClearingRestoresIt) {
  DrivenApp driven;
  // Fetches the sidebar's content again on each call, because filtering replaces it.
  auto nav_texts = [&] {
    std::vector<std::string> out;
    for (const auto* text : all_of<kavo_ui::Text>(*driven.app().shell()->nav())) {
      out.push_back(text->text());
    }
    return out;
  };
  // Five texts are the group headings alone; the 22 rows do not turn up as Text widgets.
  EXPECT_EQ(nav_texts().size(), 5U);

  // Publishing to the cell skips the text field and tests the filter by itself. The text is
  // applied by the frame that follows, not by the publish.
  driven.app().search_text_cell().publish("xyz");
  driven.driver->run_frame();
  EXPECT_EQ(driven.app().applied_search_text(), "xyz");
  EXPECT_EQ(nav_texts(), (std::vector<std::string>{"RESULTS", "No settings match \u201cxyz\u201d"}));
  EXPECT_TRUE(all_of<SidebarRow>(*driven.app().shell()->nav()).empty());

  driven.app().search_text_cell().publish("");
  driven.driver->run_frame();
  EXPECT_EQ(nav_texts(),
            (std::vector<std::string>{"CONNECTIVITY", "DEVICES", "SYSTEM", "ACCOUNTS & PERMISSIONS", "MAINTENANCE"}));
  EXPECT_EQ(all_of<SidebarRow>(*driven.app().shell()->nav()).size(), 22U);
}

TEST(SettingsApp, TypingInTheSearchFieldReachesTheNavigation) {
  DrivenApp driven;
  TextInput* search = driven.app().shell()->search();
  ASSERT_NE(search, nullptr);
  // The click gives the field the keyboard focus, without which the typed text would not reach it.
  driven.driver->click(centre(search->get_rect()));
  driven.driver->type_text("bluetooth headphones");
  driven.driver->pump();
  EXPECT_EQ(driven.app().applied_search_text(), "bluetooth headphones");
  auto rows = all_of<SidebarRow>(*driven.app().shell()->nav());
  // The two words together must narrow the 22 rows down to one.
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0]->section(), SettingsSection::bluetooth);
}

TEST(SettingsApp, SelectingTracksStructureChanges) {
  DrivenApp driven;
  SettingsApp& app = driven.app();
  (void)app.take_structure_dirty();
  (void)app.take_structure_dirty();
  AppShell* shell = app.shell();

  app.select_section(SettingsSection::network);
  EXPECT_FALSE(app.take_structure_dirty()) << "selecting the current section does nothing";

  app.select_section(SettingsSection::about);
  // Changing the section replaces the page inside the shell; the shell itself is kept, as it is
  // rebuilt on a scale change.
  EXPECT_EQ(app.shell(), shell);
  EXPECT_EQ(page_title(app), "About");
  EXPECT_TRUE(app.take_structure_dirty());

  // A request for the current section only empties the cell.
  app.section_request_cell().publish(SettingsSection::about);
  driven.driver->run_frame();
  (void)app.take_structure_dirty();
  // The request has to be taken even though it changes nothing, or it would stay in the cell for
  // later frames.
  EXPECT_FALSE(app.section_request_cell().snapshot());
  EXPECT_EQ(app.current_section(), SettingsSection::about);
}

TEST(SettingsApp, ANewPaneStartsFromAnEmptyStateDocument) {
  // Appearance's pane records nothing of its own here, so every key seen is
  // one the test wrote.
  DrivenApp driven(replacing_pane(SettingsSection::appearance,
                                  [](SettingsSection section, const PaneCells&) { return placeholder_pane(section); }));
  StateDocument& document = driven.driver->document();
  // The window still shows Network here. The key merely marks the document, so that its
  // disappearance can be seen after the switch.
  ASSERT_TRUE(document.put(ObjId::root(), "appearance.high_contrast", true));
  driven.driver->run_frame();
  EXPECT_FALSE(document.empty()) << "the same pane keeps what it recorded";

  // Selecting through the cell lets the frame do the switch, so the document must be emptied
  // before the new pane's sync in that same frame.
  driven.app().section_request_cell().publish(SettingsSection::appearance);
  driven.driver->run_frame();
  EXPECT_TRUE(document.empty()) << "the new pane's first sync sees no earlier keys";

  ASSERT_TRUE(document.put(ObjId::root(), "appearance.theme", "Dark"));
  driven.driver->run_frame();
  // The exact list shows both halves of the rule: the key from before the switch is gone, and the
  // one written since then survives a further frame with the same pane.
  EXPECT_EQ(document.keys(), (std::vector<std::string>{"appearance.theme"}));
}

// A widget that hands out its text once and may hold children.
class Holder : public kavo_ui::ParentWidget {
public:
  explicit Holder(std::optional<std::string> text) : pending(std::move(text)) {}
  // Takes over the child and returns the holder itself, so calls can be chained.
  Holder& with(std::unique_ptr<Widget> child) {
    add_child(std::move(child));
    return *this;
  }
  // The exchange leaves the holder empty, so asking again gives nothing.
  std::optional<std::string> take_pending_text() override { return std::exchange(pending, std::nullopt); }
  NodeId build_layout(LayoutTree&, LayoutContext&, WidgetRegistry&) override { return NodeId{}; }
  std::string_view type_name() const override { return "Holder"; }

private:
  std::optional<std::string> pending;
};

TEST(SettingsApp, HandsOutPendingTextDepthFirst) {
  // The root and its first child hold no text, so the search has to pass through both to reach the
  // grandchild.
  Holder root(std::nullopt);
  auto first = std::make_unique<Holder>(std::nullopt);
  first->with(std::make_unique<Holder>("first's child"));
  root.with(std::move(first)).with(std::make_unique<Holder>("second"));

  EXPECT_EQ(take_pending_text_below(root), "first's child") << "a child's subtree comes before the next child";
  EXPECT_EQ(take_pending_text_below(root), "second");
  EXPECT_EQ(take_pending_text_below(root), std::nullopt) << "each text is handed out once";
}

// An interrupted change to recover first is account_recovery_test's.
TEST(SettingsApp, LoadsTheAccountsAtOnceWhenNoChangeWasInterrupted) {
  kavo_test::XdgSandbox sandbox;
  auto accounts_dir = sandbox.config / "kavo" / "accounts";
  // The file must be in place before the app is constructed, because the account list is checked
  // right after construction with no frame run in between.
  kavo_test::write_file(accounts_dir / "accounts.json",
                        R"({"accounts": [{"id": "ada@example.org", "type_id": "email"}]})");
  SettingsApp app;
  EXPECT_FALSE(app.recovering_accounts());
  ASSERT_EQ(app.accounts().size(), 1U);
  EXPECT_EQ(app.accounts()[0].id, "ada@example.org");

  // Rewriting the file with an empty list shows that a reload replaces the accounts held and does
  // not add to them.
  kavo_test::write_file(accounts_dir / "accounts.json", R"({"accounts": []})");
  app.reload_accounts();
  EXPECT_TRUE(app.accounts().empty());
}

} // namespace
} // namespace settings
