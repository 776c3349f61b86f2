// The operating-system services the system relies on, in the shape DOS offered them: run-time
// errors and the exit, heap blocks, the keyboard break, the command line, the time of day, the
// disk free-space query, text files with held output errors, and the directory search.
// This header is the contract; one implementation for the host is chosen at build time.
// Nothing outside platform/ includes a host header or knows which host it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Error numbers. Stable values: they are exit statuses and appear in "Runtime error NNN".

enum ErrorNumber : uint16_t {
  PathNotFound = 3,         // a directory on the Log's path is missing
  TooManyOpenFiles = 4,     // no file handle left for the Log
  AccessDenied = 5,         // the Log cannot be created or written for any other reason
  DiskWriteFault = 101,     // a write to the Log came up short (disk full)
  CriticalErrorBase = 150,  // 150 + critical-error code: 150 write-protected, 152 not ready
  DriveNotReady = 152,
  GeneralFailure = 162,  // 150 + 12: the device failed
  DivisionByZero = 200,  // a cluster size of 0 met a file
  CheckFailed = 201,     // a check of the system's own
  HeapOverflow = 203,    // a block cannot be had
  KeyboardBreak = 255,   // exit status only; no message
};

// Where a run-time error was raised: printed as SSSS:OOOO, segment = subsystem, offset = site.
// Each RunError call site owns one value; never reuse or renumber one.
enum class Site : uint32_t {
  // 0001: run driver
  ParametersMissing = 0x00010001,
  DriveLetterInvalid = 0x00010002,
  DriveNotReady = 0x00010003,
  InitialFilesTooLarge = 0x00010004,
  ReportTitleLine = 0x00010010,
  ReportScoreLine = 0x00010011,
  ReportFloppyLine = 0x00010012,
  ReportFileLine = 0x00010013,
  ReportSumLine = 0x00010014,
  ReportEmptyLine = 0x00010015,
  ReportClosingLine = 0x00010016,
  // 0002: file inventory
  EmptyPath = 0x00020001,
  FileTooLarge = 0x00020002,
  TooManyFiles = 0x00020003,
  ClusterSizeZero = 0x00020004,
  DirectoryChanged = 0x00020005,
  // 0003: counted arrays
  ArrayTooLarge = 0x00030001,
  UnsortableKind = 0x00030002,
  // 0004: packing optimizer
  GenerationLine = 0x00040001,
  // 0005: platform
  OutOfMemory = 0x00050001,
  ClockMalformed = 0x00050002,
  // 0006: floppack-best
  BestSearchLine = 0x00060001,
  BestClusterBoundLine = 0x00060002,
  BestLargeItemBoundLine = 0x00060003,
  BestFirstFitLine = 0x00060004,
  BestOptimizerLine = 0x00060005,
  BestSearchEndLine = 0x00060006,
  BestResultLine = 0x00060007,
  BestEmptyLine = 0x00060008,
  BestBoundRiseLine = 0x00060009,
  BestPatternBoundLine = 0x0006000A,
  BestRoundingLine = 0x0006000B,
  BestSlackLine = 0x0006000C,
  BestBranchLine = 0x0006000D,
  BestBranchEndLine = 0x0006000E,
  BestEffortInvalid = 0x0006000F,
};

// The prefix of every standard-error sentence, "floppack" unless a companion program sets its own.
// REQUIRES: name outlives the run (a string literal).
void SetProgramName(const char* name);
const char* ProgramName();

