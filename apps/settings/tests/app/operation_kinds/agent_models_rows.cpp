/*
 * Adds no rows to the table, so no cases run here.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

std::vector<KindRow> agent_models_rows() {
  return {};
}

} // namespace settings::operation_kinds
