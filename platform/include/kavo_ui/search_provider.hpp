#pragma once
// A search provider that a widget tree publishes to the desktop's search.
// Its operations are added with the search catalog.

namespace kavo_ui {

class SearchProvider {
public:
  virtual ~SearchProvider() = default;
};

} // namespace kavo_ui
