// The agent socket's request reader: bytes arrive in chunks of any size, are
// split into lines and read as requests. Every line gets exactly one answer,
// every answer is one line of JSON, and a line nesting too deeply is refused
// as such before anything copies or walks it.

#include <agent_bridge/protocol.hpp>
#include <text_forms/json_nesting.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks how the rest arrives.
  std::size_t chunk = 1 + data[0] % 97;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  agent_bridge::LineReader reader;
  std::vector<agent_bridge::LineReader::Line> lines;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    reader.feed(bytes.substr(at, chunk), lines);
  }

  std::size_t too_long = 0;
  for (const auto& line : lines) {
    std::string answer;
    if (line.too_long) {
      ++too_long;
      answer = agent_bridge::error_answer("the request line is longer than 1 MiB");
    } else if (auto request = agent_bridge::read_request(line.text); !request) {
      answer = agent_bridge::error_answer(request.error());
      if (text_forms::json_nests_too_deep(line.text) && request.error() != agent_bridge::nests_too_deeply) {
        std::abort();
      }
    } else if (text_forms::json_nests_too_deep(line.text)) {
      std::abort();
    } else {
      continue;
    }
    auto parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || answer.find('\n') != std::string::npos) {
      std::abort();
    }
  }
  // Each newline ends one line; an over-long line is reported once, and may
  // still be waiting for its newline.
  std::size_t newlines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  std::size_t ended = lines.size() - too_long;
  if (!(newlines == ended + too_long || newlines + 1 == ended + too_long)) {
    std::abort();
  }
  return 0;
}
