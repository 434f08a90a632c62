#pragma once
// A window-less run ends as a window does when the person closes it: SIGINT
// and SIGTERM ask the loop to close, so what it took is written before the
// process ends instead of being cut where it stood.

#include <functional>

namespace kavo_ui {

// From now on, SIGINT and SIGTERM call `close` once, on a thread of their
// own; a second signal ends the process at once. False when the signals
// could not be taken (they then end the process as before).
bool close_on_signals(std::function<void()> close);

} // namespace kavo_ui
