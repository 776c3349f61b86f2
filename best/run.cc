#include "best/run.h"

#include <algorithm>
#include <cstring>

#include "best/bounds.h"
#include "driver/planner.h"
#include "driver/report.h"
#include "driver/run_state.h"
#include "driver/usage.h"
#include "optimizer/evolve.h"

namespace {

const char BestUsageHead[] =
    "Usage: floppack-best [--effort N] MainPath MainMask Drive [InitPath [InitMask]]\n"
    "       floppack-best --help | --version\n"
    "\n"
    "Plans the files of one directory onto as few floppy disks as can be found, as floppack\n"
    "does, and says whether it has proved that no plan needs fewer: it tries first fit\n"
    "decreasing, floppack's own optimizer and minimum bin slack, computes lower bounds, and\n"
    "searches for better plans within a fixed number of steps, so that the same input and\n"
    "effort always give the same Log. It copies no files.\n"
    "\n"
    "Option:\n"
    "  --effort N  N times every budget of steps (1 to 1000000; 1 by default), for a run\n"
    "              that may take longer and prove more\n"
    "\n";

const char BestUsageExample[] =
    "Example:\n"
    "  FLOPPACK_DRIVE_A=720K floppack-best ~/dist '*.*' A ~/boot '*.SYS'\n";

// The budgets' multiple, from --effort.
uint32_t Effort = 1;

// Takes --effort N or --effort=N when it comes first.
int TakeEffort(int argc, char** argv) {
  if (argc < 2 || std::strncmp(argv[1], "--effort", 8) != 0) return 0;
  const char* value = argv[1][8] == '=' ? argv[1] + 9 : argc > 2 ? argv[2] : "";
  int taken = argv[1][8] == '=' ? 1 : 2;
  if (argv[1][8] != '=' && argv[1][8] != '\0') return 0;  // some other word
  uint64_t n = 0;
  bool valid = *value != '\0';
  for (const char* c = value; valid && *c != '\0'; ++c) {
    valid = *c >= '0' && *c <= '9' && n <= MaxEffort;
    n = n * 10 + static_cast<uint64_t>(*c - '0');
  }
  if (!valid || n < 1 || n > MaxEffort) {
    RunError(CheckFailed, Site::BestEffortInvalid,
             "effort '%s' is not a whole number from 1 to %u; give --effort N before the "
             "parameters, N from 1 to %u",
             value, MaxEffort, MaxEffort);
  }
  Effort = static_cast<uint32_t>(n);
  return taken;
}

// text + number + tail, a whole line, then its check.
void WriteCountLine(TextFile* log, const char* text, uint64_t number, const char* tail, Site site) {
  WriteText(log, text);
  WriteNumber(log, static_cast<int64_t>(number));
  WriteText(log, tail);
  EndLine(log);
  CheckText(log, site);
}

// The fewest floppies of the candidates.
uint32_t Candidates(const BestResult& result) {
  return std::min({result.FirstFit, result.Optimizer, result.MinimumSlack});
}

// What the branching found or proved, in the order found, and how it ended when it ran out.
void WriteBranchLines(TextFile* log, const BranchOutcome& branching) {
  if (!branching.Ran) return;
  for (const SearchEvent& e : branching.Events) {
    if (e.Kind == SearchEventKind::Plan) {
      WriteText(log, "Branching: ");
      WriteNumber(log, e.Floppies);
      WriteCountLine(log, " floppies after ", e.Steps, " steps.", Site::BestBranchLine);
    } else {
      WriteText(log, "Branching: no plan needs fewer than ");
      WriteNumber(log, e.Floppies);
      WriteCountLine(log, " floppies, shown after ", e.Steps, " steps.", Site::BestBranchLine);
    }
  }
  if (branching.End == SearchEnd::Limit) {
    WriteCountLine(log, "Branching: stopped at its limit of ", branching.Limit, " steps.",
                   Site::BestBranchEndLine);
  } else if (branching.End == SearchEnd::Cut) {
    WriteCountLine(log, "Branching: ended after ", branching.Steps,
                   " steps without a proof, too many ways to fill a floppy.",
                   Site::BestBranchEndLine);
  }
}

}  // namespace

BestBudget EffortBudget(uint32_t effort) {
  BestBudget b;
  b.Engine = EngineEffort(effort);
  b.SearchSteps *= effort;
  return b;
}

namespace {

// The engine's candidates and floppack's optimizer, whose Ordering is returned (owned by the
// caller); the result's lines of them.
Ordering* PlanCandidates(const PackingProblem& p, const CountedArray* sizes, const RunInstance& run,
                         const BestBudget& budget, BestResult* result, EngineResult* engine) {
  PlanGreedily(run.Items, budget.Engine, engine);
  result->FirstFit = engine->FirstFit;
  result->MinimumSlack = engine->MinimumSlack;
  Ordering* evolved = Evolve(p, sizes, FixedSurvivors, FixedPopSize, FixedMaxGen, nullptr, false);
  result->Optimizer = CountFloppies(p, sizes, evolved);
  OfferPlan(run.Items, TypeBinsOfPlan(run, PlanOfOrdering(p, sizes, evolved)), engine);
  return evolved;
}

}  // namespace

