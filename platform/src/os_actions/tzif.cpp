/*
 * Finds a zone's offset from UTC at a given instant by reading its compiled TZif file from a
 * zoneinfo folder. The lookup checks the zone name, resolves the path, parses the bytes into a
 * Zone and searches that Zone. Parsing moves a single cursor through the file, so header, data
 * block and footer must be taken in file order. Instants past the last transition go to the
 * footer's rule when there is one.
 */
#include <os_actions/tzif.hpp>

#include <stored_file/stored_file.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace os_actions::tzif {
namespace {

using std::chrono::seconds;

constexpr std::string_view tzif_magic = "TZif";
constexpr std::size_t tzif_header_size = 44;
constexpr std::size_t local_type_size = 6;

// Entry counts in the header's own order. They are kept in 64 bits, although the file stores 32,
// so that block_size can multiply and add them without overflow.
struct Counts {
  std::uint64_t isut = 0;
  std::uint64_t isstd = 0;
  std::uint64_t leap = 0;
  std::uint64_t time = 0;
  std::uint64_t type = 0;
  std::uint64_t chars = 0;
};

struct Header {
  char version = 0;
  Counts counts;
};

std::uint64_t big_endian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// A 4-byte value passes through int32_t to extend its sign: FF FF F1 F0 gives -3600, where
// widening it directly would give 4294963696.
std::int64_t signed_big_endian(std::string_view bytes, std::size_t at, std::size_t size) {
  auto value = big_endian(bytes, at, size);
  if (size == 4) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  return static_cast<std::int64_t>(value);
}

// A cursor over the file's bytes; `at` never passes the end, because a failed take leaves it where
// it was.
class TzifBytes {
public:
  explicit TzifBytes(std::string_view bytes) : bytes(bytes) {}

  std::optional<std::string_view> take(std::uint64_t size) {
    // Comparing with what is left, rather than adding to `at`, cannot overflow for a huge size.
    if (size > bytes.size() - at) {
      return std::nullopt;
    }
    auto taken = bytes.substr(at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
    return taken;
  }
  std::string_view rest() const { return bytes.substr(at); }

private:
  std::string_view bytes;
  std::size_t at = 0;
};

std::expected<Header, std::string> read_header(TzifBytes& file) {
  auto bytes = file.take(tzif_header_size);
  if (!bytes) {
    return std::unexpected("the file ends inside its header");
  }
  if (!bytes->starts_with(tzif_magic)) {
    return std::unexpected("the file is not a TZif file");
  }
  Header header;
  header.version = (*bytes)[4];
  // The version is a zero byte or a digit character from '2' up; later versions are accepted and
  // read the same way.
  if (header.version != 0 && header.version < '2') {
    return std::unexpected("the file's version is unknown");
  }
  std::array<std::uint64_t*, 6> counts = {&header.counts.isut,
                                          &header.counts.isstd,
                                          &header.counts.leap,
                                          &header.counts.time,
                                          &header.counts.type,
                                          &header.counts.chars};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    *counts[i] = big_endian(*bytes, 20 + 4 * i, 4);
  }
  const Counts& c = header.counts;
  // At least one type is required because read_block takes the first as the initial offset. The
  // two indicator lists are either absent or have one entry per type.
  if (c.type == 0 || c.chars == 0 || (c.isut != 0 && c.isut != c.type) || (c.isstd != 0 && c.isstd != c.type)) {
    return std::unexpected("the file's counts are inconsistent");
  }
  return header;
}

// With 8-byte times, 2 transitions, 2 types, 8 name characters and nothing else, this is 16 + 2 +
// 12 + 8 = 38 bytes.
std::uint64_t block_size(const Counts& c, std::size_t time_size) {
  return c.time * time_size + c.time + c.type * local_type_size + c.chars + c.leap * (time_size + 4) + c.isstd + c.isut;
}

// The offset of each local time type, checked as far as the offsets rely on it.
std::expected<std::vector<seconds>, std::string> local_types(std::string_view bytes, const Counts& c) {
  std::vector<seconds> offsets;
  offsets.reserve(static_cast<std::size_t>(c.type));
  for (std::size_t i = 0; i < c.type; ++i) {
    std::size_t at = i * local_type_size;
    auto offset = signed_big_endian(bytes, at, 4);
    auto is_dst = static_cast<unsigned char>(bytes[at + 4]);
    auto designation = static_cast<unsigned char>(bytes[at + 5]);
    if (offset == std::numeric_limits<std::int32_t>::min() || is_dst > 1 || designation >= c.chars) {
      return std::unexpected("a local time type of the file is malformed");
    }
    offsets.emplace_back(offset);
  }
  return offsets;
}

// Expects a block of exactly block_size bytes, which keeps every index below in range. All
// transition times come first, then one type index byte per transition, then the types.
std::expected<Zone, std::string> read_block(std::string_view block, const Counts& c, std::size_t time_size) {
  const std::size_t times = static_cast<std::size_t>(c.time);
  auto indices = block.substr(times * time_size, times);
  auto types = local_types(block.substr(times * time_size + times), c);
  if (!types) {
    return std::unexpected(types.error());
  }
  Zone zone;
  zone.initial_offset = types->front();
  zone.transitions.reserve(times);
  zone.offsets.reserve(times);
  for (std::size_t i = 0; i < times; ++i) {
    std::chrono::sys_seconds at(seconds(signed_big_endian(block, i * time_size, time_size)));
    auto type = static_cast<unsigned char>(indices[i]);
    // Times must rise strictly, since offset_at does a binary search over them.
    if ((!zone.transitions.empty() && at <= zone.transitions.back()) || type >= types->size()) {
      return std::unexpected("a transition of the file is malformed");
    }
    zone.transitions.push_back(at);
    zone.offsets.push_back((*types)[type]);
  }
  return zone;
}

// "\n<rule>\n" after the 64-bit data; an empty rule is no rule.
std::expected<std::optional<tz_rule::TzRule>, std::string> read_footer(std::string_view rest) {
  auto end = rest.find('\n', 1);
  if (!rest.starts_with('\n') || end == std::string_view::npos) {
    return std::unexpected("the file's footer is malformed");
  }
  // A rule that does not parse is dropped without failing the file, so its transitions stay
  // usable.
  auto rule = tz_rule::parse_tz_rule(rest.substr(1, end - 1));
  if (!rule) {
    return std::nullopt;
  }
  return *rule;
}

} // namespace

