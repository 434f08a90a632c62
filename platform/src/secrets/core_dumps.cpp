#include <secrets/core_dumps.hpp>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace secrets {
namespace {

std::string failed(std::string_view call) {
  return std::string(call) + " failed: " + std::system_category().message(errno);
}

} // namespace

std::expected<void, std::string> forbid_core_dumps() {
  // The hard limit too: nothing in the process, or a child, raises it again.
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) {
    return std::unexpected(failed("setrlimit(RLIMIT_CORE, 0)"));
  }
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    return std::unexpected(failed("prctl(PR_SET_DUMPABLE, 0)"));
  }
  return {};
}

} // namespace secrets
