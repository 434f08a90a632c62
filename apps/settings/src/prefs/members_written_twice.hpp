#pragma once
// Members that an object of a JSON text names twice. The parser keeps the
// later value in the first one's place, so a document rewritten from what it
// read has lost the earlier value without a trace.

#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The members named twice, at any depth, as dotted paths from the root
// ("notifications.per_app.org.mail"; an array's elements by their index), in
// the order the second names appear; none when the text does not parse.
std::vector<std::string> members_written_twice(std::string_view text);

} // namespace settings
