#pragma once
// Whether the desktop session offers a Secret Service (a keyring that holds
// keys for programs). Without one, stores of secrets fall back to an
// owner-only key file of their own.

namespace secrets {

// The device's "secret_service" section says so; absent or unreadable counts
// as none.
bool secret_service_present();

} // namespace secrets
