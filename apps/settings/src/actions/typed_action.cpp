/*
 * Logs the refusal that EnforcingDecoder meets just before it substitutes an empty payload of the
 * declared kind.
 */
#include "actions/typed_action.hpp"

#include <logging/log.hpp>

namespace settings {

void report_operation_type_mismatch(const kavo_actions::ActionError& error) {
  logging::warn("settings::actions",
                "decoded action has another operation type than its action declares",
                {{"op", "enforce_operation_type"}, {"error", error.display()}});
}

} // namespace settings
