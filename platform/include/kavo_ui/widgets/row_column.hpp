#pragma once
// Rows and columns: children side by side or stacked, in the order pushed.
// A row whose children do not fit side by side, even with its texts wrapped
// to their narrowest, moves the children that do not fit to further lines.

#include <kavo_ui/widgets/support.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace kavo_ui {

// Shared by Row and Column: the children, the layout style and the cross-axis
// alignment. An unset alignment centres a row's children vertically and
// stretches a column's children to its width.
class FlexBox : public ParentWidget {
public:
  // The alignment byte: 0 start, 1 centre, 2 end, 3 stretch, 255 unset.
  static constexpr std::uint8_t alignment_unset = 255;

  std::uint8_t cross_alignment() const { return alignment; }
  const LayoutStyle& style() const { return layout; }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;

protected:
  FlexBox() = default;
  void set_alignment(Align align) { alignment = static_cast<std::uint8_t>(align); }
  virtual LayoutStyle resolved_style() const = 0;

  LayoutStyle layout;
  std::uint8_t alignment = alignment_unset;
};

class Row : public FlexBox {
public:
  Row() = default;

  Row& push(std::unique_ptr<Widget> child) &;
  Row&& push(std::unique_ptr<Widget> child) && { return std::move(push(std::move(child))); }
  Row& with_cross_alignment(Align align) &;
  Row&& with_cross_alignment(Align align) && { return std::move(with_cross_alignment(align)); }
  // Space between neighbouring children, and between wrapped lines.
  Row& with_gap(double gap) &;
  Row&& with_gap(double gap) && { return std::move(with_gap(gap)); }

  std::string_view type_name() const override { return "Row"; }

protected:
  LayoutStyle resolved_style() const override;
};

class Column : public FlexBox {
public:
  Column() = default;

  Column& push(std::unique_ptr<Widget> child) &;
  Column&& push(std::unique_ptr<Widget> child) && { return std::move(push(std::move(child))); }
  Column& with_cross_alignment(Align align) &;
  Column&& with_cross_alignment(Align align) && { return std::move(with_cross_alignment(align)); }
  Column& with_gap(double gap) &;
  Column&& with_gap(double gap) && { return std::move(with_gap(gap)); }
  // The two settings of the described setting row and the page header: the
  // column takes its parent's whole width (in a row too, so wrapped text
  // below a control row uses the full line), and it takes the free space
  // along its parent's main axis.
  Column& with_fill_width(bool on) &;
  Column&& with_fill_width(bool on) && { return std::move(with_fill_width(on)); }
  Column& with_grow(bool on) &;
  Column&& with_grow(bool on) && { return std::move(with_grow(on)); }

  bool fills_width() const { return fill_width; }
  bool grows() const { return grow; }

  std::string_view type_name() const override { return "Column"; }

protected:
  LayoutStyle resolved_style() const override;

private:
  bool fill_width = false;
  bool grow = false;
};

} // namespace kavo_ui
