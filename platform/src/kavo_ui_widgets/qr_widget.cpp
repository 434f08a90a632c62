/*
 * Turns text into a QR code with libqrencode and paints it as black modules on white. set_content
 * encodes at once and leaves either a square grid of flags or an error text; draw and
 * accessibility read that result and never encode. The widget keeps the source text too, and
 * overwrites it with zeros when it is replaced, moved from or destroyed.
 */
#include <kavo_ui/widgets/qr_widget.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <qrencode.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include <string.h> // explicit_bzero

namespace kavo_ui {
namespace {

struct CodeDeleter {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
struct InputDeleter {
  void operator()(QRinput* input) const { QRinput_free(input); }
};
using CodePtr = std::unique_ptr<QRcode, CodeDeleter>;

// Zero bytes over the whole storage, then empty.
void wipe(std::string& text) {
  if (text.capacity() > 0) {
    // The capacity, not the size, is cleared because a longer earlier text may have left bytes
    // past the present end. A plain memset before the storage is released could be optimised away;
    // explicit_bzero is not.
    explicit_bzero(text.data(), text.capacity());
  }
  text.clear();
}

QRecLevel library_level(QrErrorCorrection level) {
  switch (level) {
  case QrErrorCorrection::Low:
    return QR_ECLEVEL_L;
  case QrErrorCorrection::Medium:
    return QR_ECLEVEL_M;
  case QrErrorCorrection::Quartile:
    return QR_ECLEVEL_Q;
  case QrErrorCorrection::High:
    return QR_ECLEVEL_H;
  }
  // Reached only by a value outside the enumeration.
  return QR_ECLEVEL_M;
}

std::string error_text(int error) {
  switch (error) {
  case ERANGE:
    return "data too long";
  case EINVAL:
    return "invalid input";
  case ENOMEM:
    return "out of memory";
  default:
    return std::strerror(error);
  }
}

// Picks the smallest version that holds the text, with the text split into
// numeric, alphanumeric and byte segments where that is shorter.
CodePtr encode(std::string_view text, QRecLevel level) {
  if (text.empty()) {
    // The library refuses an empty string but encodes an empty input.
    std::unique_ptr<QRinput, InputDeleter> input(QRinput_new2(0, level));
    return CodePtr(input ? QRcode_encodeInput(input.get()) : nullptr);
  }
  // The string call stops at the first zero byte, which would cut such text short. Text that holds
  // one goes to the call below that takes a length.
  if (text.find('\0') == std::string_view::npos) {
    std::string terminated(text);
    // Version 0 lets the library choose the size, and the final 1 keeps letter case; without it
    // lower case would be encoded as upper case.
    CodePtr code(QRcode_encodeString(terminated.c_str(), 0, level, QR_MODE_8, 1));
    wipe(terminated);
    return code;
  }
  return CodePtr(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, level));
}

} // namespace

QrWidget::QrWidget(std::string_view content) {
  set_content(content);
}

// Moving copies first and then wipes the source's text, since a plain string move can leave short
// text behind in the source. The source keeps its modules and other fields.
QrWidget::QrWidget(QrWidget&& other) noexcept : QrWidget(static_cast<const QrWidget&>(other)) {
  wipe(other.text);
}

// The old text is wiped before the assignment, which might otherwise free its buffer with the
// content still in it. The self check matters: without it the wipe would destroy the text about to
// be copied. Members are listed by hand, so a new one must be added here as well.
QrWidget& QrWidget::operator=(const QrWidget& other) {
  if (this != &other) {
    wipe(text);
    Widget::operator=(other);
    widget_id = other.widget_id;
    accessible_label = other.accessible_label;
    text = other.text;
    module_colors = other.module_colors;
    modules_per_side = other.modules_per_side;
    encode_error = other.encode_error;
    level = other.level;
    rect = other.rect;
    quiet_modules = other.quiet_modules;
    side = other.side;
  }
  return *this;
}

QrWidget& QrWidget::operator=(QrWidget&& other) noexcept {
  if (this != &other) {
    *this = static_cast<const QrWidget&>(other);
    wipe(other.text);
  }
  return *this;
}

QrWidget::~QrWidget() {
  wipe(text);
}

void QrWidget::set_content(std::string_view content) {
  // `content` may be a view of the text it replaces.
  std::string next(content);
  wipe(text);
  text = std::move(next);
  // A short string is moved by copying its characters, so the local may still hold them.
  wipe(next);
  // Cleared so that a value left by some earlier call is not reported as the reason. If encoding
  // fails and errno is still 0, EINVAL stands in.
  errno = 0;
  CodePtr code = encode(text, library_level(level));
  if (!code) {
    int error = errno != 0 ? errno : EINVAL;
    // A failure drops the former grid, so the old code cannot be taken for the new content.
    modules_per_side = 0;
    module_colors.clear();
    encode_error = error_text(error);
    return;
  }
  modules_per_side = static_cast<std::size_t>(code->width);
  module_colors.assign(modules_per_side * modules_per_side, false);
  for (std::size_t i = 0; i < module_colors.size(); ++i) {
    // The library gives one byte per module, row by row; the lowest bit says dark, and the others
    // describe the module's role.
    module_colors[i] = (code->data[i] & 0x01) != 0;
  }
  encode_error.reset();
}

// An unusable size, zero included, leaves the current one in place.
QrWidget& QrWidget::with_size(double size) & {
  if (std::isfinite(size) && size > 0.0) {
    side = size;
  }
  return *this;
}

NodeId QrWidget::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  style.width = Dimension::points(side);
  style.height = Dimension::points(side);
  style.flex_shrink = 0.0;
  return leaf_node(tree, registry, *this, style);
}

