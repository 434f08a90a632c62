/*
 * Expresses requests about local models as structs that hold only data, with one std::variant over
 * them as the type to pass around. Most requests name their target by id, two add a revision, and
 * the accelerator request has no target. A new request needs its struct, its info and an entry in
 * the variant's list.
 */
#pragma once
// `AgentModelOperation`: local model packages and the accelerator setup.

#include "operations/operation_model.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace settings::agent_model_operation {

inline constexpr std::string_view kind = "settings.agent-model-operation";

// As the first alternative, this is what a default-constructed AgentModelOperation holds.
struct StageAccelerator {
  static constexpr auto info = variant_info("StageAccelerator");
};
struct Install {
  static constexpr auto info = variant_info("Install", "id", "revision");
  std::string id;
  std::string revision;
};
struct Start {
  static constexpr auto info = variant_info("Start", "id");
  std::string id;
};
struct Stop {
  static constexpr auto info = variant_info("Stop", "id");
  std::string id;
};
// Has the same fields as Install, so only the active alternative tells the two apart.
struct Retry {
  static constexpr auto info = variant_info("Retry", "id", "revision");
  std::string id;
  std::string revision;
};
struct Remove {
  static constexpr auto info = variant_info("Remove", "id");
  std::string id;
};

using operation_detail::operator==;

} // namespace settings::agent_model_operation

namespace settings {

using AgentModelOperation = std::variant<agent_model_operation::StageAccelerator,
                                         agent_model_operation::Install,
                                         agent_model_operation::Start,
                                         agent_model_operation::Stop,
                                         agent_model_operation::Retry,
                                         agent_model_operation::Remove>;

template <> struct EnumInfo<AgentModelOperation> { static constexpr std::string_view name = "AgentModelOperation"; };

} // namespace settings
