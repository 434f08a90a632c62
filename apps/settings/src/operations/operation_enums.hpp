#pragma once
// Every enum the codec reads and writes: the device-local operations, the
// account and agent-provider operations, `SettingsAction` and `SettingValue`.

#include "operations/device_local_kinds.hpp"
#include "operations/operations.hpp"

namespace settings {

namespace operation_enums_detail {
template <class... Devices, class... Others>
TypeList<Devices..., Others...> join(TypeList<Devices...>, TypeList<Others...>);
} // namespace operation_enums_detail

using OperationEnums = decltype(operation_enums_detail::join(
    DeviceLocalOperations{}, TypeList<AccountOperation, AgentProviderOperation, SettingsAction, SettingValue>{}));

} // namespace settings
