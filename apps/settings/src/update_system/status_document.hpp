#pragma once
// Readers of the JSON document that "bootc status --format json" prints.
// Members are looked up by exact name, and a value of the wrong JSON type
// counts as absent.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The label of the previous image: its image reference, else its version,
// else "the previous image"; none when the document names no previous image.
std::optional<std::string> rollback_target_label(std::string_view status_document);

// The label of the update staged for the next boot: its version, else its
// image reference, else "Update staged for next boot"; none when nothing is staged.
std::optional<std::string> staged_update_label(std::string_view status_document);

// The first https link (at most 512 bytes) to the image's documentation or
// release notes, searched depth first in the order bootc printed the members.
std::optional<std::string> release_notes_link(std::string_view status_document);
std::optional<std::string> find_release_notes_link(const nlohmann::ordered_json& value);

} // namespace settings
