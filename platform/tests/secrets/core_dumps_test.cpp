// A process that has forbidden core dumps dies of a segmentation fault
// without a core, whatever limit it had before and wherever cores go.

#include <secrets/core_dumps.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the child saw, sent to the parent before it faults.
struct ChildReport {
  rlim_t raised = 0;
  bool forbidden = false;
  rlim_t soft = RLIM_INFINITY;
  rlim_t hard = RLIM_INFINITY;
  int dumpable = -1;
};

// Runs in the forked child: system calls only.
[[noreturn]] void fault_after_forbidding(int report_fd, const char* folder) {
  ChildReport report;
  // A core that escaped would land in the test's folder, not the checkout.
  if (::chdir(folder) != 0) {
    ::_exit(2);
  }
  rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_CORE, &limit) != 0 && ::getrlimit(RLIMIT_CORE, &limit) == 0) {
    // Without the privilege to raise the hard limit: up to it.
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_CORE, &limit);
  }
  if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
    report.raised = limit.rlim_cur;
  }
  report.forbidden = secrets::forbid_core_dumps().has_value();
  if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
    report.soft = limit.rlim_cur;
    report.hard = limit.rlim_max;
  }
  report.dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
  if (::write(report_fd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
    ::_exit(3);
  }
  // The sanitizers catch the fault to report it; the default action is what
  // is tested.
  ::signal(SIGSEGV, SIG_DFL);
  ::raise(SIGSEGV);
  ::_exit(4);
}

TEST(CoreDumps, AChildThatForbidsThemDiesOfASegmentationFaultWithoutACore) {
  kavo_test::TempDir folder;
  int report_pipe[2];
  ASSERT_EQ(::pipe2(report_pipe, O_CLOEXEC), 0);
  const std::string folder_path = folder.path().string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report_pipe[0]);
    fault_after_forbidding(report_pipe[1], folder_path.c_str());
  }
  ::close(report_pipe[1]);
  ChildReport report;
  const auto got = ::read(report_pipe[0], &report, sizeof report);
  ::close(report_pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  ASSERT_EQ(got, static_cast<ssize_t>(sizeof report)) << "the child's exit status: " << status;
  // The child raised its limit where it could; where the hard limit is 0
  // already and cannot be raised, it starts from 0, and the rest holds alike.
  EXPECT_TRUE(report.forbidden);
  EXPECT_EQ(report.soft, 0U) << "the limit before: " << report.raised;
  EXPECT_EQ(report.hard, 0U);
  EXPECT_EQ(report.dumpable, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(WCOREDUMP(status));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
