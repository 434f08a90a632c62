/*
 * Verifies the behaviour a widget inherits when it overrides little or nothing. Leaf supplies just
 * the required operations, Probe adds settable answers and notes questions in a shared journal,
 * and Box and Pane list children but leave the walking to the inherited code. A typical container
 * test builds a small tree, asks the root and compares both the answer and the journal, which
 * shows the order of the walk and where it stopped. The journal must outlive the probes that point
 * to it, and is cleared between steps that are compared separately.
 */
#include <widget/widget.hpp>

#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/state_document.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;
using kavo_actions::ControlInvocation;

// What a draw call receives, built once per test.
struct DrawTarget {
  Scene scene;
  FixedAdvanceTextMeasurer measurer;
  // Members are initialised in declaration order, so scene and measurer have to stay above the
  // renderer built from them.
  TextRenderer text{scene, measurer};
  Theme theme;
};

// Only the operations every widget must supply.
class Leaf : public Widget {
public:
  // Left, top, right and bottom: 100 wide and 50 high. The tooltip, clip and damage tests rely on
  // these numbers.
  Rect rect{10.0, 20.0, 110.0, 70.0};
  int draws = 0;

  NodeId build_layout(LayoutTree&, LayoutContext&, WidgetRegistry&) override { return NodeId{}; }
  void apply_layout(const LayoutTree&, NodeId, double, double) override {}
  void draw(Scene&, Affine, TextRenderer&, const Theme&, const PaintContext&) override { ++draws; }
  std::string_view type_name() const override { return "Leaf"; }
  Rect get_rect() const override { return rect; }
};

// The operations asked of a probe, in order, across all probes of a tree.
using Journal = std::vector<std::string>;

// A leaf whose answers the test sets and which notes every question asked.
class Probe : public Leaf {
public:
  // Keeps a pointer to the caller's journal, not a copy, so all probes of a tree write into one
  // sequence.
  Probe(std::string name, Journal& journal) : name(std::move(name)), journal(&journal) {}

  std::string name;
  Journal* journal;
  // One switch answers seven yes-or-no operations. Left false, it also makes a probe report no
  // redraw and no layout work, where a bare Leaf answers true to both.
  bool flag = false;
  std::optional<Instant> deadline;
  std::optional<Rect> subtree_rect;
  std::optional<std::string> text;
  std::optional<FoundRecord> record;
  std::deque<ControlInvocation> queued;
  std::vector<std::string_view> kinds;
  std::optional<AccessibilityRecord> a11y;
  // By default a probe takes no operation: invoke says handled(false) and start says not handled,
  // so a walk moves on to the next child.
  InvokeOutcome invoke_answer = InvokeOutcome::handled(false);
  StartOutcome start_answer = StartOutcome::not_handled();
  // Filled only when this probe accepts a start; it shows which child of a container received the
  // ticket.
  std::optional<OperationTicket> kept_ticket;
  std::optional<CompletionRecord> completion;
  bool accepts = false;
  Affine overlay_transform;

