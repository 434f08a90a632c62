/*
 * Sends log events to the most recently registered live Capture, or as formatted text to stderr
 * when there is none. The warn helpers build an Event and pass it to emit, which picks the
 * destination under the registry's mutex. A Capture registers itself when built and leaves the
 * registry when destroyed, so captures nest, and only the newest one records.
 */
#include <logging/log.hpp>

#include <algorithm>
#include <cstdio>

namespace logging {
namespace {

std::string_view level_name(Level level) {
  switch (level) {
  case Level::error:
    return "ERROR";
  case Level::warn:
    return "WARN";
  case Level::info:
    return "INFO";
  case Level::debug:
    return "DEBUG";
  }
  // Reached only when the level holds a value outside the enumerators.
  return "WARN";
}

// An empty value is quoted too, so a field shows as name="" and not as a bare name=.
bool needs_quotes(std::string_view value) {
  return value.empty() || value.find_first_of(" \t\"=\\\n") != std::string_view::npos;
}

// The value say "hi" is written as "say \"hi\"", and a newline becomes a backslash and an n, so a
// field value cannot break the log line in two.
void append_value(std::string& out, std::string_view value) {
  if (!needs_quotes(value)) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out += '"';
}

// The sink stack is the logger's own registry: the only process-wide state of
// this module, guarded by its mutex.
struct Sinks {
  std::mutex mutex;
  std::vector<Capture*> captures;
};

Sinks& sinks() {
  static Sinks instance;
  return instance;
}

} // namespace

// Returns the first field with the name, or null. The pointer refers into this event and lasts
// only as long as its field list is unchanged.
const std::string* Event::field(std::string_view name) const {
  auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; });
  return it == fields.end() ? nullptr : &it->value;
}

std::string format_line(const Event& event) {
  std::string line;
  line += level_name(event.level);
  line += ' ';
  line += event.target;
  line += ' ';
  line += event.module;
  line += ": ";
  line += event.message;
  for (const auto& f : event.fields) {
    line += ' ';
    line += f.name;
    line += '=';
    append_value(line, f.value);
  }
  return line;
}

void emit(Event event) {
  auto& s = sinks();
  // The lock is held while the capture records, so its destructor, which needs the same mutex,
  // cannot finish in between. The order is registry mutex first, then the capture's own; taking
  // them the other way round could deadlock.
  std::unique_lock lock(s.mutex);
  if (!s.captures.empty()) {
    Capture* top = s.captures.back();
    top->record(std::move(event));
    return;
  }
  // Formatting and writing need no shared state, so a slow stderr does not hold up other threads
  // at the registry.
  lock.unlock();
  std::string line = format_line(event);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void warn(std::string_view module, std::string_view message, std::vector<Field> fields) {
  warn_target(settings_target, module, message, std::move(fields));
}

void warn_target(std::string_view target,
                 std::string_view module,
                 std::string_view message,
                 std::vector<Field> fields) {
  emit(Event{Level::warn, std::string(target), std::string(module), std::string(message), std::move(fields)});
}

Capture::Capture() {
  auto& s = sinks();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

Capture::~Capture() {
  auto& s = sinks();
  std::lock_guard lock(s.mutex);
  // Erasing by address, not popping the last entry, lets captures end in any order.
  std::erase(s.captures, this);
}

std::vector<Event> Capture::events() const {
  std::lock_guard lock(mutex);
  return recorded;
}

std::vector<Event> Capture::with_message(std::string_view message) const {
  std::lock_guard lock(mutex);
  std::vector<Event> out;
  for (const auto& e : recorded) {
    if (e.message == message) {
      out.push_back(e);
    }
  }
  return out;
}

void Capture::clear() {
  std::lock_guard lock(mutex);
  recorded.clear();
}

void Capture::record(Event event) {
  std::lock_guard lock(mutex);
  recorded.push_back(std::move(event));
}

} // namespace logging
