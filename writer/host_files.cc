// The writer's files, devices and terminal on POSIX, and its one way out on failure, which takes
// every temporary with it.
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "writer/host.h"
#include "writer/text.h"

namespace {

constexpr size_t TransferPiece = size_t{18} * 512;  // one track of a 1.44M floppy

std::vector<std::string> Temporaries;
std::string CreatedDirectory;
bool ProgressShown = false;
int Terminal = -2;  // -2 not looked for yet, -1 none

std::string HostReason(int error) { return std::strerror(error); }

void WriteAll(int fd, const std::string& text) { WriteAllBytes(fd, text.data(), text.size()); }

constexpr char Prefix[] = "floppack-write: ";

void ClearProgress() {
  static const char Clear[] = "\r\033[K";
  if (ProgressShown) WriteAllBytes(STDOUT_FILENO, Clear, sizeof Clear - 1);
  ProgressShown = false;
}

// What every failure does before its sentence, without the heap.
void RemoveTemporaries() {
  ClearProgress();
  for (const std::string& temporary : Temporaries) unlink(temporary.c_str());
  Temporaries.clear();
  if (!CreatedDirectory.empty()) rmdir(CreatedDirectory.c_str());
}

void Forget(const std::string& temporary) {
  Temporaries.erase(std::remove(Temporaries.begin(), Temporaries.end(), temporary),
                    Temporaries.end());
}

bool ReadAll(int fd, std::string* bytes, std::string* why) {
  bytes->clear();
  char buffer[65536];
  for (;;) {
    WaitForInput(fd);
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      CheckInterrupted();
      continue;
    }
    if (n < 0) {
      *why = HostReason(errno);
      return false;
    }
    if (n == 0) return true;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

// Reads one line (without its line feed) from fd; false at the end of the input.
bool ReadLine(int fd) {
  for (;;) {
    char c;
    WaitForInput(fd);
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) {
      CheckInterrupted();
      continue;
    }
    if (n <= 0) return false;
    if (c == '\n') return true;
  }
}

// Moves `length` bytes between `bytes` and the start of the device, a piece at a time, showing
// progress; closes fd on a failure.
bool Transfer(int fd, bool writing, uint8_t* bytes, size_t length, TransferProgress progress,
              void* context, std::string* why) {
  size_t done = 0;
  while (done < length) {
    size_t piece = std::min(TransferPiece, length - done);
    off_t at = static_cast<off_t>(done);
    ssize_t n = writing ? pwrite(fd, bytes + done, piece, at) : pread(fd, bytes + done, piece, at);
    if (n < 0 && errno == EINTR) {
      CheckInterrupted();
      continue;
    }
    if (n <= 0) {
      *why = n < 0     ? HostReason(errno)
             : writing ? "the device took no more bytes"
                       : Printed("it ends after %zu bytes", done);
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
    if (progress != nullptr) progress(context, done, length);
  }
  return true;
}

bool IsBlockDevice(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

}  // namespace

void Fail(WriterStatus status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string sentence = PrintedList(format, args);
  va_end(args);
  RemoveTemporaries();
  WriteAll(STDERR_FILENO, Prefix + sentence + "\n");
  std::exit(status);
}

void FailWithSentence(WriterStatus status, const char* sentence) {
  static bool ending = false;
  if (ending) _exit(status);  // a failure while failing: the first one has said enough
  ending = true;
  RemoveTemporaries();
  char line[sizeof Prefix + 1200];
  std::snprintf(line, sizeof line, "%s%s\n", Prefix, sentence);
  WriteAllBytes(STDERR_FILENO, line, std::strlen(line));
  _exit(status);
}

void Note(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string sentence = PrintedList(format, args);
  va_end(args);
  ClearProgress();
  WriteAll(STDERR_FILENO, Prefix + sentence + "\n");
}

void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = PrintedList(format, args);
  va_end(args);
  ClearProgress();
  WriteAll(STDOUT_FILENO, line + "\n");
}

void SayText(const char* text) { WriteAll(STDOUT_FILENO, text); }

void ShowProgress(const std::string& text) {
  if (!isatty(STDOUT_FILENO)) return;
  WriteAll(STDOUT_FILENO, "\r" + text + "\033[K");
  ProgressShown = true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = HostReason(errno);
    return false;
  }
  bool read = ReadAll(fd, bytes, why);
  close(fd);
  return read;
}

