// The host services of floppack-write: its exit statuses and the one way out on failure, lines on
// standard output and standard error, whole-file reads, temporary files that never outlive a
// failed run, child processes run from argument vectors (never through a shell), the floppy
// device, the terminal and the keyboard break. Everything host-specific of the writer lives
// behind this header (host_files.cc, host_process.cc); the rest of writer/ is plain logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"

// Exit statuses. Stable values: scripts test them.
enum WriterStatus : int {
  Written = 0,         // every floppy written and verified
  UsageWrong = 1,      // the command line is wrong
  LogUnusable = 2,     // the Log cannot be read, or is not a complete floppack Log
  SourcesChanged = 3,  // the directories no longer match the Log
  PlanUnwritable = 4,  // the plan cannot be written on the chosen format
  MtoolsMissing = 5,   // a program of mtools is not on the PATH
  WriteFailed = 6,     // an image or a floppy could not be written or did not verify
  AnswersEnded = 7,    // --device: the answers ended before every floppy was written
  Interrupted = 255,   // a keyboard break or a termination signal
};

// Installs the writer's handling of SIGINT and SIGTERM (noted, then acted on at the next wait or
// check) over the platform's, and its own end of a run-time error of the core (a block of memory
// that cannot be had): FailWithSentence with WriteFailed and the core's sentence, so that the
// writer ends with one of its own statuses and takes its temporaries with it. Call once, first
// thing in main.
void StartHost();
// Ends the run (Fail with Interrupted) when a keyboard break or SIGTERM has come.
void CheckInterrupted();
// Waits until the host handle has input (or is at its end); a break that has come, or comes
// meanwhile, ends the run. For the reads of this layer that may wait for ever (a prompt's answer).
void WaitForInput(int handle);

// Ends the run: removes every temporary still registered (and an image directory the run created,
// when it is empty), writes "floppack-write: " + the printf-style sentence + a line feed to
// standard error and exits with `status`. The sentence says what failed and how to fix it.
[[noreturn]] void Fail(WriterStatus status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Fail with a sentence already made, using no heap: the end of a run whose heap has run out.
[[noreturn]] void FailWithSentence(WriterStatus status, const char* sentence);
// One more sentence on standard error, prefixed like Fail's, for details that come before it.
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line on standard output (a line feed is added).
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes text to standard output as it stands.
void SayText(const char* text);

// On a terminal only: replaces the current progress line with `text` (no line feed); the next
// Say, Note, Ask or Fail clears it first. Does nothing when standard output is not a terminal.
void ShowProgress(const std::string& text);

// Reads the whole of a file. Returns false with the reason (the host's words, for example "No
// such file or directory") in `why`.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* why);
// Reads standard input to its end; false with the reason in `why`.
bool ReadStandardInput(std::string* bytes, std::string* why);

// True when `path` names a directory ("" is the current one).
bool IsDirectory(const std::string& path);
// The current directory, for messages; "." when it cannot be had.
std::string CurrentDirectory();

// Makes sure the directory exists, creating it (one level) when it is missing; a directory created
// here is removed again by Fail when it is still empty. Returns false with the reason in `why`.
bool PrepareDirectory(const std::string& path, std::string* why);

// Creates a new, empty file in `directory` whose name begins with `stem`, and registers it: Fail
// and a keyboard break remove it until it is renamed or removed. Returns its path, or "" with the
// reason in `why`.
std::string NewTemporaryFile(const std::string& directory, const std::string& stem,
                             std::string* why);
// The directory for temporaries that have no place of their own: $TMPDIR or /tmp.
std::string TemporaryDirectory();
// Sets the length of a file (sparse where the host allows). False with the reason in `why`.
bool SetFileLength(const std::string& path, uint64_t length, std::string* why);
// Reads up to `length` bytes from the start of a file into `bytes`; false with the reason.
bool ReadFileStart(const std::string& path, size_t length, std::string* bytes, std::string* why);
// Renames a registered temporary to its final name, replacing a file of that name, and stops
// tracking it. False with the reason in `why`; the temporary is still tracked then.
bool RenameTemporary(const std::string& temporary, const std::string& final, std::string* why);
// Removes a registered temporary and stops tracking it.
void RemoveTemporary(const std::string& temporary);
// True when `path` exists and is a directory, which a rename of an image could not replace.
bool IsDirectoryEntry(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Child processes.

// Looks `name` up in the directories of $PATH as execvp would; returns its path, or "".
std::string FindProgram(const char* name);

// Runs argv[0] (a path) with the arguments argv[1..] (RunChildProcess: no shell, the signals the
// writer takes over back at their defaults), standard input empty, and the environment of the
// writer without the MTOOLS* settings of the user (so the same image comes out everywhere).
// Returns when it has ended. A keyboard break meanwhile ends the child and the run (Fail).
ChildResult RunChild(const std::vector<std::string>& argv);

// ---------------------------------------------------------------------------------------------
// The floppy device.

// Progress of a long transfer: called after each piece with the bytes done so far.
using TransferProgress = void (*)(void* context, size_t done, size_t total);

// Checks before anything is written that `path` exists and is a block device or a regular file.
bool CheckDevice(const std::string& path, std::string* why);
// Writes `length` bytes to the start of the device and makes sure they reached it (a regular file
// is cut to that length). A block device is opened exclusively (a mounted one refuses) and must
// hold exactly `length` bytes. False with the reason in `why`.
bool WriteDevice(const std::string& path, const uint8_t* bytes, size_t length,
                 TransferProgress progress, void* context, std::string* why);
// Reads the first `length` bytes of the device into `bytes`, past the host's cache where the host
// allows it. False with the reason in `why`.
bool ReadDevice(const std::string& path, uint8_t* bytes, size_t length, TransferProgress progress,
                void* context, std::string* why);

// ---------------------------------------------------------------------------------------------
// Answers to the prompts of --device.

// True when the run has a terminal to talk to (its controlling terminal).
bool HasTerminal();
// Shows the prompt (on the terminal, or else on standard output) and waits for a line (from the
// terminal, or else from standard input). Returns false when the answers have ended.
bool Ask(const std::string& prompt);
