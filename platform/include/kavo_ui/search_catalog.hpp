#pragma once
// A search catalog: the documents a program offers to the desktop's search
// under one provider name. Copies share the same documents, so the program
// can fill the catalog it published.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kavo_ui {

struct SearchDocument {
  std::string id;
  std::string title;
  std::string provider;
  std::string subtitle;
  std::uint8_t icon = 0;
  friend bool operator==(const SearchDocument&, const SearchDocument&) = default;
};

class SearchCatalog {
public:
  explicit SearchCatalog(std::string name) : catalog_name(std::move(name)) {}

  const std::string& name() const { return catalog_name; }

  void add(SearchDocument document) {
    std::lock_guard guard(inner->lock);
    inner->documents.push_back(std::move(document));
  }
  std::vector<SearchDocument> documents() const {
    std::lock_guard guard(inner->lock);
    return inner->documents;
  }
  std::size_t size() const {
    std::lock_guard guard(inner->lock);
    return inner->documents.size();
  }

private:
  struct Inner {
    mutable std::mutex lock;
    std::vector<SearchDocument> documents;
  };

  std::string catalog_name;
  std::shared_ptr<Inner> inner = std::make_shared<Inner>();
};

} // namespace kavo_ui
