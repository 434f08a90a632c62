// What every control shares: the bound-control rule, availability, the
// accessibility node of a bound action, and the value helpers.

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <kavo_actions/action_address.hpp>
#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

template <class T> kavo_actions::ActionBinding<T> binding_of(std::string resource, std::string action) {
  kavo_actions::ActionBinding<T> binding;
  binding.resource_id = std::move(resource);
  binding.action_id = std::move(action);
  return binding;
}

class Availability : public AvailabilityContext {
public:
  bool available = true;
  bool is_available(std::string_view, std::string_view) const override { return available; }
};

// Builds a control with the enabled flag and, when asked, a binding.
using Make = std::function<std::unique_ptr<ControlWidget>(bool enabled, bool bound)>;

std::vector<std::pair<std::string, Make>> controls() {
  return {
      {"Button",
       [](bool enabled, bool bound) {
         Button b = Button("refresh", "Refresh").with_enabled(enabled);
         if (bound) {
           b.on_action(binding_of<void>("settings.section:printers", "refresh"));
         }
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
      control->refresh_control_action_availability(availability);
      EXPECT_EQ(control->is_enabled(), c.expected)
          << name << " enabled=" << c.enabled << " bound=" << c.bound << " available=" << c.available;
    }
  }
}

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
  EXPECT_EQ(document.text(*text).value(), "new text");
  write_text(document, "fresh", "x");
  EXPECT_EQ(read_text(document, "fresh"), "x");

  ASSERT_TRUE(document.put(ObjId::root(), "count", ScalarValue::int64(3)));
  EXPECT_EQ(read_number(document, "count"), 3.0);
  EXPECT_FALSE(read_bool(document, "count"));
}

TEST(ControlValues, LocalStateWritesCountGenerationsAndAskTheWakeHandle) {
  WakeCell<bool> cell(false);
  auto written = LocalState<bool>::write(*cell.state(), true);
  EXPECT_EQ(written, 1U);
  EXPECT_TRUE(cell.snapshot());
  EXPECT_EQ(LocalState<bool>::read(*cell.state()).second, 1U);
}

} // namespace
