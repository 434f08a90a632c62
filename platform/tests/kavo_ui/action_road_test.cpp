/*
 * Exercises the road by which agents and on-screen controls run published actions, with a scripted
 * root widget in place of a real page. RoadFixture builds the RoadRoot, opens a driver on it and
 * installs the ActionRoad; a test then invokes an action or uses a control, runs frames and reads
 * the outcome by ticket. RoadRoot records the starts, the resource ids asked for and the section
 * and value at each sync, and the tests judge order from those records. Waits on a working person
 * and the expiry of notices are driven by advancing the driver's clock by the road's own
 * constants.
 */
#include "test_widgets.hpp"

#include <kavo_ui/action_road.hpp>
#include <kavo_ui/notice_area.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>

namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;
using kavo_actions::ActionArgs;
using kavo_actions::ActionError;
using kavo_actions::ActionParam;
using kavo_actions::ActionSpec;
using kavo_actions::EncodedAction;
using kavo_actions::ParamKind;
using kavo_actions::Resource;
using kavo_ui::testing::Driver;
using Json = nlohmann::ordered_json;

// RoadRoot accepts a start of this kind itself and ends it at a later poll; apart from
// open_pane_kind, other kinds go to the Widget base.
constexpr std::string_view effect_kind = "test.effect-operation";

// An action "set" with one required boolean "value", encoded as
// {"Set":{"on":…}} of the kind.
ActionSpec value_action(std::string id, std::uint8_t mode, std::optional<std::string> kind) {
  ActionSpec spec;
  spec.id = std::move(id);
  spec.label = "Set";
  spec.mode = mode;
  spec.operation_kind = kind;
  ActionParam param;
  param.name = "value";
  param.kind = ParamKind::boolean;
  spec.params = {param};
  // Without a kind the action is encoded as "settings.action", the type RoadFixture registers a
  // handler for, so it ends in a document write instead of an operation started on the root.
  std::string type = kind.value_or("settings.action");
  spec.encoder = std::make_shared<const kavo_actions::ActionEncoder>([type](const ActionArgs& args) {
    Json payload;
    // The fallback only keeps the encoder total: a missing required argument is refused before
    // anything runs, as the first test below checks.
    payload["Set"]["on"] = args.boolean("value").value_or(false);
    return EncodedAction{type, payload.dump()};
  });
  return spec;
}

// The kind and title are the same for every node built here, so tests tell nodes apart by id and
// by their actions.
Resource node(std::string id, std::vector<ActionSpec> actions, std::vector<Resource> children = {}) {
  return Resource{std::move(id), "test.node", "Node", std::move(children), std::move(actions)};
}

// The published tree of the fixture: a root with two sections; the child
// "settings.item:one" is not found by resolve_resource, only in the whole tree.
std::vector<Resource> published_tree() {
  // The two actions take different ways: "wifi" is mode 1 with an operation kind and is started on
  // the root, "metered" is mode 0 without one and goes through the "settings.action" handler.
  Resource network =
      node("settings.section:network",
           {value_action("wifi", 1, std::string(effect_kind)), value_action("metered", 0, std::nullopt)});
  // "cap" is wrapped as privileged, so an agent is refused where a person's click is not.
  // "settings.item:one" sits one level below the section, deeper than RoadRoot::resolve_resource
  // looks.
  Resource sound = node(
      "settings.section:sound",
      {value_action("mono", 0, std::nullopt), ActionSpec::privileged(value_action("cap", 1, std::string(effect_kind)))},
      {node("settings.item:one", {value_action("mute", 1, std::string(effect_kind))})});
  return {node("settings.root", {}, {network, sound})};
}

// A widget below the root that publishes a node of its own.
class FormPane final : public test::Box {
public:
  explicit FormPane(std::shared_ptr<test::Journal> journal) : Box("form", std::move(journal), test::fixed(10, 10)) {}
  // The node is missing from RoadRoot's tree, so an action on it can only be found by asking the
  // widgets below the root.
  std::vector<Resource> resources(const StateDocument&) const override {
    return {node("test.form:account", {value_action("save-form", 1, std::string(effect_kind))})};
  }
};

// The root: publishes the tree, answers starts of the effect kind (accepted,
// ending at the next poll with the scripted record) and open-pane, and
// passes other starts on to its children.
class RoadRoot final : public Widget {
public:
  std::vector<Resource> tree = published_tree();
  std::vector<std::unique_ptr<Widget>> kids;
  Rect rect;

  // Copies the kind and payload, because the start call receives them as string views that need
  // not outlive it.
  struct Started {
    OperationClass operation_class;
    std::string kind;
    std::string payload;
  };
  // Every start that reaches the root is recorded, opens and passed-on kinds included, so a test
  // that counts starts must allow for the page switches.
  std::vector<Started> started;
  // Holds a single ticket: the root follows one accepted operation at a time, and the poll that
  // ends it clears it.
  std::optional<OperationTicket> running;
  // A function rather than a stored record, so each completion gets a freshly built one. Its
  // message, "done", is what outcomes and notices are compared with.
  std::function<CompletionRecord::Succeeded()> success = [] { return CompletionRecord::Succeeded{{}, {}, "done"}; };
  // Takes precedence over success, and stays in force for later operations until a test resets it.
  std::optional<CompletionRecord::Failed> failure;
  // While set, a running operation does not end.
  bool holding = false;
  // The section shown. Tests also assign it directly to stand for the person's own choice or for a
  // page that has already synced, since that leaves pane_unsynced alone.
  std::string section = "network";
  // Set when an open switches the section and cleared by the next sync. resource_placement reports
  // it, which is how the road can learn that a new pane has not yet seeded its keys.
  bool pane_unsynced = false;
  std::vector<std::string> seen_at_sync;
  // "<section>:<value>" at each sync.
  std::vector<std::string> shown_at_sync;
  std::string watched_key = "sound.mono";

  // When set, what "settings.root" resolves to (a light root).
  std::optional<Resource> light_root;
  // Every id resolve_resource was asked for.
  mutable std::vector<std::string> resolved;