std::expected<Zone, std::string> parse_tzif(std::string_view bytes) {
  TzifBytes file(bytes);
  auto header = read_header(file);
  if (!header) {
    return std::unexpected(header.error());
  }
  std::size_t time_size = 4;
  if (header->version != 0) {
    // From version 2 on, the 32-bit block is skipped by the first header's counts; a second header
    // with its own counts precedes the 64-bit block.
    if (!file.take(block_size(header->counts, 4))) {
      return std::unexpected("the file ends inside its data");
    }
    header = read_header(file);
    if (!header) {
      return std::unexpected(header.error());
    }
    time_size = 8;
  }
  auto block = file.take(block_size(header->counts, time_size));
  if (!block) {
    return std::unexpected("the file ends inside its data");
  }
  auto zone = read_block(*block, header->counts, time_size);
  if (!zone || header->version == 0) {
    return zone;
  }
  auto footer = read_footer(file.rest());
  if (!footer) {
    return std::unexpected(footer.error());
  }
  zone->footer = *footer;
  return zone;
}

seconds offset_at(const Zone& zone, std::chrono::sys_seconds when) {
  // Finds the first transition later than `when`, so an instant equal to a transition already has
  // the new offset. With transitions at 100 and 200, 100 selects offsets[0] and 99 the initial
  // offset.
  auto after = std::ranges::upper_bound(zone.transitions, when);
  // Tested before the initial offset, so a zone without transitions still follows its footer.
  if (after == zone.transitions.end() && zone.footer) {
    return tz_rule::offset_at(*zone.footer, when);
  }
  if (after == zone.transitions.begin()) {
    return zone.initial_offset;
  }
  return zone.offsets[static_cast<std::size_t>(after - zone.transitions.begin() - 1)];
}

bool is_zone_name(std::string_view zone) {
  // A dot is outside the set, so no name climbs out with "..".
  auto allowed = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '+' || c == '-';
  };
  // A leading slash would make the name an absolute path, which replaces the folder when the two
  // are joined.
  return !zone.empty() && zone.front() != '/' && std::ranges::all_of(zone, allowed);
}

// Every failure gives zero, which a caller cannot tell from a zone that is at UTC.
seconds utc_offset(const std::filesystem::path& zoneinfo, std::string_view zone, std::chrono::sys_seconds when) {
  if (!is_zone_name(zone)) {
    return seconds(0);
  }
  std::error_code error;
  auto folder = std::filesystem::canonical(zoneinfo, error);
  auto file = error ? std::filesystem::path() : std::filesystem::canonical(folder / zone, error);
  if (error) {
    return seconds(0);
  }
  // A link may lead anywhere: "localtime" leads to /etc/localtime.
  if (std::mismatch(folder.begin(), folder.end(), file.begin(), file.end()).first != folder.end()) {
    return seconds(0);
  }
  auto bytes = stored_file::read(file);
  if (!bytes) {
    return seconds(0);
  }
  auto parsed = parse_tzif(*bytes);
  return parsed ? offset_at(*parsed, when) : seconds(0);
}

} // namespace os_actions::tzif
