// The strict reader of operation documents, for every kind: a document
// either fails with a placed message or reads to a value that writes back
// to a document reading to the same value.

#include "operations/operation_json.hpp"
#include "operations/operations.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <typename E> void round_trip(std::string_view document) {
  auto value = settings::read_operation_detailed<E>(document);
  if (!value) {
    if (value.error().display().empty()) {
      std::abort();
    }
    return;
  }
  std::string written = settings::operation_json(*value);
  auto again = settings::read_operation_detailed<E>(written);
  if (!again || settings::operation_json(*again) != written) {
    std::abort();
  }
}

template <typename... E> void every_kind(std::string_view document) {
  (round_trip<E>(document), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view document(reinterpret_cast<const char*>(data), size);
  using namespace settings;
  every_kind<AccountOperation,
             UpdateOperation,
             KeyboardSourceOperation,
             InputOperation,
             TimeDateOperation,
             PowerOperation,
             NetworkOperation,
             BluetoothOperation,
             StorageOperation,
             AudioOperation,
             DisplayOperation,
             PrinterOperation,
             UserOperation,
             AgentModelOperation,
             DeviceMeshOperation,
             AgentProviderOperation,
             SettingsAction,
             SettingValue>(document);
  return 0;
}
