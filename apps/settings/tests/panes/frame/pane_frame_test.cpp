// The frame's gate, outcome, request intake, structure flag and layout node,
// on a pane with one gated switch; the page kept across frames, on a pane
// with one text field.

#include "operations/operation_text.hpp"
#include "panes/frame/pane_frame.hpp"

#include <kavo_ui/launch.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <utility>

namespace settings::panes {
namespace {

using network_operation::SetWifiEnabled;

// These tests drive small panes built on PaneFrame by hand. A request goes into a cell shared with
// the pane, sync takes it out, and records shared with the pane show how the operation ends. The
// layout tests run build_layout, compute_layout and apply_layout in that order, and compare page
// pointers to tell a kept page from a new one. take_structure_dirty reads its flag and clears it,
// so where a test calls it matters. The last test checks state_doc_bool with no pane at all.
std::string text_of(const NetworkOperation& operation) {
  return encode_network_operation(network_operation::kind, operation);
}

class SwitchPane final : public PaneFrame {
public:
  // Callable only on a temporary, and returns a reference to that same temporary. The caller must
  // move the result into a named pane within the same statement, as `auto pane = ...` does; a
  // reference kept to it would dangle.
  SwitchPane&& with_requests(DeviceLocalRequestCell cell) && {
    attach_requests(std::move(cell));
    return std::move(*this);
  }
  SwitchPane&& with_status(std::shared_ptr<HeldOperations> records) && {
    attach_status(std::move(records));
    return std::move(*this);
  }
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override {
    auto& working = working_document(document);
    // Empty when the cell holds another kind of request or refuses the take. In both cases `taken`
    // keeps what it had, and the content is still synced below.
    if (auto request = take_request_of<NetworkOperation>()) {
      taken = *request;
    }
    sync_content(working, context);
  }
  std::string_view type_name() const override { return "SwitchPane"; }
  const kavo_ui::Widget* shown() const { return page(); }
  // Works without with_status too: the outcome test reads the records of a pane that was given
  // none.
  const HeldOperations& records() const { return *operations; }
  // Lets the pane use its content's node when the tree refuses it one of its own. It has to be set
  // before build_layout, where the nodes are made.
  void stand_on_content() { pane_node_optional = true; }

  // Filled by a sync that got a request and not cleared by one that got none, so an empty value
  // means this pane has taken nothing so far.
  std::optional<NetworkOperation> taken;

protected:
  // Each call makes a new widget, which is why comparing the pointers from shown() tells whether
  // the page was rebuilt.
  std::unique_ptr<kavo_ui::Widget> view() const override { return std::make_unique<kavo_ui::Text>("switch"); }
};

// A pane carries out the request it took, as the program recorded it.
struct TakenBy {
  // Declared before `pane`, as is the cell: members are initialized in declaration order, and the
  // pane's initializer reads both.
  std::shared_ptr<HeldOperations> records = std::make_shared<HeldOperations>();
  // The pane gets its own copy of this cell, yet a request published here later reaches the pane's
  // sync, so copies share one content.
  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  SwitchPane pane = SwitchPane().with_requests(requests).with_status(records);

