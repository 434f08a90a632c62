/*
 * Runs a given function on a detached, named thread and reports a failure to start as text rather
 * than as an exception. The two factories make starters that refuse a launch or report success
 * without running the body, so a caller can meet both outcomes without a real thread.
 */
#include "panes/frame/worker_starter.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace settings::panes {
namespace {

constexpr std::string_view not_started_text = "no worker thread could be started";

// UTF-8 continuation bytes have the top bits 10.
bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

} // namespace

std::string worker_thread_name(std::string_view name) {
  if (name.size() <= thread_name_limit) {
    return std::string(name);
  }
  // The byte at the cut is the first one dropped. While it continues a character, the cut moves
  // back to that character's lead byte, so a character straddling the limit goes whole.
  std::size_t end = thread_name_limit;
  while (end > 0 && continues_character(name[end])) {
    --end;
  }
  return std::string(name.substr(0, end));
}

std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

WorkerStarter WorkerStarter::refusing_threads() {
  WorkerStarter starter;
  starter.threads_refused = true;
  return starter;
}

WorkerStarter WorkerStarter::dropping_results() {
  WorkerStarter starter;
  starter.results_dropped = true;
  return starter;
}

std::expected<void, std::string> WorkerStarter::launch(std::string name, std::move_only_function<void()> body) const {
  if (results_dropped) {
    // The body goes unrun: its sender closes the channel without a message.
    return {};
  }
  if (threads_refused) {
    return std::unexpected(std::string(not_started_text));
  }
  try {
    // Setting the name may fail, for instance when it is too long; the body runs regardless.
    std::thread([name = std::move(name), body = std::move(body)]() mutable {
      (void)pthread_setname_np(pthread_self(), name.c_str());
      body();
    }).detach();
    return {};
  } catch (const std::system_error&) {
    return std::unexpected(std::string(not_started_text));
  }
}

} // namespace settings::panes
