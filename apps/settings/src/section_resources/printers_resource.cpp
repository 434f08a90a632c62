/*
 * Builds the printers node with its refresh and discover actions, each encoded as a printer
 * operation and attached only if the encoding succeeds.
 */
#include "section_resources/printers_resource.hpp"

#include "actions/action_specs.hpp"
#include "section_resources/section_nodes.hpp"

#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::Resource;

// Filled during static initialisation, so printers_section must not be called from the static
// initialiser of another source file, which might run first.
const std::vector<std::string_view> printer_tags = {"device-local", "printers"};

Resource with_printer_action(Resource node, std::string_view id, std::string label, PrinterOperation operation) {
  auto spec = printer_operation_spec(id, std::move(label), operation, printer_tags);
  // An operation that cannot be encoded leaves its action out.
  if (!spec) {
    return node;
  }
  return Resource::with_action(std::move(node), std::move(*spec));
}

} // namespace

Resource printers_section() {
  auto node = section_node(SettingsSection::printers);
  node = with_printer_action(std::move(node), "refresh", "Refresh printers", printer_operation::Refresh{});
  return with_printer_action(std::move(node), "discover", "Find network printers", printer_operation::Discover{});
}

} // namespace settings