  bool needs_redraw() const override { return note("needs_redraw", flag); }
  bool is_layout_dirty() const override { return note("is_layout_dirty", flag); }
  bool layout_needs_measure() const override { return note("layout_needs_measure", flag); }
  bool needs_commit() const override { return note("needs_commit", flag); }
  bool needs_animation_frame() const override { return note("needs_animation_frame", flag); }
  bool all_children_flag() const override { return note("all_children_flag", flag); }
  bool any_descendant_flag() const override { return note("any_descendant_flag", flag); }
  std::optional<Instant> next_wake_deadline() const override { return note("next_wake_deadline", deadline); }
  std::optional<Rect> find_first_subtree_rect() const override { return note("find_first_subtree_rect", subtree_rect); }
  std::optional<FoundRecord> find_first_record(FindRecordContext&) override {
    return note("find_first_record", record);
  }
  std::vector<std::string> collect_texts() override {
    // Called for its journal entry alone; the 0 is a dummy answer that is thrown away.
    note("collect_texts", 0);
    return text ? std::vector<std::string>{*text} : std::vector<std::string>{};
  }
  // Neither this nor accessibility() is journaled, so tests that compare the journal see no
  // entries for them. The views must refer to text that outlives the probe; the tests use string
  // literals.
  std::vector<std::string_view> operation_kinds() const override { return kinds; }
  std::optional<AccessibilityRecord> accessibility() const override { return a11y; }
  bool reveal_descendant(const Widget& target) override {
    // The argument is evaluated before note() runs, so the entry is written after the inherited
    // search has finished. A probe has no children, so its answer is false even when it is the
    // target itself.
    return note("reveal_descendant", Leaf::reveal_descendant(target));
  }
  std::optional<ControlInvocation> take_control_invocation() override {
    note("take_control_invocation", 0);
    if (queued.empty()) {
      return std::nullopt;
    }
    // The entry is moved out before the queue drops it, so each queued invocation is handed out
    // once, oldest first.
    ControlInvocation first = std::move(queued.front());
    queued.pop_front();
    return first;
  }
  void propagate_code(std::uint8_t code) override { note("propagate_code " + std::to_string(code), 0); }
  void on_commit() override { note("on_commit", 0); }
  void mark_drawn() override { note("mark_drawn", 0); }
  bool offer_input(std::uint8_t, std::string_view) override { return note("offer_input", accepts); }
  InvokeOutcome invoke_resource_operation(OperationClass, std::string_view, std::string_view, OperationExtra) override {
    return note("invoke", invoke_answer);
  }
  StartOutcome start_resource_operation(OperationTicket ticket,
                                        OperationClass c,
                                        std::string_view kind,
                                        std::string_view payload,
                                        OperationExtra extra) override {
    note("start", 0);
    // Only an accepted start keeps the ticket, since only then is a later poll expected to bring
    // the result. A completed or rejected start is returned below without storing it.
    if (std::holds_alternative<OperationAccepted>(start_answer.value)) {
      kept_ticket = ticket;
      return start_answer;
    }
    if (!start_answer.is_not_handled()) {
      return start_answer;
    }
    // Otherwise the contract's own path: this probe's invoke answer.
    return Widget::start_resource_operation(ticket, c, kind, payload, extra);
  }
  std::optional<CompletionRecord> poll_resource_operation(OperationTicket ticket, bool, OperationExtra) override {
    note("poll", 0);
    // The ticket must match, so a probe stays silent about operations it was not asked about. The
    // completion is returned as a copy and not cleared, so polling again gives the same answer.
    if (completion && completion->ticket == ticket) {
      return completion;
    }
    return std::nullopt;
  }
  void draw_overlay(Scene&, Affine transform, TextRenderer&, const Theme&, const PaintContext&) override {
    note("draw_overlay", 0);
    overlay_transform = transform;
    // Overwrites this call's own copy after recording it. If a container handed the same object to
    // all children, the next one would see 100, 100 instead of the transform it should get.
    transform = Affine::translate(100.0, 100.0);
  }

private:
  // The journal is reached through a pointer, so even const operations can add to it. The answer
  // passes through unchanged, which lets an override note and return in one expression.
  template <class T> T note(std::string op, T answer) const {
    journal->push_back(name + "." + op);
    return answer;
  }
};

// A container over owned children: lists them once, for both child lists.
class Box : public Leaf {
public:
  std::vector<std::unique_ptr<Widget>> kids;

  template <class W> W& add(std::unique_ptr<W> child) {
    // The reference is taken before ownership moves into the list. It stays valid when kids grows,
    // because the vector then moves the pointers and not the widgets; it ends with the box.
    W& ref = *child;
    kids.push_back(std::move(child));
    return ref;
  }

protected:
  // Overriding this one function is enough for children() and children_mut() to agree. The raw
  // pointers are collected anew on each call and follow the order of add(), which is the order in
  // which the walks ask.
  std::vector<Widget*> child_list() const override {
    std::vector<Widget*> list;
    for (const auto& kid : kids) {
      list.push_back(kid.get());
    }
    return list;
  }
};

// A pane lists its content once built, and nothing before.
class Pane : public Leaf {
public:
  std::unique_ptr<Widget> content;

protected:
  std::vector<Widget*> child_list() const override {
    // Returning an empty list instead of a null entry lets the inherited walks use every pointer
    // they get without a check.
    return content ? std::vector<Widget*>{content.get()} : std::vector<Widget*>{};
  }
};

ControlInvocation invocation(std::string resource) {
  // The action id and the empty arguments are fixed, so two of these differ only in their resource
  // id.
  return ControlInvocation{std::move(resource), "invoke", {}};
}

OperationTicket ticket(std::uint8_t first) {
  OperationTicket t;
  // Callers tell tickets apart by this byte alone, for example 5 for the started operation and 6
  // for an unknown one.
  t.bytes[0] = first;
  return t;
}

