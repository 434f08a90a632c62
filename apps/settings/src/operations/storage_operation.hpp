/*
 * Defines the storage requests, none of which has fields, so each is written as its name in JSON
 * quotes, such as "OpenDisks". With no fields to compare, two values are equal when they hold the
 * same struct.
 */
#pragma once
// `StorageOperation`: storage clean-up and tools.

#include "operations/operation_model.hpp"

#include <string_view>
#include <variant>

namespace settings::storage_operation {

inline constexpr std::string_view kind = "settings.storage-operation";

// Being first, this is what a default-constructed StorageOperation holds: an unset value is a real
// clean-up request, not an empty state.
struct CleanupCaches {
  static constexpr auto info = variant_info("CleanupCaches");
};
struct FreeSyncedFiles {
  static constexpr auto info = variant_info("FreeSyncedFiles");
};
struct OpenDisks {
  static constexpr auto info = variant_info("OpenDisks");
};
struct OpenBackups {
  static constexpr auto info = variant_info("OpenBackups");
};

using operation_detail::operator==;

} // namespace settings::storage_operation

namespace settings {

using StorageOperation = std::variant<storage_operation::CleanupCaches,
                                      storage_operation::FreeSyncedFiles,
                                      storage_operation::OpenDisks,
                                      storage_operation::OpenBackups>;

template <> struct EnumInfo<StorageOperation> { static constexpr std::string_view name = "StorageOperation"; };

} // namespace settings
