/*
 * Gives a test its own place on disk and in the environment, and puts both back through
 * destructors, so a test that throws cleans up too. The sandbox builds on the other two types: it
 * makes one fresh directory, derives its paths from it and exports them as variables. The
 * environment belongs to the whole process, so scopes that set the same variable must end in
 * reverse order of their start.
 */
#pragma once
// Test helpers: a temporary folder removed at the end of the test, and an
// environment variable set for the length of a scope.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kavo_test {

class TempDir {
public:
  TempDir() {
    // mkdtemp overwrites the six X's in this buffer, so the string must be writable and afterwards
    // holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kavo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    root = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return root; }
  std::filesystem::path operator/(const std::string& name) const { return root / name; }

private:
  std::filesystem::path root;
};

class ScopedEnv {
public:
  // The parameter hides the member and has been moved from, hence `this->name` in the body. A
  // nullopt value unsets the variable, while "" sets it to empty.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name(std::move(name)) {
    if (const char* old = std::getenv(this->name.c_str())) {
      previous = old;
    }
    if (value) {
      ::setenv(this->name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(this->name.c_str());
    }
  }
  ~ScopedEnv() {
    if (previous) {
      ::setenv(name.c_str(), previous->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name;
  std::optional<std::string> previous;
};

// Points XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_DATA_HOME and XDG_DATA_DIRS at
// folders of a temporary directory, so no test reads the host's desktop entries.
class XdgSandbox {
public:
  XdgSandbox()
      : config(dir.path() / "config"), state(dir.path() / "state"), data(dir.path() / "data"),
        data_dirs(dir.path() / "data-dirs"), config_env("XDG_CONFIG_HOME", config.string()),
        state_env("XDG_STATE_HOME", state.string()), data_env("XDG_DATA_HOME", data.string()),
        data_dirs_env("XDG_DATA_DIRS", data_dirs.string()) {}

  // Must stay the first member: the paths are built from it, and reverse destruction restores the
  // variables before the folder goes.
  TempDir dir;
  std::filesystem::path config;
  std::filesystem::path state;
  std::filesystem::path data;
  // The one system data folder.
  std::filesystem::path data_dirs;

private:
  ScopedEnv config_env;
  ScopedEnv state_env;
  ScopedEnv data_env;
  ScopedEnv data_dirs_env;
};

// A file that can't be opened reads as "", the same as an empty one.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

} // namespace kavo_test