// A comparison with NaN is false, so a point holding it fails any test for lying inside a range.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(LeafDefaults, BareLeafAnswersTheContractDefaults) {
  Leaf leaf;
  FixedAdvanceTextMeasurer measurer;
  MeasureContext measure{measurer, 1.0F};
  StateDocument document;
  struct Case {
    const char* operation;
    std::function<bool(Leaf&)> holds;
  };
  // Each entry asks one question of the same bare leaf, and its text names the failing one.
  // Redraw, layout and measuring default to true, so a type that does not track changes is handled
  // as changed; all_children_flag is false for an empty child list. The entries that need a
  // context or document capture the objects above by reference.
  const std::vector<Case> cases = {
      {"is_enabled true", [](Leaf& w) { return w.is_enabled(); }},
      {"needs_redraw true", [](Leaf& w) { return w.needs_redraw(); }},
      {"is_layout_dirty true", [](Leaf& w) { return w.is_layout_dirty(); }},
      {"layout_needs_measure true", [](Leaf& w) { return w.layout_needs_measure(); }},
      {"update false", [](Leaf& w) { return !w.update(); }},
      {"measure (0, 0)",
       [&](Leaf& w) {
         return w.measure(measure) == Size{0.0, 0.0};
       }},
      {"adjust_layout_style zero", [](Leaf& w) { return w.adjust_layout_style(LayoutStyle{}) == 0.0; }},
      {"next_wake_deadline none", [](Leaf& w) { return !w.next_wake_deadline(); }},
      {"accessibility none", [](Leaf& w) { return !w.accessibility(); }},
      {"control_action_bindings empty", [](Leaf& w) { return w.control_action_bindings().empty(); }},
      {"resource_operation_handlers empty", [](Leaf& w) { return w.resource_operation_handlers().empty(); }},
      {"children empty", [](Leaf& w) { return w.children().empty() && w.children_mut().empty(); }},
      {"needs_commit false", [](Leaf& w) { return !w.needs_commit(); }},
      {"needs_animation_frame false", [](Leaf& w) { return !w.needs_animation_frame(); }},
      {"all_children_flag false", [](Leaf& w) { return !w.all_children_flag(); }},
      {"take_structure_dirty false", [](Leaf& w) { return !w.take_structure_dirty(); }},
      {"take_control_invocation none", [](Leaf& w) { return !w.take_control_invocation(); }},
      {"commit_context none", [](Leaf& w) { return !w.commit_context(); }},
      {"id none", [](Leaf& w) { return !w.id(); }},
      {"cursor_icon_at none",
       [](Leaf& w) {
         return !w.cursor_icon_at({50.0, 50.0});
       }},
      {"tooltip_at none without a tooltip",
       [](Leaf& w) {
         return !w.tooltip_at({50.0, 50.0});
       }},
      {"is_focusable false", [](Leaf& w) { return !w.is_focusable(); }},
      {"reserved_flag_c true", [](Leaf& w) { return w.reserved_flag_c(); }},
      {"reserved_value_e zero", [](Leaf& w) { return w.reserved_value_e() == 0; }},
      {"reserved_kind none", [](Leaf& w) { return !w.reserved_kind(); }},
      {"perform_action false", [](Leaf& w) { return !w.perform_action(WidgetAction{}, {}); }},
      {"resources empty", [&](Leaf& w) { return w.resources(document).empty(); }},
      {"resolve_resource none", [&](Leaf& w) { return !w.resolve_resource(document, "settings.root"); }},
      {"resource_placement none", [](Leaf& w) { return !w.resource_placement("settings.section:about"); }},
      {"search_providers empty", [](Leaf& w) { return w.search_providers().empty(); }},
      {"take_pending_text none", [](Leaf& w) { return !w.take_pending_text(); }},
      {"offer_code false", [](Leaf& w) { return !w.offer_code(3); }},
      {"invoke handled = false",
       [](Leaf& w) {
         // With no child to take it, the operation comes back as handled(false), not as an error.
         // The later forms have a distinct answer, not_handled, for the same situation.
         return w.invoke_resource_operation(OperationClass::Effect, "k", "{}", {}) == InvokeOutcome::handled(false);
       }},
      {"invoke_v2 not handled",
       [](Leaf& w) {
         return w.invoke_resource_operation_v2(OperationClass::Effect, "k", "{}", {}) ==
                OperationOutcome::not_handled();
       }},
      {"start not handled",
       [](Leaf& w) {
         return w.start_resource_operation_with_document(ticket(1), OperationClass::Effect, "k", "{}", {}) ==
                StartOutcome::not_handled();
       }},
      {"poll none", [](Leaf& w) { return !w.poll_resource_operation(ticket(1), false, {}); }},
      {"find_first_record none",
       [](Leaf& w) {
         // A fresh context is not stopped, so the empty result comes from having no children and
         // not from the stop flag.
         FindRecordContext context;
         return !w.find_first_record(context);
       }},
      {"reveal_descendant false", [](Leaf& w) { return !w.reveal_descendant(w); }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.holds(leaf)) << c.operation;
  }
}

