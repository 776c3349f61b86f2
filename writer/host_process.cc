// The writer's child processes on POSIX, and the keyboard break that may cut one short. A child
// is started with posix_spawn from an argument vector, so no shell ever reads a file name.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

void EndChild(pid_t pid) {
  kill(pid, SIGTERM);
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The user's MTOOLS* settings (FAT count, root directory length, name case) would change the
// images; the child runs without them.
std::vector<char*> ChildEnvironment() {
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "MTOOLS", 6) != 0) environment.push_back(*entry);
  }
  environment.push_back(nullptr);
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

ChildRun RunChild(const std::vector<std::string>& argv) {
  CheckInterrupted();
  ChildRun run{false, -1, "", ""};
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The platform ignores SIGPIPE for the Log's sake; a child must not inherit that.
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> environment = ChildEnvironment();
  pid_t pid;
  int spawned =
      posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    return run;
  }
  run.Started = true;

  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.Out, &run.Err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno != EINTR) break;
      if (BreakSignal != 0) {
        EndChild(pid);
        close(out[0]);
        close(err[0]);
        CheckInterrupted();
      }
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      }
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  CheckInterrupted();
  return run;
}
