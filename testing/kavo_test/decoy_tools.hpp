#pragma once
// Scripts named after system tools, put first on PATH for the length of a
// test: each only records that it ran, so a test can show that no command ever
// reached a host tool in place of the simulated device.

#include <kavo_test/temp_dir.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace kavo_test {

class DecoyTools {
public:
  explicit DecoyTools(std::initializer_list<const char*> names)
      : path_env("PATH", folder(names).string() + ":" + host_path()), sim_env("KAVO_SIM_TOOLS", std::nullopt) {}

  // The record of the decoys that ran; absent while none did.
  const std::filesystem::path& marker() const { return ran; }
  bool any_ran() const { return std::filesystem::exists(ran); }

private:
  static std::string host_path() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
  }

  std::filesystem::path folder(std::initializer_list<const char*> names) {
    auto decoys = dir / "decoys";
    for (const auto* name : names) {
      write_file(decoys / name, "#!/bin/sh\necho \"$0 $*\" >> " + ran.string() + "\nexit 0\n");
      ::chmod((decoys / name).c_str(), 0755);
    }
    return decoys;
  }

  TempDir dir;
  std::filesystem::path ran = dir / "decoys-that-ran";
  ScopedEnv path_env;
  ScopedEnv sim_env;
};

} // namespace kavo_test
