/*
 * Describes changes to hosted providers as plain structs under one std::variant, with no behaviour
 * of their own. Whoever receives the variant picks the active alternative and reads its fields,
 * which are strings, a flag and one optional. The static info beside the fields repeats their
 * names in declaration order, so a new field needs its name added at the same position.
 */
#pragma once
// `AgentProviderOperation`: hosted model providers: served by the application itself, outside the device-local runner.

#include "operations/operation_model.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace settings::agent_provider_operation {

inline constexpr std::string_view kind = "settings.agent-provider-operation";

// Takes a protocol but no id, since the request does not choose the identifier of the provider it
// adds.
struct Add {
  static constexpr auto info = variant_info("Add", "protocol");
  std::string protocol;
};
struct SetProtocol {
  static constexpr auto info = variant_info("SetProtocol", "id", "protocol");
  std::string id;
  std::string protocol;
};
struct SetEnabled {
  static constexpr auto info = variant_info("SetEnabled", "id", "enabled");
  std::string id;
  bool enabled = false;
};
struct Remove {
  static constexpr auto info = variant_info("Remove", "id");
  std::string id;
};
struct SetDefault {
  static constexpr auto info = variant_info("SetDefault", "id");
  std::string id;
};
struct SetDetails {
  static constexpr auto info = variant_info("SetDetails", "id", "label", "endpoint", "model");
  std::string id;
  std::string label;
  std::string endpoint;
  // No value is distinct from an empty string here, a difference that label and endpoint cannot
  // express.
  std::optional<std::string> model;
};

using operation_detail::operator==;

} // namespace settings::agent_provider_operation

namespace settings {

using AgentProviderOperation = std::variant<agent_provider_operation::Add,
                                            agent_provider_operation::SetProtocol,
                                            agent_provider_operation::SetEnabled,
                                            agent_provider_operation::Remove,
                                            agent_provider_operation::SetDefault,
                                            agent_provider_operation::SetDetails>;

template <> struct EnumInfo<AgentProviderOperation> {
  static constexpr std::string_view name = "AgentProviderOperation";
};

} // namespace settings