  // The recorded text and the operation are separate arguments, so a case can record a text that
  // differs from what the operation would encode to.
  OperationId take(const std::string& text, NetworkOperation operation) {
    const OperationId id = records->accept(text, "network");
    // The id given by the records travels with the request. It ties the operation the pane takes
    // to the recorded text that the gate and the outcomes are compared with.
    requests.publish(DeviceLocalRequest::of(std::move(operation), id));
    kavo_ui::StateDocument document;
    kavo_ui::SyncContext context;
    // Until this sync the request only waits in the cell and the pane has taken nothing.
    pane.sync(document, context);
    return id;
  }
};

TEST(PaneFrame, TheGateHoldsOnlyForTheExactTextOfTheRequestTakenAndStillToBeCarriedOut) {
  const std::string on = text_of(SetWifiEnabled{true});
  const struct {
    std::string name;
    // None: the pane has no records of the program's.
    std::optional<std::string> taken;
    // Whether an outcome is reported before the gate is asked.
    bool ended;
    bool permitted;
  } cases[] = {
      {"a pane without records acts on every edit", std::nullopt, false, true},
      {"taken this operation", on, false, true},
      {"taken the opposite value", text_of(SetWifiEnabled{false}), false, false},
      {"taken it with other spacing",
       R"(settings.network-operation:{"SetWifiEnabled": {"enabled":true}})",
       false,
       false},
      {"taken and already ended", on, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.taken) {
      // With no records attached the gate permits the edit even though nothing was taken. The pane
      // at the end of this test has records but no request, and is refused.
      EXPECT_EQ(SwitchPane().is_current_operation(on), c.permitted);
      continue;
    }
    TakenBy taken;
    // The operation is `true` in each row and only the recorded text varies. In the opposite-value
    // row the record says false, so the gate refuses the text for true: it goes by the record, not
    // by the operation carried.
    const OperationId id = taken.take(*c.taken, SetWifiEnabled{true});
    EXPECT_EQ(taken.pane.taken_request(), id);
    if (c.ended) {
      // The outcome is given under the recorded text, so it ends this very record, and the same
      // text no longer passes the gate.
      taken.pane.finish_operation(*c.taken, "Wi-Fi enabled.");
    }
    EXPECT_EQ(taken.pane.is_current_operation(on), c.permitted);
  }
  TakenBy untaken;
  EXPECT_FALSE(untaken.pane.is_current_operation(on)) << "no request taken";
}

TEST(PaneFrame, AnOutcomeEndsOnlyTheRequestTakenWithItsText) {
  const std::string on = text_of(SetWifiEnabled{true});
  TakenBy taken;
  const OperationId id = taken.take(on, SetWifiEnabled{true});
  // The pane took the text for true, so an outcome for the text for false matches nothing and the
  // record stays running.
  taken.pane.finish_operation(text_of(SetWifiEnabled{false}), "Wi-Fi disabled.");
  EXPECT_EQ(taken.records->status_of(id), OperationStatus::running(on));
  // An error outcome keeps its message, which becomes the message of the failed status.
  taken.pane.finish_operation(on, std::unexpected("Could not change Wi-Fi power: busy"));
  EXPECT_EQ(taken.records->status_of(id), OperationStatus::failed(on, "Could not change Wi-Fi power: busy"));
  taken.pane.finish_operation(on, "Wi-Fi enabled.");
  EXPECT_EQ(taken.records->status_of(id), OperationStatus::failed(on, "Could not change Wi-Fi power: busy"))
      << "an ended operation is not answered twice";

  // A pane with no request and no attached records accepts an outcome without effect: its status
  // line stays empty.
  SwitchPane detached;
  detached.finish_operation(on, "Wi-Fi enabled.");
  EXPECT_EQ(detached.records().status_line(), "");
}

TEST(PaneFrame, TakesOnlyItsOwnRequestAndEmptiesTheCell) {
  DeviceLocalRequestCell cell(DeviceLocalRequest::of(BluetoothOperation{bluetooth_operation::StartScan{}}));
  auto pane = SwitchPane().with_requests(cell);
  kavo_ui::StateDocument frame_document;
  kavo_ui::SyncContext context;
  pane.sync(frame_document, context);
  EXPECT_FALSE(pane.taken);
  EXPECT_EQ(cell.snapshot().tag(), DeviceLocalRequest::tag_of<BluetoothOperation>()) << "another pane's request stays";

  // Replaces the Bluetooth request still waiting. The cell holds one request at a time, so once
  // the pane takes this one the cell reads none.
  cell.publish(DeviceLocalRequest::of(NetworkOperation{SetWifiEnabled{true}}));
  pane.sync(frame_document, context);
  EXPECT_EQ(pane.taken, NetworkOperation{SetWifiEnabled{true}});
  EXPECT_EQ(cell.snapshot(), DeviceLocalRequest::none());
}

TEST(PaneFrame, ARequestWhoseTakeIsRefusedWaitsForTheNextSync) {
  kavo_ui::LaunchDescription description;
  description.app_id = "so.kavo.settings-test";
  // The window is opened only to get a loop that can refuse publications. The pane under test is a
  // separate one, synced by hand.
  description.app_factory = [] { return std::make_unique<SwitchPane>(); };
  auto driver = std::move(kavo_ui::testing::Driver::open(std::move(description)).value());
  DeviceLocalRequestCell cell(DeviceLocalRequest::of(NetworkOperation{SetWifiEnabled{true}}));
  auto pane = SwitchPane().with_requests(cell);
  kavo_ui::StateDocument frame_document;
  kavo_ui::SyncContext context;

  // Taking a request empties the cell, and that is itself a publication. While publications are
  // refused the request must stay in the cell and not reach the pane, or it could be carried out
  // twice.
  driver->loop().refuse_publications(true);
  pane.sync(frame_document, context);
  EXPECT_FALSE(pane.taken) << "a take the cell refused is not carried out";
  EXPECT_EQ(cell.snapshot().tag(), DeviceLocalRequest::tag_of<NetworkOperation>());

  driver->loop().refuse_publications(false);
  // Nothing is published again: the request left in the cell by the refused take is the one found
  // now.
  pane.sync(frame_document, context);
  EXPECT_EQ(pane.taken, NetworkOperation{SetWifiEnabled{true}});
  EXPECT_EQ(cell.snapshot(), DeviceLocalRequest::none());
}

TEST(PaneFrame, WrapsTheContentInItsOwnNodeAndReportsAChangeOnce) {
  SwitchPane pane;
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;
  kavo_ui::LayoutContext context(1.0F, measurer);
  auto node = pane.build_layout(tree, context, registry);
  ASSERT_NE(pane.shown(), nullptr);
  // The one child is the content's node, which sits under the pane's own.
  ASSERT_EQ(tree.children(node).size(), 1u);
  EXPECT_EQ(registry.widget(node), &pane);
  ASSERT_TRUE(tree.compute_layout(node, kavo_ui::Size{400.0, 300.0}, measurer));
  // The origin passed in is added to the node's place in the tree: the root node at 0,0 lands at
  // 10,20 and keeps its computed width of 400.
  pane.apply_layout(tree, node, 10.0, 20.0);
  EXPECT_EQ(pane.get_rect().x0, 10.0);
  EXPECT_EQ(pane.get_rect().y0, 20.0);
  EXPECT_EQ(pane.get_rect().width(), 400.0);
  EXPECT_EQ(pane.children().size(), 1u);

  // Drops whatever the first build left in the flag, so the checks below see only the rebuild
  // asked for next.
  pane.take_structure_dirty();
  pane.request_rebuild();
  EXPECT_TRUE(pane.take_structure_dirty());
  EXPECT_FALSE(pane.take_structure_dirty());
}

TEST(PaneFrame, APaneThatMayStandOnItsContentDoesSoWhenTheTreeRefusesItsNode) {
  SwitchPane pane;
  pane.stand_on_content();
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;
  kavo_ui::LayoutContext context(1.0F, measurer);
  // The content's node is made; the pane's own, the next one, is refused.
  tree.refuse_creations_after(1);
  auto node = pane.build_layout(tree, context, registry);
  // Only the content's node exists, and the registry must name the pane for it, not the content.
  EXPECT_EQ(tree.node_count(), 1u);
  EXPECT_EQ(registry.widget(node), &pane);
  tree.allow_all_creations();
  ASSERT_TRUE(tree.compute_layout(node, kavo_ui::Size{400.0, 300.0}, measurer));
  pane.apply_layout(tree, node, 10.0, 20.0);
  EXPECT_EQ(pane.get_rect().x0, 10.0);
  EXPECT_EQ(pane.get_rect().y0, 20.0);
  EXPECT_EQ(pane.get_rect().width(), 400.0);
  // Pane and content share one node, so they must have the same rectangle.
  EXPECT_EQ(pane.children().front()->get_rect(), pane.get_rect());
}

TEST(PaneFrame, RebuildsTheContentOnlyAfterAChange) {
  SwitchPane pane;
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutContext context(1.0F, measurer);
  // Each call lays out into a new tree and registry, so a page that survives from one call to the
  // next was kept by the pane itself.
  auto layout = [&] {
    kavo_ui::LayoutTree tree;
    kavo_ui::WidgetRegistry registry;
    pane.build_layout(tree, context, registry);
    return pane.shown();
  };
  const auto* first = layout();
  EXPECT_EQ(layout(), first) << "an idle window keeps its widgets";
  pane.request_rebuild();
  const auto* changed = layout();
  EXPECT_NE(changed, first);
  EXPECT_TRUE(pane.take_structure_dirty()) << "a change already built is still reported once";
  EXPECT_EQ(layout(), changed) << "a change already built is not built again";
  EXPECT_FALSE(pane.take_structure_dirty());

  // The other order of the same two steps. Above, the page was built before the flag was taken;
  // here the flag is taken first. Building does not use up the report, and taking the report does
  // not cancel the rebuild.
  pane.request_rebuild();
  EXPECT_TRUE(pane.take_structure_dirty());
  EXPECT_NE(layout(), changed) << "a change taken before the layout still rebuilds";
  EXPECT_FALSE(pane.take_structure_dirty());
}

TEST(PaneFrame, AWantedFollowUpIsReportedOnceAndKeepsThePage) {
  SwitchPane pane;
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutContext context(1.0F, measurer);
  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;
  pane.build_layout(tree, context, registry);
  const auto* page = pane.shown();
  pane.take_structure_dirty();

  // Raises the same flag as a rebuild but leaves the page valid, so the layout below must return
  // the same widget.
  pane.request_follow_up();
  EXPECT_TRUE(pane.take_structure_dirty());
  EXPECT_FALSE(pane.take_structure_dirty());
  pane.build_layout(tree, context, registry);
  EXPECT_EQ(pane.shown(), page);
}

// A pane whose page is one switch, built in its sync when a change waits.
class BuiltInSyncPane final : public PaneFrame {
public:
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override {
    sync_content(document, context);
    // Runs after sync_content and gets the document as well, because a page made here was not
    // there for the sync above and still has to read its values. On the first sync there is no
    // page yet, so one is built.
    build_changed_content(document, context);
  }
  std::string_view type_name() const override { return "BuiltInSyncPane"; }
  const kavo_ui::Widget* shown() const { return page(); }

protected:
  std::unique_ptr<kavo_ui::Widget> view() const override {
    return std::make_unique<kavo_ui::Toggle>(kavo_ui::Toggle("settings.flag", "flag").with_id("flag"));
  }
};

TEST(PaneFrame, APageBuiltInSyncReadsTheDocumentBeforeItIsLaidOut) {
  BuiltInSyncPane pane;
  kavo_ui::StateDocument document;
  ASSERT_TRUE(document.put(kavo_ui::ObjId::root(), "flag", kavo_ui::ScalarValue(true)));
  kavo_ui::SyncContext sync_context;
  pane.sync(document, sync_context);
  const auto* first = dynamic_cast<const kavo_ui::Toggle*>(pane.shown());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->is_on());
  pane.sync(document, sync_context);
  EXPECT_EQ(pane.shown(), first) << "nothing changed";

