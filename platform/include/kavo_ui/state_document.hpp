#pragma once
// The state document a widget tree records its controls' values into, and the
// context of a sync. The document's content (a root map of scalars and Text
// objects) is built with the frame loop.

#include <kavo_ui/instant.hpp>

namespace kavo_ui {

class StateDocument {
public:
  StateDocument() = default;
};

class SyncContext {
public:
  SyncContext() = default;
  explicit SyncContext(Instant now) : now(now) {}

  // The frame's time, for widgets that keep deadlines.
  Instant now{};
};

} // namespace kavo_ui
