/*
 * Lays out a read-only page from one PrivacyFacts value and runs the pane that owns that value.
 * The constructor fills in what can be read at once. A sync with the seed pending starts a worker
 * for the disk and firewall answers, and later syncs poll for them. When they arrive, or when the
 * button's report changes, the pane asks for a rebuild and view() lays out all the cards again
 * from the facts. The report is shared: the button's handler writes to it, sync watches it and the
 * card shows its line.
 */
#include "panes/privacy/privacy_page.hpp"
#include "panes/privacy/make_privacy_pane.hpp"

#include "actions/control_button.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <os_actions/system_path.hpp>
#include <os_actions/tool_intent.hpp>
#include <settings_store/config_root.hpp>

namespace settings::panes {
namespace {

using kavo_ui::boxed;
using os_actions::privacy::MicMute;
using os_actions::privacy::PrivacyDevice;

// The page keeps the dark palette whatever the appearance.
const kavo_ui::Colors& palette() {
  // Built on the first call and kept, so the references handed out stay valid between calls and
  // rebuilds.
  static const kavo_ui::Colors colors = kavo_ui::Theme::dark().colors;
  return colors;
}

// The switch has no default, so a compiler can warn when a category is added without a color. The
// return after it covers a value outside the enumerators.
kavo_ui::Color category_color(GrantCategory category) {
  switch (category) {
  case GrantCategory::files:
    return palette().accent;
  case GrantCategory::camera:
  case GrantCategory::microphone:
    return palette().danger;
  case GrantCategory::screen_sharing:
    return palette().warning;
  case GrantCategory::remote_control:
    return palette().tones[1].fill;
  case GrantCategory::network:
    return palette().success;
  }
  return palette().accent;
}

// The unavailable case leaves the switch and shares the last return with values outside the
// enumerators, so both read like a probe without an answer.
std::string mute_label(MicMute mute) {
  switch (mute) {
  case MicMute::allowed:
    return "Listening allowed";
  case MicMute::muted:
    return "Muted";
  case MicMute::unavailable:
    break;
  }
  return std::string(probe_unavailable);
}

// The status has a presence flag for the camera but none used here for the microphone, whose
// presence is taken from its mute state. With switch state 0, a muted microphone reads "Present ·
// no kill switch reported", while one whose mute state is unavailable reads "Not available".
WidgetBox hardware_card(const os_actions::privacy::PrivacyStatus& status) {
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Camera", rfkill_state_label(status.camera_switch, status.camera_present)));
  rows.push_back(
      value_row("Microphone", rfkill_state_label(status.mic_switch, status.mic_mute != MicMute::unavailable)));
  rows.push_back(value_row("Microphone mute", mute_label(status.mic_mute)));
  return section_card("Privacy hardware", std::move(rows));
}

WidgetBox active_use_card(const os_actions::privacy::PrivacyStatus& status) {
  std::vector<WidgetBox> rows;
  for (const auto& use : status.active_uses) {
    // Each use gets its own row, so an application listed once for each device shows twice. A
    // device other than the camera is labelled as the microphone, so a third kind would need its
    // own case here.
    rows.push_back(
        value_row(use.display_name, use.device == PrivacyDevice::camera ? "Using camera" : "Using microphone"));
  }
  if (rows.empty()) {
    rows.push_back(caption_text("No application is using the camera or microphone now."));
  }
  return section_card("Active privacy use", std::move(rows));
}

// Secure Boot already has its text when the page is first built, so only the other two rows depend
// on facts.probes. Their placeholder is the same text a failed probe returns, so waiting and
// failing look alike.
WidgetBox security_card(const PrivacyFacts& facts) {
  // Until the probes answer, their rows say what the page cannot tell yet.
  const auto disk = facts.probes ? facts.probes->disk_encryption : std::string(probe_unavailable);
  const auto firewall = facts.probes ? facts.probes->firewall : std::string(probe_unavailable);
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Disk encryption", disk));
  rows.push_back(value_row("Secure Boot", facts.secure_boot));
  rows.push_back(value_row("Firewall", firewall));
  rows.push_back(caption_text("Detailed firewall policy belongs in Firewall; disk recovery and repartitioning belong "
                              "in Backups and Disks. This page reports their effective device state without copying "
                              "their editors."));
  return section_card("Device security", std::move(rows));
}

// The tool reports its own failures; one that cannot be opened is said here,
// beside the button, where nothing moves.
WidgetBox workspace_access_card(const SharedDeedReport& opening) {
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text("App access is scoped to the workspace where the app runs. This page only summarizes it "
                              "across workspaces; it cannot grant, revoke, or change workspace roles. Change access "
                              "in that workspace's Settings, where its people and roles are visible."));
  auto button =
      kavo_ui::Button(std::string(open_workspace_access_button), "Open current workspace access").with_size(248, 40);
  // The handler copies the shared pointer, so it still writes to the pane's own report after the
  // card that made it is replaced. The next sync notices the change and rebuilds the page, which
  // draws the new line beside the button.
  auto bound = control_button(std::move(button), [opening] {
    return opening->record(os_actions::tool_intent::open_tool(
                               os_actions::tool_intent::ToolIntent{os_actions::tool_intent::kind::workspace_access,
                                                                   os_actions::tool_intent::workspace_view::access,
                                                                   std::nullopt}),
                           workspace_access_opened,
                           workspace_access_not_opened);
  });
  rows.push_back(buttons_with_line(boxed(std::move(bound)), opening->line()));
  return section_card("Workspace access · read-only overview", std::move(rows));
}

// The spacer parts the description from the expiry badge. Only the category badge changes color
// with the grant; the expiry badge has one fill whatever its text.
WidgetBox grant_line(const GrantRow& row) {
  kavo_ui::Row line;
  line.push(color_badge(row.category_label, category_color(row.category)));
  line.push(horizontal_gap(10));
  line.push(boxed(kavo_ui::Text(row.description).with_size(12).with_color(palette().text_secondary)));
  line.push(boxed(kavo_ui::Spacer()));
  line.push(color_badge(row.expiry_label, palette().tones[2].fill));
  return boxed(std::move(line));
}

WidgetBox workspace_card(const WorkspaceGrants& workspace) {
  std::vector<WidgetBox> blocks;
  for (std::size_t i = 0; i < workspace.apps.size(); ++i) {
    const auto& app = workspace.apps[i];
    std::vector<WidgetBox> lines;
    lines.push_back(boxed(kavo_ui::Text(app.app_id).with_size(13).with_color(palette().text_primary)));
    for (const auto& row : app.rows) {
      lines.push_back(grant_line(row));
    }
    blocks.push_back(section_box(std::move(lines)));
    // A gap goes between applications but not after the last: three applications get two gaps.
    // Adding 1 to the index avoids subtracting from an unsigned size, which would wrap round at
    // zero.
    if (i + 1 < workspace.apps.size()) {
      blocks.push_back(vertical_gap(12));
    }
  }
  return section_card(workspace_title(workspace.name), std::move(blocks));
}

// Keeps three outcomes apart: no value means the record could not be read, an empty list means it
// was read and lists no grant, and otherwise there is a summary and a card for each workspace.
// Merging the first two would tell the user that no app has access when the page does not know.
// The first test must also come before the list is dereferenced.
void push_grants(std::vector<WidgetBox>& page, const WorkspaceAccess& access) {
  if (!access) {
    page.push_back(section_card("Workspace access status unavailable", [] {
      std::vector<WidgetBox> rows;
      rows.push_back(caption_text("Kavo could not load the current workspace access record, so it "
                                  "cannot verify whether any app has additional access."));
      rows.push_back(caption_text("Open current workspace access or try again after the desktop "
                                  "session has finished starting."));
      return rows;
    }()));
    return;
  }
  if (access->empty()) {
    std::vector<WidgetBox> rows;
    rows.push_back(caption_text("No app currently holds an out-of-sandbox grant. When you approve one at the "
                                "compositor's prompt, it appears here — grouped by workspace and app — with the access "
                                "it covers and how long it lasts."));
    rows.push_back(vertical_gap(2));
    rows.push_back(caption_text(
        "Nothing here means nothing is granted: apps see only their own workspace until you say otherwise."));
    page.push_back(section_card("No workspace access grants", std::move(rows)));
    return;
  }
  page.push_back(boxed(kavo_ui::Text(grant_summary(*access)).with_size(11).with_color(palette().text_secondary)));
  for (const auto& workspace : *access) {
    page.push_back(workspace_card(workspace));
  }
}

} // namespace

