// Reading and writing operation documents, and normalising raw documents to
// their canonical text.

#include "operations/operation_json.hpp"
#include "operations/operation_text.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace settings;

// Shared by the write and read benchmarks below, so both work on the same operation and their
// times can be set side by side.
const DisplayOperation set_mode = display_operation::SetMode{"eDP-1", {1920, 1080, 60000}};
const AudioOperation route = audio_operation::RouteStream{42, true, std::nullopt};

void write_display_operation(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(operation_json(set_mode));
  }
}
BENCHMARK(write_display_operation);

void read_display_operation(benchmark::State& state) {
  // Written once before the loop, so the timed part holds the reading alone.
  const std::string document = operation_json(set_mode);
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_operation<DisplayOperation>(document));
  }
}
BENCHMARK(read_display_operation);

void read_last_variant_by_name(benchmark::State& state) {
  // A variant whose value is null, so its name is all there is to read.
  const std::string document = R"({"Revert":null})";
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_operation<DisplayOperation>(document));
  }
}
BENCHMARK(read_last_variant_by_name);

void round_trip_audio_operation(benchmark::State& state) {
  for (auto _ : state) {
    // Both directions are timed together; the written text is a temporary that lives until the
    // read has returned.
    benchmark::DoNotOptimize(read_operation<AudioOperation>(operation_json(route)));
  }
}
BENCHMARK(round_trip_audio_operation);

void normalize_loose_document(benchmark::State& state) {
  // The uneven spaces and the nested "extra" member, placed ahead of "enabled", keep this input
  // from already being in compact form.
  const std::string document = R"( { "SetWifiEnabled" : { "extra" : [1, {"x": "y"}], "enabled" : true } } )";
  for (auto _ : state) {
    benchmark::DoNotOptimize(normalize_device_local_operation(network_operation::kind, document));
  }
}
BENCHMARK(normalize_loose_document);

void normalize_last_kind(benchmark::State& state) {
  // The id is 2^64 - 1, the largest unsigned 64-bit value; a signed 64-bit integer or a double
  // could not hold it exactly.
  const std::string document = R"({"SetWorkspace":{"id":18446744073709551615,"enabled":true}})";
  for (auto _ : state) {
    benchmark::DoNotOptimize(normalize_device_local_operation(device_mesh_operation::kind, document));
  }
}
BENCHMARK(normalize_last_kind);

void read_long_text(benchmark::State& state) {
  // The argument sizes only the value: the fixed text around it adds 31 bytes, so an argument of
  // 64 gives a document of 95 bytes.
  const std::string document =
      R"({"SetTimezone":{"timezone":")" + std::string(static_cast<std::size_t>(state.range(0)), 'x') + R"("}})";
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_operation<TimeDateOperation>(document));
  }
  // Counts the whole document, wrapping included, which makes the rates of the short and the 1 MiB
  // text comparable.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}
BENCHMARK(read_long_text)->Arg(64)->Arg(1 << 20);

} // namespace