  pane.request_rebuild();
  // The new switch is on without any layout in between, so it took its value from the document
  // during this sync.
  pane.sync(document, sync_context);
  const auto* changed = dynamic_cast<const kavo_ui::Toggle*>(pane.shown());
  ASSERT_NE(changed, nullptr);
  EXPECT_NE(changed, first);
  EXPECT_TRUE(changed->is_on());
  EXPECT_TRUE(pane.take_structure_dirty()) << "the change is still reported once";
  EXPECT_FALSE(pane.take_structure_dirty());
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutContext context(1.0F, measurer);
  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;
  pane.build_layout(tree, context, registry);
  EXPECT_EQ(pane.shown(), changed) << "the layout does not build it again";
}

// A pane whose page is one text field; its sync reports a change when told.
class FieldPane final : public PaneFrame {
public:
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override {
    // Reads and clears the flag in one step, so one setting of it causes one rebuild. Left set, it
    // would ask for a new field in every frame.
    if (std::exchange(change_at_next_sync, false)) {
      request_rebuild();
    }
    sync_content(working_document(document), context);
  }
  std::string_view type_name() const override { return "FieldPane"; }
  const kavo_ui::Widget* shown() const { return page(); }

  bool change_at_next_sync = false;

protected:
  std::unique_ptr<kavo_ui::Widget> view() const override {
    return std::make_unique<kavo_ui::TextInput>(kavo_ui::TextInput::local().with_id("field"));
  }
};

TEST(PaneFrame, AFieldClickedRightAfterAStructureChangeKeepsItsFocus) {
  kavo_ui::LaunchDescription description;
  description.app_id = "so.kavo.settings-test";
  description.app_factory = [] { return std::make_unique<FieldPane>(); };
  auto driver = std::move(kavo_ui::testing::Driver::open(std::move(description)).value());
  driver->pump();
  // The cast to a reference throws if the root is some other widget, which ends the test here.
  auto& pane = dynamic_cast<FieldPane&>(driver->root());

  pane.change_at_next_sync = true;
  // This frame's sync asks for the rebuild and the frame shows the new page. The field is looked
  // up only afterwards, since a pointer from before would belong to the replaced page.
  driver->run_frame();
  const kavo_ui::Widget* field = pane.shown();
  const kavo_ui::Rect at = field->get_rect();
  // Clicks the middle of the field: edges at 0 and 200 would give 100.
  driver->click(kavo_ui::Point{(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
  // The frame after the click is the risky one. If the change were still pending, the page would
  // be built again here and the focused field replaced.
  driver->run_frame();

  EXPECT_EQ(pane.shown(), field) << "the page is not built again for a change it already shows";
  EXPECT_TRUE(pane.shown()->is_focused());
}

// No conversion takes place: the text "true" and the integer 1 read as false, just like a stored
// false or a key that is not there.
TEST(StateDocBool, OnlyTheBooleanTrueCounts) {
  kavo_ui::StateDocument document;
  const auto root = kavo_ui::ObjId::root();
  ASSERT_TRUE(document.put(root, "on", true));
  ASSERT_TRUE(document.put(root, "off", false));
  ASSERT_TRUE(document.put(root, "word", "true"));
  ASSERT_TRUE(document.put(root, "one", kavo_ui::ScalarValue::int64(1)));
  EXPECT_TRUE(state_doc_bool(document, root, "on"));
  for (auto key : {"off", "word", "one", "missing"}) {
    EXPECT_FALSE(state_doc_bool(document, root, key)) << key;
  }
}

} // namespace
} // namespace settings::panes
