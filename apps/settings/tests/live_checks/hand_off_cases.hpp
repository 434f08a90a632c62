/*
 * Supplies the rows for testing device-local operations. hand_off_cases() lists most rows by hand
 * and then adds the Bluetooth and printer-queue state rows from loops. A row holds only its
 * difference from fixture_device(), and device() merges the two into a full document. Rows refer
 * to the fixture by id, path, connector or name, so a change to the fixture can alter what many of
 * them test.
 */
#pragma once
// The checks before a hand-off as one table of (operation, device) → outcome,
// driven directly against the checks and through the root's start entry point.
// Every case runs on a small fixture device with the case's patch merged in.

#include "cells/device_local_request.hpp"

#include <settings_store/hardware.hpp>
#include <sim/device_store.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace settings::testing {

struct HandOffCase {
  // The defaults let a passing row stop after the operation. A null patch, which is also what {}
  // in a row yields, is replaced by an empty object, because merging null would replace the whole
  // device with null. An empty object changes nothing.
  HandOffCase(std::string name,
              DeviceLocalRequest::Operation operation,
              sim::Json device_patch = nullptr,
              std::optional<std::string> rejection = std::nullopt)
      : name(std::move(name)), operation(std::move(operation)),
        device_patch(device_patch.is_null() ? sim::Json::object() : std::move(device_patch)),
        rejection(std::move(rejection)) {}

  std::string name;
  // Rows first wrap the concrete operation in the type of its kind, such as PowerOperation, and
  // that converts to this type.
  DeviceLocalRequest::Operation operation;
  // Merged into the fixture device (JSON merge patch: null removes a member).
  sim::Json device_patch;
  // None: the operation passes its checks.
  std::optional<std::string> rejection;

  // The fixture device with the case's patch.
  sim::Json device() const;
};

// The fixture and the Bluetooth state rows share these three constants, so both always mean the
// same device. This one has neither the paired nor the connected member set in the fixture.
inline constexpr const char* unpaired_path = "/org/bluez/hci0/dev_00_00_00_00_00_01";
inline constexpr const char* paired_path = "/org/bluez/hci0/dev_00_00_00_00_00_02";
// Both paired and connected, so it stands for a third state and must be refused where only a
// paired, idle device will do.
inline constexpr const char* connected_path = "/org/bluez/hci0/dev_00_00_00_00_00_03";

// Builds a device with a target for passing and for failing rows. DP-1 offers HDR but no variable
// refresh and eDP-1 the reverse; card 40 has one usable and one unavailable profile; the three
// queues are ready, paused and offline. Ids differ between sinks, sources and streams, so a row
// can name a real object of the wrong type, such as source 50 as an output.
inline sim::Json fixture_device() {
  using sim::Json;
  // A brace list made up of pairs that start with a string becomes an object and other lists
  // become arrays, so the nesting of braces is significant. In a mode the third number is the
  // refresh rate in thousandths of a hertz: 59940 is 59.94 Hz.
  return Json{
      {"power",
       {{"battery",
         {{"present", true},
          {"charge_control", {{"mode", "stop_threshold"}, {"allowed", {60, 80, 100}}, {"current", 100}}}}}}},
      {"network", {{"wired", {{"interface", "eth0"}, {"enabled", true}}}}},
      {"bluetooth",
       {{"devices",
         {{{"path", unpaired_path}, {"name", "Phone"}},
          {{"path", paired_path}, {"name", "Mouse"}, {"paired", true}},
          {{"path", connected_path}, {"name", "Headphones"}, {"paired", true}, {"connected", true}}}}}},
      {"audio",
       {{"sinks",
         {{{"id", 48}, {"description", "Speakers"}, {"is_default", true}}, {{"id", 52}, {"description", "HDMI"}}}},
        {"sources", {{{"id", 50}, {"description", "Microphone"}, {"is_default", true}}}},
        {"playback_streams", {{{"id", 91}, {"name", "Music"}}}},
        {"recording_streams", {{{"id", 95}, {"name", "Call"}}}},
        {"cards",
         {{{"id", 40},
           {"profiles",
            {{{"index", 0}, {"label", "Off"}}, {{"index", 2}, {"label", "Surround"}, {"available", false}}}}}}}}},
      {"displays",
       {{"outputs",
         {{{"connector", "eDP-1"},
           {"built_in", true},
           {"modes", {{2560, 1600, 60000}}},
           {"vrr", {{"available", true}}}},
          {{"connector", "DP-1"},
           {"name", "DELL U2723QE"},
           {"modes", {{1920, 1080, 60000}, {1920, 1080, 59940}}},
           {"color_profiles", {{{"id", "dell.icc"}, {"name", "DELL U2723QE"}}, {{"id", "srgb.icc"}, {"name", "sRGB"}}}},
           {"hdr", {{"available", true}}}}}}}},
      {"printers",
       {{"queues",
         {{{"name", "Laser"}, {"state", "ready"}},
          {{"name", "Inkjet"}, {"state", "paused"}},
          {{"name", "Plotter"}, {"state", "offline"}}}},
        {"jobs", {{{"id", "42"}, {"printer", "Laser"}}}}}},
  };
}

