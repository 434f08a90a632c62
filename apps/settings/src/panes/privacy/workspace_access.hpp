#pragma once
// The grants applications hold in the user's workspaces, read from the
// desktop's workspace access record and grouped for the privacy page.

#include "model/privacy/grant_row.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings::panes {

struct AppGrants {
  std::string app_id;
  std::vector<GrantRow> rows;
};

// A workspace that holds at least one listed grant.
struct WorkspaceGrants {
  std::string name;
  std::vector<AppGrants> apps;
};

// The workspaces with grants, in file order; none when the record is
// unavailable (no configuration root, no file, or a text that does not read).
using WorkspaceAccess = std::optional<std::vector<WorkspaceGrants>>;

inline constexpr std::string_view workspace_access_file = "state.json";

WorkspaceAccess load_workspace_access(const std::optional<std::filesystem::path>& config_root);
WorkspaceAccess read_workspace_access(std::string_view text);

// "3 grants across 2 workspaces".
std::string grant_summary(const std::vector<WorkspaceGrants>& workspaces);

// The card's title: the name, or "Workspace" when it is blank.
std::string workspace_title(const std::string& name);

} // namespace settings::panes
