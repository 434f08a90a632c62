#pragma once
// One entry of the navigation column: the section's icon and title on a
// rounded highlight. Activating it (a click, Enter or Space while focused,
// or the assistive activation) asks SettingsApp to show the section by
// publishing it into the section-request cell; SettingsApp takes it at its
// next sync. Rows are rebuilt with the navigation column, so "selected" is
// fixed for the life of a row.

#include "cells/settings_cells.hpp"
#include "section_list/settings_section.hpp"

#include <widget/widget.hpp>

namespace settings {

class SidebarRow : public kavo_ui::Widget {
public:
  // Logical pixels at scale 1.
  static constexpr double row_height = 40.0;
  static constexpr double title_size = 14.0;
  static constexpr double icon_size = 18.0;

  // `scale` is the UI scale clamped to 0.5 to 4.0 by the navigation column.
  SidebarRow(SettingsSection section, bool selected, SectionRequestCell section_request, double scale);

  // Publishes the row's section into the section-request cell.
  void request_section() const;

  SettingsSection section() const { return row_section; }
  bool is_selected() const { return selected; }
  bool is_hovered() const { return hovered; }
  bool is_pressed() const { return pressed; }

  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override;
  void apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) override;
  void draw(kavo_ui::Scene& scene,
            kavo_ui::Affine transform,
            kavo_ui::TextRenderer& text,
            const kavo_ui::Theme& theme,
            const kavo_ui::PaintContext& paint) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::string_view type_name() const override { return "SidebarRow"; }
  std::optional<std::string> id() const override { return std::string(row_section.title()); }
  kavo_ui::Rect get_rect() const override { return rect; }
  std::optional<kavo_ui::CursorIcon> cursor_icon_at(kavo_ui::Point point) const override;
  bool is_focusable() const override { return true; }
  void set_focus(bool focus) override { focused = focus; }
  bool is_focused() const override { return focused; }
  std::optional<kavo_ui::AccessibilityRecord> accessibility() const override;
  bool perform_action(const kavo_ui::WidgetAction& action, kavo_ui::InvocationContext context) override;
  std::optional<std::string> get_state() const override;

private:
  void handle_pointer_move(kavo_ui::Point logical, kavo_ui::EventContext& context);
  void handle_primary_button(bool down, kavo_ui::EventContext& context);

  kavo_ui::Rect rect;
  double scale;
  SectionRequestCell section_request;
  SettingsSection row_section;
  bool selected;
  bool hovered = false;
  bool pressed = false;
  bool focused = false;
};

} // namespace settings
