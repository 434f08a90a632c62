#pragma once
// When the person made an input event, on the window's clock (the monotonic
// clock of Instant).
//
// SDL stamps an event with its own tick count when it takes it from the
// display server, which is when the loop next looks: after a busy frame, long
// after the person pressed. The X server stamps each input event with its own
// time when the press happened: on a server of this machine that is the
// monotonic clock in milliseconds (the low 32 bits), the clock of Instant.
// A server time that does not read as a moment of the last minute on that
// clock is of a server elsewhere, and SDL's stamp stands instead.

#include <kavo_ui/instant.hpp>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kavo_ui::sdl {

// An X server time older than this is not taken as one of this machine's
// clock: no frame keeps input waiting that long.
inline constexpr std::chrono::seconds oldest_server_time{60};

// The instant of an X server time, read at `now`; none when the time is not
// one of the last oldest_server_time on this machine's monotonic clock. A time
// a little ahead of now (the server reads a coarser clock) is now.
std::optional<Instant> from_server_time(std::uint32_t server_ms, Instant now);

// The instant of SDL's stamp of an event, read at `now` when SDL's tick count
// is `ticks_now`: SDL's ticks count milliseconds on a clock of their own.
Instant from_sdl_ticks(std::uint32_t stamp, std::uint32_t ticks_now, Instant now);

} // namespace kavo_ui::sdl
