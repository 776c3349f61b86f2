#include "best/run.h"

#include <algorithm>

#include "best/bounds.h"
#include "driver/log_format.h"
#include "driver/planner.h"
#include "driver/report.h"
#include "driver/run_state.h"
#include "driver/usage.h"
#include "optimizer/evolve.h"

namespace {

const char BestUsageHead[] =
    "Usage: floppack-best MainPath MainMask Drive [InitPath [InitMask]]\n"
    "       floppack-best --help | --version\n"
    "\n"
    "Plans the files of one directory onto as few floppy disks as can be found, as floppack\n"
    "does, and says whether it has proved that no plan needs fewer: it tries first fit\n"
    "decreasing and floppack's own optimizer, computes lower bounds, and searches for better\n"
    "plans within a fixed number of steps, so that the same input always gives the same Log.\n"
    "It copies no files.\n"
    "\n";

const char BestUsageExample[] =
    "Example:\n"
    "  FLOPPACK_DRIVE_A=720K floppack-best ~/dist '*.*' A ~/boot '*.SYS'\n";

// text + number + tail, a whole line, then its check.
void WriteCountLine(TextFile* log, const char* text, uint64_t number, const char* tail, Site site) {
  WriteText(log, text);
  WriteNumber(log, static_cast<int64_t>(number));
  WriteText(log, tail);
  EndLine(log);
  CheckText(log, site);
}

}  // namespace

BestResult PlanBest(const PackingProblem& p, const CountedArray* sizes, const BestBudget& budget) {
  BestResult result{};
  ItemSet items = RunItems(p, sizes);
  result.ClusterBound = ClusterBound(items, p.Capacity);
  result.LargeItemBound = LargeItemBound(items, p.Capacity);

  BinPlan firstFit = FirstFitDecreasing(p, sizes);
  result.FirstFit = firstFit.Floppies;
  Ordering* evolved = Evolve(p, sizes, FixedSurvivors, FixedPopSize, FixedMaxGen, nullptr, false);
  result.Optimizer = CountFloppies(p, sizes, evolved);
  BinPlan start = firstFit;
  if (result.Optimizer < firstFit.Floppies) start = PlanOfOrdering(p, sizes, evolved);

  uint32_t bound = std::max({1u, result.ClusterBound, result.LargeItemBound, budget.KnownBound});
  if (start.Floppies > bound) {
    PatternOutcome patterns =
        SolvePatterns(items, p.Capacity, start.Floppies, start.Floppies, budget.PatternSteps);
    result.Patterns = true;
    result.PatternBound = patterns.Bound;
    bound = std::max(bound, patterns.Bound);
    if (!patterns.Plan.empty()) {
      start = PlanOfBins(p, sizes, items, patterns.Plan);
      result.Rounded = start.Floppies;
    }
  }
  result.Search = SearchPlan(p, sizes, start, bound, budget.SearchSteps);
  result.Best = NewPlanOrdering(result.Search.Plan);
  result.Floppies = CountFloppies(p, sizes, result.Best);
  // Next fit never needs more floppies than a plan has; should it ever, the other candidates
  // still stand, and the report must show one of them rather than a worse Ordering.
  Ordering* firstFitOrdering = NewPlanOrdering(firstFit);
  for (Ordering** candidate : {&firstFitOrdering, &evolved}) {
    uint16_t floppies = CountFloppies(p, sizes, *candidate);
    if (floppies < result.Floppies) {
      std::swap(result.Best, *candidate);
      result.Floppies = floppies;
    }
  }
  FreeArray(firstFitOrdering);
  FreeArray(evolved);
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
  if (result.Patterns) {
    WriteCountLine(log, PatternBoundLabel, result.PatternBound, FloppiesEnd,
                   Site::BestPatternBoundLine);
    if (result.Rounded > 0) {
      WriteCountLine(log, RoundingLabel, result.Rounded, FloppiesEnd, Site::BestRoundingLine);
    } else if (result.PatternBound < std::min(result.FirstFit, result.Optimizer)) {
      WriteCountLine(log, RoundingNoneLabel, std::min(result.FirstFit, result.Optimizer),
                     FloppiesEnd, Site::BestRoundingLine);
    }
  }
  const SearchOutcome& search = result.Search;
  for (const SearchEvent& e : search.Events) {
    if (e.Kind == SearchEventKind::Plan) {
      WriteText(log, SearchLabel);
      WriteNumber(log, e.Floppies);
      WriteCountLine(log, SearchPlanSteps, e.Steps, StepsEnd, Site::BestSearchLine);
    } else {
      WriteText(log, SearchBoundLabel);
      WriteNumber(log, e.Floppies);
      WriteCountLine(log, SearchBoundSteps, e.Steps, StepsEnd, Site::BestBoundRiseLine);
    }
  }
  switch (search.End) {
    case SearchEnd::Proved:
      WriteCountLine(log, SearchProvedLabel, search.Steps, StepsEnd, Site::BestSearchEndLine);
      break;
    case SearchEnd::Limit:
      WriteCountLine(log, SearchLimitLabel, search.Steps, StepsEnd, Site::BestSearchEndLine);
      break;
    case SearchEnd::Cut:
      WriteCountLine(log, SearchCutLabel, search.Steps, SearchCutEnd, Site::BestSearchEndLine);
      break;
  }
  if (result.Floppies == result.Bound) {
    WriteCountLine(log, ProvedLabel, result.Bound, FloppiesEnd, Site::BestResultLine);
  } else {
    WriteCountLine(log, NotProvedLabel, result.Bound, FloppiesEnd, Site::BestResultLine);
  }
  EndLine(log);
  CheckText(log, Site::BestEmptyLine);
}

void BestMain(int argc, char** argv) {
  StartPlanner(argc, argv, "floppack-best", BestUsageHead, BestUsageExample);
  RunSettings& s = Run.Settings;
  SetProblem(&Run.Problem, s.InitClusters, s.ClustersPerDisk, s.OptimalFloppies);
  BestResult result = PlanBest(Run.Problem, Run.Sizes, BestBudget{});
  WriteBestLines(&Run.Log, result);
  Run.BestOrdering = result.Best;
  Run.Problem.OptimalFloppies = static_cast<uint16_t>(result.Bound);
  ReportOrdering(&Run.Log, Run.Problem, Run.Names, Run.Sizes, Run.BestOrdering, BestTitle);
  CloseDown();
}