// Each call starts from a newly built fixture, so what a test does to one device can't reach the
// next case.
inline sim::Json HandOffCase::device() const {
  auto device = fixture_device();
  // Objects are merged member by member, null removes a member, and an array is replaced whole.
  // The patch that sets charge_control to null thus drops that member but keeps the battery's
  // "present", while a patch for one sink would have to repeat the full list.
  device.merge_patch(device_patch);
  return device;
}

// Makes the patch for one failing service call: fault("power.charge_capability", "upower: no
// battery") gives a faults object with that one member. The fixture has no faults member of its
// own, so the merge adds it.
inline sim::Json fault(const std::string& operation, const std::string& text) {
  return {{"faults", {{operation, text}}}};
}

// One row per check, in the order of the kinds, with passing rows beside the
// rejected ones so that a check that refuses everything is caught too.
inline std::vector<HandOffCase> hand_off_cases() {
  using settings_store::hardware::OutputMode;
  using settings_store::hardware::OutputTransform;
  using sim::Json;
  namespace pw = power_operation;
  namespace net = network_operation;
  namespace bt = bluetooth_operation;
  namespace au = audio_operation;
  namespace dp = display_operation;
  namespace pr = printer_operation;

  // One text covers three causes: a cap such as 70 that isn't in 60, 80, 100, a battery without
  // the control, and a failing service. The service's own message is not passed on here, unlike
  // for the wired switch.
  const std::string cap = "battery charge-cap control is unavailable on this device";
  // Used by the state rows at the end, where the device exists but is in the wrong state for the
  // step. An unknown path gets a different text.
  const std::string bt_state = "Bluetooth device state changed; refresh and try again";
  // Also expected for a stream that exists in the other direction: RouteStream with 95 and true
  // looks among playback streams, where the recording stream 95 isn't found.
  const std::string stream_gone = "audio stream is no longer available";
  // Expected for source 50 as an output too, and for sink 48 once the audio graph is marked
  // unavailable, although the sink is still listed in the patched device.
  const std::string output_gone = "audio output device is no longer available";
  const std::string input_gone = "audio input device is no longer available";
  // The target of RouteStream is optional: no value means the default and passes, while
  // 4294967295, the largest 32-bit number, matches no sink and is refused.
  const std::string route_gone = "audio route is no longer available";
  // Labels are matched in the form "name · id" and only among the profiles of the named output.
  // "sRGB · srgb.icc" therefore passes on DP-1 but fails on eDP-1, and a bare "sRGB" fails even on
  // DP-1.
  const std::string profile_gone = "colour profile is no longer available for that output";
  // The two modes of DP-1 differ in refresh rate alone, so size, rate and output all count: 1920
  // by 1080 at 50000 is refused although its size is listed.
  const std::string mode_gone = "display mode is no longer supported by that output";
  // Expected both for a name that isn't in the list and for a list that can't be read, so the cups
  // error text doesn't reach the caller.
  const std::string queue_gone = "printer queue is no longer available";
  const std::string queue_state = "printer queue state changed; refresh and try again";
  const std::string job_gone = "print job is no longer available";
  // Removes the outputs list but leaves the displays object. Brightness, desktop scale, Night
  // Light and Apply must still pass, while picking a primary output has to be refused.
  const Json no_snapshot = {{"displays", {{"outputs", nullptr}}}};
  // Pairing needs the device list and returns this fault text word for word. Power, scanning and
  // refreshing don't depend on the list and must pass in spite of it.
  const Json bluez_down = fault("bluetooth.devices", "org.bluez.Error.NotReady: Resource Not Ready");
  // Written out by hand because fault() holds a single entry and here both the queue list and the
  // job list have to fail.
  const Json printing_down = {
      {"faults", {{"printers.queues", "cups: server-error-busy"}, {"printers.jobs", "cups: server-error-busy"}}}};

  // Several rows are wrong in two ways to fix the order of the checks. The suspend timeout "2
  // hours" for profile "turbo" must report the timeout, and volume 2.0 for the absent stream 99
  // must report the volume. Others sit right at a limit: volumes 0.0 and 1.0 pass while -0.1 and
  // 1.5 fail, and a position label passes at 160 bytes but not at 161. The storage row removes
  // power and audio and still passes.
  std::vector<HandOffCase> cases = {
      // Updates
      {"a daily schedule", UpdateOperation(update_operation::SetSchedule{"Daily"})},
      {"the system schedule", UpdateOperation(update_operation::SetSchedule{"System schedule"})},
      {"an unknown schedule",
       UpdateOperation(update_operation::SetSchedule{"Hourly"}),
       {},
       "unsupported update schedule"},
      {"a schedule in the wrong case",
       UpdateOperation(update_operation::SetSchedule{"weekly"}),
       {},
       "unsupported update schedule"},
      {"an update check", UpdateOperation(update_operation::Check{})},
      // Power
      {"a listed charge cap", PowerOperation(pw::SetChargeLimit{80})},
      {"a charge cap the hardware does not list", PowerOperation(pw::SetChargeLimit{70}), {}, cap},
      {"no charge-cap control",
       PowerOperation(pw::SetChargeLimit{80}),
       {{"power", {{"battery", {{"charge_control", nullptr}}}}}},
       cap},
      {"a battery service that fails",
       PowerOperation(pw::SetChargeLimit{80}),
       fault("power.charge_capability", "upower: no battery"),
       cap},
      {"a power profile", PowerOperation(pw::SetProfile{"Balanced"})},
      {"an unknown power profile", PowerOperation(pw::SetProfile{"Turbo"}), {}, "unsupported power profile"},
      {"a blank timeout", PowerOperation(pw::SetBlankTimeout{"1 minute"})},
      {"a blank timeout of the suspend table",
       PowerOperation(pw::SetBlankTimeout{"45 minutes"}),
       {},
       "unsupported screen blank timeout"},
      {"a lock timeout", PowerOperation(pw::SetLockTimeout{"Never"})},
      {"a lock timeout of the suspend table",
       PowerOperation(pw::SetLockTimeout{"1 hour"}),
       {},
       "unsupported automatic lock timeout"},
      {"a profile suspend timeout", PowerOperation(pw::SetSuspendTimeout{"saver", "45 minutes"})},
      {"a suspend timeout of the lock table",
       PowerOperation(pw::SetSuspendTimeout{"default", "1 minute"}),
       {},
       "unsupported suspend timeout"},
      {"an unknown suspend profile",
       PowerOperation(pw::SetSuspendTimeout{"turbo", "1 hour"}),
       {},
       "unsupported power profile timeout"},
      {"the label is checked before the profile",
       PowerOperation(pw::SetSuspendTimeout{"turbo", "2 hours"}),
       {},
       "unsupported suspend timeout"},
      {"a lid action", PowerOperation(pw::SetLidAction{"Lock screen"})},
      {"an unknown power-key action",
       PowerOperation(pw::SetPowerKeyAction{"Hibernate"}),
       {},
       "unsupported power action"},
      {"a critical action in the wrong case",
       PowerOperation(pw::SetCriticalAction{"suspend"}),
       {},
       "unsupported power action"},
      {"automatic suspend", PowerOperation(pw::SetAutoSuspend{true}), {{"power", nullptr}}},
      // Network
      {"the wired switch", NetworkOperation(net::SetWiredEnabled{false})},
      {"the wired switch without an adapter",
       NetworkOperation(net::SetWiredEnabled{true}),
       {{"network", {{"wired", nullptr}}}},
       "wired networking is unavailable on this device"},
      {"the wired switch when the service fails",
       NetworkOperation(net::SetWiredEnabled{true}),
       fault("network.get_wired", "NetworkManager is not running"),
       "NetworkManager is not running"},
      {"Wi-Fi without a wired adapter",
       NetworkOperation(net::SetWifiEnabled{true}),
       {{"network", {{"wired", nullptr}}}}},
      // Bluetooth
      {"an unknown device",
       BluetoothOperation(bt::Connect{"/org/bluez/hci0/dev_FF"}),
       {},
       "Bluetooth device is no longer available"},
      {"a device list that fails",
       BluetoothOperation(bt::Pair{unpaired_path}),
       bluez_down,
       "org.bluez.Error.NotReady: Resource Not Ready"},
      {"power while the device list fails", BluetoothOperation(bt::SetPowered{true}), bluez_down},
      {"scanning while the device list fails", BluetoothOperation(bt::StartScan{}), bluez_down},
      {"refreshing while the device list fails", BluetoothOperation(bt::Refresh{}), bluez_down},
      // Sound
      {"an output volume", AudioOperation(au::SetOutputVolume{1.0})},
      {"an output volume past 1",
       AudioOperation(au::SetOutputVolume{1.5}),
       {},
       "output volume must be between 0 and 1"},
      {"an input volume", AudioOperation(au::SetInputVolume{0.0})},
      {"a negative input volume", AudioOperation(au::SetInputVolume{-0.1}), {}, "input volume must be between 0 and 1"},
      {"a balance past 1", AudioOperation(au::SetBalance{1.01}), {}, "output balance must be between 0 and 1"},
      {"a recording stream's volume", AudioOperation(au::SetStreamVolume{95, 0.5})},
      {"a gone stream's volume", AudioOperation(au::SetStreamVolume{99, 0.5}), {}, stream_gone},
      {"the volume is checked before the stream",
       AudioOperation(au::SetStreamVolume{99, 2.0}),
       {},
       "stream volume must be between 0 and 1"},
      {"muting a playback stream", AudioOperation(au::SetStreamMuted{91, true})},
      {"muting a gone stream", AudioOperation(au::SetStreamMuted{99, true}), {}, stream_gone},
      {"selecting an output", AudioOperation(au::SelectOutput{52})},
      {"selecting a source as output", AudioOperation(au::SelectOutput{50}), {}, output_gone},
      {"selecting an output when the graph is gone",
       AudioOperation(au::SelectOutput{48}),
       {{"audio", {{"available", false}}}},
       output_gone},
      {"selecting an input", AudioOperation(au::SelectInput{50})},
      {"selecting a sink as input", AudioOperation(au::SelectInput{48}), {}, input_gone},
      {"routing playback", AudioOperation(au::RoutePlayback{91, 52})},
      {"routing a recording stream as playback",
       AudioOperation(au::RoutePlayback{95, 52}),
       {},
       "playback stream is no longer available"},
      {"routing playback to a source", AudioOperation(au::RoutePlayback{91, 50}), {}, output_gone},
      {"routing a recording", AudioOperation(au::RouteRecording{95, 50})},
      {"routing a playback stream as recording",
       AudioOperation(au::RouteRecording{91, 50}),
       {},
       "recording stream is no longer available"},
      {"routing a recording to a sink", AudioOperation(au::RouteRecording{95, 48}), {}, input_gone},
      {"routing a stream to a sink", AudioOperation(au::RouteStream{91, true, 52})},
      {"routing a stream to the default", AudioOperation(au::RouteStream{91, true, std::nullopt})},
      {"routing a stream to an unmatched label",
       AudioOperation(au::RouteStream{91, true, 4294967295U}),
       {},
       route_gone},
      {"routing a recording stream to a source", AudioOperation(au::RouteStream{95, false, 50})},
      {"routing a recording stream to a sink", AudioOperation(au::RouteStream{95, false, 48}), {}, route_gone},
      {"routing a recording stream as playback", AudioOperation(au::RouteStream{95, true, 52}), {}, stream_gone},
      {"an available card profile", AudioOperation(au::SetDeviceProfile{40, 0})},
      {"an unavailable card profile",
       AudioOperation(au::SetDeviceProfile{40, 2}),
       {},
       "audio profile is no longer available"},
      {"an unknown card profile",
       AudioOperation(au::SetDeviceProfile{40, 7}),
       {},
       "audio profile is no longer available"},
      {"an unknown card", AudioOperation(au::SetDeviceProfile{41, 0}), {}, "audio hardware is no longer available"},
      {"muting the output", AudioOperation(au::SetOutputMuted{true}), {{"audio", {{"available", false}}}}},
      {"a channel test", AudioOperation(au::TestChannel{true}), {{"audio", {{"available", false}}}}},
      // Displays
      {"a brightness", DisplayOperation(dp::SetBrightness{0.5}), no_snapshot},
      {"a brightness past 1",
       DisplayOperation(dp::SetBrightness{1.2}),
       {},
       "display brightness must be between 0 and 1"},
      {"a desktop scale", DisplayOperation(dp::SetScale{"125%"}), no_snapshot},
      {"an unknown desktop scale", DisplayOperation(dp::SetScale{"110%"}), {}, "unsupported display scale"},
      {"a Night Light warmth", DisplayOperation(dp::SetNightLightTemperature{"Very warm · 2800 K"})},
      {"an unknown Night Light warmth",
       DisplayOperation(dp::SetNightLightTemperature{"Warm"}),
       {},
       "unsupported Night Light warmth"},
      {"no display snapshot",
       DisplayOperation(dp::SetPrimary{"eDP-1", true}),
       no_snapshot,
       "live display capabilities are unavailable"},
      {"an unknown connector",
       DisplayOperation(dp::SetEnabled{"HDMI-A-1", true}),
       {},
       "display output is no longer available"},
      {"an output scale", DisplayOperation(dp::SetOutputScale{"DP-1", "200%"})},
      {"an unknown output scale", DisplayOperation(dp::SetOutputScale{"DP-1", "250%"}), {}, "unsupported output scale"},
      {"a position label of 160 bytes", DisplayOperation(dp::SetPosition{"DP-1", std::string(160, 'x')})},
      {"a position label of 161 bytes",
       DisplayOperation(dp::SetPosition{"DP-1", std::string(161, 'x')}),
       {},
       "display position label is too long"},
      {"a mirror label of 161 bytes",
       DisplayOperation(dp::SetMirror{"DP-1", std::string(161, 'x')}),
       {},
       "display mirror label is too long"},
      {"the 60 Hz mode's label", DisplayOperation(dp::SetModeLabel{"DP-1", OutputMode{1920, 1080, 60000}.label()})},
      {"the 59.94 Hz mode's label", DisplayOperation(dp::SetModeLabel{"DP-1", OutputMode{1920, 1080, 59940}.label()})},
      {"another output's mode label",
       DisplayOperation(dp::SetModeLabel{"DP-1", OutputMode{2560, 1600, 60000}.label()}),
       {},
       mode_gone},
      {"a listed mode", DisplayOperation(dp::SetMode{"DP-1", {1920, 1080, 59940}})},
      {"an unlisted mode", DisplayOperation(dp::SetMode{"DP-1", {1920, 1080, 50000}}), {}, mode_gone},
      {"a rotation label", DisplayOperation(dp::SetTransformLabel{"eDP-1", "Portrait left"})},
      {"an unknown rotation label",
       DisplayOperation(dp::SetTransformLabel{"eDP-1", "Portrait"}),
       {},
       "unsupported display orientation"},
      {"a rotation", DisplayOperation(dp::SetTransform{"eDP-1", OutputTransform::rotate90})},
      {"the system default profile", DisplayOperation(dp::SetColorProfileLabel{"eDP-1", "System default"})},
      {"a profile's option text", DisplayOperation(dp::SetColorProfileLabel{"DP-1", "sRGB · srgb.icc"})},
      {"a profile's bare display text", DisplayOperation(dp::SetColorProfileLabel{"DP-1", "sRGB"}), {}, profile_gone},
      {"another output's profile",
       DisplayOperation(dp::SetColorProfileLabel{"eDP-1", "sRGB · srgb.icc"}),
       {},
       profile_gone},
      {"no profile", DisplayOperation(dp::SetColorProfile{"eDP-1", std::nullopt})},
      {"a listed profile", DisplayOperation(dp::SetColorProfile{"DP-1", "dell.icc"})},
      {"an unlisted profile", DisplayOperation(dp::SetColorProfile{"DP-1", "p3.icc"}), {}, profile_gone},
      {"HDR on an HDR output", DisplayOperation(dp::SetHdr{"DP-1", true})},
      {"HDR off on an output without HDR",
       DisplayOperation(dp::SetHdr{"eDP-1", false}),
       {},
       "HDR is not available for that output"},
      {"variable refresh on an output with it", DisplayOperation(dp::SetVrr{"eDP-1", true})},
      {"variable refresh on an output without it",
       DisplayOperation(dp::SetVrr{"DP-1", false}),
       {},
       "variable refresh rate is not available for that output"},
      {"applying without a snapshot", DisplayOperation(dp::Apply{}), no_snapshot},
      {"Night Light without a snapshot", DisplayOperation(dp::SetNightLight{true}), no_snapshot},
      // Printers
      {"refreshing while printing fails", PrinterOperation(pr::Refresh{}), printing_down},
      {"discovering while printing fails", PrinterOperation(pr::Discover{}), printing_down},
      {"the default queue", PrinterOperation(pr::SetDefault{"Laser"})},
      {"an unknown queue as default", PrinterOperation(pr::SetDefault{"Ghost"}), {}, queue_gone},
      {"removing a queue", PrinterOperation(pr::Remove{"Inkjet"})},
      {"removing when the queue list fails", PrinterOperation(pr::Remove{"Inkjet"}), printing_down, queue_gone},
      {"enabling an unknown queue", PrinterOperation(pr::SetEnabled{"Ghost", true}), {}, queue_gone},
      {"enabling when the queue list fails",
       PrinterOperation(pr::SetEnabled{"Inkjet", true}),
       printing_down,
       queue_gone},
      {"cancelling a job", PrinterOperation(pr::CancelJob{"42"})},
      {"retrying an unknown job", PrinterOperation(pr::RetryJob{"43"}), {}, job_gone},
      {"cancelling when the job list fails", PrinterOperation(pr::CancelJob{"42"}), printing_down, job_gone},
      // Kinds without checks
      {"storage", StorageOperation(storage_operation::CleanupCaches{}), {{"power", nullptr}, {"audio", nullptr}}},
  };

  // The Bluetooth state matrix: each step against a device in each state.
  struct Step {
    std::string name;
    // Each step needs a different operation type, so it carries a function that builds the
    // operation for a given path. The lambdas below capture nothing, which is what lets them
    // convert to a plain function pointer.
    BluetoothOperation (*make)(std::string path);
    std::array<bool, 3> allowed; // unpaired, paired, connected
  };
  // Pairing needs an unpaired device, connecting one that is paired but not connected, and
  // disconnecting a connected one. Forgetting works in both paired states.
  const std::array<Step, 4> steps = {{
      {"pair", [](std::string path) { return BluetoothOperation(bt::Pair{std::move(path)}); }, {true, false, false}},
      {"connect",
       [](std::string path) { return BluetoothOperation(bt::Connect{std::move(path)}); },
       {false, true, false}},
      {"disconnect",
       [](std::string path) { return BluetoothOperation(bt::Disconnect{std::move(path)}); },
       {false, false, true}},
      {"forget", [](std::string path) { return BluetoothOperation(bt::Forget{std::move(path)}); }, {false, true, true}},
  }};
  // The order must match the columns of Step::allowed, because the same index is used for both.
  const std::array<std::pair<std::string, std::string>, 3> states = {
      {{"an unpaired", unpaired_path}, {"a paired", paired_path}, {"a connected", connected_path}}};
  for (const auto& step : steps) {
    for (std::size_t state = 0; state < states.size(); ++state) {
      // Four steps in three states add 12 rows, of which 5 pass. For "connect a connected device"
      // allowed[2] is false, so the row expects bt_state; "forget a connected device" has true
      // there and expects no rejection.
      cases.push_back({step.name + " " + states[state].first + " device",
                       step.make(states[state].second),
                       Json::object(),
                       step.allowed[state] ? std::nullopt : std::optional(bt_state)});
    }
  }

  // Enabling only a stopped queue, disabling only one that is not.
  for (const auto& [queue, stopped] :
       {std::pair<std::string, bool>{"Inkjet", true}, {"Laser", false}, {"Plotter", false}}) {
    // Both directions run for each queue, which adds 6 rows. The offline Plotter counts as not
    // stopped, so it may be disabled but not enabled, like the ready Laser.
    for (bool enabled : {true, false}) {
      // The step passes when enabled equals stopped. Enabling the paused Inkjet compares true with
      // true and passes; enabling Laser compares true with false and expects queue_state.
      cases.push_back({std::string(enabled ? "enabling " : "disabling ") + queue,
                       PrinterOperation(pr::SetEnabled{queue, enabled}),
                       Json::object(),
                       enabled == stopped ? std::nullopt : std::optional(queue_state)});
    }
  }
  return cases;
}

} // namespace settings::testing
