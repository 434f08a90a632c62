#pragma once
// Zone files (TZif) built in a test, byte by byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_test {

struct LocalType {
  std::int32_t offset = 0;
  std::uint8_t is_dst = 0;
};

struct Transition {
  std::int64_t at = 0;
  std::uint8_t type = 0;
};

// Malformed where a test asks for it: nothing is checked.
struct TzifFixture {
  char version = '2';
  std::vector<LocalType> types;
  std::vector<Transition> transitions;
  std::string footer;
};

inline void put_big_endian(std::string& out, std::uint64_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

inline constexpr std::string_view tzif_designations = std::string_view("ZZZ\0", 4);

inline std::string tzif_header(char version, std::size_t transitions, std::size_t types) {
  std::string out = "TZif";
  out += version;
  out += std::string(15, '\0');
  for (std::size_t count :
       {std::size_t{0}, std::size_t{0}, std::size_t{0}, transitions, types, tzif_designations.size()}) {
    put_big_endian(out, count, 4);
  }
  return out;
}

inline std::string tzif_data(const TzifFixture& zone, int time_size) {
  std::string out;
  for (const auto& t : zone.transitions) {
    put_big_endian(out, static_cast<std::uint64_t>(t.at), time_size);
  }
  for (const auto& t : zone.transitions) {
    out += static_cast<char>(t.type);
  }
  for (const auto& type : zone.types) {
    put_big_endian(out, static_cast<std::uint32_t>(type.offset), 4);
    out += static_cast<char>(type.is_dst);
    out += '\0';
  }
  return out + std::string(tzif_designations);
}

// A version 0 file has only the 32-bit data, a later one the 64-bit data
// and the footer.
inline std::string bytes_of(const TzifFixture& zone) {
  if (zone.version == 0) {
    return tzif_header(0, zone.transitions.size(), zone.types.size()) + tzif_data(zone, 4);
  }
  // Readers of the 64-bit data skip the 32-bit block: a minimal one.
  TzifFixture minimal{zone.version, {{0, 0}}, {}, ""};
  return tzif_header(zone.version, 0, 1) + tzif_data(minimal, 4) +
         tzif_header(zone.version, zone.transitions.size(), zone.types.size()) + tzif_data(zone, 8) + "\n" +
         zone.footer + "\n";
}

} // namespace kavo_test
