/*
 * Finds repeated member names by listening to the parser's events instead of building a document,
 * where the repeat would already be gone. A stack holds one level per open object or array, with
 * its path and the names seen so far. Starting a container pushes a level, ending it pops one, and
 * each key is checked against the top level.
 */
#include "prefs/members_written_twice.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

namespace settings {
namespace {

using nlohmann::ordered_json;

std::string joined(const std::string& parent, std::string_view name) {
  return parent.empty() ? std::string(name) : parent + "." + std::string(name);
}

// Follows the parser's events with the path of the container it is in.
class RepeatWatch : public nlohmann::json_sax<ordered_json> {
public:
  // Keeps a pointer to the caller's list, which must outlive the watch.
  explicit RepeatWatch(std::vector<std::string>& repeated) : repeated(&repeated) {}

  bool null() override { return element(); }
  bool boolean(bool) override { return element(); }
  bool number_integer(number_integer_t) override { return element(); }
  bool number_unsigned(number_unsigned_t) override { return element(); }
  bool number_float(number_float_t, const string_t&) override { return element(); }
  bool string(string_t&) override { return element(); }
  bool binary(binary_t&) override { return element(); }
  bool start_object(std::size_t) override { return enter(false); }
  bool start_array(std::size_t) override { return enter(true); }
  bool end_object() override { return leave(); }
  bool end_array() override { return leave(); }

  bool key(string_t& name) override {
    auto& level = levels.back();
    // The insertion fails when the name was seen before in this object. A third occurrence finds
    // its path already listed and adds nothing.
    if (!level.keys.insert(name).second) {
      auto path = joined(level.path, name);
      if (std::find(repeated->begin(), repeated->end(), path) == repeated->end()) {
        repeated->push_back(std::move(path));
      }
    }
    level.last_key = name;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
  struct Level {
    std::string path;
    bool is_array = false;
    std::size_t next_index = 0;
    std::string last_key;
    std::set<std::string, std::less<>> keys;
  };

  // The name of the value that starts now within its container.
  std::string element_name() {
    // The root value has no container and so no name, which leaves its path empty.
    if (levels.empty()) {
      return {};
    }
    auto& level = levels.back();
    return level.is_array ? std::to_string(level.next_index++) : level.last_key;
  }

  bool element() {
    // Called for its side effect: a plain array element must still advance the index. In [5, {"a":
    // 1, "a": 2}] the object is element 1 and the repeat is reported as "1.a".
    element_name();
    return true;
  }

  bool enter(bool is_array) {
    auto name = element_name();
    // Built before emplace_back, after which levels.back() would be the new level instead of the
    // parent.
    auto path = levels.empty() ? std::string() : joined(levels.back().path, name);
    auto& level = levels.emplace_back();
    level.path = std::move(path);
    level.is_array = is_array;
    return true;
  }

  bool leave() {
    levels.pop_back();
    return true;
  }

  std::vector<std::string>* repeated;
  std::vector<Level> levels;
};

} // namespace

std::vector<std::string> members_written_twice(std::string_view text) {
  std::vector<std::string> repeated;
  RepeatWatch watch(repeated);
  try {
    if (!ordered_json::sax_parse(text, &watch)) {
      // Repeats collected before a syntax error are dropped with the rest.
      return {};
    }
  } catch (const std::exception&) {
    return {};
  }
  return repeated;
}

} // namespace settings
