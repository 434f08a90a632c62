#include "rows/status_line.hpp"

#include "rows/text_roles.hpp"

#include <kavo_ui/text.hpp>
#include <kavo_ui/widgets/support.hpp>

namespace settings {
namespace {

class StatusLineRow final : public kavo_ui::ParentWidget {
public:
  explicit StatusLineRow(const std::optional<std::string>& line) {
    if (line) {
      add_child(caption_text(*line));
    }
  }

  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override {
    // The height of one caption line at the text size in use.
    kavo_ui::LayoutStyle style = kavo_ui::LayoutStyle::column();
    style.min_height = kavo_ui::Dimension::points(context.text().line_height(text_role_style(TextRole::Caption).size));
    return build_parent_node(tree, context, registry, style);
  }

  std::string_view type_name() const override { return "StatusLineRow"; }
};

} // namespace

WidgetBox status_line_row(const std::optional<std::string>& line) {
  return std::make_unique<StatusLineRow>(line);
}

} // namespace settings
