#pragma once
// One signing identity on the Users page: its name with the active badge and
// the buttons that change it, and a detail line with its key and protection;
// and the captions that explain the identities' protection.

#include "rows/setting_rows.hpp"

#include <runtime_identity/unix.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

using runtime_identity::unix::IdentityEntry;
using runtime_identity::unix::IdentityProtection;

std::string_view protection_label(IdentityProtection protection);

// "{id} · key {first four key bytes in hex}… · {first}-of-{second} · {protection}".
std::string identity_detail(const IdentityEntry& identity);

// `removal_pending`: "Remove…" was pressed for this identity, so it offers
// "Remove identity" in its place.
WidgetBox identity_row(const IdentityEntry& identity, bool removal_pending);

// The captions of the card "Signing protection" for these identities.
std::vector<std::string_view> signing_protection_captions(const std::vector<IdentityEntry>& identities);

} // namespace settings::panes
