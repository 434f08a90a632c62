/*
 * Draws two cards from one shared pairing state. Since that state describes a single pairing, its
 * `personal` flag decides which card's button shows progress or an approval, while the other card
 * keeps its idle label. The button's label, enabled state and neighbouring Cancel are all derived
 * from the same view on each build, and nothing is stored here.
 */
#include "panes/device_mesh/pairing_cards.hpp"

#include "panes/device_mesh/mesh_controls.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <array>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

constexpr std::string_view pairing_label = "Pairing…";
constexpr double candidate_button_gap = 8.0;

// Running is tested before the candidate, so a candidate still held while a pairing runs reads as
// "Pairing…". With personal true and a candidate found, the personal card asks for approval and
// the server card still says "Pair home server".
std::string button_label(const PairingView& pairing, bool personal, std::string_view idle) {
  if (pairing.running && pairing.personal == personal) {
    return std::string(pairing_label);
  }
  if (pairing.candidate && pairing.personal == personal) {
    return approve_label(*pairing.candidate);
  }
  return std::string(idle);
}

// The id and action key depend on the card and not on the stage, so starting a discovery and
// approving its result arrive through the same key. Both cards' buttons are disabled while either
// kind of pairing runs.
WidgetBox pairing_button(const PairingView& pairing, bool personal) {
  const auto id = personal ? personal_button_id : server_button_id;
  const auto key = personal ? approve_personal_device_key : approve_enrollment_key;
  const std::string_view idle = personal ? "Add device" : "Pair home server";
  const std::array<std::string_view, 2> labels = {idle, pairing_label};
  kavo_ui::Button button(std::string(id), button_label(pairing, personal, idle), std::string(key));
  // A found device's name is not known before it is found: only its
  // approval may widen the button.
  button.with_enabled(!pairing.running).with_labels(labels);
  if (!pairing.running && pairing.candidate && pairing.personal == personal) {
    // The approval of a found device is read before it is pressed.
    button.arms_after_shown();
  }
  return boxed(std::move(button));
}

// While a found device waits for its approval, its Cancel stands before it:
// the approval ends the title line where the button pressed stood.
WidgetBox pairing_buttons(const PairingView& pairing, bool personal) {
  // The negation of the approval stage: with a pairing running, no candidate, or a candidate of
  // the other kind, the button stands alone without a Cancel.
  if (pairing.running || !pairing.candidate || pairing.personal != personal) {
    return pairing_button(pairing, personal);
  }
  kavo_ui::Row row = kavo_ui::Row().with_gap(candidate_button_gap);
  row.push(boxed(kavo_ui::Button(std::string(cancel_candidate_id), "Cancel", std::string(cancel_candidate_key))));
  row.push(pairing_button(pairing, personal));
  return boxed(std::move(row));
}

} // namespace

WidgetBox personal_pairing_card(const PairingView& pairing) {
  auto rows = widget_list(
      caption_text("On the new device, choose Use my existing Kavo identity. Compare the nearby six-digit code, then "
                   "approve it here. Your open workspaces and trusted home peers appear automatically."));
  // An empty status line is left out unless a pairing runs or a candidate waits. The `personal`
  // test below keeps the outcome of a home-server pairing off this card.
  const bool shows_line =
      pairing.running || pairing.candidate || (pairing.status_line && !pairing.status_line->empty());
  return card_with_line("Add a personal device",
                        pairing.personal && shows_line ? pairing.status_line : std::nullopt,
                        section_box(std::move(rows)),
                        pairing_buttons(pairing, true));
}

WidgetBox home_server_pairing_card(const PairingView& pairing) {
  auto rows = widget_list(caption_text("Choose Pair home server while your new Kavo server is starting. It receives "
                                       "its identity and full-sync setup automatically."));
  if (pairing.paired_server_count != 0) {
    rows.push_back(value_row("Paired home servers", std::to_string(pairing.paired_server_count)));
  }
  // The prefix test ties this card to the wording of the status text: a line that no longer begins
  // with "Home server" would show here only during a pairing or with server_outcome_shown set.
  const bool shows_line = pairing.running || pairing.server_outcome_shown ||
                          (pairing.status_line && pairing.status_line->starts_with("Home server"));
  return card_with_line("Home server or NAS",
                        shows_line ? pairing.status_line : std::nullopt,
                        section_box(std::move(rows)),
                        pairing_buttons(pairing, false));
}

} // namespace settings::panes
