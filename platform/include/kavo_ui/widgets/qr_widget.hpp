#pragma once
// A QR code of a text at error-correction level M, drawn dark on light with
// a quiet zone around it. A text that no code can hold leaves the widget
// without modules and shows the encoding error instead.

#include <kavo_ui/widgets/support.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_ui {

enum class QrErrorCorrection : std::uint8_t { Low = 0, Medium = 1, Quartile = 2, High = 3 };

class QrWidget : public Widget {
public:
  static constexpr const char* default_id = "qr_widget";
  static constexpr const char* default_label = "QR code";
  static constexpr double default_size = 184.0;

  explicit QrWidget(std::string_view content);
  // The text may be a secret (a Wi-Fi password): every copy of it is wiped
  // when it is replaced and when the widget goes.
  QrWidget(const QrWidget& other) = default;
  QrWidget(QrWidget&& other) noexcept;
  QrWidget& operator=(const QrWidget& other);
  QrWidget& operator=(QrWidget&& other) noexcept;
  ~QrWidget() override;

  // Encodes the text anew: on success the modules and the width of the new
  // code and no error; on failure width 0, no modules and the error's text.
  void set_content(std::string_view content);

  QrWidget& with_size(double size) &;
  QrWidget&& with_size(double size) && { return std::move(with_size(size)); }

  const std::string& content() const { return text; }
  const std::string& label() const { return accessible_label; }
  // Modules row by row, true for dark.
  const std::vector<bool>& modules() const { return module_colors; }
  std::size_t width() const { return modules_per_side; }
  const std::optional<std::string>& error() const { return encode_error; }
  QrErrorCorrection error_correction() const { return level; }
  // Light modules left around the code on each side.
  std::size_t quiet_zone() const { return quiet_modules; }

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event&, EventContext&) override {}
  std::string_view type_name() const override { return "QrWidget"; }
  std::optional<std::string> id() const override { return widget_id; }
  Rect get_rect() const override { return rect; }
  std::optional<AccessibilityRecord> accessibility() const override;

private:
  std::string widget_id = default_id;
  std::string accessible_label = default_label;
  std::string text;
  std::vector<bool> module_colors;
  std::size_t modules_per_side = 0;
  std::optional<std::string> encode_error;
  QrErrorCorrection level = QrErrorCorrection::Medium;
  Rect rect;
  std::size_t quiet_modules = 4;
  double side = default_size;
};

} // namespace kavo_ui
