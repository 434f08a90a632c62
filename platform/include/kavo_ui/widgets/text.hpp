#pragma once
// A run of text: one line or wrapped at its width, in the primary text
// colour, the muted tone or a colour of its own. A text that follows a local
// state record shows what the record holds at each sync, so a line that
// changes by itself (a countdown) does not need its page built again.

#include <kavo_ui/widgets/support.hpp>

#include <kavo_ui/color.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/wake.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

class Text : public Widget {
public:
  static constexpr double default_size = 14.0;

  explicit Text(std::string text);

  // Setters chain on a value (Text("x").with_size(13).muted()) and on a
  // named widget alike.
  Text& with_size(double size) &;
  Text&& with_size(double size) && { return std::move(with_size(size)); }
  // On, lines break between words at the width the layout gives; off, one
  // line per paragraph at its natural width, broken only where the layout
  // has less width than that. On by default.
  Text& with_wrap(bool wrap) &;
  Text&& with_wrap(bool wrap) && { return std::move(with_wrap(wrap)); }
  // On, one line per paragraph that ends in an ellipsis where the layout
  // gives it less width than it needs, and only what can show is laid out:
  // for names and labels that come from people and agents. Off by default;
  // turning it on turns wrapping off.
  Text& with_ellipsis(bool on) &;
  Text&& with_ellipsis(bool on) && { return std::move(with_ellipsis(on)); }
  // The ellipsis in the middle of the line instead, so its end shows too:
  // for a line whose end says as much as its start (a file's path, then
  // what is wrong with it).
  Text& with_middle_ellipsis() &;
  Text&& with_middle_ellipsis() && { return std::move(with_middle_ellipsis()); }
  // The theme's muted tone; removes an explicit colour.
  Text& muted() &;
  Text&& muted() && { return std::move(muted()); }
  // A colour of its own; removes the muted tone.
  Text& with_color(Color color) &;
  Text&& with_color(Color color) && { return std::move(with_color(color)); }
  Text& with_weight(FontWeight weight) &;
  Text&& with_weight(FontWeight weight) && { return std::move(with_weight(weight)); }
  Text& with_id(std::string_view id) &;
  Text&& with_id(std::string_view id) && { return std::move(with_id(id)); }
  // Shows what the record holds, now and after each change written to it.
  Text& following(std::shared_ptr<LocalStateInner<std::string>> state) &;
  Text&& following(std::shared_ptr<LocalStateInner<std::string>> state) && {
    return std::move(following(std::move(state)));
  }

  const std::string& text() const { return content; }
  const TextStyle& style() const { return text_style; }
  bool wraps() const { return wrap; }
  bool ellipsizes() const { return text_style.ellipsize; }
  bool is_muted() const { return muted_tone; }
  const std::optional<Color>& color() const { return explicit_color; }
  // The colour the text is drawn in under the theme.
  Color resolved_color(const Theme& theme) const;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  Size measure(MeasureContext& context) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event&, EventContext&) override {}
  void sync(StateDocument& document, SyncContext& context) override;
  std::string_view type_name() const override { return "Text"; }
  std::optional<std::string> id() const override { return widget_id; }
  Rect get_rect() const override { return rect; }
  std::optional<AccessibilityRecord> accessibility() const override;
  std::optional<std::string> presence_key() const override { return widget_id; }
  bool needs_redraw() const override { return content_changed || style_changed; }
  void mark_drawn() override;
  bool is_layout_dirty() const override;

private:
  void restyle();
  // Takes the record's text when it changed since the text last looked.
  void follow_state();

  std::string content;
  TextStyle text_style;
  bool wrap = true;
  bool muted_tone = false;
  std::optional<Color> explicit_color;
  std::optional<std::string> widget_id;
  std::shared_ptr<LocalStateInner<std::string>> state;
  std::uint64_t seen_generation = 0;
  Rect rect;
  bool layout_stale = true;
  // Two redraw flags: the words changed, or how they look.
  bool content_changed = true;
  bool style_changed = true;
};

} // namespace kavo_ui
