#pragma once
// The Mouse & Keyboard pane: pointer and touchpad behaviour, key repeat, the
// compose key, the keyboard input sources and the two text-assistance
// switches.
//
// Every input control is bound to a published action, which the runner
// carries out on "settings.json" before it rebuilds the content, so this pane
// is built anew after each change and never changes the input record itself.
// It keeps only the text-assistance switches: their set-setting actions land
// in the document the frame passes to sync, and the pane stores what it finds
// there in the settings store section "text_assistance".

#include "cells/settings_cells.hpp"
#include "input_sources/keyboard_layouts.hpp"
#include "prefs/preference_records.hpp"

#include <kavo_ui/state_document.hpp>
#include <widget/widget.hpp>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace settings::panes {

inline constexpr std::string_view text_assistance_section = "text_assistance";
inline constexpr std::string_view check_spelling_key = "text.check_spelling";
inline constexpr std::string_view auto_correct_key = "text.auto_correct";
inline constexpr std::string_view check_spelling_member = "check_spelling";
inline constexpr std::string_view auto_correct_member = "auto_correct";

class MouseKeyboardPane final : public kavo_ui::Widget {
public:
  // Reads "settings.json", the installed layouts and the text-assistance
  // section.
  MouseKeyboardPane();
  // The same with the given layouts instead of the installed ones.
  explicit MouseKeyboardPane(std::vector<KeyboardLayoutOption> layouts);

  MouseKeyboardPane&& with_status(OperationStatusCell cell) &&;

  // Widget operations.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override;
  void apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) override;
  void draw(kavo_ui::Scene& scene,
            kavo_ui::Affine transform,
            kavo_ui::TextRenderer& text,
            const kavo_ui::Theme& theme,
            const kavo_ui::PaintContext& paint) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::string_view type_name() const override { return "MouseKeyboardPane"; }
  kavo_ui::Rect get_rect() const override { return rect; }
  bool take_structure_dirty() override;
  std::optional<kavo_actions::ActionContext> commit_context() override;

  // The whole page, built from the fields.
  std::unique_ptr<kavo_ui::Widget> view() const;

  InputPrefs prefs;
  std::vector<KeyboardLayoutOption> layouts;
  // Held for the frame's sake; the runner publishes every input outcome.
  OperationStatusCell status_cell;
  std::unique_ptr<kavo_ui::Widget> content;
  kavo_ui::Rect rect;
  bool check_spelling_loaded = true;
  bool auto_correct_loaded = true;
  bool check_spelling_seen = true;
  bool auto_correct_seen = true;
  bool seed_pending = true;
  bool commit_pending = false;

protected:
  std::vector<kavo_ui::Widget*> child_list() const override;
};

} // namespace settings::panes