// Leaves facts.probes empty, which is what marks the pane as still probing. The disk and firewall
// commands must stay out of here: up to four run in turn with a limit of 5 seconds each, so the
// window could stall for about 20 seconds.
PrivacyFacts load_privacy_facts(const std::filesystem::path& efivars) {
  PrivacyFacts facts;
  facts.status = os_actions::privacy::get_privacy_status();
  facts.secure_boot = secure_boot_state(efivars);
  facts.access = load_workspace_access(settings_store::config_root());
  return facts;
}

std::unique_ptr<kavo_ui::Widget> privacy_page_content(const PrivacyFacts& facts, const SharedDeedReport& opening) {
  std::vector<WidgetBox> page;
  page.push_back(section_card("This device", [] {
    std::vector<WidgetBox> rows;
    rows.push_back(
        caption_text("Privacy hardware and security status apply to this device and your sign-in. They do not "
                     "change who can access a shared workspace or what an app may do there."));
    return rows;
  }()));
  page.push_back(hardware_card(facts.status));
  page.push_back(active_use_card(facts.status));
  page.push_back(security_card(facts));
  page.push_back(workspace_access_card(opening));
  // Appends straight to the page because the number of blocks varies: one card when there is
  // nothing to list, otherwise the summary line and then the workspaces.
  push_grants(page, facts.access);
  page.push_back(section_card("Where enforcement happens", [] {
    std::vector<WidgetBox> rows;
    rows.push_back(
        caption_text("These grants are enforced by the compositor (file access, collaboration, devices) and by "
                     "the FUSE mount, not by this panel. This is a read-only view of the list they apply; "
                     "revoke a grant in Workspace Settings for the workspace that owns it."));
    return rows;
  }()));
  return section_box_wide(std::move(page));
}