  std::vector<Resource> resources(const StateDocument&) const override { return tree; }
  // Looks only at the top nodes and their direct children, and only for the root and section ids.
  // "settings.item:one" fails the prefix test and yields nothing, so the caller has to search the
  // whole tree.
  std::optional<Resource> resolve_resource(const StateDocument&, std::string_view id) const override {
    resolved.emplace_back(id);
    // The light root answers for the root id only; a section id still resolves to the full node in
    // the tree.
    if (id == "settings.root" && light_root) {
      return light_root;
    }
    if (id.starts_with("settings.section:") || id == "settings.root") {
      for (const auto& top : tree) {
        if (top.id == id) {
          return top;
        }
        for (const auto& child : top.children) {
          if (child.id == id) {
            return child;
          }
        }
      }
    }
    return std::nullopt;
  }
  // Records the start first, whatever becomes of it, then answers by kind: the effect kind is
  // accepted and ends through a poll, an open completes on the spot, and the rest is left to the
  // base class.
  StartOutcome start_resource_operation_with_document(OperationTicket ticket,
                                                      OperationClass operation_class,
                                                      std::string_view kind,
                                                      std::string_view payload,
                                                      OperationExtra extra) override {
    started.push_back(Started{operation_class, std::string(kind), std::string(payload)});
    if (kind == effect_kind) {
      running = ticket;
      return StartOutcome::accepted();
    }
    if (kind == open_pane_kind) {
      // The payload of an open is a JSON string, so "network" arrives with its quotes and has to
      // be parsed, not compared as it is.
      std::string wanted = Json::parse(payload).get<std::string>();
      // Opening the section already shown keeps the pane, so nothing has to be seeded again and
      // the current value survives.
      if (wanted != section) {
        section = wanted;
        pane_unsynced = true;
      }
      return StartOutcome::completed();
    }
    return Widget::start_resource_operation_with_document(ticket, operation_class, kind, payload, extra);
  }
  std::optional<CompletionRecord> poll_resource_operation(OperationTicket ticket, bool, OperationExtra) override {
    // No answer for a ticket that is not the running one, nor while a test holds the operation
    // open; the caller has to poll again.
    if (!running || !(*running == ticket) || holding) {
      return std::nullopt;
    }
    // Cleared before the record is returned, so a second poll of the same ticket finds nothing
    // running.
    running.reset();
    if (failure) {
      return CompletionRecord{ticket, *failure};
    }
    return CompletionRecord{ticket, success()};
  }
  // For "settings.section:sound" the placement names "sound"; an id without that prefix gets no
  // section, but still learns whether the shown pane is waiting for its first sync.
  std::optional<ResourcePlacement> resource_placement(std::string_view id) const override {
    std::string_view prefix = "settings.section:";
    if (id.starts_with(prefix)) {
      return ResourcePlacement{std::string(id.substr(prefix.size())), pane_unsynced};
    }
    return ResourcePlacement{std::nullopt, pane_unsynced};
  }
  std::optional<std::string> get_state() const override {
    Json state;
    state["section"] = section;
    state["status"] = "idle";
    return state.dump();
  }
  void sync(StateDocument& document, SyncContext& context) override {
    // Seeding comes before the read below, so a new pane overwrites whatever was stored at the
    // key. A value written between the open and this sync would be lost, which is the reason a
    // set-setting has to wait.
    if (pane_unsynced) {
      // A new pane seeds its keys at its first sync.
      document.put(ObjId::root(), watched_key, ScalarValue(true)).value();
      pane_unsynced = false;
    }
    auto value = read_bool(document, watched_key);
    // Three results are kept apart: "none" means the key holds no boolean at all, which is not the
    // same as a stored false.
    seen_at_sync.push_back(value ? (*value ? "true" : "false") : "none");
    shown_at_sync.push_back(section + ":" + seen_at_sync.back());
    // The children sync after the seed, so they see the same values the root has just recorded.
    for (auto& kid : kids) {
      kid->sync(document, context);
    }
  }
  // The children's nodes must exist before the column that takes them, and they are added in the
  // order of kids, on which apply_layout relies.
  NodeId build_layout(LayoutTree& layout, LayoutContext& context, WidgetRegistry& registry) override {
    std::vector<NodeId> nodes;
    for (auto& kid : kids) {
      nodes.push_back(kid->build_layout(layout, context, registry));
    }
    NodeId id = layout.new_with_children(test::fill_column(), nodes).value_or(NodeId{});
    registry.register_widget(id, this);
    return id;
  }
  void apply_layout(const LayoutTree& layout, NodeId id, double x, double y) override {
    // Layout locations are relative to the parent, so the parent's x and y are added: a node at 5
    // in a parent placed at 120 starts at 125. A node without a layout gets an empty rectangle.
    auto placed = layout.layout(id);
    rect =
        placed ? Rect::from_origin_size(Point{x + placed->location.x, y + placed->location.y}, placed->size) : Rect{};
    auto children = layout.children(id);
    // Pairs each child with its node by position and stops at the shorter list, so a kid added
    // after the last layout is skipped rather than read out of bounds.
    for (std::size_t i = 0; i < kids.size() && i < children.size(); ++i) {
      kids[i]->apply_layout(layout, children[i], rect.x0, rect.y0);
    }
  }
  void
  draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override {
    for (auto& kid : kids) {
      kid->draw_with_presence(scene, transform, text, theme, paint);
    }
  }
  void handle_event(const Event& event, EventContext& context) override {
    // Plain pointers for the length of this call; the unique_ptrs in kids keep the ownership.
    std::vector<Widget*> children;
    for (auto& kid : kids) {
      children.push_back(kid.get());
    }
    forward_event(children, event, context);
  }
  std::vector<Widget*> child_list() const override {
    std::vector<Widget*> out;
    for (const auto& kid : kids) {
      out.push_back(kid.get());
    }
    return out;
  }
  bool structure_dirty = false;
  // Reading the flag clears it, so a test has to set it again for each change of structure it
  // wants noticed.
  bool take_structure_dirty() override { return std::exchange(structure_dirty, false); }
  std::string_view type_name() const override { return "RoadRoot"; }
  Rect get_rect() const override { return rect; }
};

// The "settings.action" handler of the fixture: {"Set":{"on":b}} writes b
// at "sound.mono"; any other payload is refused.
class SetMono final : public ExecutableAction {
public:
  explicit SetMono(bool on) : on(on) {}
  std::string debug_text() const override { return "SetMono"; }
  // The key is fixed, so any action encoded as "settings.action" writes here: "metered" of the
  // network section changes "sound.mono" too, which lets one watched key serve every section.
  std::expected<void, ActionError> execute(StateDocument& document) override {
    auto written = document.put(ObjId::root(), "sound.mono", ScalarValue(on));
    if (!written) {
      return std::unexpected(ActionError::document("write failed"));
    }
    return {};
  }

private:
  bool on;
};

// Opens a driver on a RoadRoot and installs the road. root and road are plain pointers to objects
// handed over to the driver and its loop, so they are valid only while the driver lives.
struct RoadFixture {
  RoadRoot* root = nullptr;
  ActionRoad* road = nullptr;
  std::unique_ptr<Driver> driver;
  std::shared_ptr<test::Journal> journal = std::make_shared<test::Journal>();

  explicit RoadFixture(std::function<void(RoadRoot&)> populate = {}) {
    auto made = std::make_unique<RoadRoot>();
    root = made.get();
    // Runs before the driver opens, so the widgets and tree nodes a test adds are part of the
    // first layout instead of a later change.
    if (populate) {
      populate(*root);
    }
    LaunchDescription description = test::describe(std::move(made));
    description.register_actions = [](App& app) {
      app.action_registry_mut().register_handler(
          "settings.action",
          [](std::string_view payload) -> std::expected<std::unique_ptr<ExecutableAction>, ActionError> {
            // With exceptions turned off, broken JSON parses to a discarded value, which is not an
            // object and so is refused by the same check as a payload without "Set".
            auto json = Json::parse(payload, nullptr, false);
            if (!json.is_object() || !json.contains("Set")) {
              return std::unexpected(ActionError::undecodable_payload("settings.action", "not a Set"));
            }
            return std::make_unique<SetMono>(json["Set"]["on"].get<bool>());
          });
    };
    driver = std::move(Driver::open(std::move(description)).value());
    // The pointer is taken before ownership moves to the loop, and the road is installed before
    // the first pump, so no frame runs without it.
    auto installed = std::make_unique<ActionRoad>();
    road = installed.get();
    driver->loop().set_invocation_road(std::move(installed));
    driver->pump();
  }

  FrameLoop& loop() { return driver->loop(); }

  // Invokes as an agent and runs frames until the outcome is there.
  std::expected<RoadOutcome, std::string> agent(std::string_view resource, std::string_view action, ActionArgs args) {
    // The ticket only says that the request was taken. Refusals that can be decided at once, such
    // as a missing argument or an unknown action, may come back here as an error without a ticket.
    auto ticket = road->invoke(loop(), resource, action, std::move(args));
    if (!ticket) {
      return std::unexpected(ticket.error().display());
    }
    return agent_outcome(*ticket);
  }

  // Runs frames until the outcome of an agent's invocation is there.
  std::expected<RoadOutcome, std::string> agent_outcome(const std::string& ticket) {
    // A bound on frames rather than a wait: a request that hangs fails the test with "no outcome"
    // instead of blocking it.
    for (int frame = 0; frame < 16; ++frame) {
      // Two layers come back: an error means the poll itself failed, as for a spent ticket, and an
      // empty success means there is no outcome yet.
      auto outcome = road->poll(loop(), ticket, false);
      if (!outcome) {
        return std::unexpected(outcome.error());
      }
      // Polled before a frame is run, so an outcome that is already there costs no frame.
      if (*outcome) {
        return **outcome;
      }
      driver->run_frame();
    }
    return std::unexpected("no outcome");
  }

  // Matches the whole text of one drawn command, so a message that is shortened or split into
  // several commands is not found.
  bool scene_has(std::string_view text) const {
    for (const auto* t : driver->scene().all<TextCommand>()) {
      if (t->text == text) {
        return true;
      }
    }
    return false;
  }
};

// The arguments most actions here take: value(true) is {"value": true}, which value_action's
// encoder turns into {"Set":{"on":true}}.
ActionArgs value(bool on) {
  return ActionArgs().set("value", on);
}

TEST(ActionRoad, AgentInvocationsAreResolvedCheckedAndRoutedByMode) {
  struct Case {
    const char* name;
    const char* resource;
    const char* action;
    ActionArgs args;
    // The error text, or the outcome kind and the canonical text.
    std::string error;
    RoadOutcome::Kind kind;
    std::string operation;
  };
  const std::string refused_value = "invalid arguments for action \"wifi\": the required argument \"value\" is missing";
  // A row with an empty error expects success, and its kind and operation are compared; otherwise
  // those two fields are ignored.
  std::vector<Case> cases = {
      {"starts mode 1 as an effect operation and reports the poll's outcome",
       "settings.section:network",
       "wifi",
       value(true),
       "",
       RoadOutcome::Kind::succeeded,
       std::string(effect_kind) + ":{\"Set\":{\"on\":true}}"},
      {"finds a child node resolve_resource does not give in the whole tree",
       "settings.item:one",
       "mute",
       value(false),
       "",
       RoadOutcome::Kind::succeeded,
       std::string(effect_kind) + ":{\"Set\":{\"on\":false}}"},
      {"refuses a missing required argument before anything runs",
       "settings.section:network",
       "wifi",
       ActionArgs(),
       refused_value,
       {},
       ""},
      {"refuses a privileged action on the agent road",
       "settings.section:sound",
       "cap",
       value(true),
       kavo_actions::needs_confirmation_message,
       {},
       ""},
      {"refuses an unknown action", "settings.section:network", "nope", value(true), "not found", {}, ""},
      {"refuses an unknown resource", "settings.section:nowhere", "wifi", value(true), "not found", {}, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so the list of starts holds that case's starts only.
    RoadFixture f;
    auto outcome = f.agent(c.resource, c.action, c.args);
    if (!c.error.empty()) {
      ASSERT_FALSE(outcome.has_value());
      // For "not found" the needle is the empty string, which is found at position 0, so such a
      // row asks only that the call fails; the other rows also check the wording.
      EXPECT_NE(outcome.error().find(c.error == "not found" ? "" : c.error), std::string::npos) << outcome.error();
      // A refusal must come before any effect: not even a switch of the page may have been
      // started.
      EXPECT_TRUE(f.root->started.empty());
      continue;
    }
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->kind, c.kind);
    EXPECT_EQ(outcome->operation, c.operation);
    EXPECT_EQ(outcome->message, "done");
    // One start and no open beside it: the request targets the network section, which is shown
    // from the beginning, or a node outside the sections.
    ASSERT_EQ(f.root->started.size(), 1U);
    EXPECT_EQ(f.root->started[0].operation_class, OperationClass::Effect);
  }
}

