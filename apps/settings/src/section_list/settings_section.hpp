#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace settings {

// The five groups of the sidebar, by their byte.
enum class SectionGroup : std::uint8_t {
  connectivity = 0,
  devices = 1,
  system = 2,
  accounts_permissions = 3,
  maintenance = 4,
};

std::string_view group_title(SectionGroup group);

// One of the 22 sections of the window: a one-byte value (0 to 21) with its constant texts.
class SettingsSection {
public:
  enum Value : std::uint8_t {
    network = 0,
    bluetooth = 1,
    devices_sync = 2,
    sound = 3,
    displays = 4,
    mouse_keyboard = 5,
    keyboard_shortcuts = 6,
    time_date = 7,
    users = 8,
    printers = 9,
    power = 10,
    appearance = 11,
    accessibility = 12,
    notifications = 13,
    default_apps = 14,
    storage = 15,
    external_accounts = 16,
    agent_models = 17,
    region_formats = 18,
    permissions = 19,
    updates = 20,
    about = 21,
  };

  static constexpr std::size_t count = 22;

  constexpr SettingsSection(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }
  constexpr std::uint8_t value() const { return value_; }

  // The section whose id is exactly `id` (case-sensitive), looked up in sidebar order.
  static std::optional<SettingsSection> from_id(std::string_view id);

  std::string_view id() const;
  std::string_view title() const;
  std::string_view description() const;
  std::span<const std::string_view> keywords() const;
  std::uint8_t icon() const;
  SectionGroup group() const;

  // Whether a search text finds this section: the trimmed text, ASCII letters lower-cased, is
  // found in the title, the description or a keyword, or holds a keyword. A blank text finds all.
  bool matches_query(std::string_view query) const;

private:
  Value value_;
};

// Every walk over all sections (navigation, search catalog, id lookup) follows this order.
inline constexpr std::array<SettingsSection, SettingsSection::count> SIDEBAR_ORDER = {
    SettingsSection::network,
    SettingsSection::bluetooth,
    SettingsSection::devices_sync,
    SettingsSection::sound,
    SettingsSection::displays,
    SettingsSection::mouse_keyboard,
    SettingsSection::keyboard_shortcuts,
    SettingsSection::printers,
    SettingsSection::appearance,
    SettingsSection::accessibility,
    SettingsSection::notifications,
    SettingsSection::default_apps,
    SettingsSection::storage,
    SettingsSection::power,
    SettingsSection::time_date,
    SettingsSection::users,
    SettingsSection::region_formats,
    SettingsSection::external_accounts,
    SettingsSection::agent_models,
    SettingsSection::permissions,
    SettingsSection::updates,
    SettingsSection::about,
};

} // namespace settings
