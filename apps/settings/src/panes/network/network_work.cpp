// The person's work that the window holds for the page: handing it over,
// the answer of its end, and taking that end into the page, this one or the
// next page of the section.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "section_list/settings_section.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace settings::panes {
namespace {

namespace keys = network_keys;
using kavo_ui::StateDocument;

// The answer of a job's end, with the words its messages name it by.
std::function<HeldOutcome(const NetworkJobOutcome&)> job_told(std::string subject, bool join) {
  // The closure owns `subject`, since it runs when the work ends, long after job_work has
  // returned. The value it returns is a success line and the error a failure line: subject "SIM"
  // with error "busy" gives "Could not configure SIM: busy".
  return [subject = std::move(subject), join](const NetworkJobOutcome& outcome) -> HeldOutcome {
    using namespace network_job;
    if (const auto* failed = std::get_if<Failed>(&outcome)) {
      logging::warn(keys::log_module,
                    "network pane operation failed",
                    {{"op", "network_job"}, {"subject", subject}, {"error", failed->error}});
      return std::unexpected("Could not configure " + subject + ": " + failed->error);
    }
    if (const auto* connected = std::get_if<Connected>(&outcome)) {
      return "Connected to " + subject + "." + (connected->detail ? " " + *connected->detail : "");
    }
    if (const auto* needed = std::get_if<PasswordNeeded>(&outcome)) {
      // Only a join can ask for a password; for other jobs the empty line means there is nothing
      // to say.
      if (!join) {
        return std::string();
      }
      // The network was not joined: the person is asked for its password.
      return std::unexpected("Enter the password for " + subject + "." +
                             (needed->reason ? " Shared password unavailable: " + *needed->reason : ""));
    }
    if (const auto* sealed = std::get_if<Sealed>(&outcome)) {
      return sealed->name + " is sealed for your certified devices. Device-specific profile settings were not shared.";
    }
    // Whatever was not matched above must be a Message, as std::get throws for anything else. A
    // new kind of outcome needs its own branch before this line.
    return std::get<Message>(outcome).text;
  };
}

} // namespace

// The name under which work is held and found again. hand_over and with_status must use the same
// one, or the next page would not find work left running. The string is built once, so the
// reference stays valid.
const std::string& network_owner() {
  static const std::string owner(SettingsSection(SettingsSection::network).id());
  return owner;
}

NetworkWork job_work(const NetworkJob& job, std::string key, std::string running) {
  // Null for every job that is not a join; the table below then supplies the subject and the card.
  const auto* join = std::get_if<WifiJoinJob>(&job);
  // What messages name the other jobs by, and where they tell of them.
  static constexpr std::array<std::pair<std::string_view, NetworkCard>, 4> kinds = {{
      {"saved Wi-Fi profile", NetworkCard::profiles},
      {"mobile profile", NetworkCard::mobile},
      {"SIM", NetworkCard::mobile},
      {"enterprise Wi-Fi", NetworkCard::enterprise},
  }};
  // The kind's number is the index into `kinds`, so the table must keep the order of
  // NetworkJobKind: value 2 is told as "SIM" on the mobile card. `subject` is only a view,
  // possibly into `job`, and is copied into the closure below.
  const auto [subject, card] = join ? std::pair<std::string_view, NetworkCard>{join->ssid, NetworkCard::wifi}
                                    : kinds[static_cast<std::size_t>(std::get<NetworkJobKind>(job))];
  return NetworkWork{.key = std::move(key),
                     .joining = join ? std::optional(join->ssid) : std::nullopt,
                     .card = card,
                     .running = std::move(running),
                     .told = job_told(std::string(subject), join != nullptr)};
}

std::function<HeldOutcome(const NetworkJobOutcome&)>
change_told(std::string done, std::string failed, std::function<void(const std::string&)> logged) {
  // Every outcome but Failed counts as done. An empty `done` makes the page say nothing on
  // success, as for a VPN switch, whose position already shows it.
  return [done = std::move(done), failed = std::move(failed), logged = std::move(logged)](
             const NetworkJobOutcome& outcome) -> HeldOutcome {
    const auto* error = std::get_if<network_job::Failed>(&outcome);
    if (error == nullptr) {
      return done;
    }
    // Logging is optional, and calling an empty std::function would throw.
    if (logged) {
      logged(error->error);
    }
    return std::unexpected(failed + error->error);
  };
}

// Goes by the works the page holds, including those that with_status took over from an earlier
// page.
bool NetworkFields::working_on(std::string_view key) const {
  return std::ranges::any_of(works, [&](const HeldWork& work) { return work.change().key == key; });
}

bool NetworkFields::joining(std::string_view ssid) const {
  // Work that is not a join has no `joining` value, and an empty optional equals no name, not even
  // an empty one.
  return std::ranges::any_of(works, [&](const HeldWork& work) { return work.change().joining == ssid; });
}

