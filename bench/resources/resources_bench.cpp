// The published tree is built afresh for every query: the whole tree, and
// one section for a single id, each over a stored "settings.json" and a
// state document holding a few preference values.

#include "resource_tree/resource_resolution.hpp"
#include "resource_tree/resource_tree.hpp"

#include <kavo_test/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

struct Fixture {
  kavo_test::XdgSandbox xdg;
  kavo_ui::StateDocument document;
  std::vector<accounts::Account> accounts;

  Fixture() {
    kavo_test::write_file(xdg.config / "kavo" / "settings.json",
                          R"({"input":{"keyboard_layouts":["us","de"]},"appearance":{"theme":"Dark"}})");
    (void)document.put(kavo_ui::ObjId::root(), "appearance.theme", "Light");
    (void)document.put(kavo_ui::ObjId::root(), "text.check_spelling", true);
  }
};

void BM_WholeTree(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) {
    auto roots = settings_root_resources(fixture.document, fixture.accounts);
    benchmark::DoNotOptimize(roots);
  }
}
BENCHMARK(BM_WholeTree);

void BM_ResolveOneId(benchmark::State& state, const char* id) {
  Fixture fixture;
  for (auto _ : state) {
    auto node = resolve_settings_resource(fixture.document, id, fixture.accounts);
    benchmark::DoNotOptimize(node);
  }
}
BENCHMARK_CAPTURE(BM_ResolveOneId, root, "settings.root");
BENCHMARK_CAPTURE(BM_ResolveOneId, section, "settings.section:mouse_keyboard");
BENCHMARK_CAPTURE(BM_ResolveOneId, child, "settings.input-source:de");
BENCHMARK_CAPTURE(BM_ResolveOneId, unknown, "settings.nowhere:1");

} // namespace