bool ReadStandardInput(std::string* bytes, std::string* why) {
  return ReadAll(STDIN_FILENO, bytes, why);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool PrepareDirectory(const std::string& path, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    *why = "it is not a directory";
    return false;
  }
  if (errno != ENOENT || mkdir(path.c_str(), 0777) != 0) {
    *why = HostReason(errno);
    return false;
  }
  CreatedDirectory = path;
  return true;
}

std::string NewTemporaryFile(const std::string& directory, const std::string& stem,
                             std::string* why) {
  std::string pattern = directory;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += stem + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *why = HostReason(errno);
    return "";
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  Temporaries.push_back(name.data());
  return name.data();
}

std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
}

bool SetFileLength(const std::string& path, uint64_t length, std::string* why) {
  if (truncate(path.c_str(), static_cast<off_t>(length)) == 0) return true;
  *why = HostReason(errno);
  return false;
}

bool ReadFileStart(const std::string& path, size_t length, std::string* bytes, std::string* why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = HostReason(errno);
    return false;
  }
  bytes->assign(length, '\0');
  ssize_t n = pread(fd, bytes->data(), length, 0);
  int error = errno;
  close(fd);
  if (n < 0) {
    *why = HostReason(error);
    return false;
  }
  bytes->resize(static_cast<size_t>(n));
  return true;
}

bool RenameTemporary(const std::string& temporary, const std::string& final, std::string* why) {
  if (rename(temporary.c_str(), final.c_str()) != 0) {
    *why = HostReason(errno);
    return false;
  }
  Forget(temporary);
  return true;
}

void RemoveTemporary(const std::string& temporary) {
  unlink(temporary.c_str());
  Forget(temporary);
}

bool IsDirectoryEntry(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CheckDevice(const std::string& path, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *why = HostReason(errno);
    return false;
  }
  if (S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)) return true;
  *why = "it is neither a block device nor a regular file";
  return false;
}

bool WriteDevice(const std::string& path, const uint8_t* bytes, size_t length,
                 TransferProgress progress, void* context, std::string* why) {
  bool block = IsBlockDevice(path);
  // O_EXCL on a block device: refused while it is mounted.
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | (block ? O_EXCL : 0));
  if (fd < 0) {
    *why = errno == EBUSY ? "it is in use (mounted?)" : HostReason(errno);
    return false;
  }
  if (block) {
    uint64_t size = 0;
    if (ioctl(fd, BLKGETSIZE64, &size) != 0 || size != length) {
      *why = Printed("it holds %llu bytes, and the image has %zu",
                     static_cast<unsigned long long>(size), length);
      close(fd);
      return false;
    }
  }
  if (!Transfer(fd, true, const_cast<uint8_t*>(bytes), length, progress, context, why)) {
    return false;
  }
  if ((!block && ftruncate(fd, static_cast<off_t>(length)) != 0) || fsync(fd) != 0) {
    *why = HostReason(errno);
    close(fd);
    return false;
  }
  if (close(fd) != 0) {
    *why = HostReason(errno);
    return false;
  }
  return true;
}

bool ReadDevice(const std::string& path, uint8_t* bytes, size_t length, TransferProgress progress,
                void* context, std::string* why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = HostReason(errno);
    return false;
  }
  // What was just written must come from the floppy, not from the host's cache.
  if (IsBlockDevice(path)) ioctl(fd, BLKFLSBUF, 0);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  if (!Transfer(fd, false, bytes, length, progress, context, why)) return false;
  close(fd);
  return true;
}

bool HasTerminal() {
  if (Terminal == -2) Terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return Terminal >= 0;
}

bool Ask(const std::string& prompt) {
  ClearProgress();
  if (HasTerminal()) {
    WriteAll(Terminal, prompt + " ");
    return ReadLine(Terminal);
  }
  WriteAll(STDOUT_FILENO, prompt + "\n");
  return ReadLine(STDIN_FILENO);
}
