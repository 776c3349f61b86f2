#include "best/run.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "best/bounds.h"
#include "driver/log_format.h"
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

// The lines of what a search or the branching found or proved, in the order found: a plan of
// fewer floppies after `planLabel`, a raised bound after `boundLabel`.
void WriteEventLines(TextFile* log, const std::vector<SearchEvent>& events, const char* planLabel,
                     Site planSite, const char* boundLabel, Site boundSite) {
  for (const SearchEvent& e : events) {
    bool plan = e.Kind == SearchEventKind::Plan;
    WriteText(log, plan ? planLabel : boundLabel);
    WriteNumber(log, e.Floppies);
    WriteCountLine(log, plan ? SearchPlanSteps : SearchBoundSteps, e.Steps, StepsEnd,
                   plan ? planSite : boundSite);
  }
}

// How a search or the branching ended without a proof: at its limit, or cut.
void WriteUnprovedEnd(TextFile* log, SearchEnd end, uint64_t limit, uint64_t steps,
                      const char* limitLabel, const char* cutLabel, Site site) {
  if (end == SearchEnd::Limit) WriteCountLine(log, limitLabel, limit, StepsEnd, site);
  if (end == SearchEnd::Cut) WriteCountLine(log, cutLabel, steps, SearchCutEnd, site);
}

void WriteBranchLines(TextFile* log, const BranchOutcome& branching) {
  if (!branching.Ran) return;
  WriteEventLines(log, branching.Events, BranchLabel, Site::BestBranchLine, BranchBoundLabel,
                  Site::BestBranchLine);
  WriteUnprovedEnd(log, branching.End, branching.Limit, branching.Steps, BranchLimitLabel,
                   BranchCutLabel, Site::BestBranchEndLine);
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
  WriteCountLine(log, ClusterBoundLabel, result.ClusterBound, FloppiesEnd,
                 Site::BestClusterBoundLine);
  WriteCountLine(log, LargeItemBoundLabel, result.LargeItemBound, FloppiesEnd,
                 Site::BestLargeItemBoundLine);
  WriteCountLine(log, FirstFitLabel, result.FirstFit, FloppiesEnd, Site::BestFirstFitLine);
  WriteCountLine(log, OptimizerLabel, result.Optimizer, FloppiesEnd, Site::BestOptimizerLine);
  WriteCountLine(log, MinimumSlackLabel, result.MinimumSlack, FloppiesEnd, Site::BestSlackLine);
  if (result.Patterns) {
    WriteCountLine(log, PatternBoundLabel, result.PatternBound, FloppiesEnd,
                   Site::BestPatternBoundLine);
    if (result.Rounded > 0) {
      WriteCountLine(log, RoundingLabel, result.Rounded, FloppiesEnd, Site::BestRoundingLine);
    } else if (result.PatternBound < Candidates(result)) {
      WriteCountLine(log, RoundingNoneLabel, Candidates(result), FloppiesEnd,
                     Site::BestRoundingLine);
    }
  }
  WriteBranchLines(log, result.Branching);
  const SearchOutcome& search = result.Search;
  WriteEventLines(log, search.Events, SearchLabel, Site::BestSearchLine, SearchBoundLabel,
                  Site::BestBoundRiseLine);
  if (search.End == SearchEnd::Proved) {
    WriteCountLine(log, SearchProvedLabel, search.Steps, StepsEnd, Site::BestSearchEndLine);
  }
  WriteUnprovedEnd(log, search.End, search.Limit, search.Steps, SearchLimitLabel, SearchCutLabel,
                   Site::BestSearchEndLine);
  if (result.Floppies == result.Bound) {
    WriteCountLine(log, ProvedLabel, result.Bound, FloppiesEnd, Site::BestResultLine);
  } else {
    WriteCountLine(log, NotProvedLabel, result.Bound, FloppiesEnd, Site::BestResultLine);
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
  ReportOrdering(&Run.Log, Run.Problem, Run.Names, Run.Sizes, Run.BestOrdering, BestTitle);
  CloseDown();
}
