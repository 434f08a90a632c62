#pragma once
// Real servers for the account probe: a private Dovecot (IMAP over implicit
// TLS) and a private Apache with mod_dav (WebDAV over HTTPS), each in a
// temporary folder of its own, on a random high port of 127.0.0.1, in the
// foreground, and stopped by process id. The system's own services are
// never used or changed. A test skips where `installed` says a program is
// missing (scripts/test installs them); a peer that is installed and does
// not start fails it, with what `start` says why.

#include "kavo_test/peer_process.hpp"
#include "kavo_test/socket_folder.hpp"
#include "kavo_test/temp_dir.hpp"
#include "kavo_test/tls_peers.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kavo_test {

inline constexpr const char* dovecot_program = "/usr/sbin/dovecot";
inline constexpr const char* apache_program = "/usr/sbin/apache2";
inline constexpr const char* htpasswd_program = "/usr/bin/htpasswd";
inline constexpr const char* apache_modules = "/usr/lib/apache2/modules";

// Whether something accepts connections on 127.0.0.1:port.
inline bool loopback_port_open(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return open;
}

inline void chown_to(const std::filesystem::path& path, const char* user, const char* group) {
  const passwd* owner = ::getpwnam(user);
  const struct group* owners = ::getgrnam(group);
  if (owner != nullptr && owners != nullptr) {
    (void)::chown(path.c_str(), owner->pw_uid, owners->gr_gid);
  }
}

// A daemon started in the foreground in its own process group.
class ForegroundDaemon {
public:
  ForegroundDaemon() = default;
  ForegroundDaemon(const ForegroundDaemon&) = delete;
  ForegroundDaemon& operator=(const ForegroundDaemon&) = delete;
  ~ForegroundDaemon() { stop(); }

  // Starts it with its output added to `output` and waits until the port
  // accepts; false when it exited or never listened (a port clash among
  // them).
  bool start(const std::vector<std::string>& argv, std::uint16_t port, const std::filesystem::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid = spawn_peer(argv, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C"}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid <= 0) {
      return false;
    }
    bool up = wait_until_ready(
        [&] {
          int status = 0;
          if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
          }
          return loopback_port_open(port);
        },
        std::chrono::seconds(10));
    if (!up || pid <= 0) {
      stop();
      return false;
    }
    return true;
  }
  void stop() {
    if (pid > 0) {
      stop_peer(pid);
      pid = -1;
    }
  }

private:
  pid_t pid = -1;
};

inline std::uint16_t random_high_port() {
  std::random_device seed;
  return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(20000, 60999)(seed));
}

// Dovecot serving imaps only, with the user "alice" and the password "secret".
class DovecotPeer {
public:
  static constexpr const char* user = "alice";
  static constexpr const char* password = "secret";

  static bool installed() { return ::access(dovecot_program, X_OK) == 0; }

  // None when Dovecot does not come up, and `why` says what it logged.
  static std::unique_ptr<DovecotPeer>
  start(const std::filesystem::path& certificate, const std::filesystem::path& key, std::string& why) {
    if (!installed()) {
      why = std::string(dovecot_program) + " is not installed";
      return nullptr;
    }
    auto peer = std::unique_ptr<DovecotPeer>(new DovecotPeer);
    const auto& dir = peer->dir.path();
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    // Its sockets are in base_dir, where its helpers of other users reach them.
    const auto& base_dir = peer->run.path();
    std::filesystem::permissions(base_dir, std::filesystem::perms(0755));
    for (const char* sub : {"state", "mail"}) {
      std::filesystem::create_directories(dir / sub);
    }
    chown_to(dir / "mail", "nobody", "nogroup");
    write_file(dir / "passwd", std::string(user) + ":{PLAIN}" + password + "\n");
    std::filesystem::permissions(dir / "passwd", std::filesystem::perms(0644));
    for (int attempt = 0; attempt < 5; ++attempt) {
      peer->port = random_high_port();
      std::string config = "protocols = imap\n"
                           "listen = 127.0.0.1\n"
                           "base_dir = " +
                           base_dir.string() + "\nstate_dir = " + (dir / "state").string() +
                           "\nlog_path = " + (dir / "dovecot.log").string() + "\nssl = required\nssl_cert = <" +
                           certificate.string() + "\nssl_key = <" + key.string() + "\n";
      if (std::filesystem::exists("/usr/share/dovecot/dh.pem")) {
        config += "ssl_dh = </usr/share/dovecot/dh.pem\n";
      }
      config += "auth_failure_delay = 0\n"
                "auth_mechanisms = plain\n"
                "mail_location = maildir:" +
                (dir / "mail").string() +
                "/%u\n"
                "passdb {\n  driver = passwd-file\n  args = " +
                (dir / "passwd").string() +
                "\n}\n"
                "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=" +
                (dir / "mail").string() +
                "/%u\n}\n"
                "service imap-login {\n  inet_listener imap {\n    port = 0\n  }\n"
                "  inet_listener imaps {\n    port = " +
                std::to_string(peer->port) + "\n    ssl = yes\n  }\n}\n";
      write_file(dir / "dovecot.conf", config);
      if (peer->daemon.start(
              {dovecot_program, "-F", "-c", (dir / "dovecot.conf").string()}, peer->port, dir / "dovecot.out")) {
        return peer;
      }
    }
    why = "Dovecot did not come up; it said: " + read_file(dir / "dovecot.out") + read_file(dir / "dovecot.log");
    return nullptr;
  }

