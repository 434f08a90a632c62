/*
 * Holds the fixed table of settings sections and answers each SettingsSection accessor from it. A
 * section is a small value that serves as the index of its row, so the order of the rows has to
 * agree with those values. Titles, descriptions and keywords are views of constant data that lives
 * as long as the program, and callers may keep them. Lookup by id goes the other way, searching
 * the sidebar order for a section whose row has that id.
 */
#include "section_list/settings_section.hpp"

namespace settings {

namespace {

using namespace std::string_view_literals;

// One section's fixed data. The fields are filled by position in the table, so a change in their
// order must be made in every row too.
struct SectionEntry {
  // Has to be unique, since the lookup by id stops at the first match.
  std::string_view id;
  std::string_view title;
  std::string_view description;
  std::uint8_t icon;
  SectionGroup group;
  // A view of one of the arrays below, which lets sections have keyword lists of different lengths
  // in one table type.
  std::span<const std::string_view> keywords;
};

// Both "wifi" and "wi-fi" are needed: matching is by exact substring and neither contains the
// other. The description covers just the hyphenated form.
constexpr std::array network_keywords = {
    "wifi"sv, "wi-fi"sv, "wired"sv, "ethernet"sv, "vpn"sv, "wireguard"sv, "proxy"sv, "internet"sv, "connection"sv};
// Words may be shared between sections. "keyboard" finds this section as well as Mouse & Keyboard.
constexpr std::array bluetooth_keywords = {
    "pair"sv, "pairing"sv, "device"sv, "headphones"sv, "keyboard"sv, "mouse"sv, "wireless"sv};
// A phrase is found by any unbroken part of it, so "mirroring" matches "notification mirroring".
// The single word "gamepad" also catches longer queries such as "usb gamepad".
constexpr std::array devices_sync_keywords = {"sync"sv,
                                              "continuity"sv,
                                              "devices"sv,
                                              "server"sv,
                                              "host"sv,
                                              "remote control"sv,
                                              "relay"sv,
                                              "copies"sv,
                                              "files"sv,
                                              "clipboard"sv,
                                              "file transfer"sv,
                                              "realtime sessions"sv,
                                              "wi-fi settings"sv,
                                              "media handoff"sv,
                                              "display extension"sv,
                                              "notification mirroring"sv,
                                              "gamepad"sv,
                                              "typed gamepad"sv,
                                              "handoff"sv,
                                              "privacy"sv};
// "mic" is already found inside "microphone"; its own entry serves longer queries, such as "usb
// mic", which contain the short form alone.
constexpr std::array sound_keywords = {"audio"sv,
                                       "volume"sv,
                                       "mute"sv,
                                       "microphone"sv,
                                       "mic"sv,
                                       "speaker"sv,
                                       "output"sv,
                                       "input"sv,
                                       "device"sv,
                                       "system sounds"sv};
// "light" finds this section through either phrase, but the words of a phrase must be adjacent and
// in order: "light night" doesn't match.
constexpr std::array displays_keywords = {"monitor"sv,
                                          "screen"sv,
                                          "resolution"sv,
                                          "scale"sv,
                                          "brightness"sv,
                                          "night light"sv,
                                          "blue light"sv,
                                          "arrangement"sv,
                                          "external"sv};
// Spelling variants are listed one by one, as with "trackpad" and "touchpad" or "autocorrect" and
// "auto-correct", because the comparison doesn't skip hyphens or join words.
constexpr std::array mouse_keyboard_keywords = {"pointer"sv,
                                                "trackpad"sv,
                                                "touchpad"sv,
                                                "scroll"sv,
                                                "natural scrolling"sv,
                                                "tap to click"sv,
                                                "key repeat"sv,
                                                "layout"sv,
                                                "cursor"sv,
                                                "spell checker"sv,
                                                "spelling"sv,
                                                "autocorrect"sv,
                                                "auto-correct"sv};
// "keys" also matches any query that contains it, so "sticky keys" lists this section next to
// Accessibility.
constexpr std::array keyboard_shortcuts_keywords = {
    "shortcuts"sv, "hotkeys"sv, "keybindings"sv, "keys"sv, "combinations"sv, "accelerators"sv, "workspace"sv};
// "time zone" repeats the description on purpose of matching: titles and descriptions match just
// when they contain the query, while a keyword also matches inside a longer one, such as "change
// time zone".
constexpr std::array time_date_keywords = {
    "clock"sv, "timezone"sv, "time zone"sv, "ntp"sv, "24-hour"sv, "automatic time"sv, "calendar"sv};
// "admin" is part of "administrator", yet its own entry is what lets "admin rights" match.
constexpr std::array users_keywords = {"accounts"sv, "people"sv, "administrator"sv, "admin"sv, "login"sv, "roles"sv};
// "print" catches queries such as "print a page", which the title "Printers" doesn't contain.
constexpr std::array printers_keywords = {"cups"sv, "print"sv, "queue"sv, "job"sv, "paper"sv, "scanner"sv};
// "sleep" and "energy" appear in neither title nor description, so these entries are the one way
// such queries reach the section.
constexpr std::array power_keywords = {"battery"sv,
                                       "charge"sv,
                                       "energy"sv,
                                       "power profile"sv,
                                       "performance"sv,
                                       "power saver"sv,
                                       "suspend"sv,
                                       "sleep"sv,
                                       "screen blank"sv};
// "high contrast", "reduce motion" and "text size" are listed under Accessibility as well, so
// those queries show both sections.
constexpr std::array appearance_keywords = {"theme"sv,
                                            "dark mode"sv,
                                            "light mode"sv,
                                            "contrast"sv,
                                            "high contrast"sv,
                                            "reduce motion"sv,
                                            "text size"sv,
                                            "font"sv,
                                            "wallpaper"sv,
                                            "color"sv};
// The title is repeated as a keyword so that a longer query, such as "accessibility options",
// still matches. Short forms such as "a11y" need their own entries because they share no substring
// with the full word.
constexpr std::array accessibility_keywords = {"a11y"sv,
                                               "accessibility"sv,
                                               "universal access"sv,
                                               "screen reader"sv,
                                               "orca"sv,
                                               "on-screen keyboard"sv,
                                               "osk"sv,
                                               "cursor size"sv,
                                               "large cursor"sv,
                                               "pointer size"sv,
                                               "sticky keys"sv,
                                               "slow keys"sv,
                                               "visual alerts"sv,
                                               "high contrast"sv,
                                               "reduce motion"sv,
                                               "text size"sv,
                                               "zoom"sv};
// "dnd" has to stand beside "do not disturb", as abbreviations aren't expanded. The full phrase
// lets "turn on do not disturb" match too.
constexpr std::array notifications_keywords = {"notification"sv,
                                               "notify"sv,
                                               "banner"sv,
                                               "alert"sv,
                                               "do not disturb"sv,
                                               "dnd"sv,
                                               "focus"sv,
                                               "quiet"sv,
                                               "sounds"sv,
                                               "lock screen"sv,
                                               "previews"sv,
                                               "badge"sv};
// "mail" is also a keyword of External Accounts, so that query offers both the choice of app and
// the accounts.
constexpr std::array default_apps_keywords = {
    "default app"sv, "open with"sv, "file association"sv, "handler"sv, "browser"sv, "mail"sv, "pdf"sv};
// "backup" is shared with About, and a query for it lists both sections.
constexpr std::array storage_keywords = {
    "disk space"sv, "cache"sv, "cleanup"sv, "app data"sv, "synced files"sv, "backup"sv};
// "mail" is inside "email", but its own entry is needed for a query such as "my mail", which
// doesn't contain "email".
constexpr std::array external_accounts_keywords = {
    "email"sv, "mail"sv, "imap"sv, "smtp"sv, "calendar"sv, "caldav"sv, "webdav"sv, "nextcloud"sv, "sync"sv, "cloud"sv};
// A short entry matches wherever its letters occur in a query: "ai" is inside "mail", so that
// query lists this section too. Weigh this before adding another entry of two or three letters.
constexpr std::array agent_models_keywords = {"agent"sv,
                                              "ai"sv,
                                              "model"sv,
                                              "models"sv,
                                              "provider"sv,
                                              "openai"sv,
                                              "anthropic"sv,
                                              "api key"sv,
                                              "vllm"sv,
                                              "local model"sv,
                                              "ollama"sv,
                                              "llm"sv,
                                              "tool calling"sv};
// "language", "metric" and "imperial" are found through these entries alone, as the title and
// description don't contain them.
constexpr std::array region_formats_keywords = {"locale"sv,
                                                "language"sv,
                                                "currency"sv,
                                                "date format"sv,
                                                "time format"sv,
                                                "units"sv,
                                                "measurement"sv,
                                                "metric"sv,
                                                "imperial"sv};
// "microphone" is listed under Sound too, and "roles" under Users, so either query leads to both
// places.
constexpr std::array permissions_keywords = {"roles"sv,
                                             "access"sv,
                                             "sandbox"sv,
                                             "grants"sv,
                                             "file access"sv,
                                             "collaboration"sv,
                                             "security"sv,
                                             "privacy"sv,
                                             "encryption"sv,
                                             "secure boot"sv,
                                             "firewall"sv,
                                             "camera"sv,
                                             "microphone"sv};
// "version" is shared with About, while "firmware" repeats the description so that "firmware
// version" and other longer queries match.
constexpr std::array updates_keywords = {
    "software"sv, "upgrade"sv, "version"sv, "bootc"sv, "firmware"sv, "rollback"sv, "release"sv};
// As "backup" is an entry of its own, any query containing it matches. The longer phrases add
// their other words, so "portable" alone finds the section.
constexpr std::array about_keywords = {"device"sv,
                                       "identity"sv,
                                       "os"sv,
                                       "kernel"sv,
                                       "hostname"sv,
                                       "system"sv,
                                       "version"sv,
                                       "fingerprint"sv,
                                       "backup"sv,
                                       "portable backup"sv,
                                       "encrypted backup"sv,
                                       "recovery"sv};

// Indexed by the section's value.
constexpr std::array<SectionEntry, SettingsSection::count> SECTIONS = {{
    {"network", "Network", "Wi-Fi, wired connections, and VPN", 7, SectionGroup::connectivity, network_keywords},
    {"bluetooth", "Bluetooth", "Pair and manage Bluetooth devices", 8, SectionGroup::connectivity, bluetooth_keywords},
    {"devices_sync",
     "Devices & Sync",
     "Copies, remote access, and server roles",
     71,
     SectionGroup::devices,
     devices_sync_keywords},
    {"sound", "Sound", "Output, input, volume, and system sounds", 89, SectionGroup::devices, sound_keywords},
    {"displays",
     "Displays",
     "Resolution, scale, arrangement, and brightness",
     9,
     SectionGroup::devices,
     displays_keywords},
    {"mouse_keyboard",
     "Mouse & Keyboard",
     "Typing, spelling, input sources, and pointer behaviour",
     2,
     SectionGroup::devices,
     mouse_keyboard_keywords},
    {"keyboard_shortcuts",
     "Keyboard Shortcuts",
     "System and workspace keyboard shortcuts",
     3,
     SectionGroup::devices,
     keyboard_shortcuts_keywords},
    {"time_date",
     "Time & Date",
     "Clock, time zone, and how dates display",
     85,
     SectionGroup::system,
     time_date_keywords},
    {"users", "Users", "Accounts on this device and their roles", 4, SectionGroup::system, users_keywords},
    {"printers", "Printers", "Printers, queues, and recent jobs", 5, SectionGroup::devices, printers_keywords},
    {"power", "Power", "Battery, power profile, and automatic suspend", 10, SectionGroup::system, power_keywords},
    {"appearance",
     "Appearance",
     "Theme, contrast, motion, and text size",
     66,
     SectionGroup::system,
     appearance_keywords},
    {"accessibility",
     "Accessibility",
     "Vision, pointer, typing, and hearing assists",
     67,
     SectionGroup::system,
     accessibility_keywords},
    {"notifications",
     "Notifications",
     "Banners, previews, sounds, and Do Not Disturb",
     73,
     SectionGroup::system,
     notifications_keywords},
    {"default-apps",
     "Apps & Files",
     "Your preferred apps for links and file types",
     0,
     SectionGroup::system,
     default_apps_keywords},
    {"storage", "Storage", "Apps, data, cache, and synced files", 56, SectionGroup::system, storage_keywords},
    {"external_accounts",
     "External Accounts",
     "Accounts shared with compatible installed apps",
     71,
     SectionGroup::accounts_permissions,
     external_accounts_keywords},
    {"agent_models",
     "Agent Models",
     "Providers, local models, and the model agents use",
     66,
     SectionGroup::accounts_permissions,
     agent_models_keywords},
    {"region_formats",
     "Region & Formats",
     "Currency, date, time, and measurement units",
     6,
     SectionGroup::system,
     region_formats_keywords},
    {"permissions",
     "Device Privacy & Security",
     "This device's privacy and security; workspace access is managed per workspace",
     11,
     SectionGroup::accounts_permissions,
     permissions_keywords},
    {"updates", "Updates", "Operating-system and firmware updates", 76, SectionGroup::maintenance, updates_keywords},
    {"about", "About", "Device identity and transfer", 70, SectionGroup::maintenance, about_keywords},
}};

// Ordered by the numeric values of SectionGroup. A new group needs its title at the matching
// position and a larger array size; the size alone would leave an empty title at the end.
constexpr std::array<std::string_view, 5> GROUP_TITLES = {
    "Connectivity", "Devices", "System", "Accounts & Permissions", "Maintenance"};

// The single place where a section becomes a table row. The reference is to constant static data
// and stays valid for the whole run.
const SectionEntry& entry(SettingsSection section) {
  // The index isn't checked, so the value must be below SettingsSection::count. The table has
  // exactly that size: extra rows fail to compile, while missing ones would be filled with empty
  // entries.
  return SECTIONS[section.value()];
}

} // namespace

std::string_view group_title(SectionGroup group) {
  // The cast relies on the groups being numbered from 0 without gaps, within the five titles.
  return GROUP_TITLES[static_cast<std::size_t>(group)];
}

// Compares ids exactly, with case and punctuation: "default-apps" is found with its hyphen and not
// with an underscore. An unknown or empty id gives none.
std::optional<SettingsSection> SettingsSection::from_id(std::string_view id) {
  // Walks the sidebar order and not the table, so a section left out of that order can't be found
  // by its id.
  for (SettingsSection section : SIDEBAR_ORDER) {
    if (section.id() == id) {
      return section;
    }
  }
  return std::nullopt;
}

// Like the accessors below, reads the row anew on each call; the section itself carries no text.
std::string_view SettingsSection::id() const {
  return entry(*this).id;
}
std::string_view SettingsSection::title() const {
  return entry(*this).title;
}
std::string_view SettingsSection::description() const {
  return entry(*this).description;
}
// The span covers the section's whole keyword array without copying it, in the order written
// above.
std::span<const std::string_view> SettingsSection::keywords() const {
  return entry(*this).keywords;
}
std::uint8_t SettingsSection::icon() const {
  return entry(*this).icon;
}
// The group is stored per row and doesn't depend on row position, so sections of one group needn't
// be neighbours: Printers is in devices though it follows Users, which is in system.
SectionGroup SettingsSection::group() const {
  return entry(*this).group;
}

} // namespace settings
