/*
 * Reads the system's small text files and the current identity into a ThisDevice, a short text for
 * each fact. The parsers take a file's text and not its path; load_device_facts pairs them with
 * their files and supplies the fallback when a read fails. The identity is loaded apart from the
 * files and merged in by take_identity. identity_code works from the merged record, using the key
 * if there is one and the host name otherwise.
 */
#include "panes/about/this_device.hpp"

#include "text/file_text.hpp"
#include "text/unicode_text.hpp"

#include <os_actions/system_path.hpp>
#include <runtime_identity/unix.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace settings::panes {
namespace {

constexpr std::string_view about_log_module = "settings::panes::about";
constexpr std::string_view pretty_name_prefix = "PRETTY_NAME=";
constexpr std::string_view mem_total_prefix = "MemTotal:";
// The start value and the multiplier of the host name's hash in identity_code; changing either
// changes the code shown on a device without an identity key.
constexpr std::uint64_t host_hash_start = 0x14650fb0739d0383ULL;
constexpr std::uint64_t fnv_prime = 0x100000001b3ULL;

#if defined(__x86_64__)
// Chosen when the program is compiled, so it names the build's target and not what the running
// kernel reports.
constexpr std::string_view build_architecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view build_architecture = "aarch64";
#else
constexpr std::string_view build_architecture = "unknown";
#endif

// A file that cannot be read and one with nothing but white space end in the same fallback.
// Trimming also drops the newline at the end of the kernel's one-line files.
std::string trimmed_or(const std::optional<std::string>& text, std::string_view fallback) {
  if (!text) {
    return std::string(fallback);
  }
  auto trimmed = trim_white_space(*text);
  return trimmed.empty() ? std::string(fallback) : std::string(trimmed);
}

// Passes one line at a time, without its newline, until visit returns true or the text ends. On
// the last line find gives npos, for which substr takes the rest; a final newline yields no extra
// empty line.
template <class Visit> void for_each_line(std::string_view text, Visit visit) {
  while (!text.empty()) {
    auto end = text.find('\n');
    if (visit(text.substr(0, end))) {
      return;
    }
    if (end == std::string_view::npos) {
      return;
    }
    text.remove_prefix(end + 1);
  }
}

// Removes each leading and trailing copy of the quote, paired or not: "Name" and "Name both give
// Name.
std::string_view strip(std::string_view text, char quote) {
  while (!text.empty() && text.front() == quote) {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == quote) {
    text.remove_suffix(1);
  }
  return text;
}

// The result is a view into the caller's text and must not outlive it. When no space follows the
// token, npos makes substr take the rest.
std::string_view first_token(std::string_view text) {
  constexpr std::string_view spaces = " \t\r\n\f\v";
  auto start = text.find_first_not_of(spaces);
  if (start == std::string_view::npos) {
    return {};
  }
  text.remove_prefix(start);
  return text.substr(0, text.find_first_of(spaces));
}

} // namespace

ThisDeviceFiles system_device_files() {
  ThisDeviceFiles files;
  // The paths are replaced in place, so a new member of ThisDeviceFiles has to join this list to
  // be mapped as well.
  for (auto* path :
       {&files.os_release, &files.osrelease, &files.uptime, &files.hostname, &files.cpuinfo, &files.meminfo}) {
    *path = os_actions::system_path(*path);
  }
  return files;
}

// The first PRETTY_NAME with a value wins; an empty one is passed over and the search goes on.
// Double quotes are stripped before single ones.
std::string os_name_of(std::string_view os_release) {
  std::string found(unknown_text);
  for_each_line(os_release, [&](std::string_view line) {
    line = trim_white_space(line);
    if (!line.starts_with(pretty_name_prefix)) {
      return false;
    }
    auto value = strip(strip(line.substr(pretty_name_prefix.size()), '"'), '\'');
    if (value.empty()) {
      return false;
    }
    found = std::string(value);
    return true;
  });
  return found;
}

// Reads only the first number: 93784.52 becomes 93784 whole seconds and is shown as 1d 2h 3m.
// Units above the largest non-zero one are left out, but zeros below it stay, so 3600 gives 1h 0m
// and 59 gives 0m.
std::string uptime_text(std::string_view proc_uptime) {
  auto token = first_token(proc_uptime);
  double seconds = 0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), seconds);
  // The whole token must be consumed, so 12x is refused and not read as 12. from_chars also
  // accepts nan, which would fail both comparisons below and reach a cast that is undefined for
  // it.
  if (token.empty() || error != std::errc() || end != token.data() + token.size() || std::isnan(seconds)) {
    return std::string(unknown_text);
  }
  // The kernel never writes a count this large; a whole number of seconds
  // that fits is all the page needs.
  constexpr auto most = std::numeric_limits<std::uint64_t>::max();
  // The limits are tested before the cast, since converting a double outside the integer's range
  // is undefined. As a double, most rounds up to 2^64, so the test has to be >= and not >.
  const auto whole = seconds <= 0                           ? std::uint64_t{0}
                     : seconds >= static_cast<double>(most) ? most
                                                            : static_cast<std::uint64_t>(seconds);
  const auto days = whole / 86400;
  const auto hours = whole % 86400 / 3600;
  const auto minutes = whole % 3600 / 60;
  if (whole >= 86400) {
    return std::to_string(days) + "d " + std::to_string(hours) + "h " + std::to_string(minutes) + "m";
  }
  if (whole % 86400 >= 3600) {
    return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
  }
  return std::to_string(minutes) + "m";
}

