// floppack's one main sequence: the shared start-up, the optimisation with its fixed settings, the
// report of the best Ordering under the title "optimized", and the shared close-down.
#pragma once

// The second half of the run, after the summary line: fills the PackingProblem, evolves, reports,
// then closes down (exit status 0).
[[noreturn]] void OptimiseAndClose();

// The program: --help and --version, or a whole run. Never returns.
[[noreturn]] void FloppackMain(int argc, char** argv);
