// The mechanics of commands, shown with harmless programs of the base system
// given by absolute path (no name is looked up on PATH).

#include <bounded_command/bounded_command.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <semaphore>
#include <thread>

using namespace std::chrono_literals;
using bounded_command::ErrorKind;

namespace {

constexpr std::size_t mib = 1'048'576;

// A process is over when its /proc entry is gone; a zombie that only init
// still has to collect counts as over for a grandchild we do not own.
// The entry can vanish between opening and reading (ESRCH): that is over too.
bool process_over(pid_t pid, bool allow_zombie) {
  int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return true;
  }
  char buffer[512];
  ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) {
    return true;
  }
  std::string text(buffer, static_cast<std::size_t>(got));
  // The stat line reads "pid (name) state ...", and the name may itself hold spaces or
  // parentheses, so the last ")" is the one to trust. In "123 (sleep) Z 1" it is at index 10 and
  // the state letter at 12.
  auto paren = text.rfind(')');
  return allow_zombie && paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

// Looks at least once, then every 10 ms, so even a patience of zero gives a process that is
// already over its true answer.
bool over_within(pid_t pid, bool allow_zombie, std::chrono::milliseconds patience) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (!process_over(pid, allow_zombie)) {
    if (std::chrono::steady_clock::now() > until) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Reading stops at the first thing that is not a number. A file that was never written gives an
// empty list, which the caller takes as "nothing had started yet".
std::vector<pid_t> read_pids(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<pid_t> pids;
  for (pid_t pid; in >> pid;) {
    pids.push_back(pid);
  }
  return pids;
}

// Polls for up to 10 s. The outer value of try_wait tells failure from success and the inner one
// tells finished from still running. A failure is recorded without ending the test, and the empty
// Output returned then lets the caller's own checks run on.
bounded_command::Output finish(bounded_command::AsyncCommand& command) {
  auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    auto polled = command.try_wait();
    if (!polled) {
      ADD_FAILURE() << polled.error().display();
      return {};
    }
    if (*polled) {
      return **polled;
    }
    std::this_thread::sleep_for(10ms);
  }
  ADD_FAILURE() << "the command did not finish";
  return {};
}

} // namespace

