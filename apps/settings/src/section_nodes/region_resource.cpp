/*
 * Builds the Region & Formats node by walking a fixed table of six fields. For each field it looks
 * up the setting key and the option labels, takes the current text from the document, and adds one
 * set-setting action. The table holds only ids, labels and fields, so keys and options stay
 * defined with the locale fields.
 */
#include "section_nodes/region_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/state_values.hpp"
#include "prefs/locale_fields.hpp"
#include "section_nodes/section_nodes.hpp"

#include <array>
#include <utility>

namespace settings {
namespace {

struct RegionChoice {
  std::string_view action_id;
  // Also the action's input description.
  std::string_view label;
  // Selects both the setting key and the option list, so the two cannot belong to different
  // fields.
  LocaleField field;
};

// Row order is the order in which the actions appear. The size is part of the type, so a new row
// needs the count raised too.
constexpr std::array<RegionChoice, 6> region_choices{{
    {"currency", "Set currency", LocaleField::currency},
    {"date", "Set date format", LocaleField::date_format},
    {"time", "Set time format", LocaleField::time_format},
    {"measurement", "Set measurement units", LocaleField::measurement},
    {"number", "Set number format", LocaleField::number_style},
    {"first-day", "Set first day of week", LocaleField::first_day_of_week},
}};

} // namespace

kavo_actions::Resource region_formats_section(const kavo_ui::StateDocument& document) {
  auto node = section_node(SettingsSection::region_formats);
  for (const auto& choice : region_choices) {
    const auto key = locale_setting_key(choice.field);
    // Must hold at least one label, because front() below is the current value when the document
    // has no text for the key. The first label therefore acts as the shown default.
    const auto options = locale_option_labels(choice.field);
    node =
        kavo_actions::Resource::with_action(std::move(node),
                                            action_spec_set_setting(choice.action_id,
                                                                    choice.label,
                                                                    key,
                                                                    choice.label,
                                                                    options,
                                                                    current_text_or(document, key, options.front())));
  }
  return node;
}

} // namespace settings
