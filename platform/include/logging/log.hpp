#pragma once
// Structured warning events: a target, the module path of the emitting code,
// a message and named fields. One line per event goes to stderr; tests
// capture events with `logging::Capture` and assert on them.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace logging {

enum class Level { error, warn, info, debug };

// The target of every event the program emits.
inline constexpr std::string_view settings_target = "kavo::settings";

struct Field {
  std::string name;
  std::string value;
};

struct Event {
  Level level = Level::warn;
  std::string target;
  std::string module;
  std::string message;
  std::vector<Field> fields;

  // The value of the named field, or none.
  const std::string* field(std::string_view name) const;
};

// Sends the event to the active capture, or to stderr when none is active.
void emit(Event event);

// A warning of the program under the target "kavo::settings".
void warn(std::string_view module, std::string_view message, std::vector<Field> fields = {});

// A warning under a target of its own (platform modules).
void warn_target(std::string_view target,
                 std::string_view module,
                 std::string_view message,
                 std::vector<Field> fields = {});

// The line written to stderr for an event.
std::string format_line(const Event& event);

// While alive, events are recorded here instead of going to stderr.
// Captures nest: the newest one receives the events.
class Capture {
public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Event> events() const;
  // Events whose message equals the text.
  std::vector<Event> with_message(std::string_view message) const;
  void clear();

  void record(Event event);

private:
  mutable std::mutex mutex;
  std::vector<Event> recorded;
};

} // namespace logging