  std::uint16_t port = 0;

private:
  DovecotPeer() = default;
  TempDir dir;
  SocketFolder run{dir.path(), "run"};
  ForegroundDaemon daemon;
};

// Apache with a DAV folder /dav behind Basic authentication ("alice",
// "secret"), /moved answering 302 and /denied refused to everyone.
class ApachePeer {
public:
  static constexpr const char* user = "alice";
  static constexpr const char* password = "secret";

  static bool installed() {
    return ::access(apache_program, X_OK) == 0 && ::access(htpasswd_program, X_OK) == 0 &&
           std::filesystem::exists(std::filesystem::path(apache_modules) / "mod_dav.so");
  }

  // None when Apache does not come up, and `why` says what it logged.
  static std::unique_ptr<ApachePeer>
  start(const std::filesystem::path& certificate, const std::filesystem::path& key, std::string& why) {
    if (!installed()) {
      why = "Apache with mod_dav is not installed";
      return nullptr;
    }
    auto peer = std::unique_ptr<ApachePeer>(new ApachePeer);
    const auto& dir = peer->dir.path();
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    for (const char* sub : {"run", "www/dav", "www/denied", "davlock"}) {
      std::filesystem::create_directories(dir / sub);
    }
    chown_to(dir / "davlock", "www-data", "www-data");
    chown_to(dir / "www/dav", "www-data", "www-data");
    auto made =
        run_peer({htpasswd_program, "-cb", (dir / "htpasswd").string(), user, password}, {"PATH=/usr/bin:/bin"});
    if (!made || !made->success()) {
      why = "htpasswd failed: " + (made ? made->err : std::string("it did not start"));
      return nullptr;
    }
    std::filesystem::permissions(dir / "htpasswd", std::filesystem::perms(0644));
    const std::string modules = apache_modules;
    for (int attempt = 0; attempt < 5; ++attempt) {
      peer->port = random_high_port();
      std::string config =
          "ServerRoot \"" + dir.string() + "\"\nServerName localhost\nListen 127.0.0.1:" + std::to_string(peer->port) +
          "\nPidFile " + (dir / "run/apache.pid").string() + "\nDefaultRuntimeDir " + (dir / "run").string() +
          "\nErrorLog " + (dir / "error.log").string() + "\nLogLevel warn\nUser www-data\nGroup www-data\n";
      for (const char* module : {"mpm_event",
                                 "authz_core",
                                 "authn_core",
                                 "authn_file",
                                 "auth_basic",
                                 "authz_user",
                                 "alias",
                                 "dir",
                                 "ssl",
                                 "dav",
                                 "dav_fs"}) {
        config += "LoadModule " + std::string(module) + "_module " + modules + "/mod_" + module + ".so\n";
      }
      config += "DavLockDB " + (dir / "davlock/lockdb").string() + "\nSSLEngine on\nSSLCertificateFile " +
                certificate.string() + "\nSSLCertificateKeyFile " + key.string() + "\nDocumentRoot " +
                (dir / "www").string() + "\n<Directory " + (dir / "www/dav").string() +
                ">\n  Dav On\n  DirectorySlash Off\n  AuthType Basic\n  AuthName \"Kavo test\"\n"
                "  AuthBasicProvider file\n  AuthUserFile " +
                (dir / "htpasswd").string() +
                "\n  Require valid-user\n</Directory>\n"
                "<Location /moved>\n  Redirect 302 https://localhost:" +
                std::to_string(peer->port) +
                "/dav\n</Location>\n"
                "<Location /denied>\n  Require all denied\n</Location>\n";
      write_file(dir / "apache2.conf", config);
      if (peer->daemon.start({apache_program, "-f", (dir / "apache2.conf").string(), "-DFOREGROUND"},
                             peer->port,
                             dir / "apache2.out")) {
        return peer;
      }
    }
    why = "Apache did not come up; it said: " + read_file(dir / "apache2.out") + read_file(dir / "error.log");
    return nullptr;
  }

  std::uint16_t port = 0;
  std::string url(std::string_view path) const {
    return "https://localhost:" + std::to_string(port) + std::string(path);
  }

private:
  ApachePeer() = default;
  TempDir dir;
  ForegroundDaemon daemon;
};

} // namespace kavo_test