BestResult PlanBest(const PackingProblem& p, const CountedArray* sizes, const BestBudget& budget) {
  BestResult result{};
  RunInstance run = RunInstanceOf(p, sizes);
  ItemSet items = ClusterItems(run.Items);
  result.ClusterBound = ClusterBound(items, p.Capacity);
  result.LargeItemBound = LargeItemBound(items, p.Capacity);
  EngineResult engine;
  engine.Bound = std::max({1u, result.ClusterBound, result.LargeItemBound, budget.KnownBound});
  Ordering* evolved = PlanCandidates(p, sizes, run, budget, &result, &engine);
  PlanByPatterns(run.Items, budget.Engine, &engine);
  result.Patterns = engine.Patterns;
  result.PatternBound = engine.PatternBound;
  result.Rounded = engine.Rounded;
  result.Branching = engine.Branching;

  BinPlan start = PlanOfTypeBins(run, engine.Plan);
  result.Search = SearchPlan(p, sizes, start, engine.Bound, budget.SearchSteps);
  // The search plans on clusters alone: its plan is taken only where every floppy holds it.
  if (!PlanHolds(run.Items, TypeBinsOfPlan(run, result.Search.Plan))) result.Search.Plan = start;
  result.Best = NewPlanOrdering(result.Search.Plan);
  result.Floppies = CountFloppies(p, sizes, result.Best);
  // Next fit never needs more floppies than a plan has; should it ever, the candidates still
  // stand, and the report must show one of them rather than a worse Ordering.
  Ordering* candidates[] = {evolved, NewPlanOrdering(start)};
  for (Ordering*& candidate : candidates) {
    uint16_t floppies = CountFloppies(p, sizes, candidate);
    if (floppies < result.Floppies) {
      std::swap(result.Best, candidate);
      result.Floppies = floppies;
    }
    FreeArray(candidate);
  }
  result.Bound = std::min<uint32_t>(result.Search.Bound, result.Floppies);
  return result;
}

void WriteBestLines(TextFile* log, const BestResult& result) {
  WriteCountLine(log, "Lower bound by clusters: ", result.ClusterBound, " floppies.",
                 Site::BestClusterBoundLine);
  WriteCountLine(log, "Lower bound by large files: ", result.LargeItemBound, " floppies.",
                 Site::BestLargeItemBoundLine);
  WriteCountLine(log, "First fit decreasing needs ", result.FirstFit, " floppies.",
                 Site::BestFirstFitLine);
  WriteCountLine(log, "The floppack optimizer needs ", result.Optimizer, " floppies.",
                 Site::BestOptimizerLine);
  WriteCountLine(log, "Minimum bin slack needs ", result.MinimumSlack, " floppies.",
                 Site::BestSlackLine);
  if (result.Patterns) {
    WriteCountLine(log, "Lower bound by floppy patterns: ", result.PatternBound, " floppies.",
                   Site::BestPatternBoundLine);
    if (result.Rounded > 0) {
      WriteCountLine(log, "Rounding the patterns needs ", result.Rounded, " floppies.",
                     Site::BestRoundingLine);
    } else if (result.PatternBound < Candidates(result)) {
      WriteCountLine(log, "Rounding the patterns finds no plan of fewer than ", Candidates(result),
                     " floppies.", Site::BestRoundingLine);
    }
  }
  WriteBranchLines(log, result.Branching);
  const SearchOutcome& search = result.Search;
  for (const SearchEvent& e : search.Events) {
    if (e.Kind == SearchEventKind::Plan) {
      WriteText(log, "Search: ");
      WriteNumber(log, e.Floppies);
      WriteCountLine(log, " floppies after ", e.Steps, " steps.", Site::BestSearchLine);
    } else {
      WriteText(log, "Search: no plan needs fewer than ");
      WriteNumber(log, e.Floppies);
      WriteCountLine(log, " floppies, shown after ", e.Steps, " steps.", Site::BestBoundRiseLine);
    }
  }
  switch (search.End) {
    case SearchEnd::Proved:
      WriteCountLine(log, "Search: the lower bound is met after ", search.Steps, " steps.",
                     Site::BestSearchEndLine);
      break;
    case SearchEnd::Limit:
      WriteCountLine(log, "Search: stopped at its limit of ", search.Limit, " steps.",
                     Site::BestSearchEndLine);
      break;
    case SearchEnd::Cut:
      WriteCountLine(log, "Search: ended after ", search.Steps,
                     " steps without a proof, too many ways to fill a floppy.",
                     Site::BestSearchEndLine);
      break;
  }
  if (result.Floppies == result.Bound) {
    WriteCountLine(log, "Proved optimal: no plan needs fewer than ", result.Bound, " floppies.",
                   Site::BestResultLine);
  } else {
    WriteCountLine(log, "Not proved optimal: the lower bound is ", result.Bound, " floppies.",
                   Site::BestResultLine);
  }
  EndLine(log);
  CheckText(log, Site::BestEmptyLine);
}

void BestMain(int argc, char** argv) {
  StartPlanner(argc, argv, "floppack-best", BestUsageHead, BestUsageExample, TakeEffort);
  RunSettings& s = Run.Settings;
  SetProblem(&Run.Problem, s.InitClusters, s.ClustersPerDisk, s.OptimalFloppies);
  BestResult result = PlanBest(Run.Problem, Run.Sizes, EffortBudget(Effort));
  WriteBestLines(&Run.Log, result);
  Run.BestOrdering = result.Best;
  Run.Problem.OptimalFloppies = static_cast<uint16_t>(result.Bound);
  ReportOrdering(&Run.Log, Run.Problem, Run.Names, Run.Sizes, Run.BestOrdering, "best");
  CloseDown();
}
