/*
 * Assembles the contracts that action specs carry: tags, markers and, for contract_tags alone, a
 * schema. Each call builds a fresh contract from the constants in the header, so a caller may
 * change its result without affecting others.
 */
#include "actions/action_contracts.hpp"

#include <string>

namespace settings {

kavo_actions::ActionContract contract_tags(std::span<const std::string_view> tags) {
  kavo_actions::ActionContract contract;
  contract.tags.reserve(tags.size());
  for (std::string_view tag : tags) {
    contract.tags.emplace_back(tag);
  }
  nlohmann::ordered_json schema = nlohmann::ordered_json::object();
  schema["type"] = "string";
  contract.schema = std::move(schema);
  contract.markers = device_local_markers;
  return contract;
}

kavo_actions::ActionContract contract_tags(std::initializer_list<std::string_view> tags) {
  // The span borrows the list's array, which lives until the caller's full expression ends, long
  // enough for this call.
  return contract_tags(std::span<const std::string_view>(tags.begin(), tags.size()));
}

kavo_actions::ActionContract agent_provider_contract() {
  kavo_actions::ActionContract contract;
  contract.tags = {"device-local", "agent-provider"};
  contract.markers = device_local_markers;
  return contract;
}

kavo_actions::ActionContract setting_contract() {
  kavo_actions::ActionContract contract;
  contract.tags = {std::string(setting_tag_configuration), std::string(setting_tag_system_setting)};
  contract.markers = setting_markers;
  return contract;
}

} // namespace settings
