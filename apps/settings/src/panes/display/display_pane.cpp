// The Displays pane's state: construction, the builder
// steps, the probed outputs, and the outcome of the running display
// operation.

#include "panes/display/display_pane.hpp"
#include "panes/display/make_display_pane.hpp"

#include "operations/operation_json.hpp"
#include "operations/operation_text.hpp"
#include "pane_lists/list_orders.hpp"
#include "prefs/settings_document.hpp"
#include "section_list/settings_section.hpp"

#include <kavo_ui/widgets/support.hpp>
#include <settings_store/display_snapshot.hpp>

#include <algorithm>
#include <system_error>

namespace settings::panes {
namespace {

namespace hw = settings_store::hardware;

constexpr std::string_view built_in_label = "Built-in display";
// The first output sits at the origin, each next one this far to the right.
constexpr std::int32_t default_output_width = 1920;

// Copies one probed descriptor into the pane's own record, so the snapshot need not outlive the
// list. The title of a built-in panel is the fixed label, while display_name keeps the probed name
// or, when that is empty, the connector.
DisplayOutput output_of(const hw::OutputDescriptor& descriptor) {
  DisplayOutput output;
  output.display_name = output_display_name(descriptor.name, descriptor.connector);
  output.title = descriptor.built_in ? std::string(built_in_label) : output.display_name;
  if (auto qualifier = descriptor.card_qualifier()) {
    output.title += " · " + *qualifier;
  }
  output.connector = descriptor.connector;
  output.modes = descriptor.modes;
  output.color_profile_ids = descriptor.color_profile_ids;
  output.color_profiles = descriptor.color_profiles;
  output.hdr_detail = descriptor.hdr_detail;
  output.vrr_detail = descriptor.vrr_detail;
  output.current_mode = descriptor.current_mode;
  output.built_in = descriptor.built_in;
  output.hdr_available = descriptor.hdr_available;
  output.hdr_detected = descriptor.hdr_detected;
  output.vrr_available = descriptor.vrr_available;
  output.vrr_detected = descriptor.vrr_detected;
  return output;
}

} // namespace

// Names the handler that answers an operation. finish_operation and record_of compare it with
// their own handler, so one handler cannot answer an operation meant for another. Types not named
// here count as staging, which is where the changes to a single output end up.
DisplayHandler display_handler_of(const DisplayOperation& operation) {
  using namespace display_operation;
  return std::visit(
      [](const auto& variant) {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, SetBrightness>) {
          return DisplayHandler::brightness;
        } else if constexpr (std::is_same_v<T, SetAutoBrightness>) {
          return DisplayHandler::auto_brightness;
        } else if constexpr (std::is_same_v<T, SetNightLight>) {
          return DisplayHandler::night_light;
        } else if constexpr (std::is_same_v<T, SetNightLightTemperature>) {
          return DisplayHandler::warmth;
        } else if constexpr (std::is_same_v<T, SetScale>) {
          return DisplayHandler::scale;
        } else if constexpr (std::is_same_v<T, Apply> || std::is_same_v<T, Confirm> || std::is_same_v<T, Revert>) {
          return DisplayHandler::transaction;
        } else {
          return DisplayHandler::staging;
        }
      },
      operation);
}

DisplayPane::DisplayPane() : dispatcher(os_actions::real_dispatcher()) {
  outputs = load_display_outputs();
  prefs = SettingsPrefs::load().display;
  config = hw::DisplayConfig::load();
  // A transaction stored before the pane existed has been reported already.
  transaction = hw::DisplayTransaction::load();
  if (transaction) {
    // Remembering state and id marks this transaction as already known, while its countdown is
    // still shown below if it has one.
    last_transaction = std::pair(transaction->state, transaction->id);
    show_countdown(display_countdown(transaction, hw::unix_ms()));
  }
}

DisplayPane&& DisplayPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

DisplayPane&& DisplayPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  // An earlier page's changes still running: this page shows them, then
  // their result.
  const std::string owner = displays_section_id();
  // There is one slot for each kind of change, so if several were still running under this owner,
  // the last one returned would be kept. The owner id must be the one hold_brightness_change
  // gives, or a new page would not find them.
  for (auto& held : operations->running_of<BrightnessChange, BrightnessAnswer>(owner)) {
    brightness_change = std::move(held);
  }
  for (auto& held : operations->running_of<TransactionChange, TransactionEnd>(owner)) {
    transaction_step = std::move(held);
  }
  return std::move(*this);
}