TEST(BoundedCommandRun, CollectsStatusAndBothStreams) {
  auto output = bounded_command::run("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, std::nullopt, mib, 10s);
  ASSERT_TRUE(output) << output.error().display();
  // A non-zero exit is still a result, not an error: output holds a value while success() is
  // false.
  EXPECT_EQ(output->status, 3);
  EXPECT_FALSE(output->success());
  EXPECT_EQ(output->stdout_bytes, "out\n");
  EXPECT_EQ(output->stderr_bytes, "err\n");
}

TEST(BoundedCommandRun, ArgumentsAreNeverInterpretedByAShell) {
  // A shell would expand the variable, split at the semicolon and run id; echo has to print all
  // three unchanged, joined by spaces.
  auto output = bounded_command::run("/bin/echo", {"$HOME", "a;b", "`id`"}, std::nullopt, mib, 10s);
  ASSERT_TRUE(output) << output.error().display();
  EXPECT_EQ(output->stdout_bytes, "$HOME a;b `id`\n");
}

TEST(BoundedCommandRun, StandardInputReachesTheChild) {
  auto output = bounded_command::run("/bin/cat", {}, "first line\nsecond\n", mib, 10s);
  ASSERT_TRUE(output) << output.error().display();
  EXPECT_EQ(output->stdout_bytes, "first line\nsecond\n");

  // Larger than any pipe buffer: input and output flow at the same time.
  std::string big(3 * mib, 'k');
  // If all input were written before any output was read, both pipes would fill and cat and the
  // caller would wait on each other until the limit. The 4 MiB cap leaves room for the 3 MiB that
  // come back.
  auto echoed = bounded_command::run("/bin/cat", {}, big, 4 * mib, 20s);
  ASSERT_TRUE(echoed) << echoed.error().display();
  EXPECT_EQ(echoed->stdout_bytes.size(), big.size());
  EXPECT_EQ(echoed->stdout_bytes, big);
}

TEST(BoundedCommandRun, WithoutInputTheChildReadsEndOfFile) {
  // cat ends only at end of file, so an input left open would run into the 10 s limit.
  auto output = bounded_command::run("/bin/cat", {}, std::nullopt, mib, 10s);
  ASSERT_TRUE(output) << output.error().display();
  EXPECT_EQ(output->stdout_bytes, "");
  EXPECT_EQ(output->status, 0);
}

TEST(BoundedCommandRun, ACommandThatIgnoresItsInputStillFinishes) {
  std::string big(2 * mib, 'x');
  // 2 MiB do not fit in a default pipe and nobody reads them, so the write is cut off when the
  // program exits. That must neither fail the command nor end the test process by a signal.
  auto output = bounded_command::run("/bin/true", {}, big, mib, 10s);
  ASSERT_TRUE(output) << output.error().display();
  EXPECT_EQ(output->status, 0);
}

TEST(BoundedCommandRun, OverItsLimitTheCommandAndItsChildrenAreStopped) {
  // A loaded machine may not even start the shell and its child within a
  // short limit; each attempt gives them a longer one until both had started.
  const struct {
    // The texts also pin how a limit is worded: 2500 ms stays in milliseconds, while a whole 10 s
    // becomes "10 seconds".
    std::chrono::milliseconds limit;
    std::string text;
  } attempts[] = {{500ms, "500 ms"}, {2500ms, "2500 ms"}, {10s, "10 seconds"}};
  for (const auto& attempt : attempts) {
    SCOPED_TRACE(attempt.text);
    kavo_test::TempDir dir;
    auto pid_file = dir / "pids";
    auto started = std::chrono::steady_clock::now();
    // The shell writes its own pid first and that of its background sleep second, the order the
    // checks below rely on. The final wait keeps the shell alive, so the limit finds both running.
    auto output = bounded_command::run(
        "/bin/sh",
        {"-c", "echo $$ > " + pid_file.string() + "; /bin/sleep 30 & echo $! >> " + pid_file.string() + "; wait"},
        std::nullopt,
        mib,
        attempt.limit);
    auto elapsed = std::chrono::steady_clock::now() - started;

    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().kind, ErrorKind::timed_out);
    EXPECT_EQ(output.error().display(), "/bin/sh did not finish within " + attempt.text + " and was stopped");
    // Even the longest attempt must be back within 15 s, well before the 30 s sleep would end by
    // itself.
    EXPECT_LT(elapsed, attempt.limit + 5s);

    auto pids = read_pids(pid_file);
    // The loop variable is a reference, so comparing addresses tells whether this is the last
    // attempt. Only that one goes on to the assertion with fewer than two pids.
    if (pids.size() < 2 && &attempt != &attempts[std::size(attempts) - 1]) {
      continue;
    }
    ASSERT_EQ(pids.size(), 2u);
    // The shell is a direct child and must already be reaped when run returns. The sleep is a
    // grandchild that someone else collects, so it gets 5 s and may be a zombie.
    EXPECT_TRUE(process_over(pids[0], false)) << "the shell was left behind";
    EXPECT_TRUE(over_within(pids[1], true, 5s)) << "its background child was left behind";
    return;
  }
}

