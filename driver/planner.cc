#include "driver/planner.h"

#include <cstring>

#include "driver/log_format.h"
#include "driver/run_state.h"
#include "driver/startup.h"
#include "driver/usage.h"

void CloseDown() {
  FreeArray(Run.BestOrdering);
  Run.BestOrdering = nullptr;
  FreeNameTable(Run.Names);
  Run.Names = nullptr;
  FreeArray(Run.Sizes);
  Run.Sizes = nullptr;
  TextFile* log = &Run.Log;
  EndLine(log);
  WriteText(log, StartTimeLabel);
  WriteText(log, Run.Settings.StartStamp);
  EndLine(log);
  WriteText(log, StopTimeLabel);
  WriteText(log, TimeStamp().Text);
  EndLine(log);
  CloseText(log);
  ExitProgram(0);
}

void StartPlanner(int argc, char** argv, const char* name, const char* usageHead,
                  const char* usageExample, TakeOptions takeOptions) {
  StartPlatform();
  SetProgramName(name);
  if (takeOptions != nullptr) {
    int taken = takeOptions(argc, argv);
    argv[taken] = argv[0];
    argc -= taken;
    argv += taken;
  }
  SetCommandLine(argc, argv);
  if (ParamCount() == 1 && std::strcmp(ParamStr(1), "--help") == 0) {
    WritePlannerUsage(usageHead, usageExample);
    ExitProgram(0);
  }
  if (ParamCount() == 1 && std::strcmp(ParamStr(1), "--version") == 0) {
    WriteStandardOutput(name);
    WriteStandardOutput(" " FLOPPACK_VERSION "\n");
    ExitProgram(0);
  }
  StartUp();
}
