// The files behind a plan: the directories the Log names, searched again with floppack's own
// directory search (the same search specification, attributes and DOS names), so that every DOS
// name of the report, short aliases included, leads back to its real file. A WritePlan exists
// only when the directories still match the Log exactly: the same planned files with the same
// cluster counts, no other matching file, and initial files of the same cluster total.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writer/log_plan.h"

struct SourceFile {
  std::string DosName;   // the name it is stored under, as the report (or the search) gives it
  std::string HostPath;  // the file itself, as the directory search reached it
  uint64_t Size;         // bytes, at least 1
};

struct WritePlan {
  // Floppy k is Floppies[k - 1]: on floppy 1 the initial files first, in the order of the
  // directory search, then the planned files in the order of the report.
  std::vector<std::vector<SourceFile>> Floppies;
  size_t InitialFiles;  // how many of floppy 1's files are initial files
};

// Where the Log's relative paths are taken from: "" for the current directory, or a directory
// that is put in front of every MainPath and InitPath that does not begin with "/" or "\".
// Returns true and fills `plan`; otherwise returns false with one sentence per difference in
// `differences` (each saying what differs), and fills nothing that can be used.
bool MatchSources(const LogPlan& log, const std::string& base, WritePlan* plan,
                  std::vector<std::string>* differences);
