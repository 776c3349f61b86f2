#include "driver/run.h"

#include "driver/log_format.h"
#include "driver/planner.h"
#include "driver/report.h"
#include "driver/run_state.h"
#include "driver/usage.h"
#include "optimizer/evolve.h"

void OptimiseAndClose() {
  RunSettings& s = Run.Settings;
  SetProblem(&Run.Problem, s.InitClusters, s.ClustersPerDisk, s.OptimalFloppies);
  Run.BestOrdering =
      Evolve(Run.Problem, Run.Sizes, FixedSurvivors, FixedPopSize, FixedMaxGen, &Run.Log, true);
  ReportOrdering(&Run.Log, Run.Problem, Run.Names, Run.Sizes, Run.BestOrdering, OptimizedTitle);
  CloseDown();
}

void FloppackMain(int argc, char** argv) {
  StartPlanner(argc, argv, "floppack", FloppackUsageHead, FloppackUsageExample);
  OptimiseAndClose();
}
