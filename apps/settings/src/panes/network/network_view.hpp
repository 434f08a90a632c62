#pragma once
// What the Network page's parts share: labels, the profile an editor shows,
// password entries over the pane's buffers, and the Wired card's rows.

#include "panes/network/network_pane.hpp"

#include <kavo_ui/widgets/text_input.hpp>
#include <os_actions/network_setup.hpp>

#include <expected>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The connectivity value's words.
std::string_view connectivity_label(os_actions::network::Connectivity connectivity);

// "{name} · {first 8 characters of the uuid}".
std::string profile_label(const os_actions::network::SavedProfile& profile);

// A masked entry whose text lives in the pane's buffer of that name (a fresh
// buffer no one else holds when there is none), with or without the
// buffer's text as its first value.
kavo_ui::TextInput secret_input(const NetworkFields& pane,
                                const std::string& buffer_name,
                                std::string_view widget_id,
                                std::string_view placeholder,
                                bool with_initial_value);

// The saved profiles of the kind, in list order.
std::vector<const os_actions::network::SavedProfile*>
profiles_of_kind(const std::vector<os_actions::network::SavedProfile>& profiles, std::string_view kind);
// The profile an editor shows: the one with the chosen uuid, else the first
// one; none for an empty list.
const os_actions::network::SavedProfile*
edited_profile(const std::vector<const os_actions::network::SavedProfile*>& profiles,
               const std::optional<std::string>& chosen);

// An address or server list as typed: split at commas, only the first 17
// pieces, each trimmed, empty ones left out.
std::vector<std::string> parse_address_list(std::string_view text);

// The Wired card's rows.
std::vector<std::unique_ptr<kavo_ui::Widget>> wired_rows(const NetworkFields& pane);

// Whether a worker is changing the switch.
bool switch_changing(const NetworkFields& pane, PowerSwitch which);

// The cards of networks set up with a form, each with the line of its
// controls' outcome at the end of its title line.
std::unique_ptr<kavo_ui::Widget> enterprise_card(const NetworkFields& pane, const std::optional<std::string>& line);
std::unique_ptr<kavo_ui::Widget> hotspot_card(const NetworkFields& pane, const std::optional<std::string>& line);
std::unique_ptr<kavo_ui::Widget> mobile_card(const NetworkFields& pane, const std::optional<std::string>& line);

// The band's text in the hotspot form.
std::string_view hotspot_band_label(os_actions::network::HotspotBand band);

// The hotspot form as a configuration: the password copied out of its
// field, the band text as its number; the validation's error otherwise.
std::expected<os_actions::network::HotspotConfiguration, std::string>
validate_hotspot_form(const NetworkFields& pane, std::string_view name, std::string_view band);

} // namespace settings::panes
