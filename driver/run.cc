#include "driver/run.h"

#include <cstring>

#include "driver/report.h"
#include "driver/run_state.h"
#include "driver/startup.h"
#include "driver/usage.h"
#include "optimizer/evolve.h"

void OptimiseAndClose() {
  RunSettings& s = TheRun.Settings;
  SetProblem(&TheRun.Problem, s.InitClusters, s.ClustersPerDisk, s.OptimalFloppies);
  TheRun.BestOrdering =
      Evolve(TheRun.Problem, TheRun.Sizes, RunSurvivors, RunPopSize, RunMaxGen, &TheRun.Log, true);
  ReportOrdering(TheRun.Names, TheRun.Sizes, TheRun.BestOrdering, "optimized");
  CloseDown();
}

void CloseDown() {
  FreeArray(TheRun.BestOrdering);
  TheRun.BestOrdering = nullptr;
  FreeNameTable(TheRun.Names);
  TheRun.Names = nullptr;
  FreeArray(TheRun.Sizes);
  TheRun.Sizes = nullptr;
  TextFile* log = &TheRun.Log;
  EndLine(log);
  WriteText(log, "Start time:\t");
  WriteText(log, TheRun.Settings.StartStamp);
  EndLine(log);
  WriteText(log, "Stop time:\t");
  WriteText(log, TimeStamp().Text);
  EndLine(log);
  CloseText(log);
  ExitProgram(0);
}

void FloppackMain(int argc, char** argv) {
  StartPlatform();
  SetCommandLine(argc, argv);
  if (ParamCount() == 1 && std::strcmp(ParamStr(1), "--help") == 0) {
    WriteStandardOutput(FloppackUsage);
    ExitProgram(0);
  }
  if (ParamCount() == 1 && std::strcmp(ParamStr(1), "--version") == 0) {
    WriteStandardOutput("floppack " FLOPPACK_VERSION "\n");
    ExitProgram(0);
  }
  StartUp();
  OptimiseAndClose();
}
