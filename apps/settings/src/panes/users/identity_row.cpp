/*
 * Builds the row of one signing identity and chooses the captions that explain how the identities
 * are protected. The row is a title line above a muted detail line, and the title's buttons follow
 * from whether the identity is active, whether its removal is being confirmed and how it is
 * protected. Nothing is changed or remembered here: each button only carries a key from
 * users_keys, and the caller passes in the pending removal each time the row is built.
 */
#include "panes/users/identity_row.hpp"

#include "panes/users/row_parts.hpp"
#include "panes/users/users_keys.hpp"

#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <algorithm>
#include <array>

namespace settings::panes {
namespace {

namespace keys = users_keys;
using kavo_ui::boxed;

using row_parts::button_gap;
using row_parts::detail_size;
using row_parts::name_size;
// Four bytes show as eight hex digits. The loop in key_prefix does not check the key's size, so a
// key must hold at least this many bytes.
constexpr std::size_t shown_key_bytes = 4;

constexpr std::string_view secret_service_preferred =
    "Secret Service is preferred. If the desktop keyring is locked, signing pauses and asks the session to unlock "
    "it; Kavo never silently copies that key into an app.";
constexpr std::string_view private_file_fallback =
    "This session is using the compatible private-file fallback for at least one identity. It is isolated from apps "
    "by the signing broker, but is not encrypted at rest. Install and unlock a freedesktop Secret Service to protect "
    "future identities in the desktop keyring.";
constexpr std::string_view hardware_backed =
    "Hardware-backed means the installed provider actually sealed this identity. The presence of a TPM alone is "
    "never treated as proof.";

std::string key_prefix(const runtime_identity::unix::PublicKey& key) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t index = 0; index < shown_key_bytes; ++index) {
    // The high half of the byte comes first: 0x3f gives 63 >> 4 = 3 and 63 & 15 = 15, so "3f".
    hex += digits[key[index] >> 4];
    hex += digits[key[index] & 15];
  }
  return hex;
}

// Asked, confirming: one width, so "Use" beside it stays.
constexpr std::array<std::string_view, 2> identity_remove_labels = {"Remove…", "Remove identity"};
// While the removal asks, its Cancel stands in the place of "Use": the row
// ends at the window's side, so a button added after it would move the others.
constexpr std::array<std::string_view, 2> use_place_labels = {"Use", "Cancel"};

// An active identity gets neither "Use" nor "Remove…", even if removal_pending is true, so it has
// to stop being active before this row can offer its removal.
WidgetBox title_line(const IdentityEntry& identity, bool removal_pending) {
  kavo_ui::Row row;
  // An identity without a label is titled by its id, so the title is blank only if both are empty.
  row.push(boxed(kavo_ui::Text(identity.label.empty() ? identity.id : identity.label).with_size(name_size)));
  row.push(boxed(kavo_ui::Spacer()));
  row.push(identity.active ? tone_badge("Active", kavo_ui::tone::positive)
                           : tone_badge("Available", kavo_ui::tone::neutral));
  std::vector<WidgetBox> buttons;
  if (!identity.active) {
    // The key changes together with the label: a press on this spot activates the identity at rest
    // and cancels while the removal asks.
    buttons.push_back(
        removal_pending ? press_button(keys::identity_cancel_remove(identity.id), use_place_labels[1], use_place_labels)
                        : press_button(keys::identity_activate(identity.id), use_place_labels[0], use_place_labels));
    // Removal takes two presses with different keys. The confirming key is on the page only while
    // the removal is pending.
    buttons.push_back(
        removal_pending
            ? confirm_button(
                  keys::identity_confirm_remove(identity.id), identity_remove_labels[1], identity_remove_labels)
            : press_button(keys::identity_remove(identity.id), identity_remove_labels[0], identity_remove_labels));
  }
  // Stands outside the test for active, so the identity in use can be protected too. It comes
  // last, after the other two buttons if they are there.
  if (identity.protection == IdentityProtection::MigrationRequired) {
    buttons.push_back(press_button(keys::identity_protect(identity.id), "Protect now"));
  }
  for (auto& button : buttons) {
    // The gap goes before each button, the first included, to set it off from the badge.
    row.push(horizontal_gap(button_gap));
    row.push(std::move(button));
  }
  return boxed(std::move(row));
}

bool any_protected_as(const std::vector<IdentityEntry>& identities, IdentityProtection protection) {
  return std::ranges::any_of(identities,
                             [&](const IdentityEntry& identity) { return identity.protection == protection; });
}

} // namespace

std::string_view protection_label(IdentityProtection protection) {
  switch (protection) {
  case IdentityProtection::SecretService:
    return "Secret Service + app-scoped signing broker";
  case IdentityProtection::PrivateFile:
    return "Private session file + app-scoped signing broker";
  case IdentityProtection::HardwareBacked:
    return "Hardware-backed + app-scoped signing broker";
  case IdentityProtection::MigrationRequired:
    return "Migration required";
  // Leaves the switch for the text below, which also serves a value outside the enumerators. With
  // no default case, a compiler can warn when a new enumerator is not handled.
  case IdentityProtection::ProviderUnavailable:
    break;
  }
  return "Protection provider unavailable";
}

// For id "work", key bytes 0a 1b 2c 3d, counts 2 and 3 and a private file this gives "work · key
// 0a1b2c3d… · 2-of-3 · Private session file + app-scoped signing broker".
std::string identity_detail(const IdentityEntry& identity) {
  return identity.id + " · key " + key_prefix(identity.key_bytes) + "… · " + std::to_string(identity.first_count) +
         "-of-" + std::to_string(identity.second_count) + " · " + std::string(protection_label(identity.protection));
}

WidgetBox identity_row(const IdentityEntry& identity, bool removal_pending) {
  kavo_ui::Column column;
  column.push(title_line(identity, removal_pending));
  column.push(boxed(kavo_ui::Text(identity_detail(identity)).with_size(detail_size).muted()));
  return boxed(std::move(column));
}

// The first caption is there even for an empty list, and the other two appear at most once however
// many identities match. The views point at constants, so they outlive the identities passed in.
std::vector<std::string_view> signing_protection_captions(const std::vector<IdentityEntry>& identities) {
  std::vector<std::string_view> captions{secret_service_preferred};
  if (any_protected_as(identities, IdentityProtection::PrivateFile)) {
    captions.push_back(private_file_fallback);
  }
  if (any_protected_as(identities, IdentityProtection::HardwareBacked)) {
    captions.push_back(hardware_backed);
  }
  return captions;
}

} // namespace settings::panes
