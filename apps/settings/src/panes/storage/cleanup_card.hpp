#pragma once
// The cache cleanup card: the items a cleanup removes, at most eight listed,
// and the button that removes all of them.

#include "rows/setting_rows.hpp"

#include <desktop_policy/storage.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace settings::panes {

// The last component of the item's path, or "Cache item" when it has none
// or it is not UTF-8.
std::string cache_item_label(const std::filesystem::path& path);

WidgetBox cache_cleanup_card(const std::optional<desktop_policy::storage::CleanupPreview>& preview);

} // namespace settings::panes
