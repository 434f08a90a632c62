/*
 * Builds the widgets that show an optional outcome line: in a row of its own, on a card's title
 * line, or beside buttons. Each builder chooses its layout by whether the line is present. Where
 * the line shares a row with a control, the control is first wrapped so that it can't shrink,
 * which leaves the caption to take up any shortage of width.
 */
#include "rows/status_line.hpp"

#include "rows/text_roles.hpp"

#include <kavo_ui/text.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>

namespace settings {
namespace {

using kavo_ui::boxed;

constexpr double line_gap = 12.0;

class StatusLineRow final : public kavo_ui::ParentWidget {
public:
  // An absent line adds no child, which leaves the row at its minimum height. A line that is
  // present but empty still gets a caption.
  explicit StatusLineRow(const std::optional<std::string>& line) {
    if (line) {
      add_child(caption_text(*line));
    }
  }

  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override {
    // The height of one caption line at the text size in use.
    kavo_ui::LayoutStyle style = kavo_ui::LayoutStyle::column();
    // A minimum and not a fixed height, so a caption that wraps can still make the row taller. It
    // is worked out at each layout build, from the text measurements of that build's context.
    style.min_height = kavo_ui::Dimension::points(context.text().line_height(text_role_style(TextRole::Caption).size));
    return build_parent_node(tree, context, registry, style);
  }

  std::string_view type_name() const override { return "StatusLineRow"; }
};

// The buttons or the header's control keep their own width: only the line
// gives way, and wraps, where the row is short of room.
WidgetBox kept_whole(WidgetBox control) {
  kavo_ui::LayoutStyle style = kavo_ui::LayoutStyle::row();
  // With a shrink factor above zero, a row that overflows would squeeze the control together with
  // the caption.
  style.flex_shrink = 0.0;
  return boxed(kavo_ui::Container::with_child(std::move(control)).with_style(style));
}

} // namespace

WidgetBox status_line_row(const std::optional<std::string>& line) {
  return std::make_unique<StatusLineRow>(line);
}

WidgetBox card_with_line(std::string_view title,
                         const std::optional<std::string>& line,
                         WidgetBox child,
                         WidgetBox header_control) {
  // With no line, the header control takes the description slot directly, and a card with neither
  // uses the plain form.
  if (!line) {
    return header_control ? card_box_with_description(title, std::move(header_control), std::move(child))
                          : card_box(title, std::move(child));
  }
  if (!header_control) {
    return card_box_with_description(title, caption_text(*line), std::move(child));
  }
  // The description slot takes one widget, so line and control are joined in a row, the control
  // last to keep it at the outer end.
  kavo_ui::Row end = kavo_ui::Row().with_gap(line_gap);
  end.push(caption_text(*line));
  end.push(kept_whole(std::move(header_control)));
  return card_box_with_description(title, boxed(std::move(end)), std::move(child));
}

WidgetBox buttons_with_line(WidgetBox buttons, const std::optional<std::string>& line) {
  kavo_ui::Row row = kavo_ui::Row().with_gap(line_gap);
  row.push(kept_whole(std::move(buttons)));
  if (line) {
    row.push(caption_text(*line));
  }
  return boxed(std::move(row));
}

} // namespace settings
