// The two workers: the update check and the firmware refresh, each on a
// detached thread of its own that reports over a one-shot channel and then
// wakes the user-interface thread.

#include "panes/updates/updates_pane.hpp"

#include <pthread.h>

#include <exception>
#include <system_error>
#include <thread>

namespace settings::panes {
namespace {

// Linux keeps at most 15 bytes of a thread's name.
void name_thread(std::string_view name) {
  std::string kept(name.substr(0, 15));
  (void)pthread_setname_np(pthread_self(), kept.c_str());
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

// Runs the job on a detached thread named `name`; the job's result, or the
// text of what it threw, is sent, then the waiting pane is woken. False when
// no thread could be started.
template <class Message, class Job>
bool spawn_worker(std::string_view name, channel::Sender<Message> sender, kavo_ui::WakeHandle wake, Job job) {
  try {
    std::thread([name, sender = std::move(sender), wake = std::move(wake), job = std::move(job)]() mutable {
      name_thread(name);
      Message message;
      try {
        message = job();
      } catch (...) {
        message = std::unexpected(exception_text(std::current_exception()));
      }
      // A pane dropped meanwhile no longer listens; its send fails quietly.
      (void)sender.send(std::move(message));
      wake.wake();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

} // namespace

bool UpdatesPane::start_update_check() {
  auto [sender, receiver] = channel::make_channel<CheckMessage>();
  auto job = [backend = services.backend,
              read_release = services.read_release,
              read_image = services.read_image]() -> CheckMessage {
    if (auto applied = backend->apply_update(); !applied) {
      return std::unexpected(applied.error());
    }
    UpdateCheckResult result;
    result.release = read_release();
    result.rollback_target = backend->rollback_target();
    result.image = read_image(result.rollback_target);
    return result;
  };
  if (!spawn_worker<CheckMessage>("kavo-update-check", std::move(sender), wake, std::move(job))) {
    return false;
  }
  check_results.emplace(std::move(receiver));
  return true;
}

bool UpdatesPane::start_firmware_refresh() {
  auto [sender, receiver] = channel::make_channel<RefreshMessage>();
  auto job = [backend = services.backend]() -> RefreshMessage { return backend->refresh_firmware(); };
  if (!spawn_worker<RefreshMessage>("kavo-firmware-refresh", std::move(sender), wake, std::move(job))) {
    return false;
  }
  refresh_results.emplace(std::move(receiver));
  return true;
}

} // namespace settings::panes