DisplayPane&& DisplayPane::with_staging(std::shared_ptr<StagedDisplay> kept) && {
  // A null pointer leaves the pane with the staging it already has, so the step can be called
  // without any kept state.
  if (kept) {
    staging = std::move(kept);
  }
  return std::move(*this);
}

// Reads the running operation back from its text. Empty when no status is attached, nothing is
// running, the text belongs to another kind of operation, or the part after the prefix cannot be
// read.
std::optional<DisplayOperation> DisplayPane::running_operation() const {
  if (!status_attached) {
    return std::nullopt;
  }
  const auto running = running_operation_text();
  if (!running) {
    return std::nullopt;
  }
  const std::string_view text = *running;
  const std::string prefix = std::string(display_operation::kind) + ":";
  // The colon is part of the prefix, so a kind whose name merely begins with this one does not
  // match.
  if (!text.starts_with(prefix)) {
    return std::nullopt;
  }
  auto operation = read_operation<DisplayOperation>(text.substr(prefix.size()));
  return operation ? std::optional(std::move(*operation)) : std::nullopt;
}

// Does nothing unless the running operation belongs to this handler. A control moved by hand, with
// no operation behind it, can therefore go through the same code without answering anything.
void DisplayPane::finish_operation(DisplayHandler handler, OperationResult outcome) const {
  auto running = running_operation();
  if (!running || display_handler_of(*running) != handler) {
    return;
  }
  // The running text is passed on as it stands, not rebuilt from the parsed operation, so it still
  // matches the record it came from.
  publish(*running_operation_text(), std::move(outcome));
}

void DisplayPane::publish(const std::string& operation_text, OperationResult outcome) const {
  // The class name is needed because the pane's own finish_operation, which takes a handler, hides
  // this one.
  PaneFrame::finish_operation(operation_text, std::move(outcome));
}

// The record a held change will answer when it ends. With no matching operation it is
// no_operation, so the change still runs but has nothing to answer.
OperationId DisplayPane::record_of(DisplayHandler handler) const {
  auto running = running_operation();
  if (!running || display_handler_of(*running) != handler) {
    return no_operation;
  }
  return answering(*running_operation_text());
}

std::string displays_section_id() {
  return std::string(SettingsSection(SettingsSection::displays).id());
}

std::vector<DisplayOutput> load_display_outputs() {
  auto snapshot = hw::DisplayHardwareSnapshot::load();
  // No snapshot gives an empty list, the same result as a snapshot without outputs.
  if (!snapshot) {
    return {};
  }
  std::vector<DisplayOutput> outputs;
  for (const auto& descriptor : snapshot->outputs) {
    outputs.push_back(output_of(descriptor));
  }
  // Outputs that compare equal keep their snapshot order. That keeps their index steady between
  // loads of the same snapshot, and the default entry depends on the index.
  std::ranges::stable_sort(outputs, display_output_order);
  return outputs;
}

std::string display_output_key(std::string_view connector, std::string_view field) {
  return "display.output." + std::string(connector) + "." + std::string(field);
}

// The entry for an output the configuration does not mention. Index 0 is primary at x 0; index 2
// is not primary and sits at x 3840, whatever the real widths of the outputs before it.
hw::OutputConfig display_output_entry_or_default(std::size_t index) {
  hw::OutputConfig entry;
  entry.primary = index == 0;
  entry.x = static_cast<std::int32_t>(index) * default_output_width;
  return entry;
}

std::optional<std::filesystem::file_time_type> snapshot_modification_time() {
  auto path = hw::display_snapshot_path();
  if (!path) {
    return std::nullopt;
  }
  std::error_code error;
  // With the error code a missing or unreadable file gives no exception; it ends as an empty
  // result, just like a missing path.
  auto time = std::filesystem::last_write_time(*path, error);
  return error ? std::nullopt : std::optional(time);
}

std::unique_ptr<kavo_ui::Widget> make_display_pane(const PaneCells& cells) {
  // The steps all work on one temporary pane, which lives until the end of this statement and is
  // handed to boxed as an rvalue.
  return kavo_ui::boxed(DisplayPane()
                            .with_requests(cells.device_local_requests)
                            .with_status(cells.held_operations)
                            .with_staging(cells.staged_display));
}

} // namespace settings::panes
