#pragma once
// A card: a rounded raised surface holding one child, optionally under a
// header of a title and a widget at the header's end (a switch, a button,
// a badge).

#include <kavo_ui/widgets/support.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

class Card : public ParentWidget {
public:
  static constexpr double title_size = 15.0;

  // An untitled card.
  explicit Card(std::unique_ptr<Widget> child);
  // A card with a header: the title and, when given, the description widget
  // at the header's end.
  static Card surface(std::string title, std::unique_ptr<Widget> description, std::unique_ptr<Widget> child);

  const std::optional<std::string>& title() const { return heading; }
  Widget* description() const { return has_description ? items.front().get() : nullptr; }
  Widget* body() const { return has_body ? items.back().get() : nullptr; }
  Rect title_rect() const { return title_area; }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  Size measure(MeasureContext& context) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  std::string_view type_name() const override { return "Card"; }

private:
  Card() = default;
  bool has_header() const { return heading.has_value() || has_description; }

  std::optional<std::string> heading;
  bool has_description = false;
  bool has_body = false;
  NodeId header_node;
  NodeId title_node;
  Rect title_area;
};

// The card of a titled group of rows.
Card card_surface(std::string_view title, std::unique_ptr<Widget> child);
// The same with a widget at the end of the title line.
Card card_surface_with_description(std::string_view title,
                                   std::unique_ptr<Widget> description,
                                   std::unique_ptr<Widget> child);

} // namespace kavo_ui