TEST(ActionRoad, ASectionsOwnActionOnTheLightRootIsTakenFromThereWithoutBuildingTheSection) {
  RoadFixture f([](RoadRoot& root) {
    // "open" exists only in the light root's copy of the section, not in published_tree(). If the
    // road asked the full section node, the action would not be found.
    root.light_root = node(
        "settings.root", {}, {node("settings.section:sound", {value_action("open", 1, std::string(effect_kind))})});
  });
  auto outcome = f.agent("settings.section:sound", "open", value(true));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->operation, std::string(effect_kind) + ":{\"Set\":{\"on\":true}}")
      << "the section node has no open";
  EXPECT_EQ(std::ranges::count(f.root->resolved, "settings.section:sound"), 0) << "the section was built";
  // Any other action of the section needs the section's own node.
  f.root->resolved.clear();
  // "mono" is not on the light copy, so the road must fetch the full node, and exactly once; a
  // second lookup would mean the section is built twice for one request.
  ASSERT_TRUE(f.agent("settings.section:sound", "mono", value(true)).has_value());
  EXPECT_EQ(std::ranges::count(f.root->resolved, "settings.section:sound"), 1);
}

TEST(ActionRoad, ReportsAFailureWithItsCode) {
  RoadFixture f;
  // The code must reach the agent unchanged beside the message, since both are compared below.
  f.root->failure = CompletionRecord::Failed{"device_local_operation_failed", "not on this device", {}, 0};
  auto outcome = f.agent("settings.section:network", "wifi", value(true));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome->code, "device_local_operation_failed");
  EXPECT_EQ(outcome->message, "not on this device");
}

TEST(ActionRoad, AnAgentSetSettingWaitsForTheNewPanesFirstSync) {
  RoadFixture f;
  ASSERT_EQ(f.root->section, "network");
  // Drops the syncs of the fixture's start, so front() below is the first sync of the sound pane.
  f.root->seen_at_sync.clear();
  auto outcome = f.agent("settings.section:sound", "mono", value(false));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed);
  EXPECT_EQ(f.root->section, "sound");
  // The pane seeded true at its first sync; the agent's false came after it
  // and is what the pane reads next.
  f.driver->run_frame();
  ASSERT_GE(f.root->seen_at_sync.size(), 2U);
  EXPECT_EQ(f.root->seen_at_sync.front(), "true");
  EXPECT_EQ(f.root->seen_at_sync.back(), "false");
  // Checked in the document as well as in the sync record: the seed true was written first and the
  // agent's false replaced it.
  EXPECT_EQ(read_bool(f.driver->document(), "sound.mono"), false);
}

TEST(ActionRoad, AnAgentSetSettingOnTheShowingSyncedSectionRunsAtOnce) {
  RoadFixture f;
  // Assigned directly, so pane_unsynced stays false and the section counts as shown and synced,
  // with no reason to wait.
  f.root->section = "sound";
  auto ticket = f.road->invoke(f.loop(), "settings.section:sound", "mono", value(true));
  ASSERT_TRUE(ticket.has_value());
  // No frame ran: the value is written at once, and answered once the sync
  // that takes it has run.
  EXPECT_EQ(read_bool(f.driver->document(), "sound.mono"), true);
  auto waiting = f.road->poll(f.loop(), *ticket, false);
  ASSERT_TRUE(waiting.has_value());
  // Written is not yet answered: the outcome is held back until a sync has had the chance to
  // report that the pane could not keep the value, the case the next test covers.
  EXPECT_FALSE(waiting->has_value());
  f.driver->run_frame();
  auto outcome = f.road->poll(f.loop(), *ticket, false);
  ASSERT_TRUE(outcome.has_value() && outcome->has_value());
  EXPECT_EQ((*outcome)->kind, RoadOutcome::Kind::completed);
}

TEST(ActionRoad, AnAgentSetSettingWhosePaneCouldNotKeepItFailsWithTheReason) {
  RoadFixture f;
  f.root->section = "sound";
  auto ticket = f.road->invoke(f.loop(), "settings.section:sound", "mono", value(true));
  ASSERT_TRUE(ticket.has_value());
  // What a pane whose save failed leaves during the sync.
  put_setting_failure(f.driver->document(), "The setting could not be saved: disk full");
  f.driver->run_frame();
  auto outcome = f.road->poll(f.loop(), *ticket, false);
  ASSERT_TRUE(outcome.has_value() && outcome->has_value());
  // The write into the document succeeded, but the outcome has to follow what the pane made of it.
  EXPECT_EQ((*outcome)->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ((*outcome)->message, "The setting could not be saved: disk full");
  // Reading the failure removes it, so it is not charged to a later set-setting as well.
  EXPECT_EQ(take_setting_failure(f.driver->document()), std::nullopt) << "taken once";
}

TEST(ActionRoad, AnAgentsChoiceMustBeOneOfTheOfferedOptions) {
  RoadFixture f([](RoadRoot& root) {
    // The boolean action is turned into a choice by changing its only parameter. "PHOTOS" and
    // "Photos" differ in case alone, which makes a match that ignores case ambiguous.
    ActionSpec theme = value_action("theme", 0, std::nullopt);
    theme.params[0].name = "choice";
    theme.params[0].kind = ParamKind::text;
    theme.params[0].options = {"Light", "Dark", "Nord", "PHOTOS", "Photos"};
    // Carries the choice as given, beside what the handler reads.
    theme.encoder = std::make_shared<const kavo_actions::ActionEncoder>([](const ActionArgs& args) {
      Json payload;
      payload["Set"]["on"] = true;
      payload["choice"] = args.text("choice").value_or("");
      return EncodedAction{"settings.action", payload.dump()};
    });
    // children[1] is the sound section; the index follows the order in published_tree().
    root.tree[0].children[1].actions.push_back(theme);
  });
  f.root->section = "sound";
  struct Case {
    const char* choice;
    std::optional<std::string> refusal;
    // The option the pane is given.
    const char* carried = "";
  };
  // An exact spelling wins, then a single match ignoring case, and the pane gets the option's own
  // spelling: "dARK" becomes "Dark". "Light " is refused because spaces are not trimmed, and
  // "NORD" with a combining dot above because it is a different text.
  const Case cases[] = {
      {"Light", std::nullopt, "Light"},
      {"dARK", std::nullopt, "Dark"},
      {"nord", std::nullopt, "Nord"},
      {"Nope", "choice must be one of the offered options"},
      {"Light ", "choice must be one of the offered options"},
      {"", "choice must be one of the offered options"},
      {"NORD\u0307", "choice must be one of the offered options"},
      // Two options alike but for case: only an exact spelling picks one.
      {"Photos", std::nullopt, "Photos"},
      {"PHOTOS", std::nullopt, "PHOTOS"},
      {"photos", "choice matches more than one offered option ignoring case; give one exactly"},
      {"pHOTOS", "choice matches more than one offered option ignoring case; give one exactly"},
  };
  for (const auto& c : cases) {
    (void)f.driver->document().put(ObjId::root(), "sound.mono", ScalarValue(true));
    auto outcome = f.agent("settings.section:sound", "theme", ActionArgs().set("choice", std::string(c.choice)));
    if (c.refusal) {
      ASSERT_FALSE(outcome.has_value()) << c.choice;
      EXPECT_EQ(outcome.error(), *c.refusal) << c.choice;
      EXPECT_EQ(read_bool(f.driver->document(), "sound.mono"), true) << c.choice << ": nothing ran";
    } else {
      ASSERT_TRUE(outcome.has_value()) << c.choice << ": " << outcome.error();
      EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed) << c.choice;
      // Json is the ordered variant, so keys keep the order in which they were added. "Set" has to
      // come before "choice" here as in the encoder, or the dumped strings would differ.
      const Json carried = {{"Set", {{"on", true}}}, {"choice", c.carried}};
      EXPECT_EQ(outcome->operation, "settings.action:" + carried.dump()) << c.choice;
    }
  }
}

