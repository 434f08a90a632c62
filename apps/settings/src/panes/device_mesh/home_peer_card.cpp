/*
 * Draws one home server's card and turns presses on it into relay administration commands. The two
 * sides meet in the state document: the card binds its entry and buttons to keys made by
 * home_peer_key, and take_home_peer_presses reads those same keys for each server in the list. The
 * set of pending removals is what makes removal take two presses; the handler changes it and asks
 * for a rebuild, and the card draws the state it is handed.
 */
#include "panes/device_mesh/home_peer_card.hpp"

#include "actions/state_values.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
#include "panes/device_mesh/mesh_controls.hpp"
#include "state/local_state.hpp"
#include "text/unicode_text.hpp"

#include <kavo_relay/home_peer.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <array>
#include <span>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

// Asked, confirming: the button keeps one width whatever it says.
constexpr std::array<std::string_view, 2> peer_remove_labels = {"Remove server", "Revoke & remove"};

WidgetBox peer_button(std::string_view field,
                      const HomePeerRegistration& peer,
                      std::string_view label,
                      std::span<const std::string_view> labels = {}) {
  const auto key = home_peer_key(field, peer.device_node_id);
  return boxed(kavo_ui::Button(key, std::string(label), key).with_labels(labels));
}

} // namespace

// The node id in the key keeps the entries of two servers apart. For field "rename" and node "n1"
// the key is "device_mesh.home_peer.rename.n1.edit".
std::string home_peer_key(std::string_view field, std::string_view node) {
  return "device_mesh.home_peer." + std::string(field) + "." + std::string(node) + ".edit";
}

void seed_home_peer(kavo_ui::StateDocument& document, const HomePeerRegistration& peer) {
  put_state_string(document, home_peer_key(home_peer_field::name, peer.device_node_id), peer.label);
  for (auto field : {home_peer_field::rename, home_peer_field::remove, home_peer_field::cancel_remove}) {
    put_state(document, home_peer_key(field, peer.device_node_id), false);
  }
}

std::string removal_warning(std::string_view label) {
  return "Review the file-copy warning, then choose Revoke & remove to stop " + std::string(label) + " permanently";
}

// A rename or a confirmed removal pressed while another administration
// command runs stays pressed until that command has ended, so the user's
// command follows the check instead of being lost.
void DeviceMeshPane::take_home_peer_presses(kavo_ui::StateDocument& document) {
  // The loop walks a copy, so peer and node stay valid even if home_peers is replaced meanwhile,
  // as show_admin_end does.
  const auto peers = home_peers;
  for (const auto& peer : peers) {
    const auto& node = peer.device_node_id;
    const auto rename_key = home_peer_key(home_peer_field::rename, node);
    // The order of the two tests matters: while a command runs the flag is not taken, so the press
    // survives. If two servers have a rename pressed, the first one's command sets admin_step and
    // the second waits for a later pass.
    if (!admin_step && take_state_flag(document, rename_key)) {
      auto name = state_text_at(document, home_peer_key(home_peer_field::name, node));
      // A missing or invalid name uses up the press without running a command.
      if (name && kavo_relay::home_peer::valid_home_peer_label(*name)) {
        run_relay_admin(peer, home_peer_command::rename, std::string(trim_white_space(*name)));
      }
    }
    const auto cancel_key = home_peer_key(home_peer_field::cancel_remove, node);
    // Cancelling needs no check of admin_step, as it starts no command. It comes before the
    // removal: with both pressed in one pass, the node is erased first, confirming is false, and
    // the removal press only asks again.
    if (take_state_flag(document, cancel_key)) {
      remove_pending.erase(node);
      request_rebuild();
    }
    const auto remove_key = home_peer_key(home_peer_field::remove, node);
    const bool confirming = remove_pending.contains(node);
    // A first press is taken even during a command, because it only shows the warning. The
    // confirming press is left in the document by the short circuit.
    if ((confirming && admin_step) || !take_state_flag(document, remove_key)) {
      continue;
    }
    if (confirming) {
      // The mark goes before the command starts, so after a failed removal the user has to press
      // twice again. run_relay_admin asks for the rebuild itself.
      remove_pending.erase(node);
      run_relay_admin(peer, home_peer_command::remove, std::nullopt);
    } else {
      remove_pending.insert(node);
      status_line = removal_warning(peer.label);
      request_rebuild();
    }
  }
}

WidgetBox home_peer_card(const HomePeerRegistration& peer, std::string_view status, bool remove_pending) {
  const auto& node = peer.device_node_id;
  const auto name_key = home_peer_key(home_peer_field::name, node);
  kavo_ui::TextInput name;
  name.with_id(name_key)
      .with_on_change_path(name_key)
      .with_placeholder(peer.label)
      .with_max_characters(kavo_relay::home_peer::home_peer_label_limit);
  const auto badge = peer_badge(status);
  auto rows = widget_list(
      described_setting_row("Name", "Name this home server", boxed(std::move(name))),
      described_setting_row(
          "Apply name", "Updates the authenticated home server", peer_button(home_peer_field::rename, peer, "Rename")),
      described_setting_row("Availability", status, tone_badge(badge.label, static_cast<std::uint8_t>(badge.tone))));
  if (remove_pending) {
    rows.push_back(described_setting_row(
        "Files are not remotely erased",
        "Revoking stops this server receiving new changes. Make sure another device has any files whose only full "
        "copy is here.",
        peer_button(home_peer_field::cancel_remove, peer, "Cancel")));
  }
  // Both forms of the button use the same remove key; the handler tells the first press from the
  // second by its set of pending removals, not by the key.
  return card_box_with_description(
      peer.label,
      remove_pending
          ? confirm_button(home_peer_key(home_peer_field::remove, node), peer_remove_labels[1], peer_remove_labels)
          : peer_button(home_peer_field::remove, peer, peer_remove_labels[0], peer_remove_labels),
      section_box(std::move(rows)));
}

} // namespace settings::panes
