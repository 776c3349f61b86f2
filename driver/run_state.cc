/*
 * Defines the global Run, whose flags and pointers start zeroed, and derives its Medium.
 */
#include "driver/run_state.h"

RunState Run;

Medium MediumOfRun(const RunSettings& s) {
  return Medium{s.ClusterSize, s.ClustersPerDisk, s.RootEntries};
}