TEST(LeafDefaults, TooltipAtIsHalfOpenOnTheWidgetsRectangle) {
  // Only the text is supplied; the position check and the record come from the inherited
  // tooltip_at.
  struct Tipped : Leaf {
    std::optional<std::string> tooltip() const override { return "Shortcut unavailable"; }
  } leaf;
  struct Case {
    const char* where;
    Point point;
    bool answers;
  };
  // The rectangle covers x from 10 up to but not including 110, and y from 20 up to but not
  // including 70. Two neighbours that share an edge therefore never both answer for a point on it.
  const std::vector<Case> cases = {
      {"left edge", {10.0, 40.0}, true},
      {"top edge", {50.0, 20.0}, true},
      {"inside", {50.0, 40.0}, true},
      {"right edge", {110.0, 40.0}, false},
      {"bottom edge", {50.0, 70.0}, false},
      {"outside", {5.0, 40.0}, false},
      {"not a number", {nan, 40.0}, false},
  };
  for (const auto& c : cases) {
    auto record = leaf.tooltip_at(c.point);
    EXPECT_EQ(record.has_value(), c.answers) << c.where;
    if (record) {
      // The record carries the widget's whole rectangle and not the point that was asked about.
      EXPECT_EQ(*record, (TooltipRecord{leaf.rect, "Shortcut unavailable"})) << c.where;
    }
  }
}

TEST(LeafDefaults, DrawWithPresenceSkipsWidgetsOutsideOrOnTheEdgeOfTheClip) {
  struct Case {
    const char* name;
    std::optional<Rect> clip;
    Rect rect;
    bool drawn;
  };
  const Rect widget{10.0, 20.0, 110.0, 70.0};
  // Drawing needs an overlap with some area. The clip ending at 50, 50 shares 40 by 30 with the
  // widget, while one starting at x = 110 shares a strip of width 0 and skips it. A zero-size
  // widget is skipped under any clip for the same reason, yet drawn when no clip is set.
  const std::vector<Case> cases = {
      {"no clip", std::nullopt, widget, true},
      {"no clip, zero-size widget", std::nullopt, Rect{}, true},
      {"clip overlaps", Rect{0.0, 0.0, 50.0, 50.0}, widget, true},
      {"clip far outside", Rect{500.0, 500.0, 600.0, 600.0}, widget, false},
      {"clip touches the right edge", Rect{110.0, 0.0, 200.0, 100.0}, widget, false},
      {"clip touches the bottom edge", Rect{0.0, 70.0, 200.0, 100.0}, widget, false},
      {"zero-size widget inside the clip", Rect{0.0, 0.0, 200.0, 200.0}, Rect{50.0, 50.0, 50.0, 50.0}, false},
  };
  for (const auto& c : cases) {
    DrawTarget target;
    // A new leaf for each case starts the draw counter at 0 again.
    Leaf leaf;
    leaf.rect = c.rect;
    leaf.draw_with_presence(target.scene, Affine{}, target.text, target.theme, PaintContext{c.clip});
    EXPECT_EQ(leaf.draws, c.drawn ? 1 : 0) << c.name;
  }
}

TEST(LeafDefaults, DelegatingDefaultsFollowTheWidgetsOwnOperations) {
  // Overrides only the basic operation of each pair. Every call below goes to the other, inherited
  // one, and the counters and values show that it ended here.
  struct Own : Leaf {
    int performed = 0;
    int started = 0;
    bool dirty = false;
    bool redraw = false;
    bool perform_action(const WidgetAction&, InvocationContext) override {
      ++performed;
      return true;
    }
    double adjust_layout_style(const LayoutStyle& style) override { return style.flex_grow + 1.0; }
    StartOutcome start_resource_operation(
        OperationTicket, OperationClass, std::string_view, std::string_view, OperationExtra) override {
      ++started;
      return StartOutcome::accepted();
    }
    bool is_layout_dirty() const override { return dirty; }
    bool needs_redraw() const override { return redraw; }
  } leaf;

  Leaf other;
  // The target is an unrelated leaf, and the widget's own action still runs: the default does not
  // compare the target with itself.
  EXPECT_TRUE(leaf.perform_targeted_action(WidgetAction{WidgetAction::SetValue{"x"}}, &other, {}));
  EXPECT_EQ(leaf.performed, 1);

  LayoutStyle grow;
  grow.flex_grow = 2.0;
  // The secondary form passes the style on to the primary one, which returns 2.0 + 1.0.
  EXPECT_EQ(leaf.adjust_layout_style_secondary(grow), 3.0);

  EXPECT_EQ(leaf.start_resource_operation_with_document(ticket(7), OperationClass::Effect, "k", "{}", {}),
            StartOutcome::accepted());
  EXPECT_EQ(leaf.started, 1);

  // Without children the measuring question follows is_layout_dirty, so changing that single
  // answer changes both.
  EXPECT_FALSE(leaf.layout_needs_measure());
  leaf.dirty = true;
  EXPECT_TRUE(leaf.layout_needs_measure());

  // Starting with an entry shows that damage is appended: the first call adds nothing while redraw
  // is false, and the second puts the widget's rectangle behind the existing one.
  std::vector<Rect> damage{Rect{1.0, 1.0, 2.0, 2.0}};
  leaf.collect_damage(damage);
  EXPECT_EQ(damage, (std::vector<Rect>{Rect{1.0, 1.0, 2.0, 2.0}}));
  leaf.redraw = true;
  leaf.collect_damage(damage);
  EXPECT_EQ(damage, (std::vector<Rect>{Rect{1.0, 1.0, 2.0, 2.0}, leaf.rect}));
}

