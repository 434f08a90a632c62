#pragma once
// The one answer a pane awaits from a worker it starts (a first read that may
// write): nothing while the worker runs, then its message once, or what the
// pane makes of a worker that ended without one.

#include "workers/worker_starter.hpp"

#include <channel/channel.hpp>

#include <optional>
#include <string_view>
#include <utility>

namespace settings {

template <class Message> class PendingAnswer {
public:
  // Runs the job on a worker of `workers` (see WorkerStarter::start); its
  // answer is awaited from then on.
  template <class Job, class Fault>
  void start(const WorkerStarter& workers, std::string_view name, Job job, Fault fault) {
    auto [sender, receiver] = channel::make_channel<Message>();
    answer.emplace(std::move(receiver));
    workers.start(name, std::move(sender), std::move(job), std::move(fault));
  }

  bool awaited() const { return answer.has_value(); }

  // The answer once it has come, and then no more; `lost()` when the worker
  // ended without one; none while it runs or when nothing was started.
  template <class Lost> std::optional<Message> take(Lost lost) {
    if (!answer) {
      return std::nullopt;
    }
    auto received = answer->try_recv();
    if (!received && received.error() == channel::TryRecvError::empty) {
      return std::nullopt;
    }
    answer.reset();
    return received ? std::move(*received) : lost();
  }

private:
  std::optional<channel::Receiver<Message>> answer;
};

} // namespace settings