// The figure is taken as KiB: 8388608 becomes 8192 MiB and is shown as 8.0 GB, while 524288
// becomes 512 MB.
std::string memory_text(std::string_view meminfo) {
  std::optional<std::string_view> total;
  for_each_line(meminfo, [&](std::string_view line) {
    if (!line.starts_with(mem_total_prefix)) {
      return false;
    }
    // Taking the first token drops both the padding before the number and the unit after it.
    total = first_token(line.substr(mem_total_prefix.size()));
    return true;
  });
  std::uint64_t kib = 0;
  if (!total || total->empty()) {
    return std::string(unknown_text);
  }
  auto [end, error] = std::from_chars(total->data(), total->data() + total->size(), kib);
  // A number too large for 64 bits sets error and also ends as unknown.
  if (error != std::errc() || end != total->data() + total->size()) {
    return std::string(unknown_text);
  }
  const double mib = static_cast<double>(kib) / 1024.0;
  // printf rounds the binary value half to even, as the figure is meant to.
  char text[64];
  if (mib >= 1024.0) {
    std::snprintf(text, sizeof text, "%.1f GB", mib / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", mib);
  }
  return text;
}

// The key is trimmed before the comparison because /proc/cpuinfo pads it before the colon. The
// first line with a value ends the scan, so later processors are not looked at.
std::string processor_of(std::string_view cpuinfo) {
  std::string found(unknown_text);
  for_each_line(cpuinfo, [&](std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos || trim_white_space(line.substr(0, colon)) != "model name") {
      return false;
    }
    auto value = trim_white_space(line.substr(colon + 1));
    if (value.empty()) {
      return false;
    }
    found = std::string(value);
    return true;
  });
  return found;
}

// Reads the identity on the calling thread, so this call may write to disk; the About pane uses
// the two halves separately.
ThisDevice load_this_device(const ThisDeviceFiles& files) {
  ThisDevice device = load_device_facts(files);
  take_identity(device, load_device_identity());
  return device;
}

// Each file is read independently, so one that fails costs only its own fact.
ThisDevice load_device_facts(const ThisDeviceFiles& files) {
  ThisDevice device;
  auto os_release = read_utf8_file(files.os_release, about_log_module);
  device.os_name = os_release ? os_name_of(*os_release) : std::string(unknown_text);
  device.kernel = trimmed_or(read_utf8_file(files.osrelease, about_log_module), unknown_text);
  auto uptime = read_utf8_file(files.uptime, about_log_module);
  device.uptime = uptime ? uptime_text(*uptime) : std::string(unknown_text);
  // The fallback is a usable name, which identity_code hashes like a real one.
  device.hostname = trimmed_or(read_utf8_file(files.hostname, about_log_module), unnamed_host);
  device.architecture = std::string(build_architecture);
  auto cpuinfo = read_utf8_file(files.cpuinfo, about_log_module);
  device.processor = cpuinfo ? processor_of(*cpuinfo) : std::string(unknown_text);
  auto meminfo = read_utf8_file(files.meminfo, about_log_module);
  device.memory = meminfo ? memory_text(*meminfo) : std::string(unknown_text);
  return device;
}

// Name and key are filled separately: a blank name leaves only the name empty, and the key is
// still taken.
DeviceIdentity load_device_identity() {
  DeviceIdentity found;
  if (auto identity = runtime_identity::unix::load()) {
    auto name = trim_white_space(identity->name);
    if (!name.empty()) {
      found.name = std::string(name);
    }
    found.key = identity->public_key;
  }
  return found;
}

// Overwrites both fields even with empty ones, so nothing of an earlier identity remains.
void take_identity(ThisDevice& device, DeviceIdentity identity) {
  device.identity_name = std::move(identity.name);
  device.identity_key = identity.key;
}

std::string identity_code(const ThisDevice& device) {
  std::uint64_t value = 0;
  if (device.identity_key) {
    for (std::size_t i = 0; i < 8; ++i) {
      // The first byte ends up most significant, so the code reads in key order: 01 23 45 67 89 ab
      // cd ef gives 0123·4567·89ab·cdef.
      value = value << 8 | (*device.identity_key)[i];
    }
  } else {
    value = host_hash_start;
    // The bytes are taken as unsigned char so that those above 127 are not sign-extended before
    // the xor. The product wraps at 64 bits, which is part of the hash.
    for (unsigned char byte : device.hostname) {
      value = (value ^ byte) * fnv_prime;
    }
  }
  char digits[17];
  // Zero padding keeps the length at exactly 16 digits, which the four groups below rely on; the
  // 17th character holds the terminator.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  const std::string_view hex(digits, 16);
  std::string code;
  for (std::size_t group = 0; group < 4; ++group) {
    if (group > 0) {
      code += "·";
    }
    code += hex.substr(group * 4, 4);
  }
  return code;
}

} // namespace settings::panes
