/*
 * Reports the secret service as present only when the device's section holds a boolean true; a
 * failed read gives false.
 */
#include <secrets/secret_service.hpp>

#include <sim/device_store.hpp>

namespace secrets {

bool secret_service_present() {
  auto section = sim::device().read("secret_service", "present");
  if (!section) {
    return false;
  }
  auto present = section->find("present");
  return present != section->end() && present->is_boolean() && present->get<bool>();
}

} // namespace secrets