TEST(LeafDefaults, KeyActionsPerformTheOwnActionOnlyForWellFormedIds) {
  struct Own : Leaf {
    int performed = 0;
    bool perform_action(const WidgetAction& action, InvocationContext) override {
      ++performed;
      // Returning the result of is_activate shows that the action given to the key call arrives
      // here unchanged in kind.
      return action.is_activate();
    }
  } leaf;
  EXPECT_TRUE(leaf.perform_key_action("kavo.key-action:toggle:13", WidgetAction{}, {}));
  // 256 does not fit a byte code and the next id has no code at all. Both are refused before
  // perform_action is reached, which is why the counter stays at 1.
  EXPECT_FALSE(leaf.perform_key_action("kavo.key-action:toggle:256", WidgetAction{}, {}));
  EXPECT_FALSE(leaf.perform_key_action("kavo.key-action:toggle", WidgetAction{}, {}));
  EXPECT_EQ(leaf.performed, 1);

  // A well-formed id is not enough: the inherited perform_action declines, and the key call passes
  // that answer on.
  Leaf plain;
  EXPECT_FALSE(plain.perform_key_action("kavo.key-action:toggle:13", WidgetAction{}, {}));
}

TEST(LeafDefaults, BindingsComeFromTheWidgetsOwnAccessibilityRecord) {
  struct Labelled : Leaf {
    std::optional<AccessibilityRecord> accessibility() const override {
      AccessibilityRecord record;
      record.action_address = "address-1";
      record.node_key = 42;
      return record;
    }
  } leaf;
  // The address and node key are taken over from the record. The third field is empty here, as the
  // record does not set anything for it.
  EXPECT_EQ(leaf.control_action_bindings(), (std::vector<ControlActionBinding>{{"address-1", 42, std::nullopt}}));
}

class ContainerDefaults : public ::testing::Test {
protected:
  // Declared before root so that it is destroyed after it; the probes owned by root hold pointers
  // to this object.
  Journal journal;
  Box root;

  // Appends to root, so the order of calls in a test is the order in which the children are asked.
  // The returned reference stays usable while root owns the probe.
  Probe& probe(std::string name) { return root.add(std::make_unique<Probe>(std::move(name), journal)); }
};

TEST_F(ContainerDefaults, EarliestWakeDeadlineWinsAndTheFirstStaysOnATie) {
  struct Case {
    const char* name;
    std::vector<std::optional<Instant>> deadlines;
    std::optional<Instant> expected;
  };
  // Seconds are compared first and nanoseconds only on a tie: 6 s and 999999999 ns comes before 7
  // s and 0 ns. For 7 s with 500, 200 and 300 ns the second replaces the first, and the third is
  // later and does not replace it.
  const std::vector<Case> cases = {
      {"no child has one", {std::nullopt, std::nullopt}, std::nullopt},
      {"children without one are skipped", {std::nullopt, Instant{5, 0}, std::nullopt}, Instant{5, 0}},
      {"fewer seconds win", {Instant{7, 0}, Instant{6, 999'999'999}}, Instant{6, 999'999'999}},
      {"equal seconds, fewer nanoseconds win", {Instant{7, 500}, Instant{7, 200}, Instant{7, 300}}, Instant{7, 200}},
      {"an earlier first child stays", {Instant{3, 1}, Instant{3, 2}}, Instant{3, 1}},
      {"negative seconds compare as signed", {Instant{1, 0}, Instant{-1, 0}}, Instant{-1, 0}},
      {"equal deadlines", {Instant{4, 4}, Instant{4, 4}}, Instant{4, 4}},
  };
  for (const auto& c : cases) {
    // Each case gets its own box rather than the fixture's root, so children of earlier cases do
    // not take part.
    Box box;
    int n = 0;
    for (const auto& d : c.deadlines) {
      box.add(std::make_unique<Probe>("p" + std::to_string(n++), journal)).deadline = d;
    }
    // Drops the entries of the previous case so that the count below belongs to this walk alone.
    journal.clear();
    EXPECT_EQ(box.next_wake_deadline(), c.expected) << c.name;
    // The walk cannot stop at the first deadline it meets, as a later child may have an earlier
    // one.
    EXPECT_EQ(journal.size(), c.deadlines.size()) << c.name << ": every child is asked";
  }
}