TEST(ActionRoad, AgentSetSettingsOfTwoSectionsInOneFrameRunOneAfterTheOther) {
  RoadFixture f;
  f.root->shown_at_sync.clear();
  // Two connections' requests, answered in the same frame.
  auto first = f.road->invoke(f.loop(), "settings.section:sound", "mono", value(false));
  auto second = f.road->invoke(f.loop(), "settings.section:network", "metered", value(true));
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(f.root->section, "sound") << "the second waits for the first";
  std::optional<RoadOutcome> first_outcome;
  std::optional<RoadOutcome> second_outcome;
  // Both tickets are polled after each frame until both have an outcome, and a ticket that has one
  // is not polled again, since an outcome is given out once.
  for (int frame = 0; frame < 16 && !(first_outcome && second_outcome); ++frame) {
    f.driver->run_frame();
    // Each pair holds a pointer to the ticket and one to its outcome, so the assignment below
    // writes to first_outcome or second_outcome themselves and not to a copy.
    for (auto [ticket, outcome] : {std::pair{&*first, &first_outcome}, std::pair{&*second, &second_outcome}}) {
      if (!*outcome) {
        auto polled = f.road->poll(f.loop(), *ticket, false);
        ASSERT_TRUE(polled.has_value()) << polled.error();
        *outcome = *polled;
      }
    }
  }
  ASSERT_TRUE(first_outcome && second_outcome);
  EXPECT_EQ(first_outcome->kind, RoadOutcome::Kind::completed);
  EXPECT_EQ(second_outcome->kind, RoadOutcome::Kind::completed);
  // The sound pane synced with the first value before the page switched.
  auto& shown = f.root->shown_at_sync;
  auto sound_took = std::find(shown.begin(), shown.end(), "sound:false");
  ASSERT_NE(sound_took, shown.end()) << ::testing::PrintToString(shown);
  // The search starts at the entry where sound took its value, so a "network:true" recorded
  // earlier would not count.
  EXPECT_NE(std::find(sound_took, shown.end(), "network:true"), shown.end()) << ::testing::PrintToString(shown);
  EXPECT_EQ(f.root->section, "network");
}

// Opening a section with the fixed payload of its id.
ActionSpec open_action(std::string section) {
  ActionSpec spec;
  spec.id = "open";
  spec.label = "Open";
  // The action names no effect and has no parameters; what it opens is fixed in the encoder by the
  // captured section.
  spec.mode = kavo_actions::mode_no_effect;
  spec.operation_kind = std::string(open_pane_kind);
  spec.encoder = std::make_shared<const kavo_actions::ActionEncoder>([section](const ActionArgs&) {
    // Dumping a JSON string adds the quotes that RoadRoot strips by parsing: sound becomes "sound"
    // with its quotes in the payload.
    return EncodedAction{std::string(open_pane_kind), Json(section).dump()};
  });
  return spec;
}

// While the person works on the page shown, an agent's "open" of another
// section waits until they pause. While they keep typing past the limit it
// is refused with a reason the agent can act on, and nothing switches; while
// they keep clicking it opens at the limit. An open of the section shown
// switches nothing and does not wait. The loop's clock alone moves it on.
TEST(ActionRoad, AnAgentsOpenOfAnotherSectionWaitsWhileThePersonWorksAndIsRefusedWhileTheyKeepTyping) {
  const auto key = [](RoadFixture& f) { f.driver->key(KeyCode::Space); };
  // No widget stands there in these fixtures, so the click does nothing but show that the person
  // is at work.
  const auto click = [](RoadFixture& f) { f.driver->click(Point{300, 200}); };
  const auto open = [](RoadFixture& f, const char* section) {
    auto ticket = f.road->invoke(f.loop(), std::string("settings.section:") + section, "open", ActionArgs());
    EXPECT_TRUE(ticket);
    return ticket.value_or("");
  };
  // An error and a missing outcome both read as nothing here, so a test that needs the answer has
  // to assert that one came.
  const auto outcome_now = [](RoadFixture& f, const std::string& ticket) -> std::optional<RoadOutcome> {
    auto polled = f.road->poll(f.loop(), ticket, false);
    return polled && *polled ? **polled : std::optional<RoadOutcome>();
  };
  const auto with_open = [](RoadRoot& root) { root.tree[0].children[0].actions.push_back(open_action("network")); };
  {
    SCOPED_TRACE("the person pauses");
    RoadFixture f(with_open);
    f.root->section = "sound";
    // The key press comes before the request, so the person already counts as working when the
    // agent asks.
    key(f);
    const auto ticket = open(f, "network");
    // Two halves make the whole pause: after the first the open must still wait, after the second
    // it must have run. That pins the wait to person_pause from the last key.
    f.driver->advance(ActionRoad::person_pause / 2);
    EXPECT_FALSE(outcome_now(f, ticket));
    EXPECT_EQ(f.root->section, "sound");
    f.driver->advance(ActionRoad::person_pause / 2);
    auto opened = outcome_now(f, ticket);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->kind, RoadOutcome::Kind::completed);
    EXPECT_EQ(f.root->section, "network");
  }
  struct Working {
    const char* name;
    std::function<void(RoadFixture&)> act;
    RoadOutcome::Kind kind;
    std::string_view message;
    const char* section_after;
  };
  // The limit is the same for both, the answer is not: typing ends in a refusal and an unchanged
  // page, clicking ends in the switch.
  const std::vector<Working> workings = {
      {"the person keeps typing", key, RoadOutcome::Kind::rejected, person_typing_refusal, "sound"},
      {"the person keeps clicking", click, RoadOutcome::Kind::completed, "", "network"},
  };
  for (const auto& working : workings) {
    SCOPED_TRACE(working.name);
    RoadFixture f(with_open);
    f.root->section = "sound";
    working.act(f);
    const auto ticket = open(f, "network");
    // Half a pause between two acts, so the person does not count as pausing and only the limit
    // can end the wait.
    const auto step = ActionRoad::person_pause / 2;
    std::chrono::milliseconds waited{0};
    std::optional<RoadOutcome> answered;
    while (!answered && waited <= ActionRoad::person_wait_limit) {
      f.driver->advance(step);
      waited += step;
      answered = outcome_now(f, ticket);
      // Acts again after the poll, so the next step begins with fresh activity.
      working.act(f);
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->kind, working.kind);
    EXPECT_EQ(answered->message, working.message);
    EXPECT_EQ(f.root->section, working.section_after);
    // waited grows in whole steps, so this equality also needs person_wait_limit to be a multiple
    // of half a pause.
    EXPECT_EQ(waited, std::chrono::milliseconds(ActionRoad::person_wait_limit)) << "answered at the limit";
  }
  {
    SCOPED_TRACE("the section shown");
    RoadFixture f(with_open);
    f.root->section = "network";
    key(f);
    // The person has just pressed a key and the clock is not advanced here, so an answer within
    // the helper's frames shows that the open did not wait for a pause.
    auto outcome = f.agent("settings.section:network", "open", ActionArgs());
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed);
  }
}

// Five sections beside the two of the fixture, each with a set-setting; the
// light root names them.
void five_sections(RoadRoot& root) {
  // Built apart from the full tree, because the road reads titles and opens from this light copy.
  Resource light = node("settings.root", {});
  for (const char* id : {"network", "sound", "display", "power", "printers"}) {
    const std::string section_id = std::string("settings.section:") + id;
    // Network and sound are already in published_tree(); adding them again would leave two nodes
    // with one id.
    if (std::string_view(id) != "network" && std::string_view(id) != "sound") {
      root.tree[0].children.push_back(node(section_id, {value_action("level", 0, std::nullopt)}));
    }
    Resource titled = node(section_id, {open_action(id)});
    // Upper-cases the first letter and appends the rest, as id + 1 points past it: "power" becomes
    // "Power". The notice about an opened page is compared with such a title.
    titled.title = std::string(1, static_cast<char>(std::toupper(id[0]))) + (id + 1);
    light.children.push_back(std::move(titled));
  }
  root.light_root = std::move(light);
}

// Ten changes in five sections, two each, sent together while the person
// works on Sound; "sections" counts the page switches that followed.
struct Burst {
  // Declared first, so the fixture is ready before the constructor body uses it, and is destroyed
  // last.
  RoadFixture f{five_sections};
  std::vector<std::string> tickets;
  std::map<std::string, RoadOutcome> answers;
  std::size_t switches_before = 0;

