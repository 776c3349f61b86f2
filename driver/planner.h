// The shell every planner shares: its opening (the platform, the program's name, the command line,
// --help and --version, then floppack's start-up up to the summary line) and its close-down (the
// releases, the closing lines and the exit). What a planner does in between is its own.
#pragma once

// A planner's own options, which come before the parameters: reads argv[1] on and returns how
// many of them it took. A bad option ends the run through RunError.
using TakeOptions = int (*)(int argc, char** argv);

// The platform, the program's name for its error sentences, the planner's own options when it has
// any, the command line, --help (head, the shared parameters, settings and exit statuses,
// example) and --version, which end the program, and otherwise StartUp. REQUIRES: the texts
// outlive the run.
void StartPlanner(int argc, char** argv, const char* name, const char* usageHead,
                  const char* usageExample, TakeOptions takeOptions = nullptr);

// Releases the best Ordering and the run's tables, writes the empty line and the start and stop
// times, closes the Log and exits with status 0. Nothing here is checked.
[[noreturn]] void CloseDown();