// Ends the run at once: flushes and closes the Log (every line so far stays in it, an unfinished
// one included), writes "Runtime error NNN at SSSS:OOOO." and CR LF to standard output, then one
// sentence to standard error: the program's name, ": ", the printf-style text and a line feed.
// The text says what failed and how to fix it. Exits with status `number`. Never returns.
[[noreturn]] void RunError(uint16_t number, Site site, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Ends a complete run: closes whatever output is still open and exits with `status`.
[[noreturn]] void ExitProgram(int status);

// Writes text to standard output as it stands (for the usage and version texts, not the Log).
void WriteStandardOutput(const char* text);

// ---------------------------------------------------------------------------------------------
// Heap blocks. Every block of the system comes from here; a block that cannot be had ends the run
// with run-time error 203, so callers never see a null pointer.

// Returns a new block of `bytes` bytes (at least 1 is allocated), owned by the caller; release it
// with ReleaseBlock. Its address is aligned for any scalar.
void* AllocateBlock(size_t bytes);
// Releases a block from AllocateBlock; a null pointer is ignored.
void ReleaseBlock(void* block);

// Installs the keyboard-break handling (SIGINT, SIGTERM: the Log is closed, exit 255, nothing
// printed), makes a closed pipe and an exceeded file-size limit failed writes rather than the
// end of the process, and routes failed `new` through run-time error 203. Call once, first thing
// in main.
void StartPlatform();

// ---------------------------------------------------------------------------------------------
// Command line: the parameters joined with single blanks into one command tail, split again at
// every run of characters of code 32 or less. No quoting.

// REQUIRES: argv outlives the run.
void SetCommandLine(int argc, char** argv);
// One parameter of a command tail: its bytes tail[Start .. Start + Length - 1].
struct ParamSpan {
  size_t Start;
  size_t Length;
};
// Finds the first parameter in tail[from .. length - 1]; false when none is left there.
bool NextParameter(const char* tail, size_t length, size_t from, ParamSpan* param);
uint16_t ParamCount();
// Parameter `index` (from 1); an empty text beyond the last one. The text lives for the run.
const char* ParamStr(uint16_t index);

// ---------------------------------------------------------------------------------------------
// Time of day, local time, or the value of FLOPPACK_CLOCK (HH:MM:SS.hh) when that is set. A
// malformed FLOPPACK_CLOCK ends the run with run-time error 201 at the first reading.

struct TimeOfDay {
  uint8_t Hours;       // 0..23
  uint8_t Minutes;     // 0..59
  uint8_t Seconds;     // 0..59
  uint8_t Hundredths;  // 0..99
};
TimeOfDay GetTime();

// ---------------------------------------------------------------------------------------------
// Disk free-space query for drive 1 (A:) or 2 (B:), from FLOPPACK_DRIVE_A / FLOPPACK_DRIVE_B.

struct DiskFreeSpace {
  uint16_t SectorsPerCluster;  // 0xFFFF when the drive is invalid or not ready
  uint16_t FreeClusters;
  uint16_t BytesPerSector;
  uint16_t TotalClusters;
};

// What a failed query found, for the run-time error's explanation.
struct DriveProblem {
  uint16_t CriticalError;  // DOS critical-error code: 2 for "drive not ready"
  char Setting[32];        // the variable consulted, for example "FLOPPACK_DRIVE_A"
  char Reason[320];        // one clause, for example "'/x' does not exist"
};

// Returns true and fills `space` when the drive shows a usable geometry. Otherwise sets
// space->SectorsPerCluster to 0xFFFF, fills `problem` and returns false. Reads only the setting of
// the drive asked for.
bool GetDiskFreeSpace(uint16_t drive, DiskFreeSpace* space, DriveProblem* problem);

// ---------------------------------------------------------------------------------------------
// Text files. An empty name means standard input or standard output; a name is cut to 79
// characters and each "\" in it becomes "/". A failed operation on an output file leaves its
// error number held in the file: while one is held every further write does nothing, and
// CheckText turns it into a run-time error. Output is written through a line at a time.

// A file name's longest host form.
inline constexpr size_t MaxFileNameLength = 79;

// The host's form of a file name: each "\" turned into "/", cut to MaxFileNameLength characters.
// `out` holds MaxFileNameLength + 1 bytes.
void HostFileName(const char* name, char* out);

struct TextFile {
  int Handle;                // host handle, -1 when closed or never opened
  bool Standard;             // standard input or output
  bool Output;               // opened for writing
  uint16_t HeldError;        // 0, or the DOS error number of the first failed operation
  int HostError;             // the host's code for that failure, for the explanation
  const char* FailedAction;  // "create" or "write"
  char Name[80];             // the name as opened, HostFileName's form
  size_t Pending;            // output: bytes of the current line not yet written;
                             // input: bytes read ahead into Line
  size_t Position;           // input: the next byte of Line to hand out
  char Line[1024];           // the current line, or the bytes read ahead
};
static_assert(sizeof(TextFile::Name) == MaxFileNameLength + 1);

// Opens an existing file for reading; returns false (and holds nothing) when it cannot be opened.
bool OpenTextForReading(TextFile* file, const char* name);
// Next byte of a file opened for reading, or -1 at its end or on a failed read.
int ReadTextByte(TextFile* file);
// Creates or truncates the file for writing. A failure is held, not reported.
void OpenTextForWriting(TextFile* file, const char* name);
// Appends to the current line; nothing happens while an error is held.
void WriteText(TextFile* file, const char* text);
void WriteChars(TextFile* file, const char* text, size_t length);
// Writes `value` in decimal, right-aligned in `width` characters (0: no width).
void WriteNumber(TextFile* file, int64_t value, int width = 0);
// Ends the line with CR LF and writes it through.
void EndLine(TextFile* file);
// A held error ends the run here with run-time error HeldError (site names the check).
void CheckText(TextFile* file, Site site);
// Writes any pending text and closes the file. Failures are not reported.
void CloseText(TextFile* file);

// ---------------------------------------------------------------------------------------------
// Directory search (find first / find next). The search specification is split at its last "/"
// into directory and mask; entries come in the byte order of their names, the same on every pass.
// Each entry is presented by its DOS name: a valid 8.3 name unchanged, any other a FAT-style
// short alias (fat/dos_names.h). The mask is matched against the DOS name in the DOS manner.
// Attribute 0x21 yields regular files (symbolic links followed); 0x02 adds hidden entries (names
// beginning with "."), 0x10 adds directories. Entries that cannot be examined are skipped. The
// file being written as the open output text file (the Log) is presented with size 0, as DOS
// shows a file that is still open.

struct SearchRec {
  char Name[13];         // DOS name, NUL-terminated, at most 12 characters
  uint64_t Size;         // the file's true size in bytes
  const char* HostName;  // the entry's own name in its directory; valid until the next call
  const char* HostPath;  // directory path + host name; valid until the next call
  void* State;           // the search's own; released when the search reports a failure
};

// Starts a search; returns false when nothing matches (or the directory cannot be read).
bool FindFirst(const char* spec, uint8_t attr, SearchRec* rec);
// Next entry of the search; returns false, and releases the search, after the last one.
bool FindNext(SearchRec* rec);

// Test hook: called at the start of every search with its directory path. Null for none.
using SearchHook = void (*)(const char* directory);
void SetSearchHook(SearchHook hook);
