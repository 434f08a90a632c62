#pragma once
// The device-local operation kinds, one row a kind: its operation, its kind
// text, the section the runner shows, and the road it takes. The kind texts,
// the normalisers, the runner's table, the request cell's operations, the
// checks and the codecs are all made from this list, so a new kind is one row
// here plus its own files.

#include "operations/operations.hpp"
#include "section_list/settings_section.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

namespace settings {

enum class DeviceLocalRoad : std::uint8_t {
  // The runner applies it itself; no pane carries it out.
  applied_at_once,
  // Handed to its pane through the device-local request cell.
  request_cell,
};

template <OperationEnum Op, const std::string_view& Kind, SettingsSection::Value Section, DeviceLocalRoad Road>
struct DeviceLocalKind {
  using Operation = Op;
  static constexpr std::string_view kind = Kind;
  static constexpr SettingsSection section = Section;
  static constexpr DeviceLocalRoad road = Road;
};

template <class... Types> struct TypeList {};

namespace device_local_rows {
using enum DeviceLocalRoad;
using S = SettingsSection;

// The kinds handed through the request cell come in the order of its tags.
using DeviceLocalKinds = TypeList<
    DeviceLocalKind<UpdateOperation, update_operation::kind, S::updates, request_cell>,
    DeviceLocalKind<PowerOperation, power_operation::kind, S::power, request_cell>,
    DeviceLocalKind<NetworkOperation, network_operation::kind, S::network, request_cell>,
    DeviceLocalKind<BluetoothOperation, bluetooth_operation::kind, S::bluetooth, request_cell>,
    DeviceLocalKind<AudioOperation, audio_operation::kind, S::sound, request_cell>,
    DeviceLocalKind<DisplayOperation, display_operation::kind, S::displays, request_cell>,
    DeviceLocalKind<StorageOperation, storage_operation::kind, S::storage, request_cell>,
    DeviceLocalKind<PrinterOperation, printer_operation::kind, S::printers, request_cell>,
    DeviceLocalKind<UserOperation, user_operation::kind, S::users, request_cell>,
    DeviceLocalKind<AgentModelOperation, agent_model_operation::kind, S::agent_models, request_cell>,
    DeviceLocalKind<DeviceMeshOperation, device_mesh_operation::kind, S::devices_sync, request_cell>,
    DeviceLocalKind<InputOperation, input_operation::kind, S::mouse_keyboard, applied_at_once>,
    DeviceLocalKind<KeyboardSourceOperation, keyboard_source_operation::kind, S::mouse_keyboard, applied_at_once>,
    DeviceLocalKind<TimeDateOperation, time_date_operation::kind, S::time_date, applied_at_once>>;
} // namespace device_local_rows

using device_local_rows::DeviceLocalKinds;

namespace device_local_detail {

template <class... Kinds> constexpr auto kind_texts(TypeList<Kinds...>) {
  return std::array<std::string_view, sizeof...(Kinds)>{Kinds::kind...};
}

template <class... Kinds> TypeList<typename Kinds::Operation...> operations_of(TypeList<Kinds...>);

template <class Tuple> struct VariantOf;
template <class... Types> struct VariantOf<std::tuple<Types...>> { using type = std::variant<Types...>; };

template <DeviceLocalRoad Road, class... Kinds>
auto operations_on(TypeList<Kinds...>) -> typename VariantOf<decltype(std::tuple_cat(
    std::declval<std::conditional_t<Kinds::road == Road, std::tuple<typename Kinds::Operation>, std::tuple<>>>()...))>::
    type;

} // namespace device_local_detail

// The kind texts, in the order of the list.
inline constexpr auto device_local_kinds = device_local_detail::kind_texts(DeviceLocalKinds{});

// The operation enums of the list.
using DeviceLocalOperations = decltype(device_local_detail::operations_of(DeviceLocalKinds{}));

// The operations of the kinds that take the given road, as one variant.
template <DeviceLocalRoad Road>
using DeviceLocalOperationsOn = decltype(device_local_detail::operations_on<Road>(DeviceLocalKinds{}));

} // namespace settings
