// The type name and id every toolkit widget type reports, with its defaults.

#include <kavo_ui/widgets/app_shell.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/icon_widget.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>
#include <kavo_ui/widgets/qr_widget.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/shortcut_recorder.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/sparkline.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

// One row of the table: how to build a widget and what it must report about itself.
struct Case {
  // A factory rather than a widget, because the rows are copied out of a braced list and a
  // unique_ptr cannot be copied.
  std::function<std::unique_ptr<Widget>()> make;
  std::string type_name;
  // Empty when the widget must report no id at all, which is not the same as an empty string.
  std::optional<std::string> id;
};

TEST(WidgetTypes, ReportTheirTypeNameAndId) {
  // Three id rules show up here. Layout and display widgets such as Row or Badge report none
  // unless with_id gives one. Toggle, Slider, Dropdown, TextInput and QrWidget fall back to a
  // fixed name, so two of a kind left without with_id share an id. Button and ShortcutRecorder
  // take their first constructor argument. Where a type appears both with and without with_id, the
  // pair shows that the given id replaces the default: Slider goes from "slider" to
  // "display.brightness".
  const std::vector<Case> cases = {
      {[] { return boxed(Text("Wi-Fi")); }, "Text", std::nullopt},
      {[] { return boxed(Text("Wi-Fi").with_id("network.title")); }, "Text", "network.title"},
      {[] { return boxed(Row()); }, "Row", std::nullopt},
      {[] { return boxed(Column()); }, "Column", std::nullopt},
      {[] { return boxed(Container()); }, "Container", std::nullopt},
      {[] { return boxed(Card(nullptr)); }, "Card", std::nullopt},
      {[] { return boxed(card_surface("Wi-Fi", nullptr)); }, "Card", std::nullopt},
      {[] { return boxed(Section()); }, "Section", std::nullopt},
      {[] { return boxed(Spacer()); }, "Spacer", std::nullopt},
      {[] { return boxed(Badge::with_tone("Active", tone::positive)); }, "Badge", std::nullopt},
      {[] { return boxed(IconWidget(9)); }, "IconWidget", std::nullopt},
      {[] { return boxed(ProgressBar(0.5F)); }, "ProgressBar", std::nullopt},
      {[] {
         return boxed(Sparkline({1.0F, 2.0F}));
       },
       "Sparkline",
       std::nullopt},
      {[] { return boxed(QrWidget("WIFI:S:home;;")); }, "QrWidget", "qr_widget"},
      {[] { return boxed(Button("settings.printers.refresh", "Refresh")); }, "Button", "settings.printers.refresh"},
      {[] { return boxed(Toggle("settings.network.wifi", "network.wifi_enabled")); }, "Toggle", "toggle"},
      {[] { return boxed(Toggle("settings.network.wifi", "k").with_id("network.wifi")); }, "Toggle", "network.wifi"},
      {[] { return boxed(Slider("settings.audio.volume", "audio.volume")); }, "Slider", "slider"},
      {[] { return boxed(Slider("s", "k").with_id("display.brightness")); }, "Slider", "display.brightness"},
      {[] { return boxed(Dropdown({"Balanced"}, "power.profile")); }, "Dropdown", "dropdown"},
      {[] { return boxed(Dropdown({"Balanced"}, "k").with_id("power.profile")); }, "Dropdown", "power.profile"},
      {[] { return boxed(TextInput()); }, "TextInput", "text_input"},
      {[] { return boxed(TextInput().with_id("settings.search")); }, "TextInput", "settings.search"},
      {[] { return boxed(ShortcutRecorder("shortcuts.lock", "shortcuts.lock.edit", "Super+L", "Super+L")); },
       "ShortcutRecorder",
       "shortcuts.lock"},
      {[] { return boxed(Scrollable(boxed(Column()))); }, "Scrollable", std::nullopt},
      {[] { return boxed(AppShell(nullptr, nullptr)); }, "AppShell", std::nullopt},
      {[] { return boxed(AppShell(nullptr, nullptr).with_id("settings.shell")); }, "AppShell", "settings.shell"},
  };
  for (const auto& c : cases) {
    // Each widget is built, checked and destroyed within its own pass, so no row can affect the
    // next.
    auto widget = c.make();
    EXPECT_EQ(widget->type_name(), c.type_name);
    // Comparing optionals checks presence as well as text: a widget that starts reporting an id
    // where none is listed fails here. The type name is printed because many rows expect the same
    // empty id.
    EXPECT_EQ(widget->id(), c.id) << c.type_name;
  }
}

} // namespace
