#pragma once
// Small records the widget contract passes or returns: actions performed on a
// widget, tooltips, text and view records, cursor icons, notices, the
// interaction environment and the contexts of a few tree-wide queries.

#include <kavo_ui/fwd.hpp>
#include <kavo_ui/geometry.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kavo_ui {

// An action performed on a widget. Activate is the default action; SetValue
// carries a text; the other six are offered by the runtime but no widget of
// the program handles them.
struct WidgetAction {
  struct Activate {
    friend bool operator==(const Activate&, const Activate&) = default;
  };
  struct SetValue {
    std::string text;
    friend bool operator==(const SetValue&, const SetValue&) = default;
  };
  struct Focus {
    friend bool operator==(const Focus&, const Focus&) = default;
  };
  struct Blur {
    friend bool operator==(const Blur&, const Blur&) = default;
  };
  struct Increment {
    friend bool operator==(const Increment&, const Increment&) = default;
  };
  struct Decrement {
    friend bool operator==(const Decrement&, const Decrement&) = default;
  };
  struct ScrollIntoView {
    friend bool operator==(const ScrollIntoView&, const ScrollIntoView&) = default;
  };
  struct ShowMenu {
    friend bool operator==(const ShowMenu&, const ShowMenu&) = default;
  };

  std::variant<Activate, SetValue, Focus, Blur, Increment, Decrement, ScrollIntoView, ShowMenu> value;

  bool is_activate() const { return std::holds_alternative<Activate>(value); }

  friend bool operator==(const WidgetAction&, const WidgetAction&) = default;
};

// Where a performed action comes from; the runtime fills it and widgets pass
// it on unchanged.
struct InvocationContext {
  friend bool operator==(const InvocationContext&, const InvocationContext&) = default;
};

struct TooltipRecord {
  Rect rect;
  std::string text;
  friend bool operator==(const TooltipRecord&, const TooltipRecord&) = default;
};

struct TextRecordContext {};

struct TextRecord {
  std::string id;
  std::string role;
  std::string label;
  std::string text;
  friend bool operator==(const TextRecord&, const TextRecord&) = default;
};

// The stores a view record shares; the runtime's.
struct InstanceViewStore {};
struct RecordSet {};

struct ViewRecord {
  std::shared_ptr<InstanceViewStore> store;
  std::shared_ptr<RecordSet> records;
  friend bool operator==(const ViewRecord&, const ViewRecord&) = default;
};

// One byte of the runtime's cursor enumeration.
enum class CursorIcon : std::uint8_t {
  Default = 0,
  ContextMenu = 1,
  Help = 2,
  Pointer = 3,
  Progress = 4,
  Wait = 5,
  Cell = 6,
  Crosshair = 7,
  Text = 8,
};

// A notice delivered to a widget: a bare form, two forms with one text, one
// with two.
struct Notice {
  struct Ping {
    friend bool operator==(const Ping&, const Ping&) = default;
  };
  struct Info {
    std::string text;
    friend bool operator==(const Info&, const Info&) = default;
  };
  struct Warning {
    std::string text;
    friend bool operator==(const Warning&, const Warning&) = default;
  };
  struct Titled {
    std::string title;
    std::string text;
    friend bool operator==(const Titled&, const Titled&) = default;
  };

  std::variant<Ping, Info, Warning, Titled> value;

  friend bool operator==(const Notice&, const Notice&) = default;
};

// Five bytes handed to every widget of the tree. The lowest bit of the first
// byte ends the transient interaction state of the controls that keep one.
struct InteractionEnvironment {
  std::array<std::uint8_t, 5> bytes{};

  bool clears_transient() const { return (bytes[0] & 0x01) != 0; }

  friend bool operator==(const InteractionEnvironment&, const InteractionEnvironment&) = default;
};

// The context of a search for the first matching record; raising stop ends
// the search before the next widget is asked.
struct FindRecordContext {
  bool stop = false;
};

struct FoundRecord {
  std::string id;
  friend bool operator==(const FoundRecord&, const FoundRecord&) = default;
};

// Answers whether a bound action can be invoked now; the controls refresh
// their availability flag from it.
class AvailabilityContext {
public:
  virtual ~AvailabilityContext() = default;
  virtual bool is_available(std::string_view resource_id, std::string_view action_id) const = 0;
};

struct PermissionScope {
  std::string scope;
  friend bool operator==(const PermissionScope&, const PermissionScope&) = default;
};

// What a widget asks the runtime to draw its window with instead of the
// configured appearance.
struct ThemeOverride {
  std::shared_ptr<const Theme> theme;
  float text_scale = 1.0F;
  float ui_scale = 1.0F;
  bool high_contrast = false;
  bool reduce_motion = false;
};

// The text a widget offers for spelling and grammar review.
struct TextReview {
  std::string text;
  friend bool operator==(const TextReview&, const TextReview&) = default;
};

// Where a published resource is shown: the id of the section whose page
// holds it (none when no section can), and whether a page built since the
// last sync has not synced yet, so the application document still holds what
// the page before it recorded.
struct ResourcePlacement {
  std::optional<std::string> section_id;
  bool pane_pending_sync = false;
  friend bool operator==(const ResourcePlacement&, const ResourcePlacement&) = default;
};

} // namespace kavo_ui
