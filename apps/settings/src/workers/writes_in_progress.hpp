#pragma once
// The stored files a worker writes for the window, each counted as a write in
// progress from the moment the window asks for the change until the worker
// has ended it, so a closing window lets them land and names any it has to
// cut. The window's thread makes the hold before it starts the worker and
// hands it over; the worker's job keeps it until its write has ended.

#include <file_writer/file_writer.hpp>

#include <filesystem>
#include <memory>
#include <vector>

namespace settings {

using WritesInProgress = std::shared_ptr<const std::vector<std::unique_ptr<file_writer::WriteInProgress>>>;

// One write in progress for each file.
WritesInProgress hold_writes(const std::vector<std::filesystem::path>& files);

} // namespace settings