  Burst() {
    f.root->section = "sound";
    // Marks the person as working just before the requests arrive, so those that need another page
    // have to wait.
    f.driver->key(KeyCode::Space);
    // switches() subtracts switches_before, which is still 0 at this point, so this stores the raw
    // count so far and later calls return only what was added.
    switches_before = switches();
    // Round 0 sends true and round 1 false to the same five sections, which gives ten tickets in
    // the order of the two lists.
    for (int round = 0; round < 2; ++round) {
      for (const char* section : {"network", "sound", "display", "power", "printers"}) {
        const std::string id = std::string("settings.section:") + section;
        // Each section publishes its set-setting under another id: "mono" for sound, "metered" for
        // network, "level" for the three added ones.
        const char* action = std::string_view(section) == "sound"     ? "mono"
                             : std::string_view(section) == "network" ? "metered"
                                                                      : "level";
        tickets.push_back(f.road->invoke(f.loop(), id, action, value(round == 0)).value());
      }
    }
    // The frames that carry out what needs no switch.
    for (int frame = 0; frame < 8; ++frame) {
      f.driver->run_frame();
    }
    collect();
  }
  // Polls every unanswered ticket.
  void collect() {
    for (const auto& ticket : tickets) {
      // An answered ticket must not be polled again: it is spent, and a poll would return an
      // error.
      if (answers.contains(ticket)) {
        continue;
      }
      if (auto polled = f.road->poll(f.loop(), ticket, false); polled && *polled) {
        answers.emplace(ticket, **polled);
      }
    }
  }
  // The page switches since the burst came.
  std::size_t switches() const {
    std::size_t count = 0;
    const auto& shown = f.root->shown_at_sync;
    // Compares the section part of neighbouring records: "sound:true", "network:true",
    // "network:false" count as one switch. A switch shows only once the new section has been
    // through a sync.
    for (std::size_t i = 1; i < shown.size(); ++i) {
      count += shown[i].substr(0, shown[i].find(':')) != shown[i - 1].substr(0, shown[i - 1].find(':')) ? 1 : 0;
    }
    return count - switches_before;
  }
  std::size_t answered(RoadOutcome::Kind kind) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(answers, [kind](const auto& answer) { return answer.second.kind == kind; }));
  }
};

// Agents beside a person: a change of the section shown does not wait
// behind those that would switch the page; those share one budget, so the
// whole burst is answered within it, not one limit after another; while
// the person keeps typing the page never switches and the rest is refused.
TEST(ActionRoad, ChangesOfTheShownSectionGoAtOnceAndTheOthersShareOneBudgetWhileThePersonTypes) {
  Burst burst;
  // The clock has not been advanced for these two, so the changes to the shown section did not
  // wait behind the eight others.
  EXPECT_EQ(burst.answered(RoadOutcome::Kind::completed), 2U) << "Sound's two changes went at once";
  EXPECT_EQ(burst.f.root->section, "sound");

  std::chrono::milliseconds waited{0};
  // The 10 seconds only stop a hanging test; the real bound is asserted after the loop.
  while (burst.answers.size() < burst.tickets.size() && waited < 10s) {
    // The step has to be shorter than person_pause, or the road would see a pause between two keys
    // and switch the page.
    burst.f.driver->advance(300ms);
    waited += 300ms;
    burst.f.driver->key(KeyCode::Space);
    burst.collect();
  }
  // One step of slack, since the limit may fall inside a 300 ms step and is only noticed at its
  // end. Waiting one limit after another would take eight times as long.
  EXPECT_LE(waited, std::chrono::milliseconds(ActionRoad::person_wait_limit) + 300ms) << "one budget for all";
  EXPECT_EQ(burst.answered(RoadOutcome::Kind::rejected), 8U);
  for (const auto& [ticket, answer] : burst.answers) {
    if (answer.kind == RoadOutcome::Kind::rejected) {
      EXPECT_EQ(answer.message, person_typing_refusal);
    }
  }
  EXPECT_EQ(burst.switches(), 0U) << "the page never switched under the typing person";
  EXPECT_EQ(burst.f.root->section, "sound");
}

// The person pauses after the burst came: the page is switched once in
// their pause, named by a notice, and the changes of the section it shows
// go on; once they have left the window alone the rest follows, all within
// the budget.
TEST(ActionRoad, InAPauseThePageIsSwitchedOnceAndTheRestFollowsOnceThePersonLeftTheWindowAlone) {
  Burst burst;
  // Both are Sound's; the assertion makes sure the other eight are still open before the clock
  // moves.
  ASSERT_EQ(burst.answers.size(), 2U);
  // A full pause since the last key allows one switch, to network, whose change was the first to
  // wait.
  burst.f.driver->advance(ActionRoad::person_pause);
  burst.collect();
  EXPECT_EQ(burst.switches(), 1U) << "one switch in the pause";
  const auto notice = burst.f.road->shown_notice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->outcome.message, agent_opened_notice("Network"));

  // Together with the pause already spent this reaches 100 ms short of person_away_after, where a
  // second switch is still too early.
  burst.f.driver->advance(ActionRoad::person_away_after - ActionRoad::person_pause - 100ms);
  burst.collect();
  EXPECT_EQ(burst.switches(), 1U) << "still one while the person may come back";

  // The missing 100 ms: from here on the person counts as away, and the rest may go on frame by
  // frame.
  burst.f.driver->advance(100ms);
  for (int frame = 0; frame < 64 && burst.answers.size() < burst.tickets.size(); ++frame) {
    burst.f.driver->run_frame();
    burst.collect();
  }
  EXPECT_EQ(burst.answered(RoadOutcome::Kind::completed), burst.tickets.size()) << "every change landed";
  // One switch to network, where both of its changes run, then display, power, printers and the
  // same three again: 1 + 6 = 7.
  EXPECT_EQ(burst.switches(), 7U) << "then every change that needs one, in the order they came";
}

// A person who keeps clicking past the budget: the page is switched once in
// their stretch of work, and the rest refused with the reason.
TEST(ActionRoad, WhileThePersonKeepsClickingThePageIsSwitchedOnceAtTheBudget) {
  Burst burst;
  std::chrono::milliseconds waited{0};
  while (burst.answers.size() < burst.tickets.size() && waited < 10s) {
    burst.f.driver->advance(700ms);
    waited += 700ms;
    // A click rather than a key: for a clicking person the budget ends in one switch instead of a
    // refusal for all.
    burst.f.driver->click(Point{300, 200});
    burst.collect();
  }
  EXPECT_LE(waited, std::chrono::milliseconds(ActionRoad::person_wait_limit) + 700ms);
  EXPECT_EQ(burst.switches(), 1U);
  EXPECT_EQ(burst.f.root->section, "network");
  // Two changes for the section shown at the start and two for the one opened at the budget;
  // display, power and printers account for the 6 refused ones.
  EXPECT_EQ(burst.answered(RoadOutcome::Kind::completed), 4U) << "Sound's and Network's";
  EXPECT_EQ(burst.answered(RoadOutcome::Kind::rejected), 6U);
  for (const auto& [ticket, answer] : burst.answers) {
    if (answer.kind == RoadOutcome::Kind::rejected) {
      // The reason differs from person_typing_refusal, because what held the page here was
      // clicking.
      EXPECT_EQ(answer.message, person_at_work_refusal);
    }
  }
}

// Another agent's "open" or operation that comes in the same frame as a
// set-setting waits until the shown pane took the value: run first, the open
// would drop that pane and its new one would seed the old value back.
TEST(ActionRoad, AnOpenOrAnotherSectionsOperationWaitsForTheSetSettingBeforeIt) {
  for (const char* other : {"open", "wifi"}) {
    SCOPED_TRACE(other);
    RoadFixture f([](RoadRoot& root) { root.tree[0].children[0].actions.push_back(open_action("network")); });
    f.root->section = "sound";
    // The number of syncs so far, which is also the index of the first sync after the two
    // requests.
    const std::size_t synced = f.root->shown_at_sync.size();
    auto setting = f.road->invoke(f.loop(), "settings.section:sound", "mono", value(false));
    // "wifi" requires its value, while "open" takes no arguments.
    auto then = f.road->invoke(
        f.loop(), "settings.section:network", other, other == std::string("wifi") ? value(true) : ActionArgs());
    ASSERT_TRUE(setting && then);
    EXPECT_EQ(f.root->section, "sound");
    // An open of network shows up as a start whose payload is the quoted section name, and "wifi"
    // as one of the effect kind; either would mean that the second request overtook the first.
    EXPECT_TRUE(std::ranges::none_of(f.root->started, [](const RoadRoot::Started& started) {
      return started.kind == effect_kind || started.payload == "\"network\"";
    })) << "nothing of the other section started before the pane took the value";
    auto later = f.agent_outcome(*then);
    ASSERT_TRUE(later) << later.error();
    EXPECT_NE(later->kind, RoadOutcome::Kind::rejected) << later->message;
    ASSERT_GT(f.root->shown_at_sync.size(), synced);
    // The first sync after the requests must already see sound with false. Had the open run first,
    // this entry would name network.
    EXPECT_EQ(f.root->shown_at_sync[synced], "sound:false");
    auto set = f.agent_outcome(*setting);
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(set->kind, RoadOutcome::Kind::completed);
  }
}

TEST(ActionRoad, ASetSettingWhoseSectionWasLeftWhileItWaitedSelectsItAgain) {
  RoadFixture f;
  f.root->shown_at_sync.clear();
  auto ticket = f.road->invoke(f.loop(), "settings.section:sound", "mono", value(false));
  ASSERT_TRUE(ticket.has_value());
  // The person picks another section before the pane synced.
  f.root->section = "network";
  // Sound was opened by the invocation but is not shown any more, so writing now would give the
  // value to a pane that does not exist; the road has to open sound again first.
  auto outcome = f.agent_outcome(*ticket);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed);
  EXPECT_EQ(f.root->section, "sound");
  f.driver->run_frame();
  EXPECT_EQ(f.root->shown_at_sync.back(), "sound:false") << ::testing::PrintToString(f.root->shown_at_sync);
}