// The facts are read while the pane is being constructed, so the first view already has them. A
// given folder replaces the system one for the Secure Boot lookup only.
PrivacyPane::PrivacyPane(std::optional<std::filesystem::path> efivars)
    : facts(load_privacy_facts(efivars ? *efivars : os_actions::system_path(efivars_folder))) {
}

void PrivacyPane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  if (seed_pending) {
    // The probes start with the first sync, through the starter the pane
    // has by then.
    seed_pending = false;
    // The sender moves into the worker, so the pane keeps no sending end. If the worker ends
    // without an answer, the receiver can then report a disconnection instead of looking empty for
    // ever. The last argument turns a worker fault into an ordinary answer with both rows
    // unavailable.
    auto [sender, receiver] = channel::make_channel<SecurityProbes>();
    probe_results.emplace(std::move(receiver));
    workers.start("settings-security-probe", std::move(sender), run_security_probes, [](const WorkerFault&) {
      return SecurityProbes{std::string(probe_unavailable), std::string(probe_unavailable)};
    });
  }
  take_probes();
  if (opening->take_changed()) {
    request_rebuild();
  }
  // Comes last, so a rebuild requested by either check above is already pending when the content
  // is synced.
  sync_content(document, context);
}

// Polls without blocking. There is no receiver before the worker starts or after its answer is
// taken, and then nothing happens.
void PrivacyPane::take_probes() {
  if (!probe_results) {
    return;
  }
  auto received = probe_results->try_recv();
  if (received) {
    facts.probes = std::move(*received);
  } else if (received.error() == channel::TryRecvError::disconnected) {
    // A lost worker must also fill in the probes: while they are empty, needs_idle_sync() stays
    // true and the window would keep syncing for an answer that cannot come.
    facts.probes = SecurityProbes{std::string(probe_unavailable), std::string(probe_unavailable)};
  } else {
    return;
  }
  // Dropping the receiver makes this a one-time step, so later syncs return at the top and do not
  // ask for another rebuild.
  probe_results.reset();
  request_rebuild();
}

std::unique_ptr<kavo_ui::Widget> PrivacyPane::view() const {
  return privacy_page_content(facts, opening);
}

// The pane is moved into its box before any sync, so no worker or receiver exists yet at that
// point.
std::unique_ptr<kavo_ui::Widget> make_privacy_pane(const PaneCells&) {
  return boxed(PrivacyPane());
}

} // namespace settings::panes