TEST(BoundedCommandRun, OutputPastTheCapIsAnError) {
  struct Case {
    std::string name;
    std::string program;
    std::vector<std::string> args;
    bool ok;
    std::size_t stdout_size;
  };
  // The cap is inclusive: 1048576 bytes pass and 1048577 fail. It covers standard error as well,
  // and the endless writers show that the command is ended at the cap, not left to the time limit.
  std::vector<Case> cases = {
      {"endless standard output", "/usr/bin/yes", {}, false, 0},
      {"endless standard error", "/bin/sh", {"-c", "/usr/bin/yes >&2"}, false, 0},
      {"one byte over", "/usr/bin/head", {"-c", std::to_string(mib + 1), "/dev/zero"}, false, 0},
      {"exactly the cap", "/usr/bin/head", {"-c", std::to_string(mib), "/dev/zero"}, true, mib},
  };
  for (const auto& c : cases) {
    auto output = bounded_command::run(c.program, c.args, std::nullopt, mib, 20s);
    ASSERT_EQ(output.has_value(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(output->stdout_bytes.size(), c.stdout_size) << c.name;
    } else {
      EXPECT_EQ(output.error().kind, ErrorKind::output_too_large) << c.name;
      EXPECT_NE(output.error().display().find("wrote more than 1048576 bytes of output"), std::string::npos)
          << c.name << ": " << output.error().display();
    }
  }
}

TEST(BoundedCommandRun, AProgramThatCannotStartIsAnError) {
  kavo_test::TempDir dir;
  auto not_executable = dir / "script";
  kavo_test::write_file(not_executable, "#!/bin/sh\necho ran\n");
  ::chmod(not_executable.c_str(), 0644);

  struct Case {
    std::string program;
    ErrorKind kind;
    std::string text;
  };
  // A program given as a path fails with the system's reason, while a bare name is matched against
  // known tools and gets its own error kind.
  std::vector<Case> cases = {
      {"/nonexistent/kavo-program",
       ErrorKind::start_failed,
       "could not start /nonexistent/kavo-program: No such file or directory"},
      {not_executable.string(),
       ErrorKind::start_failed,
       "could not start " + not_executable.string() + ": Permission denied"},
      {"kavo-no-such-tool", ErrorKind::unknown_tool, "\"kavo-no-such-tool\" is not a tool of this device"},
      {"", ErrorKind::start_failed, "no program was given"},
  };
  for (const auto& c : cases) {
    auto output = bounded_command::run(c.program, {}, std::nullopt, mib, 5s);
    ASSERT_FALSE(output) << c.program;
    EXPECT_EQ(output.error().kind, c.kind) << c.program;
    EXPECT_EQ(output.error().display(), c.text);

    // A failed start is reported by spawn_prepared itself, with the same text as run, so no handle
    // exists to poll.
    auto spawned = bounded_command::spawn_prepared(c.program, {}, std::nullopt, mib, 5s);
    ASSERT_FALSE(spawned) << c.program;
    EXPECT_EQ(spawned.error().display(), c.text);
  }
}

TEST(BoundedCommandAsync, TryWaitReportsNotFinishedThenTheOutput) {
  // The 0.3 s sleep keeps the child alive past the first try_wait, which must find it unfinished.
  auto command = bounded_command::spawn_prepared(
      "/bin/sh", {"-c", "read line; /bin/sleep 0.3; echo \"got $line\""}, "hello\n", mib, 10s);
  ASSERT_TRUE(command) << command.error().display();
  auto first = command->try_wait();
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_FALSE(first->has_value());

  auto output = finish(*command);
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.stdout_bytes, "got hello\n");

  // The result stays with the handle, so asking again after the end gives the same output.
  auto again = command->try_wait();
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->stdout_bytes, "got hello\n");
  EXPECT_TRUE(process_over(command->pid(), false));
}

TEST(BoundedCommandAsync, TheEndIsAnnouncedOnceWhenItComesAndAtOnceWhenItHasCome) {
  auto command = bounded_command::spawn_prepared("/bin/sh", {"-c", "read line; echo done"}, "go\n", mib, 10s);
  ASSERT_TRUE(command) << command.error().display();
  std::counting_semaphore<> ended{0};
  command->on_end([&] { ended.release(); });
  // Blocks until the callback has run; the poll right after it therefore proves that the result is
  // stored before the end is announced.
  ended.acquire();
  auto polled = command->try_wait();
  ASSERT_TRUE(polled && *polled) << "announced before the result was there";
  EXPECT_EQ((*polled)->stdout_bytes, "done\n");

  // A plain int is enough because a callback registered after the end has to run before on_end
  // returns.
  int later = 0;
  command->on_end([&] { ++later; });
  EXPECT_EQ(later, 1);
}

TEST(BoundedCommandAsync, TheTimeLimitEndsInAnError) {
  auto command = bounded_command::spawn_prepared("/bin/sleep", {"30"}, std::nullopt, mib, 300ms);
  ASSERT_TRUE(command) << command.error().display();
  auto until = std::chrono::steady_clock::now() + 10s;
  // Starts as a success holding no output, the "still running" state. The loop leaves on an error,
  // on an output or after 10 s, and only the error is accepted.
  std::expected<std::optional<bounded_command::Output>, bounded_command::Error> polled;
  do {
    std::this_thread::sleep_for(10ms);
    polled = command->try_wait();
  } while (polled && !*polled && std::chrono::steady_clock::now() < until);
  ASSERT_FALSE(polled);
  EXPECT_EQ(polled.error().kind, ErrorKind::timed_out);
  EXPECT_EQ(polled.error().display(), "/bin/sleep did not finish within 300 ms and was stopped");
  EXPECT_TRUE(process_over(command->pid(), false));
}

