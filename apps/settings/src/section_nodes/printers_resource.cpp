/*
 * Builds the Printers node from two lists that are read separately, the print queues and the print
 * jobs. The section gets its two general actions first, then a child for each queue and each job
 * up to the live-node limit. Every action goes through one helper, which encodes the operation at
 * build time with the queue name or job id already in it, so these actions take no choice from the
 * user.
 */
#include "section_nodes/printers_resource.hpp"

#include "actions/action_specs.hpp"
#include "section_nodes/section_nodes.hpp"

#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::Resource;

using kavo_actions::ActionSpec;
namespace op = printer_operation;

const std::vector<std::string_view> printer_tags = {"device-local", "printers"};
const std::vector<std::string_view> queue_tags = {"device-local", "printers", "live-queue"};
const std::vector<std::string_view> job_tags = {"device-local", "printers", "live-job"};

// Spelled out as an enum so that a call shows which action destroys something.
enum class Removal { kept, destructive };

// Takes the node by value and returns it, so calls chain by moving: a caller must assign the
// result back, as the node it passed in has been moved from.
Resource with_printer_action(Resource node,
                             std::string_view id,
                             std::string label,
                             const PrinterOperation& operation,
                             const std::vector<std::string_view>& tags = printer_tags,
                             Removal removal = Removal::kept) {
  auto spec = printer_operation_spec(id, std::move(label), operation, tags);
  // An operation that cannot be encoded leaves its action out.
  if (!spec) {
    return node;
  }
  // The destructive mark wraps the finished spec, so it changes neither the operation nor the
  // tags.
  return Resource::with_action(
      std::move(node), removal == Removal::destructive ? ActionSpec::destructive(std::move(*spec)) : std::move(*spec));
}

// The queue name serves as title, as part of the id and as the target of each operation: "office"
// gives "settings.printer:office".
Resource queue_node(const os_actions::printing::PrintQueue& queue) {
  auto node = new_resource_owned("settings.printer:" + queue.name, "settings.printer", queue.name);
  node = with_printer_action(
      std::move(node), "set-default", "Set as default printer", op::SetDefault{queue.name}, queue_tags);
  // Exactly one of the two is published. Only a paused queue offers "enable"; a queue in another
  // state offers "pause".
  node = queue.state == os_actions::printing::QueueState::paused
             ? with_printer_action(
                   std::move(node), "enable", "Enable printer", op::SetEnabled{queue.name, true}, queue_tags)
             : with_printer_action(
                   std::move(node), "pause", "Pause printer", op::SetEnabled{queue.name, false}, queue_tags);
  return with_printer_action(
      std::move(node), "remove", "Remove printer", op::Remove{queue.name}, queue_tags, Removal::destructive);
}

// Both actions are published whatever the job's state, and the job id doubles as the title.
Resource job_node(const os_actions::printing::PrintJob& job) {
  auto node = new_resource_owned("settings.print-job:" + job.id, "settings.print-job", job.id);
  node = with_printer_action(std::move(node), "cancel", "Cancel print job", op::CancelJob{job.id}, job_tags);
  return with_printer_action(std::move(node), "retry", "Retry print job", op::RetryJob{job.id}, job_tags);
}

} // namespace

Resource printers_section(const std::expected<std::vector<os_actions::printing::PrintQueue>, std::string>& queues,
                          const std::expected<std::vector<os_actions::printing::PrintJob>, std::string>& jobs) {
  auto node = section_node(SettingsSection::printers);
  node = with_printer_action(std::move(node), "refresh", "Refresh printers", op::Refresh{});
  node = with_printer_action(std::move(node), "discover", "Find network printers", op::Discover{});
  // An unread list is skipped without a message in the node, and the other list is still
  // published.
  if (queues) {
    for (const auto& queue : first_entries(*queues)) {
      node = Resource::with_child(std::move(node), queue_node(queue));
    }
  }
  if (jobs) {
    // The limit counts for each list by itself, so 300 queues and 300 jobs give 256 children of
    // each kind.
    for (const auto& job : first_entries(*jobs)) {
      node = Resource::with_child(std::move(node), job_node(job));
    }
  }
  return node;
}

// Reads the device on every call; the overload above works on given lists and touches no device.
Resource printers_section() {
  return printers_section(os_actions::printing::queues(), os_actions::printing::jobs());
}

} // namespace settings
