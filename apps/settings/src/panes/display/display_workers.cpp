// The Displays pane's two workers: the one-shot probe of the backlight and
// the ambient-light sensor, and the long-lived brightness worker, which takes
// requests until the pane drops its end of the request channel.

#include "panes/display/display_pane.hpp"

#include <os_actions/display.hpp>

#include <pthread.h>

#include <exception>
#include <system_error>
#include <thread>

namespace settings::panes {
namespace {

// Linux keeps at most 15 bytes of a thread's name.
constexpr std::size_t thread_name_limit = 15;

constexpr float unknown_brightness = 0.5F;

std::string error_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

} // namespace

bool start_named_thread(std::string_view name, std::move_only_function<void()> body) {
  try {
    std::thread([name = std::string(name.substr(0, thread_name_limit)), body = std::move(body)]() mutable {
      (void)pthread_setname_np(pthread_self(), name.c_str());
      body();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void display_probe_job(channel::Sender<ProbeResult> sender) {
  ProbeResult result;
  try {
    result.brightness = os_actions::display::get_brightness().value_or(unknown_brightness);
    result.has_sensor = os_actions::display::has_ambient_light_sensor();
  } catch (...) {
    // A probe that fails reports the unknown level without a sensor.
    result = ProbeResult{};
  }
  (void)sender.send(result);
}

void brightness_worker(channel::Receiver<float> requests,
                       channel::Sender<BrightnessAnswer> answers,
                       std::shared_ptr<const os_actions::Dispatcher> dispatcher) {
  while (auto percent = requests.recv()) {
    BrightnessAnswer answer;
    try {
      auto applied = dispatcher->set_brightness(*percent);
      answer = applied ? BrightnessAnswer(*percent / 100.0F) : std::unexpected(applied.error());
    } catch (...) {
      answer = std::unexpected(error_text(std::current_exception()));
    }
    // A pane gone meanwhile no longer listens; the next receive then ends.
    (void)answers.send(std::move(answer));
  }
}

} // namespace settings::panes
