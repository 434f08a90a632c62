#pragma once
// `DeviceLocalRequest`: the value of the device-local request cell. The
// runner publishes one typed operation for the pane that carries it out; a
// pane takes only requests with its own tag and leaves the others alone.

#include "operations/agent_model_operation.hpp"
#include "operations/audio_operation.hpp"
#include "operations/bluetooth_operation.hpp"
#include "operations/display_operation.hpp"
#include "operations/network_operation.hpp"
#include "operations/power_operation.hpp"
#include "operations/printer_operation.hpp"
#include "operations/storage_operation.hpp"
#include "operations/update_operation.hpp"
#include "operations/user_operation.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace settings {

struct DeviceLocalRequest {
  // The receiving pane, by its tag byte.
  enum class Tag : std::uint8_t {
    updates = 0,
    power = 1,
    network = 2,
    bluetooth = 3,
    sound = 4,
    displays = 5,
    storage = 6,
    printers = 7,
    users = 8,
    agent_models = 9,
    none = 0xff,
  };

  // The operations in tag order: the index of an operation is its tag.
  using Operation = std::variant<UpdateOperation,
                                 PowerOperation,
                                 NetworkOperation,
                                 BluetoothOperation,
                                 AudioOperation,
                                 DisplayOperation,
                                 StorageOperation,
                                 PrinterOperation,
                                 UserOperation,
                                 AgentModelOperation>;

  std::optional<Operation> operation;

  static DeviceLocalRequest none() { return DeviceLocalRequest{}; }
  template <class Op> static DeviceLocalRequest of(Op op) {
    return DeviceLocalRequest{Operation(std::in_place_type<Op>, std::move(op))};
  }

  template <class Op> static constexpr Tag tag_of();

  Tag tag() const { return operation ? static_cast<Tag>(operation->index()) : Tag::none; }

  friend bool operator==(const DeviceLocalRequest&, const DeviceLocalRequest&) = default;
};

namespace device_local_detail {
template <class Op, class Variant> struct IndexOf;
template <class Op, class... Ops> struct IndexOf<Op, std::variant<Ops...>> {
  static constexpr std::size_t value = [] {
    constexpr bool matches[] = {std::is_same_v<Op, Ops>...};
    for (std::size_t i = 0; i < sizeof...(Ops); ++i) {
      if (matches[i]) {
        return i;
      }
    }
    return sizeof...(Ops);
  }();
};
} // namespace device_local_detail

template <class Op> constexpr DeviceLocalRequest::Tag DeviceLocalRequest::tag_of() {
  constexpr std::size_t index = device_local_detail::IndexOf<Op, Operation>::value;
  static_assert(index < std::variant_size_v<Operation>, "not a device-local operation");
  return static_cast<Tag>(index);
}

} // namespace settings
