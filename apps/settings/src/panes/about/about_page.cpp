/*
 * Builds the About page from device facts read when the pane is made, while a worker reads the
 * identity. A sync collects the worker's answer and checks the backup report, asking for a rebuild
 * when either has news; view() then builds the page from the pane's fields. The backup button and
 * the pane share one report object, which is how the outcome of a click reaches a later sync.
 */
#include "panes/about/about_page.hpp"
#include "panes/about/make_about_pane.hpp"

#include "actions/control_button.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "workers/writes_in_progress.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/icon_widget.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <os_actions/tool_intent.hpp>
#include <runtime_identity/unix.hpp>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

// The Displays section's icon in the sidebar.
constexpr std::uint8_t device_icon = 9;

// The two names form a column of their own, so that the icon stands beside both.
WidgetBox device_card(const ThisDevice& device) {
  kavo_ui::Column names;
  names.push(boxed(kavo_ui::Text(device.hostname).with_size(20)));
  names.push(vertical_gap(3));
  names.push(boxed(kavo_ui::Text(device.os_name).with_size(12)));
  kavo_ui::Row row;
  row.push(boxed(kavo_ui::IconWidget(device_icon).with_size(34).with_padding(2)));
  row.push(horizontal_gap(14));
  row.push(boxed(std::move(names)));
  row.push(boxed(kavo_ui::Spacer()));
  return boxed(kavo_ui::Card(boxed(std::move(row))));
}

// Both rows are present in either state, so the card keeps its shape when the identity arrives.
// Only a finished read can lead to "Not connected".
WidgetBox identity_card(const ThisDevice& device, bool identity_read) {
  std::vector<WidgetBox> rows;
  if (identity_read) {
    rows.push_back(value_row("Person", device.identity_name.value_or("Not connected")));
    // Without a key this is a code made from the host name, so the row has a text even when no
    // identity loaded.
    rows.push_back(value_row("Identity", identity_code(device)));
  } else {
    rows.push_back(value_row("Person", std::string(identity_loading_text)));
    rows.push_back(value_row("Identity", std::string(identity_loading_text)));
  }
  rows.push_back(caption_text("This is the identity selected for the current workspace. Apps receive its public "
                              "profile; private signing material stays outside the sandbox."));
  return section_card("Workspace identity", std::move(rows));
}

// The backup tool reports the backup's own failures; a tool that cannot be
// opened is said here, beside the button, where nothing moves.
WidgetBox backup_card(const SharedDeedReport& backup) {
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text("Create an encrypted portable copy of your identity. Kavo asks for a passphrase, lets "
                              "you choose where to save it, and verifies the copy before confirming success."));
  auto button = kavo_ui::Button(std::string(identity_backup_button), "Create encrypted backup…").with_size(236, 40);
  // The handler captures its own copy of the shared report, so the report stays alive when a
  // rebuild replaces this button.
  auto bound = control_button(std::move(button), [backup] {
    return backup->record(os_actions::tool_intent::open_tool(os_actions::tool_intent::ToolIntent{
                              os_actions::tool_intent::kind::identity_backup, std::nullopt, std::nullopt}),
                          backup_opened,
                          backup_not_opened);
  });
  // The line is read while the page is being built, so a new outcome needs a rebuild to show.
  rows.push_back(buttons_with_line(boxed(std::move(bound)), backup->line()));
  return section_card("Identity backup", std::move(rows));
}

} // namespace

// Uses its arguments alone, so the page can be built without a pane. The system's name appears
// twice, under the host name and in the System card.
std::unique_ptr<kavo_ui::Widget>
about_page_content(const ThisDevice& device, const SharedDeedReport& backup, bool identity_read) {
  std::vector<WidgetBox> page;
  page.push_back(device_card(device));
  page.push_back(identity_card(device, identity_read));
  page.push_back(backup_card(backup));
  std::vector<WidgetBox> system;
  system.push_back(value_row("OS", device.os_name));
  system.push_back(value_row("Kernel", device.kernel));
  system.push_back(value_row("Architecture", device.architecture));
  system.push_back(value_row("Uptime", device.uptime));
  page.push_back(section_card("System", std::move(system)));
  std::vector<WidgetBox> hardware;
  hardware.push_back(value_row("Processor", device.processor));
  hardware.push_back(value_row("Memory", device.memory));
  page.push_back(section_card("Hardware", std::move(hardware)));
  return section_box_wide(std::move(page));
}

// The identity fields may still be empty here, since the first sync starts their read.
AboutPane::AboutPane(ThisDevice read) : device(std::move(read)) {
}

// Both checks come before sync_content, so a rebuild they call for has been requested by the time
// the content is synced.
void AboutPane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  take_identity_read();
  if (backup->take_changed()) {
    request_rebuild();
  }
  sync_content(document, context);
}

// Called on each sync but starts the read once: awaited() prevents a second start while an answer
// is due, and identity_read does so after it has been taken.
void AboutPane::take_identity_read() {
  if (!identity_read && !identity_reading.awaited()) {
    // Started with the first sync, through the starter the pane has by then.
    auto job = [held = hold_writes(runtime_identity::unix::default_identity_files())] {
      return load_device_identity();
    };
    // Without a worker the page shows no identity, as when none loads.
    identity_reading.start(
        workers, "kavo-about-identity", std::move(job), [](const WorkerFault&) { return DeviceIdentity{}; });
  }
  // An empty identity counts as an answer too: the rows change from the loading text to their
  // fallbacks, and no further read is tried.
  if (auto identity = identity_reading.take([] { return DeviceIdentity{}; })) {
    take_identity(device, std::move(*identity));
    // This also makes needs_idle_sync() answer false.
    identity_read = true;
    request_rebuild();
  }
}

std::unique_ptr<kavo_ui::Widget> AboutPane::view() const {
  return about_page_content(device, backup, identity_read);
}

// Only the system's text files are read here. The identity is left to the worker, since loading it
// could write to disk while the pane is being made.
std::unique_ptr<kavo_ui::Widget> make_about_pane(const PaneCells&) {
  return boxed(AboutPane(load_device_facts(system_device_files())));
}

} // namespace settings::panes