// The record of a person's work answers nobody: its page shows its end, or
// the window tells a failure once the page has gone.
void NetworkPane::hand_over(NetworkWork work, std::move_only_function<void(channel::Sender<NetworkJobOutcome>)> start) {
  // Has to come before `work` is moved into the plan below. Work without a card or a running line
  // starts silently.
  if (work.card && !work.running.empty()) {
    say(*work.card, work.running);
  }
  request_rebuild();
  works.push_back(operations->hold(no_operation,
                                   HeldPlan<NetworkWork, NetworkJobOutcome>{
                                       network_owner(),
                                       std::move(work),
                                       {},
                                       std::move(start),
                                       [](NetworkWork& work, const StepEnd<NetworkJobOutcome>& end) {
                                         // A worker that stopped without an answer is told as
                                         // Failed, so `told` gets an outcome in every case.
                                         return work.told(end ? *end
                                                              : network_job::Failed{std::string(keys::worker_stopped)});
                                       }}));
}

void NetworkPane::start_work(NetworkWork work,
                             std::string_view thread,
                             std::move_only_function<NetworkJobOutcome()> job) {
  // Runs the job on a worker and turns a fault of that worker into Failed. It does not look for
  // work already running under the same key; start_change and start_wifi_join check before they
  // call it.
  hand_over(std::move(work),
            step_on_worker<NetworkJobOutcome>(
                workers, std::string(thread), std::move(job), [](WorkerFault fault) -> NetworkJobOutcome {
                  return network_job::Failed{std::move(fault.text)};
                }));
}

void NetworkPane::start_change(NetworkWork work, std::string_view thread, std::move_only_function<ChangeAnswer()> job) {
  if (working_on(work.key)) {
    // One change at a time for each control.
    return;
  }
  start_work(std::move(work), thread, [job = std::move(job)]() mutable -> NetworkJobOutcome {
    auto done = job();
    if (!done) {
      // Translates the plain answer of a change into a job's outcome. Success is an empty Message,
      // which change_told answers with its `done` text.
      return network_job::Failed{std::move(done.error())};
    }
    return network_job::Message{};
  });
}

void NetworkPane::hand_over_job_end(const NetworkJob& job, NetworkJobOutcome outcome) {
  // For an outcome that is already known: no worker runs, the start step just sends it. It still
  // takes the same path as other work, so its message and the page's update come about in the same
  // way. The empty running text means no progress line.
  hand_over(job_work(job, {}, {}), [outcome = std::move(outcome)](channel::Sender<NetworkJobOutcome> results) mutable {
    (void)results.send(std::move(outcome));
  });
}

void NetworkPane::take_works(StateDocument& document) {
  take_ended(works, false, [&](const HeldWork& ended) { take_work_end(document, ended); });
}

// Brings one ended work into the page: first its own `take`, which may correct a control, then the
// network's row, then the message on its card, and last a fresh reading after a connection.
void NetworkPane::take_work_end(StateDocument& document, const HeldWork& ended) {
  const NetworkWork& work = ended.change();
  // The same fallback as in hand_over, so the page's state and its message agree when a worker
  // stopped without an answer.
  const NetworkJobOutcome outcome =
      ended.end() ? *ended.end() : NetworkJobOutcome{network_job::Failed{std::string(keys::worker_stopped)}};
  // A connection changed the list and the saved profiles.
  bool read_live = std::holds_alternative<network_job::Connected>(outcome);
  if (work.take) {
    work.take(ChangeTarget{*this, document, read_live}, outcome);
  }
  // Only joins move the row: Connected closes it and PasswordNeeded opens the one of this network.
  // After Failed it stays as it is.
  if (work.joining && std::holds_alternative<network_job::Connected>(outcome)) {
    set_expanded(document, std::nullopt);
  } else if (work.joining && std::holds_alternative<network_job::PasswordNeeded>(outcome)) {
    set_expanded(document, *work.joining);
  }
  const HeldOutcome& told = ended.outcome();
  // Success and failure lines go to the same card. Work without a card, such as a VPN switch,
  // shows no line here.
  if (const std::string& line = told ? *told : told.error(); work.card && !line.empty()) {
    say(*work.card, line);
  }
  if (read_live) {
    start_reading(no_operation, false);
  }
  request_rebuild();
}

NetworkPane&& NetworkPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  // A page of the section before this one may have left work running: this
  // one shows it, then its end.
  for (auto& change : operations->running_of<PowerSwitchChange, SwitchAnswer>(network_owner())) {
    // Each switch has one slot, chosen by its number, so the change comes back to the switch it
    // belongs to.
    switch_changes[static_cast<std::size_t>(change.change().which)] = std::move(change);
  }
  readings = operations->running_of<NetworkRead, NetworkReading>(network_owner());
  diagnoses = operations->running_of<NetworkDiagnosis, DiagnosticsAnswer>(network_owner());
  // With these back in `works`, working_on and joining answer as they did on the earlier page: a
  // waiting button stays disabled and a second join to the same network is dropped.
  works = operations->running_of<NetworkWork, NetworkJobOutcome>(network_owner());
  // hand_over wrote the running line only on the page that started the work, so it is said again
  // here.
  for (const auto& work : works) {
    if (work.change().card && !work.change().running.empty()) {
      say(*work.change().card, work.change().running);
    }
  }
  return std::move(*this);
}

} // namespace settings::panes