TEST_F(ContainerDefaults, TakeControlInvocationTakesFromTheFirstChildThatHasOne) {
  Probe& empty = probe("empty");
  Probe& first = probe("first");
  Probe& second = probe("second");
  (void)empty;
  // The child in front stays without an entry, so the walk has to pass over an empty answer before
  // it finds one.
  first.queued.push_back(invocation("kavo.control:a"));
  second.queued.push_back(invocation("kavo.control:b"));

  EXPECT_EQ(root.take_control_invocation(), invocation("kavo.control:a"));
  // Taking removes the entry from the child's queue, so asking further children after a hit would
  // lose their invocations. The walk ends at first and never reaches second.
  EXPECT_EQ(journal, (Journal{"empty.take_control_invocation", "first.take_control_invocation"}));
  EXPECT_EQ(second.queued.size(), 1U) << "the later child keeps its invocation";

  // The queue of first is empty by now, so the same walk goes one child further.
  EXPECT_EQ(root.take_control_invocation(), invocation("kavo.control:b"));
  EXPECT_EQ(root.take_control_invocation(), std::nullopt);
}

TEST_F(ContainerDefaults, AllChildrenFlagAsksEveryChild) {
  probe("a").flag = true;
  probe("b").flag = true;
  probe("c");
  // The answer is true although c says false, and c is still asked after two children said true.
  // The walk has no early exit, unlike the flag queries tested further down.
  EXPECT_TRUE(root.all_children_flag());
  EXPECT_EQ(journal, (Journal{"a.all_children_flag", "b.all_children_flag", "c.all_children_flag"}));
}

TEST_F(ContainerDefaults, FindFirstRecordChecksTheStopFlagBeforeEachChild) {
  probe("a");
  probe("b").record = FoundRecord{"b-record"};
  probe("c").record = FoundRecord{"c-record"};

  // Set before the walk starts, the flag ends the search ahead of the first child, even though b
  // and c have records to offer.
  FindRecordContext stopped{true};
  EXPECT_EQ(root.find_first_record(stopped), std::nullopt);
  EXPECT_TRUE(journal.empty()) << "no child is asked once the search is stopped";

  FindRecordContext running;
  EXPECT_EQ(root.find_first_record(running), FoundRecord{"b-record"});
  // The empty answer of a does not end the search; the record of b does, so c is left out.
  EXPECT_EQ(journal, (Journal{"a.find_first_record", "b.find_first_record"}));
}

TEST_F(ContainerDefaults, RevealDescendantFindsTheTargetByAddress) {
  Probe& direct = probe("direct");
  auto& inner = root.add(std::make_unique<Box>());
  Probe& nested = inner.add(std::make_unique<Probe>("nested", journal));
  // Lives outside the tree. It is built like the other probes, so only its address tells it apart.
  Probe stranger("stranger", journal);

  // A container compares each child's address before asking that child to search its own subtree,
  // so a direct hit leaves no journal entry.
  EXPECT_TRUE(root.reveal_descendant(direct));
  EXPECT_TRUE(journal.empty()) << "a direct child that is the target is not asked";

  // Found one level down: direct is asked and says no, then inner recognises its own child.
  EXPECT_TRUE(root.reveal_descendant(nested));
  EXPECT_FALSE(root.reveal_descendant(stranger));
  EXPECT_FALSE(direct.reveal_descendant(direct)) << "a widget is not its own descendant";
}

TEST_F(ContainerDefaults, FlagQueriesStopAskingOnceTheAnswerIsKnown) {
  probe("a");
  probe("b").flag = true;
  probe("c").flag = true;
  struct Case {
    // Must be spelled exactly as the probe notes it, because the expected journal is built from
    // this text.
    std::string op;
    std::function<bool(const Widget&)> ask;
  };
  const std::vector<Case> cases = {
      {"needs_redraw", [](const Widget& w) { return w.needs_redraw(); }},
      {"is_layout_dirty", [](const Widget& w) { return w.is_layout_dirty(); }},
      {"layout_needs_measure", [](const Widget& w) { return w.layout_needs_measure(); }},
      {"needs_commit", [](const Widget& w) { return w.needs_commit(); }},
      {"needs_animation_frame", [](const Widget& w) { return w.needs_animation_frame(); }},
      {"any_descendant_flag", [](const Widget& w) { return w.any_descendant_flag(); }},
  };
  for (const auto& c : cases) {
    journal.clear();
    EXPECT_TRUE(c.ask(root)) << c.op;
    // a says no, b says yes, and c is not asked although it would agree. With children present,
    // layout_needs_measure asks each child the same question and leaves is_layout_dirty out.
    EXPECT_EQ(journal, (Journal{"a." + c.op, "b." + c.op})) << c.op;
  }
}

