// The program's one main sequence: the start-up, the optimisation with its fixed settings, the
// report of the best Ordering, the releases, the closing lines and the exit.
#pragma once

#include <cstdint>

// The optimizer's fixed settings.
inline constexpr int16_t RunSurvivors = 5;
inline constexpr int16_t RunPopSize = 50;
inline constexpr int16_t RunMaxGen = 250;

// The second half of the run, after the summary line: fills the PackingProblem, evolves, reports
// under the title "optimized", releases the tables, writes the closing lines, closes the Log and
// exits with status 0.
[[noreturn]] void OptimiseAndClose();

// Releases the best Ordering and the run's tables, writes the empty line and the start and stop
// times, closes the Log and exits with status 0. Nothing here is checked.
[[noreturn]] void CloseDown();

// The opening every planner shares: the platform, the program's name for its error sentences,
// the command line, --help (head, the shared parameters, settings and exit statuses, example) and
// --version, which end the program, and otherwise StartUp. REQUIRES: the texts outlive the run.
void StartPlanner(int argc, char** argv, const char* name, const char* usageHead,
                  const char* usageExample);

// The program: --help and --version, or a whole run. Never returns.
[[noreturn]] void FloppackMain(int argc, char** argv);
