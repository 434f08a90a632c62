/*
 * Defines the print requests: queue variants carry a name, job variants an id, and Refresh and
 * Discover carry nothing. The struct held is part of the value, so SetDefault and Remove with the
 * same name are different operations, both in comparison and in their JSON.
 */
#pragma once
// `PrinterOperation`: print queues and jobs.

#include "operations/operation_model.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace settings::printer_operation {

inline constexpr std::string_view kind = "settings.printer-operation";

struct Refresh {
  static constexpr auto info = variant_info("Refresh");
};
struct Discover {
  static constexpr auto info = variant_info("Discover");
};
struct SetDefault {
  static constexpr auto info = variant_info("SetDefault", "name");
  std::string name;
};
// The order of the names also fixes the array form: {"SetEnabled":["office",true]} reads the same
// as {"SetEnabled":{"name":"office","enabled":true}}.
struct SetEnabled {
  static constexpr auto info = variant_info("SetEnabled", "name", "enabled");
  std::string name;
  bool enabled = false;
};
struct Remove {
  static constexpr auto info = variant_info("Remove", "name");
  std::string name;
};
// The id is text, so a JSON number in its place is refused as a wrong type.
struct CancelJob {
  static constexpr auto info = variant_info("CancelJob", "id");
  std::string id;
};
struct RetryJob {
  static constexpr auto info = variant_info("RetryJob", "id");
  std::string id;
};

using operation_detail::operator==;

} // namespace settings::printer_operation

namespace settings {

using PrinterOperation = std::variant<printer_operation::Refresh,
                                      printer_operation::Discover,
                                      printer_operation::SetDefault,
                                      printer_operation::SetEnabled,
                                      printer_operation::Remove,
                                      printer_operation::CancelJob,
                                      printer_operation::RetryJob>;

template <> struct EnumInfo<PrinterOperation> { static constexpr std::string_view name = "PrinterOperation"; };

} // namespace settings