TEST_F(ContainerDefaults, APaneBeforeItsContentIsBuiltHasNoChildren) {
  Pane pane;
  // With an empty list these three give the childless default of true, so a pane not yet built
  // asks for layout and drawing. The commit and animation questions default to false instead.
  EXPECT_TRUE(pane.needs_redraw());
  EXPECT_TRUE(pane.is_layout_dirty());
  EXPECT_TRUE(pane.layout_needs_measure());
  EXPECT_FALSE(pane.needs_commit());
  EXPECT_FALSE(pane.needs_animation_frame());
  EXPECT_EQ(pane.next_wake_deadline(), std::nullopt);

  auto content = std::make_unique<Probe>("content", journal);
  content->deadline = Instant{9, 0};
  // Taken before the move, which leaves content null; the pane owns the widget from then on.
  Widget* raw = content.get();
  pane.content = std::move(content);
  EXPECT_EQ(pane.children(), (std::vector<const Widget*>{raw}));
  EXPECT_EQ(pane.children_mut(), (std::vector<Widget*>{raw}));
  // The redraw and measure answers now come from the content, whose flag is false. The pane's own
  // answer of true no longer applies once there is a child.
  EXPECT_FALSE(pane.needs_redraw());
  EXPECT_FALSE(pane.layout_needs_measure());
  EXPECT_EQ(pane.next_wake_deadline(), (Instant{9, 0}));
}

