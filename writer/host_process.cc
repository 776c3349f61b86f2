// The writer's child processes on POSIX, and the keyboard break that may cut one short or end a
// wait. A child is started from an argument vector (RunChildProcess), so no shell ever reads a
// file name.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "writer/host.h"

extern char** environ;

namespace {

volatile sig_atomic_t BreakSignal = 0;

// Only noted here: the run ends at the next wait or check, where it can clean up.
void OnBreak(int signal) { BreakSignal = signal; }

// Memory that ran out is a floppy that cannot be written.
void EndForFatal(uint16_t, Site, const char* sentence) { FailWithSentence(WriteFailed, sentence); }

// The user's MTOOLS* settings (FAT count, root directory length, name case) would change the
// images; the child runs without them.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "MTOOLS", 6) != 0) environment.emplace_back(*entry);
  }
  return environment;
}

}  // namespace

void StartHost() {
  StartPlatform();
  SetFatalRoutine(EndForFatal);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait must come back and look
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void CheckInterrupted() {
  if (BreakSignal != 0) {
    Fail(Interrupted,
         "interrupted by signal %d; nothing was kept under a final name, run "
         "floppack-write again to write every floppy",
         static_cast<int>(BreakSignal));
  }
}

void WaitForInput(int handle) {
  // The breaks are let through only inside ppoll, so that one that comes just before the wait
  // cannot go unseen.
  sigset_t breaks, others;
  sigemptyset(&breaks);
  sigaddset(&breaks, SIGINT);
  sigaddset(&breaks, SIGTERM);
  sigprocmask(SIG_BLOCK, &breaks, &others);
  struct pollfd input = {handle, POLLIN, 0};
  while (BreakSignal == 0 && ppoll(&input, 1, nullptr, &others) < 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &others, nullptr);
  CheckInterrupted();
}

std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string directory = directories.substr(start, end - start);
    std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

ChildResult RunChild(const std::vector<std::string>& argv) {
  CheckInterrupted();
  ChildSpec spec;
  spec.Argv = argv;
  spec.Environment = ChildEnvironment();
  spec.Break = &BreakSignal;
  ChildResult run = RunChildProcess(spec);
  CheckInterrupted();
  return run;
}
