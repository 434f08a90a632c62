// What every control shares: the bound-control rule, availability, the
// accessibility node of a bound action, and the value helpers.

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include "widget_harness.hpp"

#include <kavo_actions/action_address.hpp>
#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

// Fills in only the two ids. The encoder stays unset, which is enough for tests that never send a
// value and for the button, whose action takes none.
template <class T> kavo_actions::ActionBinding<T> binding_of(std::string resource, std::string action) {
  kavo_actions::ActionBinding<T> binding;
  binding.resource_id = std::move(resource);
  binding.action_id = std::move(action);
  return binding;
}

// Gives the same answer for every resource and action, so a test can switch availability with one
// flag and needs no real action registry.
class Availability : public AvailabilityContext {
public:
  bool available = true;
  bool is_available(std::string_view, std::string_view) const override { return available; }
};

// Builds a control with the enabled flag and, when asked, a binding.
using Make = std::function<std::unique_ptr<ControlWidget>(bool enabled, bool bound)>;

// Each entry pairs a name for failure messages with a factory. A factory returns a fresh control
// per call, so no state carries over from one case of the matrix to the next.
std::vector<std::pair<std::string, Make>> controls() {
  return {
      {"Button",
       [](bool enabled, bool bound) {
         Button b = Button("refresh", "Refresh").with_enabled(enabled);
         if (bound) {
           b.on_action(binding_of<void>("settings.section:printers", "refresh"));
         }
         // The control is built as a local value, since the binding is optional, and then moved to
         // the heap to be returned through the common base class.
         return std::make_unique<Button>(std::move(b));
       }},
      {"Toggle",
       [](bool enabled, bool bound) {
         Toggle t = Toggle("settings.network.wifi", "network.wifi_enabled").with_enabled(enabled);
         if (bound) {
           t.on_action(binding_of<bool>("settings.section:network", "wifi"));
         }
         return std::make_unique<Toggle>(std::move(t));
       }},
      {"Slider",
       [](bool enabled, bool bound) {
         Slider s = Slider("settings.audio.volume", "audio.volume").with_enabled(enabled);
         if (bound) {
           s.on_action(binding_of<double>("settings.section:sound", "volume"));
         }
         return std::make_unique<Slider>(std::move(s));
       }},
      {"Dropdown",
       [](bool enabled, bool bound) {
         Dropdown d = Dropdown({"Balanced", "Power Saver"}, "power.profile").with_enabled(enabled);
         if (bound) {
           d.on_action(binding_of<std::string>("settings.section:power", "profile"));
         }
         return std::make_unique<Dropdown>(std::move(d));
       }},
  };
}

// Runs every control through all eight combinations of the three flags. The rule is enabled &&
// (!bound || available): availability counts only for a bound control, and a control disabled by
// its own flag stays disabled whatever the action says.
TEST(BoundControl, IsEnabledByItsFlagAndItsBoundActionsAvailability) {
  struct Case {
    bool enabled;
    bool bound;
    bool available;
    bool expected;
  };
  const std::vector<Case> matrix = {
      {true, false, true, true},
      {true, false, false, true},
      {true, true, true, true},
      {true, true, false, false},
      {false, false, true, false},
      {false, false, false, false},
      {false, true, true, false},
      {false, true, false, false},
  };
  for (const auto& [name, make] : controls()) {
    for (const Case& c : matrix) {
      auto control = make(c.enabled, c.bound);
      Availability availability;
      availability.available = c.available;
      // is_enabled() takes no context, so the control has to be given the availability before it
      // is asked.
      control->refresh_control_action_availability(availability);
      EXPECT_EQ(control->is_enabled(), c.expected)
          << name << " enabled=" << c.enabled << " bound=" << c.bound << " available=" << c.available;
    }
  }
}

// For a bound control the encoded action address serves as the accessibility id and as the source
// of the node key, and it wins over the id set with with_id. An unbound control has no address and
// falls back to an id naming its kind.
TEST(BoundControl, ReportsItsBoundActionAsItsAccessibilityNode) {
  Toggle toggle = Toggle("settings.network.wifi", "network.wifi_enabled")
                      .with_id("network.wifi")
                      .on_action(binding_of<bool>("settings.section:network", "wifi"));
  auto record = toggle.accessibility();
  ASSERT_TRUE(record);
  std::string address = kavo_actions::ActionAddress{"settings.section:network", "wifi"}.encode();
  EXPECT_EQ(record->action_address, address);
  EXPECT_EQ(record->id, address);
  EXPECT_EQ(record->node_key, action_address_node_key(address));
  ASSERT_EQ(toggle.control_action_bindings().size(), 1U);

  auto unbound = Toggle("settings.network.wired", "network.wired_enabled").accessibility();
  EXPECT_EQ(unbound->id, "toggle");
  EXPECT_FALSE(unbound->action_address);
  EXPECT_TRUE(Toggle("a", "b").control_action_bindings().empty());
}

