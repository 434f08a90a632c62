/*
 * Adds no rows for sound: callers get an empty list.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

std::vector<KindRow> sound_rows() {
  return {};
}

} // namespace settings::operation_kinds
