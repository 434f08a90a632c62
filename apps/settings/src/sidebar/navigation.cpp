/*
 * Builds the navigation column and finds rows in it again after it is built. build_navigation
 * clamps the scale once, then fills the column either with matching sections or with all groups,
 * depending on whether the trimmed search text is empty. Rows come from push_row in both cases and
 * share one section-request cell. To carry keyboard focus over a rebuild, a caller reads
 * focused_row_section from the old column first and then passes the result to focus_row on the new
 * one.
 */
#include "sidebar/navigation.hpp"

#include "rows/setting_rows.hpp"
#include "rows/text_roles.hpp"
#include "sidebar/sidebar_row.hpp"
#include "text/unicode_text.hpp"

#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <icu_library/icu_text.hpp>

#include <algorithm>
#include <functional>

namespace settings {
namespace {

using kavo_ui::boxed;

// Gaps of the column at scale 1, multiplied by the clamped scale.
constexpr double top_gap = 14.0;
// Stands between two groups, whereas header_gap separates a header from its own rows.
constexpr double group_gap = 18.0;
constexpr double header_gap = 2.0;
// Headers and captions start where the rows' icons do.
constexpr double text_inset = 20.0;

// A header or caption lined up with the rows' content.
std::unique_ptr<kavo_ui::Widget> inset(std::unique_ptr<kavo_ui::Widget> text, double scale) {
  return boxed(kavo_ui::Container::with_child(std::move(text))
                   .with_padding(kavo_ui::Edges{text_inset * scale, text_inset * scale, 0.0, 0.0}));
}

void push_row(kavo_ui::Column& column,
              SettingsSection section,
              SettingsSection current,
              const SectionRequestCell& section_request,
              double scale) {
  column.push(std::make_unique<SidebarRow>(section, section == current, section_request, scale));
}

// Takes the search text in two forms: sections are matched against the text as typed, and the
// trimmed one appears only in the caption.
void push_results(kavo_ui::Column& column,
                  std::string_view search_text,
                  std::string_view trimmed,
                  SettingsSection current,
                  const SectionRequestCell& section_request,
                  double scale) {
  column.push(inset(group_header(results_header), scale));
  column.push(vertical_gap(header_gap * scale));
  // Records whether a row was pushed, so the caption appears only under an otherwise empty results
  // header.
  bool any = false;
  for (SettingsSection section : SIDEBAR_ORDER) {
    if (section.matches_query(search_text)) {
      push_row(column, section, current, section_request, scale);
      any = true;
    }
  }
  if (!any) {
    column.push(inset(caption_text(no_match_caption(trimmed)), scale));
  }
}

void push_groups(kavo_ui::Column& column,
                 SettingsSection current,
                 const SectionRequestCell& section_request,
                 double scale) {
  // Counts through the group values, which relies on the enumerators running from 0 without holes
  // and on maintenance being the last. A group placed after it would never be shown, nor would its
  // sections outside a search.
  for (std::uint8_t g = 0; g <= static_cast<std::uint8_t>(SectionGroup::maintenance); ++g) {
    const auto group = static_cast<SectionGroup>(g);
    // The gap goes before each group but the first, which already has top_gap above it.
    if (g > 0) {
      column.push(vertical_gap(group_gap * scale));
    }
    column.push(inset(group_header(group_title(group)), scale));
    column.push(vertical_gap(header_gap * scale));
    for (SettingsSection section : SIDEBAR_ORDER) {
      // Filtering the one common order for each group keeps the sections of a group in the same
      // relative order as in the search results.
      if (section.group() == group) {
        push_row(column, section, current, section_request, scale);
      }
    }
  }
}

// Searches depth first, testing a widget before its children, and returns the first match or null.
// The row lies below containers and a scrollable, so the walk depends on their children_mut
// passing on what they hold.
SidebarRow* find_row(kavo_ui::Widget& widget, const std::function<bool(const SidebarRow&)>& matches) {
  if (auto* row = dynamic_cast<SidebarRow*>(&widget); row != nullptr && matches(*row)) {
    return row;
  }
  for (kavo_ui::Widget* child : widget.children_mut()) {
    if (auto* row = find_row(*child, matches)) {
      return row;
    }
  }
  return nullptr;
}

} // namespace

std::optional<SettingsSection> focused_row_section(kavo_ui::Widget& navigation) {
  if (const auto* row = find_row(navigation, [](const SidebarRow& r) { return r.is_focused(); })) {
    return row->section();
  }
  return std::nullopt;
}

void focus_row(kavo_ui::Widget& navigation, SettingsSection section) {
  // A section without a row, for instance one that the current search filters out, leaves the
  // focus untouched.
  if (auto* row = find_row(navigation, [section](const SidebarRow& r) { return r.section() == section; })) {
    row->set_focus(true);
  }
}

std::string no_match_caption(std::string_view trimmed_search) {
  std::string caption = "No settings match \u201c";
  caption += trimmed_search;
  caption += "\u201d";
  return caption;
}

double clamp_ui_scale(double scale) {
  // Scales outside the range are pulled to its ends: 0.25 becomes 0.5 and 6 becomes 4, so the
  // column's gaps can neither vanish nor grow without bound.
  return std::clamp(scale, 0.5, 4.0);
}

std::unique_ptr<kavo_ui::Widget> group_header(std::string_view text) {
  return boxed(role_text(icu_library::to_upper_full(text), TextRole::GroupHeader));
}

std::unique_ptr<kavo_ui::Widget> build_navigation(SettingsSection current,
                                                  std::string_view search_text,
                                                  const SectionRequestCell& section_request,
                                                  double ui_scale) {
  const double scale = clamp_ui_scale(ui_scale);
  kavo_ui::Column column;
  column.push(vertical_gap(top_gap * scale));
  // A search of nothing but white space trims to empty and so shows the groups, not the results.
  const std::string_view trimmed = trim_white_space(search_text);
  if (!trimmed.empty()) {
    push_results(column, search_text, trimmed, current, section_request, scale);
  } else {
    push_groups(column, current, section_request, scale);
  }
  return boxed(kavo_ui::Container::with_child(std::make_unique<kavo_ui::Scrollable>(boxed(std::move(column)))));
}

} // namespace settings