// A binding whose encoder writes the value under `name`, as the program's
// value encoders do.
template <class T> kavo_actions::ActionBinding<T> encoding_binding(std::string resource, std::string action) {
  auto binding = binding_of<T>(std::move(resource), std::move(action));
  // The lambda takes a T by value, so this helper cannot be used with void; a void action uses
  // binding_of. A bool true becomes {"value":true}.
  binding.encoder = std::make_shared<const typename kavo_actions::ActionBinding<T>::ValueEncoder>([](T value) {
    kavo_actions::ActionArgs args;
    args.set("value", value);
    return args;
  });
  return binding;
}

// Drives each control as a user would and compares the queued invocation with the expected ids and
// the dumped JSON. Several cases contain more than one step that could send something, so the
// count of exactly one matters as much as the arguments.
TEST(BoundControl, AUserChangeQueuesOneInvocationOfTheBoundAction) {
  using kavo_ui_test::center;
  using kavo_ui_test::Driven;
  struct Case {
    const char* name;
    // Returns the owning pointer and also stores a plain pointer to the same control in the
    // parameter, because the test must still reach the control after the column has taken
    // ownership.
    std::function<std::unique_ptr<Widget>(Widget*& control)> make;
    std::function<void(Driven&, Widget& control)> change;
    std::string resource;
    std::string action;
    std::string args;
  };
  const std::vector<Case> cases = {
      {"toggle clicked",
       [](Widget*& control) {
         auto t = std::make_unique<Toggle>(Toggle("settings.network.wifi", "network.wifi_enabled")
                                               .on_action(encoding_binding<bool>("settings.section:network", "wifi")));
         control = t.get();
         return t;
       },
       [](Driven& d, Widget& control) { d.driver->click(center(control.get_rect())); },
       "settings.section:network",
       "wifi",
       R"({"value":true})"},
      {"slider dragged, once at the end",
       [](Widget*& control) {
         auto s =
             std::make_unique<Slider>(Slider("settings.audio.volume", "audio.volume")
                                          .on_action(encoding_binding<double>("settings.section:sound", "volume")));
         control = s.get();
         return s;
       },
       [](Driven& d, Widget& control) {
         auto& slider = static_cast<Slider&>(control);
         Rect track = slider.track_rect();
         double y = (track.y0 + track.y1) / 2;
         // The pointer passes 0.25 and 0.5 of the track before it stops at 0.75. An invocation
         // sent on each move would make the count more than one, and only the value at release is
         // expected in the arguments.
         d.driver->press(Point{track.x0 + track.width() * 0.25, y});
         d.driver->move_pointer(Point{track.x0 + track.width() * 0.5, y});
         d.driver->move_pointer(Point{track.x0 + track.width() * 0.75, y});
         d.driver->release(Point{track.x0 + track.width() * 0.75, y});
       },
       "settings.section:sound",
       "volume",
       R"({"value":0.75})"},
      {"drop-down choosing another option",
       [](Widget*& control) {
         auto p = std::make_unique<Dropdown>(
             Dropdown({"Balanced", "Power Saver"}, "power.profile")
                 .on_action(encoding_binding<std::string>("settings.section:power", "profile")));
         control = p.get();
         return p;
       },
       [](Driven& d, Widget& control) {
         auto& dropdown = static_cast<Dropdown&>(control);
         d.driver->click(center(dropdown.get_rect()));
         // option_rect() is read after the click that opens the list, and value() throws if the
         // option has no rectangle, so the order of these two clicks matters.
         d.driver->click(center(dropdown.option_rect(1).value()));
         // Choosing the option already chosen changes nothing.
         d.driver->click(center(dropdown.get_rect()));
         // "Power Saver" is already chosen by now, so a second invocation here would break the
         // count of one.
         d.driver->click(center(dropdown.option_rect(1).value()));
       },
       "settings.section:power",
       "profile",
       R"({"value":"Power Saver"})"},
      {"text input, once the typing pauses",
       [](Widget*& control) {
         auto f = std::make_unique<TextInput>(
             TextInput()
                 .with_id("time.timezone")
                 .on_action(encoding_binding<std::string>("settings.section:time_date", "timezone")));
         control = f.get();
         return f;
       },
       [](Driven& d, Widget& control) {
         d.driver->click(center(control.get_rect()));
         d.driver->type_text("Europe/");
         // A gap of 100 ms must not count as the end of typing, or "Europe/" would be sent by
         // itself. The two seconds further down are long enough to count, and the whole text goes
         // out once.
         d.driver->advance(std::chrono::milliseconds(100));
         d.driver->type_text("Paris");
         d.driver->advance(std::chrono::seconds(2));
       },
       "settings.section:time_date",
       "timezone",
       R"({"value":"Europe/Paris"})"},
      {"button clicked",
       [](Widget*& control) {
         // The binding has no encoder because the action carries no value, so the arguments are an
         // empty JSON object.
         auto b = std::make_unique<Button>(
             Button("refresh", "Refresh").on_action(binding_of<void>("settings.section:printers", "refresh")));
         control = b.get();
         return b;
       },
       [](Driven& d, Widget& control) { d.driver->click(center(control.get_rect())); },
       "settings.section:printers",
       "refresh",
       R"({})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Widget* control = nullptr;
    Column column;
    // make() sets the pointer before the column takes the widget. Moving the unique_ptr leaves the
    // widget at its address, so the pointer stays good for as long as the tree lives.
    column.push(c.make(control));
    Driven driven(boxed(std::move(column)));
    c.change(driven, *control);
    driven.frame();
    const auto& invocations = driven.driver->invocations();
    // This has to be fatal, because the lines after it index the first invocation. A failure also
    // ends the whole test, so the later cases do not run.
    ASSERT_EQ(invocations.size(), 1U);
    EXPECT_EQ(invocations[0].resource_id, c.resource);
    EXPECT_EQ(invocations[0].action_id, c.action);
    EXPECT_EQ(invocations[0].args.values.dump(), c.args);
  }
}

// Covers two reasons for silence: the toggle has no binding, while the secret field has a complete
// one with an encoder and still must not send what is typed.
TEST(BoundControl, AnUnboundControlOrASecretFieldQueuesNothing) {
  using kavo_ui_test::center;
  using kavo_ui_test::Driven;
  auto toggle = std::make_unique<Toggle>("settings.network.wired", "network.wired_enabled");
  auto secret = std::make_unique<TextInput>(
      TextInput().with_secret(true).on_action(encoding_binding<std::string>("settings.agent-provider:p", "key")));
  Widget* toggle_widget = toggle.get();
  Widget* secret_widget = secret.get();
  Column column;
  column.push(std::move(toggle));
  column.push(std::move(secret));
  Driven driven(boxed(std::move(column)));
  driven.driver->click(center(toggle_widget->get_rect()));
  driven.driver->click(center(secret_widget->get_rect()));
  driven.driver->type_text("sk-secret");
  // The same wait makes an ordinary bound text input send its text, so an empty queue afterwards
  // is not just a matter of looking too early.
  driven.driver->advance(std::chrono::seconds(2));
  EXPECT_TRUE(driven.driver->invocations().empty());
}

// The same helpers serve a plain string value and a Text object. A missing key or a value of
// another type reads as empty instead of being converted.
TEST(ControlValues, TextIsReadFromAStringOrATextObjectAndSplicedIntoOne) {
  StateDocument document;
  ASSERT_TRUE(document.put(ObjId::root(), "plain", ScalarValue("abc")));
  auto text = document.put_object(ObjId::root(), "edited", ObjType::Text);
  ASSERT_TRUE(text);
  ASSERT_TRUE(document.splice_text(*text, 0, 0, "old"));

  EXPECT_EQ(read_text(document, "plain"), "abc");
  EXPECT_EQ(read_text(document, "edited"), "old");
  EXPECT_FALSE(read_text(document, "missing"));

  write_text(document, "edited", "new text");
  // Reading through the object id obtained earlier shows that write_text changed the existing Text
  // object and did not put a new value in its place.
  EXPECT_EQ(document.text(*text).value(), "new text");
  write_text(document, "fresh", "x");
  EXPECT_EQ(read_text(document, "fresh"), "x");

  ASSERT_TRUE(document.put(ObjId::root(), "count", ScalarValue::int64(3)));
  EXPECT_EQ(read_number(document, "count"), 3.0);
  // The key exists but holds the number 3, and a number is not taken for a bool.
  EXPECT_FALSE(read_bool(document, "count"));
}

TEST(ControlValues, LocalStateWritesCountGenerationsAndAskTheWakeHandle) {
  WakeCell<bool> cell(false);
  // write() returns the generation after the write: a new cell's first write gives 1, and read()
  // returns that generation as the second half of its pair.
  auto written = LocalState<bool>::write(*cell.state(), true);
  EXPECT_EQ(written, 1U);
  EXPECT_TRUE(cell.snapshot());
  EXPECT_EQ(LocalState<bool>::read(*cell.state()).second, 1U);
}

} // namespace