TEST(ActionRoad, AWaitingSetSettingCanBeCancelledBeforeItRuns) {
  RoadFixture f;
  auto ticket = f.road->invoke(f.loop(), "settings.section:sound", "mono", value(false));
  ASSERT_TRUE(ticket.has_value());
  // The last argument asks for cancellation, and the outcome comes back from the same poll.
  auto cancelled = f.road->poll(f.loop(), *ticket, true);
  ASSERT_TRUE(cancelled.has_value() && cancelled->has_value());
  EXPECT_EQ((*cancelled)->kind, RoadOutcome::Kind::cancelled);
  f.driver->pump();
  // The invocation had already opened the sound section, so its pane still syncs and seeds true;
  // the agent's false must not follow.
  EXPECT_EQ(read_bool(f.driver->document(), "sound.mono"), true) << "only the pane's seed is there";
  EXPECT_FALSE(f.road->poll(f.loop(), *ticket, false).has_value()) << "the ticket is spent";
}

// An agent's set-setting waiting for its pane's first sync, one of another
// section and that section's operation queued behind it, and an "open"
// behind them all, when the window closes before another frame: each
// set-setting is taken by its own section's pane and the operation is
// started, in the order they came, with nothing drawn; the open is not
// carried out, since nothing is shown any more.
TEST(ActionRoad, ClosingCarriesOutWhatTheRoadTookInOrderButNoOpen) {
  struct Way {
    const char* name;
    // A plain function pointer, which the lambdas below can convert to because they capture
    // nothing.
    void (*close)(Driver&);
    std::uint64_t frames;
  };
  const Way ways[] = {
      {"Ctrl+Q",
       [](Driver& driver) {
         driver.inject(Event{Event::KeyPress{KeyCode::Character, false, Modifiers{false, true, false, false}, "q"}});
       },
       1},
      {"the window manager's close",
       [](Driver& driver) {
         driver.surface().request_close();
         driver.pump();
       },
       0},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // The open targets sound while the last change before it is on network. If it were carried
    // out, the section would end as sound, so the final "network" shows that it was not.
    RoadFixture f([](RoadRoot& root) { root.tree[0].children[1].actions.push_back(open_action("sound")); });
    f.root->shown_at_sync.clear();
    // The four requests are sent without a frame between them, so the road still holds all of them
    // when the window closes.
    const std::string sound = f.road->invoke(f.loop(), "settings.section:sound", "mono", value(false)).value();
    const std::string network = f.road->invoke(f.loop(), "settings.section:network", "metered", value(true)).value();
    const std::string wifi = f.road->invoke(f.loop(), "settings.section:network", "wifi", value(true)).value();
    const std::string open = f.road->invoke(f.loop(), "settings.section:sound", "open", ActionArgs()).value();
    ASSERT_EQ(f.road->in_flight(), 4U);
    const auto frames = f.driver->frames();

    way.close(*f.driver);
    ASSERT_TRUE(f.loop().closed());
    // The field frames is what the way of closing itself adds to the count: 1 for the injected key
    // and 0 for the window manager's request.
    EXPECT_EQ(f.driver->frames(), frames + way.frames) << "nothing is drawn after the close";
    const auto& shown = f.root->shown_at_sync;
    auto sound_took = std::ranges::find(shown, "sound:false");
    ASSERT_NE(sound_took, shown.end()) << ::testing::PrintToString(shown);
    EXPECT_NE(std::find(sound_took, shown.end(), "network:true"), shown.end()) << ::testing::PrintToString(shown);
    EXPECT_EQ(f.root->section, "network") << "the open was carried out";
    // Counts by the kind field, so the page switches among the starts are left out: "wifi" was
    // started once.
    ASSERT_EQ(std::ranges::count(f.root->started, std::string(effect_kind), &RoadRoot::Started::kind), 1);
    EXPECT_EQ(f.road->in_flight(), 0U);

    // Nobody hears it when the socket is gone; a poll here shows what was done.
    const std::pair<std::string, RoadOutcome::Kind> ended[] = {{sound, RoadOutcome::Kind::completed},
                                                               {network, RoadOutcome::Kind::completed},
                                                               {wifi, RoadOutcome::Kind::succeeded},
                                                               {open, RoadOutcome::Kind::cancelled}};
    // A set-setting ends as completed and an operation as succeeded, while the open left behind is
    // cancelled rather than lost, so each ticket still has an answer.
    for (const auto& [ticket, kind] : ended) {
      auto outcome = f.road->poll(f.loop(), ticket, false);
      ASSERT_TRUE(outcome.has_value() && outcome->has_value()) << ticket;
      EXPECT_EQ((*outcome)->kind, kind) << (*outcome)->operation.value_or("");
    }
  }
}

// A button published as its own control, bound to its "invoke" action.
Button control_button(std::string id, std::function<void()> handler) {
  ActionSpec spec;
  spec.id = "invoke";
  spec.label = "Press";
  spec.mode = kavo_actions::mode_effect;
  spec.operation_kind = "kavo.ui.control.invoke";
  // A fixed input instead of an encoder, since a press takes no arguments: the payload is the
  // control's id as a JSON string.
  spec.input = EncodedAction{"kavo.ui.control.invoke", Json(id).dump()};
  Resource resource{"kavo.control:" + id, "kavo.control", "Press", {}, {spec}};
  // unit_for needs the resource with its "invoke" action, so it is called before the resource is
  // moved into the button; value() throws if no binding can be made.
  auto binding = kavo_actions::ActionBinding<void>::unit_for(resource, "invoke").value();
  return Button(std::move(id), "Press")
      .with_size(80, 30)
      .with_click_handler(std::move(handler))
      .on_action(std::move(binding))
      .with_control_resource(std::move(resource));
}

kavo_actions::ActionBinding<bool> toggle_binding(std::string resource_id, ActionSpec spec) {
  kavo_actions::ActionBinding<bool> binding;
  binding.resource_id = std::move(resource_id);
  // The id is copied out before the spec is moved into the binding on the next statement; the
  // other way round it would be read from a moved-from spec.
  binding.action_id = spec.id;
  binding.spec = std::move(spec);
  // Turns the switch's new position into the same arguments an agent would send, so both callers
  // produce the same payload.
  binding.encoder = std::make_shared<const std::function<ActionArgs(bool)>>([](bool on) { return value(on); });
  return binding;
}

// A person's edit on the shown page (a switch flipped with the keyboard, or a
// switch of its own state bound to a set-setting) and an agent's request that switches the
// page, in the frame of the edit or in the next: the request waits until the
// shown pane has taken the edit, so the page is not dropped under it.
TEST(ActionRoad, AnAgentsSwitchOfThePageWaitsForTheShownPaneToTakeAPersonsEdit) {
  // bound selects a switch that keeps its own state and sends a set-setting, instead of one
  // writing "sound.mono" itself; frame_between puts a frame between the edit and the request.
  struct Case {
    const char* edit;
    bool bound;
    bool frame_between;
  };
  const Case edits[] = {
      {"a switch flipped in the same frame", false, false},
      {"a switch flipped in the frame before", false, true},
      {"a bound switch flipped in the same frame", true, false},
      {"a bound switch flipped in the frame before", true, true},
  };
  for (const auto& edit : edits) {
    for (const char* action : {"open", "metered"}) {
      SCOPED_TRACE(::testing::Message() << edit.edit << ", then the agent's " << action);
      RoadFixture f([&](RoadRoot& root) {
        root.tree[0].children[0].actions.push_back(open_action("network"));
        root.kids.push_back(std::make_unique<Toggle>(
            edit.bound ? Toggle::from_state(local_state(false))
                             .on_action(toggle_binding("settings.section:sound", value_action("mono", 0, std::nullopt)))
                       : Toggle("mono", "sound.mono")));
      });
      f.root->section = "sound";
      // A key goes to the focused widget, so without this the Space below would not flip the
      // switch.
      f.root->kids[0]->set_focus(true);
      f.driver->loop().request_frame();
      f.driver->pump();
      // Leaves only the syncs from the edit onwards, so an earlier record cannot pass for the edit
      // being taken.
      f.root->shown_at_sync.clear();

      // Only queued: the edit is handled in the next frame, which is either its own or the one
      // that also brings the agent's request.
      f.driver->loop().queue_event(Event{Event::KeyPress{KeyCode::Space, false, {}, {}}});
      if (edit.frame_between) {
        f.driver->run_frame();
      }
      std::optional<std::string> ticket;
      // Posted to the loop so that the request is made inside the frame, as it would be for an
      // agent, and not between two frames.
      f.driver->loop().post([&](FrameLoop& loop) {
        auto args = std::string_view(action) == "open" ? ActionArgs() : value(true);
        ticket = f.road->invoke(loop, "settings.section:network", action, args).value_or("");
      });
      f.driver->run_frame();
      // Set only if the posted call has run; an empty string would mean that the road refused the
      // request.
      ASSERT_TRUE(ticket.has_value());
      // It also waits for the person to pause.
      f.driver->advance(ActionRoad::person_pause);
      auto outcome = f.agent_outcome(*ticket);
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed) << outcome->message;
      f.driver->run_frame();
      const auto& shown = f.root->shown_at_sync;
      auto switched = std::ranges::find_if(shown, [](const std::string& at) { return at.starts_with("network:"); });
      ASSERT_NE(switched, shown.end()) << ::testing::PrintToString(shown);
      // Searches only up to the first sync of network. Finding "sound:true" there proves that the
      // pane took the flipped value before it was replaced.
      EXPECT_NE(std::find(shown.begin(), switched, "sound:true"), switched)
          << "the sound pane never took the edit: " << ::testing::PrintToString(shown);
    }
  }
}

