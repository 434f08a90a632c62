#pragma once
// How a pane tells the road that it could not keep a set-setting it took
// (its save failed): the reason under one key of the application state
// document, taken by the road after the sync in which the pane took the
// value. An agent's set-setting is then answered failed with the reason.

#include <kavo_ui/state_document.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kavo_ui {

inline constexpr std::string_view setting_failure_key = "kavo.setting_failure";
// The line a page shows, and the answer a set-setting gets, when a value
// could not be saved: this, followed by the reason.
inline constexpr std::string_view setting_not_saved_prefix = "The setting could not be saved: ";

inline void put_setting_failure(StateDocument& document, std::string_view reason) {
  (void)document.put(ObjId::root(), setting_failure_key, ScalarValue(std::string(reason)));
}

// The reason left since the last take, removed; none when nothing failed.
inline std::optional<std::string> take_setting_failure(StateDocument& document) {
  auto stored = document.get(ObjId::root(), setting_failure_key);
  if (!stored || !*stored) {
    return std::nullopt;
  }
  std::optional<std::string> reason;
  if (const ScalarValue* scalar = (*stored)->scalar(); scalar != nullptr && scalar->as_str() != nullptr) {
    reason = *scalar->as_str();
  }
  (void)document.remove(ObjId::root(), setting_failure_key);
  return reason;
}

} // namespace kavo_ui