void QrWidget::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
}

void QrWidget::draw(
    Scene& scene, Affine transform, TextRenderer& text_renderer, const Theme& theme, const PaintContext&) {
  if (encode_error) {
    scene.fill(transform, RoundedRect{rect, theme.corner_radius}, theme.colors.surface);
    scene.stroke(StrokeStyle::with_width(1.0),
                 transform,
                 RoundedRect{rect.inset(0.5, 0.5), theme.corner_radius},
                 theme.colors.border);
    TextStyle style;
    style.size = 12.0;
    style.max_width = std::max(rect.width() - 24.0, 0.0);
    text_renderer.set_transform(transform);
    text_renderer.draw_text(
        "QR code unavailable: " + *encode_error, style, theme.colors.text_muted, Point{rect.x0 + 12.0, rect.y0 + 12.0});
    return;
  }
  // The light background takes the quiet zone. Modules are whole pixels
  // when they can be, and each row's dark runs are one rectangle, so no
  // seams show between neighbours.
  scene.fill(transform, RoundedRect{rect, theme.corner_radius}, Color::hex(0xFFFFFF));
  double cells = static_cast<double>(modules_per_side + 2 * quiet_modules);
  double module = std::min(rect.width(), rect.height()) / cells;
  // Below one unit the fraction stays, as rounding down would give modules of no size.
  if (module >= 1.0) {
    module = std::floor(module);
  }
  // Centres the code, then steps over the quiet zone. With 21 modules and 4 quiet ones per side
  // there are 29 cells; a box 200 wide gives modules of 6, a code 174 wide, a margin of 13 and a
  // first module at 13 + 24 = 37.
  double x0 = std::round(rect.x0 + (rect.width() - module * cells) / 2) + module * static_cast<double>(quiet_modules);
  double y0 = std::round(rect.y0 + (rect.height() - module * cells) / 2) + module * static_cast<double>(quiet_modules);
  BezPath dark;
  for (std::size_t row = 0; row < modules_per_side; ++row) {
    std::size_t col = 0;
    while (col < modules_per_side) {
      if (!module_colors[row * modules_per_side + col]) {
        ++col;
        continue;
      }
      // Finds the end of the dark run, one past its last module: dark columns 2 to 4 give col 2
      // and end 5, one rectangle three modules wide. The bound is tested before the grid is read.
      std::size_t end = col;
      while (end < modules_per_side && module_colors[row * modules_per_side + end]) {
        ++end;
      }
      double left = x0 + module * static_cast<double>(col);
      double right = x0 + module * static_cast<double>(end);
      double top = y0 + module * static_cast<double>(row);
      dark.move_to(Point{left, top}).line_to(Point{right, top}).line_to(Point{right, top + module});
      dark.line_to(Point{left, top + module}).close();
      col = end;
    }
  }
  scene.fill(transform, dark, Color::hex(0x000000));
}

// The encoded text is not put in the record; it carries the label and, after a failure, the
// reason.
std::optional<AccessibilityRecord> QrWidget::accessibility() const {
  AccessibilityRecord record;
  record.role = accessibility_role::image;
  record.with_id(widget_id).with_name(accessible_label);
  if (encode_error) {
    record.with_description(*encode_error);
  }
  return record;
}

} // namespace kavo_ui
