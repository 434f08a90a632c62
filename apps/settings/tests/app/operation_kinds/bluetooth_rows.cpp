#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

std::vector<KindRow> bluetooth_rows() {
  return {};
}

} // namespace settings::operation_kinds