TEST(ActionRoad, AClickOnAControlButtonRunsItsHandlerOncePerClick) {
  int runs = 0;
  RoadFixture f([&](RoadRoot& root) {
    root.kids.push_back(std::make_unique<Button>(control_button("open-tool", [&] { ++runs; })));
  });
  // Inside the button, which is 80 by 30 and the only child of the root.
  f.driver->click(Point{20, 10});
  f.driver->pump();
  EXPECT_EQ(runs, 1);
  f.driver->click(Point{20, 10});
  f.driver->pump();
  EXPECT_EQ(runs, 2);
  // An agent presses it by its id through the same action.
  auto outcome = f.agent("kavo.control:open-tool", "invoke", ActionArgs());
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed);
  EXPECT_EQ(runs, 3);
}

TEST(ActionRoad, AControlGivesTheSameOperationAsTheAgentAndRunsPrivilegedActions) {
  RoadFixture f([](RoadRoot& root) {
    auto tree = published_tree();
    // Refers into the local tree, which lives until the end of this function; the action is copied
    // into the binding, so nothing points into the tree afterwards.
    const auto& sound = tree[0].children[1];
    root.kids.push_back(std::make_unique<Toggle>(
        Toggle("cap", "sound.cap").on_action(toggle_binding("settings.section:sound", *sound.find_action("cap")))));
  });
  f.driver->click(Point{20, 10});
  f.driver->pump();
  ASSERT_EQ(f.root->started.size(), 1U) << "the privileged action runs for the person's click";
  EXPECT_EQ(f.root->started[0].payload, "{\"Set\":{\"on\":true}}");
  // The same action, refused for an agent: the difference lies in who asks, not in the binding.
  EXPECT_FALSE(f.agent("settings.section:sound", "cap", value(true)).has_value());
}

TEST(ActionRoad, AControlBoundToANodeOnlyItsPanePublishesRuns) {
  RoadFixture f([](RoadRoot& root) {
    auto journal = std::make_shared<test::Journal>();
    // The pane is 10 high and comes first in the column, so the click at y = 20 lands on the
    // switch below it.
    root.kids.push_back(std::make_unique<FormPane>(journal));
    root.kids.push_back(std::make_unique<Toggle>(
        Toggle("save", "form.save")
            .on_action(toggle_binding("test.form:account", value_action("save-form", 1, std::string(effect_kind))))));
  });
  f.driver->click(Point{20, 20});
  f.driver->pump();
  // The root's own tree has no "test.form:account", so the start proves that the action was
  // reached without it.
  ASSERT_EQ(f.root->started.size(), 1U);
  EXPECT_EQ(f.root->started[0].kind, effect_kind);
}

TEST(ActionRoad, AFailedControlInvocationShowsANoticeForAFewSeconds) {
  RoadFixture f([](RoadRoot& root) {
    auto tree = published_tree();
    root.kids.push_back(std::make_unique<Toggle>(
        Toggle("wifi", "network.wifi")
            .on_action(toggle_binding("settings.section:network", *tree[0].children[0].find_action("wifi")))));
    // The scripted failure becomes the text of the notice, which makes it possible to look for it
    // in the scene.
    root.failure = CompletionRecord::Failed{"device_local_operation_failed", "Wi-Fi is not available", {}, 0};
  });
  f.driver->click(Point{20, 10});
  f.driver->pump();
  EXPECT_TRUE(f.scene_has("Wi-Fi is not available"));
  ASSERT_TRUE(f.road->last_notice().has_value());
  EXPECT_EQ(f.road->last_notice()->kind, RoadOutcome::Kind::failed);
  // Two seconds is less than a notice lasts, so it must still be drawn; advancing by the whole
  // duration afterwards is past its end wherever it started.
  f.driver->advance(2s);
  EXPECT_TRUE(f.scene_has("Wi-Fi is not available"));
  f.driver->advance(ActionRoad::notice_duration);
  EXPECT_FALSE(f.scene_has("Wi-Fi is not available"));
  // last_notice outlives the drawing, so whoever reads the state still learns of the failure once
  // the text is gone.
  EXPECT_EQ(f.road->last_notice()->message, "Wi-Fi is not available") << "state still reports it";
}

// A notice goes with its page: once another section is shown, the notice of
// a control used on the one before goes, and an outcome that ends after the
// switch is not told over the page that came; the state reports both.
TEST(ActionRoad, ANoticeGoesWithThePageOfItsControl) {
  for (const bool ends_after_the_switch : {false, true}) {
    SCOPED_TRACE(ends_after_the_switch ? "the outcome ends after the switch" : "the notice shows before the switch");
    RoadFixture f([](RoadRoot& root) {
      auto tree = published_tree();
      root.kids.push_back(std::make_unique<Toggle>(
          Toggle("wifi", "network.wifi")
              .on_action(toggle_binding("settings.section:network", *tree[0].children[0].find_action("wifi")))));
      root.failure = CompletionRecord::Failed{"device_local_operation_failed", "Wi-Fi is not available", {}, 0};
    });
    // Holding keeps the operation from ending at its poll, so in the second round no outcome
    // exists when the page is switched.
    f.root->holding = ends_after_the_switch;
    f.driver->click(Point{20, 10});
    f.driver->pump();
    EXPECT_EQ(f.road->shown_notice().has_value(), !ends_after_the_switch);

    f.root->section = "sound";
    f.root->holding = false;
    // Two slow ticks, within the time a notice shows: one ends the
    // operation, the next tells its outcome.
    f.driver->advance(ActionRoad::notice_duration / 4);
    f.driver->advance(ActionRoad::notice_duration / 4);
    EXPECT_FALSE(f.road->shown_notice());
    EXPECT_FALSE(f.scene_has("Wi-Fi is not available"));
    // The operation itself did finish; only the telling of it was left out.
    EXPECT_EQ(f.road->in_flight(), 0U);
    ASSERT_TRUE(f.road->last_notice().has_value());
    EXPECT_EQ(f.road->last_notice()->message, "Wi-Fi is not available") << "state still reports it";
  }
}

// A box that names the area right of a navigation column of 120 as the
// place of the window's notices.
class ContentArea final : public test::Box, public NoticeArea {
public:
  explicit ContentArea(LayoutStyle style) : Box("content", std::make_shared<test::Journal>(), style) {}
  // A fixed rectangle that does not follow the layout, which lets a test compare the notice's
  // place with known numbers.
  std::optional<Rect> notice_area() const override { return Rect{120, 0, 400, 300}; }
};

// A page whose control the person just used stands at the bottom of the
// window, across its width; above it, maybe, the failure's line.
struct UsedControlPage {
  explicit UsedControlPage(bool line_in_view)
      : f([line_in_view](RoadRoot& root) {
          // 240 for the content and 40 for the control put the control at the bottom, right where
          // a notice would stand by default.
          root.kids.push_back(std::make_unique<ContentArea>(test::fixed(10, 240)));
          if (line_in_view) {
            root.kids.push_back(std::make_unique<Text>(Text(std::string(line))));
          }
          auto used = std::make_unique<test::Box>("used", std::make_shared<test::Journal>(), test::fixed(400, 40));
          // The box must be able to take the focus to pass for the control just used. It is set
          // here because the pointer kept in kids is a plain Widget.
          used->focusable = true;
          root.kids.push_back(std::move(used));
        }) {}

  static constexpr std::string_view line = "The setting could not be saved: the disk is full";
  RoadFixture f;

  // The used control is added last, with or without the line above it, so back() finds it in both
  // layouts.
  Rect used_rect() const { return f.root->kids.back()->get_rect(); }
  // Clicks the control, then hands the failure's line to the road as the
  // root does after the sync in which the page showed it.
  void fail_after_using() {
    // Read after the layout and reduced to the centre, so the click hits the control wherever the
    // optional line has moved it.
    const Rect used = used_rect();
    f.driver->click(Point{(used.x0 + used.x1) / 2, (used.y0 + used.y1) / 2});
    f.driver->pump();
    // The road learns of the failure through the document; whether it is told in a notice depends
    // on the line being visible on the page.
    put_shown_failure(f.driver->document(), line);
    f.driver->loop().request_frame();
    f.driver->pump();
  }
};

