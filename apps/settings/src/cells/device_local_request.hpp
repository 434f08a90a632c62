#pragma once
// `DeviceLocalRequest`: the value of the device-local request cell. The
// runner publishes one typed operation for the pane that carries it out,
// with the number of its record; a pane takes only requests with its own
// tag and leaves the others alone.

#include "operations/device_local_kinds.hpp"
#include "workers/held_operations.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace settings {

struct DeviceLocalRequest {
  // The receiving pane: the index of its operation in `Operation`
  // (`tag_of<Op>()`), or none.
  enum class Tag : std::uint8_t { none = 0xff };

  // The operations of the kinds handed through this cell, in the order of
  // the kind list.
  using Operation = DeviceLocalOperationsOn<DeviceLocalRoad::request_cell>;

  std::optional<Operation> operation;
  // The program's record of the request, which the pane answers.
  OperationId record = no_operation;

  static DeviceLocalRequest none() { return DeviceLocalRequest{}; }
  template <class Op> static DeviceLocalRequest of(Op op, OperationId record = no_operation) {
    return DeviceLocalRequest{Operation(std::in_place_type<Op>, std::move(op)), record};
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