TEST_F(ContainerDefaults, ChildAnswersAreCollectedInChildOrder) {
  Probe& a = probe("a");
  Probe& b = probe("b");
  a.text = "first";
  b.text = "second";
  // The audio kind is listed by both children on purpose: the handlers are gathered in a set, so
  // it appears once in the result.
  a.kinds = {"settings.network-operation", "settings.audio-operation"};
  b.kinds = {"settings.audio-operation"};
  b.subtree_rect = Rect{1.0, 2.0, 3.0, 4.0};
  AccessibilityRecord record;
  record.action_address = "b-address";
  // Only b has a record; a contributes no binding at all rather than an empty one.
  b.a11y = record;

  EXPECT_EQ(root.collect_texts(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(root.resource_operation_handlers(),
            (std::unordered_set<std::string>{"settings.network-operation", "settings.audio-operation"}));
  // a has no rectangle and is passed over. The root does have one from get_rect, but the search
  // looks at what the children report.
  EXPECT_EQ(root.find_first_subtree_rect(), (Rect{1.0, 2.0, 3.0, 4.0}));
  EXPECT_EQ(root.control_action_bindings(),
            (std::vector<ControlActionBinding>{{"b-address", std::nullopt, std::nullopt}}));
}

TEST_F(ContainerDefaults, NotificationsReachEveryChildAndOffersStopAtTheFirstTaker) {
  probe("a");
  probe("b").accepts = true;
  probe("c").accepts = true;
  root.propagate_code(4);
  root.on_commit();
  root.mark_drawn();
  // Each notification reaches all three children before the next call begins, and b and c
  // accepting input makes no difference to it.
  EXPECT_EQ(journal,
            (Journal{"a.propagate_code 4",
                     "b.propagate_code 4",
                     "c.propagate_code 4",
                     "a.on_commit",
                     "b.on_commit",
                     "c.on_commit",
                     "a.mark_drawn",
                     "b.mark_drawn",
                     "c.mark_drawn"}));
  journal.clear();
  EXPECT_TRUE(root.offer_input(1, "text"));
  // An offer is meant for a single taker: a declines, b accepts, and c is not asked even though it
  // would accept too.
  EXPECT_EQ(journal, (Journal{"a.offer_input", "b.offer_input"}));
}

TEST_F(ContainerDefaults, CollectDamageReportsOnlyTheContainersOwnRectangle) {
  // The child's wish to redraw is what makes the root need one; the root keeps no flag of its own.
  probe("a").flag = true;
  std::vector<Rect> damage;
  root.collect_damage(damage);
  // The probe starts with the same rectangle as the root, so the single entry also shows that the
  // child did not add its own.
  EXPECT_EQ(damage, (std::vector<Rect>{root.rect}));
}

TEST_F(ContainerDefaults, DrawOverlayGivesEachChildItsOwnTransform) {
  Probe& a = probe("a");
  Probe& b = probe("b");
  DrawTarget target;
  root.draw_overlay(target.scene, Affine::translate(3.0, 4.0), target.text, target.theme, PaintContext{});
  EXPECT_EQ(a.overlay_transform, Affine::translate(3.0, 4.0));
  // The first child has already changed its copy to 100, 100 when the second is drawn, so the
  // unchanged value shows that the copies are separate.
  EXPECT_EQ(b.overlay_transform, Affine::translate(3.0, 4.0));
}

// Adds nothing to the fixture; the separate name groups the tests on how operation results travel
// up from children.
class OutcomeWalks : public ContainerDefaults {};

TEST_F(OutcomeWalks, ClassZeroIsNeverHandledAndNoChildIsAsked) {
  // This child would take the operation if asked, so the unhandled results below prove that the
  // class is checked before the walk.
  probe("a").invoke_answer = InvokeOutcome::handled(true);
  EXPECT_EQ(root.invoke_resource_operation(OperationClass::None, "k", "{}", {}), InvokeOutcome::handled(false));
  EXPECT_EQ(root.invoke_resource_operation_v2(OperationClass::None, "k", "{}", {}), OperationOutcome::not_handled());
  EXPECT_TRUE(journal.empty());
  // The number is cast directly to a class, and the walk still passes it to the child, which takes
  // it.
  EXPECT_EQ(root.invoke_resource_operation(static_cast<OperationClass>(9), "k", "{}", {}), InvokeOutcome::handled(true))
      << "other classes are passed on";
}

TEST_F(OutcomeWalks, ARejectingChildStopsTheWalk) {
  probe("a");
  // An error counts as an answer and ends the walk, although c behind it would have handled the
  // operation. Passing it on after a rejection could carry it out anyway.
  probe("b").invoke_answer = InvokeOutcome::error("busy");
  probe("c").invoke_answer = InvokeOutcome::handled(true);

  EXPECT_EQ(root.invoke_resource_operation(OperationClass::Effect, "k", "{}", {}), InvokeOutcome::error("busy"));
  EXPECT_EQ(journal, (Journal{"a.invoke", "b.invoke"}));
  // The same text moves up through the forms: an invoke error turns into a rejected outcome here,
  // and into a rejected start below.
  EXPECT_EQ(root.invoke_resource_operation_v2(OperationClass::Effect, "k", "{}", {}),
            OperationOutcome::rejected("busy"));
  EXPECT_EQ(root.start_resource_operation(ticket(1), OperationClass::Effect, "k", "{}", {}),
            StartOutcome::rejected("busy"));
}

TEST_F(OutcomeWalks, AnAcceptingChildKeepsItsTicket) {
  Probe& first = probe("first");
  Probe& second = probe("second");
  Probe& third = probe("third");
  second.start_answer = StartOutcome::accepted();

  EXPECT_EQ(root.start_resource_operation_with_document(ticket(5), OperationClass::Effect, "k", "{}", {}),
            StartOutcome::accepted());
  EXPECT_EQ(second.kept_ticket, ticket(5));
  EXPECT_EQ(first.kept_ticket, std::nullopt);
  EXPECT_EQ(third.kept_ticket, std::nullopt);
  // The start of first falls back to its own invoke, which declines, and so produces two entries.
  // second accepts at once without an invoke, and third is never reached.
  EXPECT_EQ(journal, (Journal{"first.start", "first.invoke", "second.start"}));

  // The poll routes the question to the child that answers for the ticket.
  CompletionRecord done{ticket(5), CompletionRecord::Succeeded{{}, std::nullopt, "wifi enabled"}};
  second.completion = done;
  // Holds a result for the same ticket, so the poll shows that the walk ends at the first child
  // with an answer.
  third.completion = CompletionRecord{ticket(5), CompletionRecord::Cancelled{"later child"}};
  journal.clear();
  EXPECT_EQ(root.poll_resource_operation(ticket(5), false, {}), done);
  EXPECT_EQ(journal, (Journal{"first.poll", "second.poll"}));
  // No child holds a result for ticket 6, so the walk runs through all of them and returns
  // nothing.
  EXPECT_EQ(root.poll_resource_operation(ticket(6), false, {}), std::nullopt);
}

TEST_F(OutcomeWalks, HandledBecomesCompletedAtTheStartLevel) {
  probe("a").invoke_answer = InvokeOutcome::handled(true);
  EXPECT_EQ(root.invoke_resource_operation_v2(OperationClass::Effect, "k", "{}", {}), OperationOutcome::completed());
  // The probe declines at the start level and handles the operation in its invoke; the inherited
  // start turns that into completed, so no ticket is left to poll.
  EXPECT_EQ(root.start_resource_operation(ticket(2), OperationClass::Update, "k", "{}", {}), StartOutcome::completed());
}

TEST_F(OutcomeWalks, NothingAnswersAnOperationNoWidgetTakes) {
  probe("a");
  probe("b");
  // Each level has its own way to say that nobody took the operation: handled(false) here, and
  // not_handled for the two forms below. None of them is an error.
  EXPECT_EQ(root.invoke_resource_operation(OperationClass::Effect, "k", "{}", {}), InvokeOutcome::handled(false));
  EXPECT_EQ(root.invoke_resource_operation_v2(OperationClass::Effect, "k", "{}", {}), OperationOutcome::not_handled());
  EXPECT_EQ(root.start_resource_operation_with_document(ticket(3), OperationClass::Effect, "k", "{}", {}),
            StartOutcome::not_handled());
}

} // namespace