TEST(ActionRoad, AFailureLineOutOfViewIsToldInTheNoticeAreaClearOfTheControlJustUsed) {
  UsedControlPage page(false);
  page.fail_after_using();
  ASSERT_TRUE(page.f.road->shown_notice());
  EXPECT_EQ(page.f.road->shown_notice()->outcome.message, UsedControlPage::line);
  EXPECT_EQ(page.f.road->last_notice()->kind, RoadOutcome::Kind::failed);
  const Rect box = page.f.road->shown_notice()->box;
  EXPECT_GT(box.area(), 0.0);
  // The intersection equals the box only if the box lies wholly inside the area.
  EXPECT_EQ(box.intersect(Rect{120, 0, 400, 300}), box) << "over the content, not the navigation";
  EXPECT_EQ(box.intersect(page.used_rect()).area(), 0.0) << "the control just used stays in sight";
  // The road has already taken the failure out of the document, so the same line cannot raise a
  // second notice.
  EXPECT_TRUE(take_shown_failure(page.f.driver->document()) == std::nullopt) << "taken once";
}

TEST(ActionRoad, AFailureLineThePageShowsInViewIsNotSaidTwice) {
  UsedControlPage page(true);
  page.fail_after_using();
  // The line is in view as a Text of the page, so a notice would repeat it; only the state keeps
  // the outcome.
  EXPECT_FALSE(page.f.road->shown_notice());
  ASSERT_TRUE(page.f.road->last_notice());
  EXPECT_EQ(page.f.road->last_notice()->message, UsedControlPage::line) << "the state still reports it";
}

TEST(ActionRoad, ANoticeStandsAtTheBottomOfItsAreaUnlessItWouldCoverTheControlJustUsed) {
  const Rect area{200, 0, 1000, 600};
  const Size size{300, 40};
  struct Case {
    const char* name;
    std::optional<Rect> used;
    Rect expected;
  };
  // The box is centred: 200 + (800 - 300) / 2 = 450. At the bottom with a margin of 16 its top is
  // 600 - 16 - 40 = 544. A control there moves it to the top, 16 to 56; one that covers both
  // places leaves it at the bottom.
  const std::vector<Case> cases = {
      {"nothing used", std::nullopt, Rect{450, 544, 750, 584}},
      {"a control away from the bottom", Rect{220, 300, 980, 340}, Rect{450, 544, 750, 584}},
      {"a control at the bottom", Rect{500, 550, 560, 580}, Rect{450, 16, 750, 56}},
      {"a control as tall as the area", Rect{500, 0, 560, 600}, Rect{450, 544, 750, 584}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notice_box(area, size, 16, c.used), c.expected);
  }
  // The width is cut to the area less both margins, 800 - 32 = 768, which gives 216 to 984.
  EXPECT_EQ(notice_box(area, Size{2000, 40}, 16, std::nullopt), (Rect{216, 544, 984, 584})) << "no wider than the area";
}

TEST(ActionRoad, ASuccessMessageNoPaneShowsBecomesANotice) {
  RoadFixture f([](RoadRoot& root) {
    auto tree = published_tree();
    root.kids.push_back(std::make_unique<Toggle>(
        Toggle("wifi", "network.wifi")
            .on_action(toggle_binding("settings.section:network", *tree[0].children[0].find_action("wifi")))));
  });
  f.driver->click(Point{20, 10});
  f.driver->pump();
  // "done" comes from RoadRoot's success record. No widget of this page shows it, so the road has
  // to.
  EXPECT_TRUE(f.scene_has("done"));
  EXPECT_EQ(f.road->last_notice()->kind, RoadOutcome::Kind::succeeded);
}

TEST(ActionRoad, AControlBoundToAnActionNoNodePublishesIsEnabledAndRunsThroughItsBinding) {
  RoadFixture f([](RoadRoot& root) {
    // Mode 2 is started as OperationClass::Update, unlike the Effect of mode 1, and this is
    // asserted below.
    auto spec = value_action("cancel-form", 2, std::string(effect_kind));
    spec.params.clear();
    // The button's own copy of the section node: the published one has no
    // "cancel-form", and no widget publishes a node with it.
    Resource section = node("settings.section:sound", {spec});
    auto binding = kavo_actions::ActionBinding<void>::unit_for(section, "cancel-form").value();
    root.kids.push_back(std::make_unique<Button>(Button("cancel", "Cancel").with_size(80, 30).on_action(binding)));
  });
  // Points into the root's kids, so it must not be used once they are cleared further down.
  auto* button = dynamic_cast<Button*>(f.root->kids[0].get());
  // A frame whose structure changed makes the loop ask again.
  f.root->structure_dirty = true;
  f.driver->loop().request_frame();
  f.driver->pump();
  EXPECT_TRUE(button->is_enabled());
  f.driver->click(Point{20, 10});
  f.driver->pump();
  ASSERT_EQ(f.root->started.size(), 1U);
  EXPECT_EQ(f.root->started[0].kind, effect_kind);
  EXPECT_EQ(f.root->started[0].operation_class, OperationClass::Update);
  ASSERT_TRUE(f.road->last_notice());
  // A road that looked only at the published nodes would have refused the click and left that as
  // its last notice.
  EXPECT_EQ(f.road->last_notice()->kind, RoadOutcome::Kind::succeeded) << "nothing was refused";

  // An agent reaches the action while the control is shown, and not after;
  // its request of another section waits for the person to pause.
  f.driver->advance(ActionRoad::person_pause);
  auto outcome = f.agent("settings.section:sound", "cancel-form", ActionArgs());
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::succeeded);
  // Takes the only bearer of "cancel-form" away. The structure has to be marked dirty too, or the
  // loop would not ask the widgets again.
  f.root->kids.clear();
  f.root->structure_dirty = true;
  f.driver->loop().request_frame();
  f.driver->pump();
  auto gone = f.agent("settings.section:sound", "cancel-form", ActionArgs());
  ASSERT_FALSE(gone.has_value());
  // The section itself is still found, so the error names the missing action and not the resource.
  EXPECT_NE(gone.error().find("has no action \"cancel-form\""), std::string::npos) << gone.error();
}

TEST(ActionRoad, AControlTakesItsBoundActionBeforeThePublishedOneAndAnAgentThePublishedOne) {
  RoadFixture f([](RoadRoot& root) {
    auto tree = published_tree();
    // The same id as the published action but another payload, so the recorded start tells which
    // of the two specs was used.
    ActionSpec own = *tree[0].children[0].find_action("wifi");
    own.operation_kind = std::string(effect_kind);
    own.encoder = std::make_shared<const kavo_actions::ActionEncoder>([](const ActionArgs&) {
      return EncodedAction{std::string(effect_kind), R"({"Own":{}})"};
    });
    root.kids.push_back(std::make_unique<Toggle>(
        Toggle("wifi", "network.wifi").on_action(toggle_binding("settings.section:network", own))));
  });
  f.driver->click(Point{20, 10});
  f.driver->pump();
  ASSERT_EQ(f.root->started.size(), 1U);
  EXPECT_EQ(f.root->started[0].payload, R"({"Own":{}})");
  auto outcome = f.agent("settings.section:network", "wifi", value(true));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  ASSERT_EQ(f.root->started.size(), 2U);
  // The agent names a resource and an action only, so it gets the published spec even while a
  // control with its own version is on the page.
  EXPECT_EQ(f.root->started[1].payload, R"({"Set":{"on":true}})");
}

TEST(ActionRoad, LosingFocusCommitsAPendingEditAndEndsInteraction) {
  RoadFixture f([](RoadRoot& root) {
    auto tree = published_tree();
    ActionSpec spec = value_action("name", 0, std::nullopt);
    spec.params[0].kind = ParamKind::text;
    // The action's encoder slot is left null here and filled on the next statement; it has to be
    // in place before the binding is copied into the input.
    kavo_actions::ActionBinding<std::string> binding{"settings.section:sound", "name", spec, nullptr};
    binding.encoder = std::make_shared<const std::function<ActionArgs(std::string)>>(
        [](std::string text) { return ActionArgs().set("value", text); });
    root.kids.push_back(
        std::make_unique<TextInput>(TextInput().with_id("name").with_on_change_path("sound.name").on_action(binding)));
  });
  auto* input = dynamic_cast<TextInput*>(f.root->kids[0].get());
  f.driver->click(Point{20, 10});
  f.driver->type_text("abc");
  // Typing alone does not commit, so there is a pending edit that losing the focus has to act on;
  // without this check the last assertion would prove nothing.
  ASSERT_TRUE(input->needs_commit());
  // The window loses the focus, not the input: an edit must not stay pending because the person
  // went to another window.
  f.driver->inject(Event{Event::WindowFocus{false}});
  f.driver->pump();
  EXPECT_FALSE(input->needs_commit());
}

} // namespace