TEST(BoundedCommandAsync, ADroppedHandleLeavesNoZombie) {
  pid_t finished_pid = -1;
  pid_t running_pid = -1;
  {
    auto quick = bounded_command::spawn_prepared("/bin/true", {}, std::nullopt, mib, 10s);
    auto slow = bounded_command::spawn_prepared("/bin/sleep", {"30"}, std::nullopt, mib, 300ms);
    ASSERT_TRUE(quick && slow);
    // The pids are copied out because both handles are gone at the end of this block.
    finished_pid = quick->pid();
    running_pid = slow->pid();
  }
  // Zombies do not count as over here, so both children must be reaped although nobody holds their
  // handles. The sleep is ended by its 300 ms limit, not by the drop.
  EXPECT_TRUE(over_within(finished_pid, false, 5s)) << "a finished command stayed a zombie";
  EXPECT_TRUE(over_within(running_pid, false, 5s)) << "a given-up command outlived its limit";
}

// A program that closes stops what it started: a command that would run for
// an hour ends at once with an error, and none starts until the stop is over.
TEST(BoundedCommandStop, RunningCommandsEndAndNoneStartsWhileAStopIsHeld) {
  // Both the sleep and its limit last an hour, so an end within the 60 s wait below can only come
  // from the stop.
  auto running = bounded_command::spawn_prepared("/bin/sleep", {"3600"}, std::nullopt, mib, 1h);
  ASSERT_TRUE(running) << running.error().display();
  std::binary_semaphore ended{0};
  running->on_end([&] { ended.release(); });
  {
    // The stop lasts as long as this object. Leaving the block lifts it, which the last command of
    // the test depends on.
    bounded_command::StopCommands stop;
    // Bounded only so a broken stop fails instead of hanging the test.
    ASSERT_TRUE(ended.try_acquire_for(60s)) << "the command was not stopped";
    auto polled = running->try_wait();
    ASSERT_FALSE(polled.has_value());
    EXPECT_EQ(polled.error().display(), "/bin/sleep was stopped before it finished: the program is closing");
    EXPECT_TRUE(process_over(running->pid(), false)) << "stopped and reaped";

    auto later = bounded_command::run("/bin/true", {}, std::nullopt, mib, 10s);
    ASSERT_FALSE(later.has_value());
    EXPECT_EQ(later.error().display(), "/bin/true was not started: the program is closing");
  }
  auto again = bounded_command::run("/bin/sh", {"-c", "echo again"}, std::nullopt, mib, 10s);
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(again->stdout_bytes, "again\n");
}

// The change a closing program finishes: its commands start and run on
// through the close's stop, and only a stop of everything ends them.
TEST(BoundedCommandStop, ACommandOfAChangeBeingFinishedRunsOnUntilEverythingIsStopped) {
  // Declared outside the block so the handle outlives the guard. The exemption is fixed when the
  // command starts: the guard is already gone when the stop comes, yet the command runs on.
  std::optional<bounded_command::AsyncCommand> finishing;
  {
    bounded_command::FinishWhileClosing guard;
    auto started = bounded_command::spawn_prepared("/bin/sleep", {"3600"}, std::nullopt, mib, 1h);
    ASSERT_TRUE(started) << started.error().display();
    finishing.emplace(std::move(*started));
  }
  std::binary_semaphore ended{0};
  finishing->on_end([&] { ended.release(); });
  bounded_command::StopCommands stop;
  {
    // With the stop already in force, a new guard still lets a command start and finish.
    bounded_command::FinishWhileClosing guard;
    auto quick = bounded_command::run("/bin/sh", {"-c", "echo finished"}, std::nullopt, mib, 10s);
    ASSERT_TRUE(quick) << quick.error().display();
    EXPECT_EQ(quick->stdout_bytes, "finished\n");
  }
  EXPECT_FALSE(bounded_command::run("/bin/true", {}, std::nullopt, mib, 10s).has_value()) << "any other is refused";
  auto polled = finishing->try_wait();
  ASSERT_TRUE(polled.has_value());
  EXPECT_FALSE(polled->has_value()) << "still running through the close's stop";

  // Taken while the first stop is still held; the wider reach also ends the commands that were
  // started under a guard.
  bounded_command::StopCommands everything(bounded_command::StopCommands::Reach::everything);
  // Bounded only so a broken stop fails instead of hanging the test.
  ASSERT_TRUE(ended.try_acquire_for(60s)) << "the command was not stopped";
  EXPECT_TRUE(process_over(finishing->pid(), false)) << "stopped and reaped";
}
