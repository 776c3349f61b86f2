// The program floppack-write: its command line, then the Log, the directories, the format and the
// physical checks of every floppy, each of which refuses before anything is written, and only then
// the images (all built and verified under temporary names, then renamed) or the floppies.
#pragma once

#include <string>

struct WriterOptions {
  std::string Log;     // a file, or "-" for standard input
  std::string Images;  // --images DIR, or ""
  std::string Device;  // --device PATH, or ""
  std::string Format;  // --format NAME, or "" for the preset the Log's geometry matches
  std::string Base;    // --base DIR, or "" for the current directory
  bool Indexed;        // --indexed
};

// Reads the arguments after the program's name. Returns false with the rest of a sentence
// (for example "'--images' needs a directory") in `problem`.
bool ReadOptions(int argc, const char* const* argv, WriterOptions* options, std::string* problem);

extern const char WriterUsage[];

// The whole program. Never returns: exits with a WriterStatus.
[[noreturn]] void WriterMain(int argc, char** argv);
