// The plan inside a floppack Log: the settings header (where the files are, the floppy's clusters)
// and the report, floppy by floppy, read by the forms of their lines and not by the report's
// title, so that a Log of floppack-best reads the same. A LogPlan exists only for a Log that is
// complete from its start line to its closing "Stop time:" line and agrees with itself: every
// floppy's sum, the floppy count and the summary line's totals were checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlannedFile {
  std::string Name;   // the DOS name from the report, without the name field's padding
  uint16_t Clusters;  // as the report gives it, 1..ClustersPerDisk
};

struct LogPlan {
  std::string StartStamp;  // HH:MM:SS.hh
  std::string MainPath;
  std::string InitPath;  // "" when the run had no initial files
  std::string MainMask;
  std::string InitMask;
  uint16_t ClusterSize;      // bytes, at least 1
  uint16_t ClustersPerDisk;  // at least 1
  uint16_t InitClusters;     // room left on floppy 1 by the initial files, <= ClustersPerDisk
  std::string Title;         // "optimized", "best", ...
  std::vector<std::vector<PlannedFile>> Floppies;  // floppy k is Floppies[k - 1]; never empty
};

// Reads a Log's bytes (lines ending in CR LF, or in LF alone). Returns true and fills `plan`, or
// false with `problem` set to the rest of a sentence that begins with the Log's name, for example
// "is cut short: it ends in line 17, before its report; use the Log of a run that ran to its end".
bool ParseLog(const std::string& text, LogPlan* plan, std::string* problem);
