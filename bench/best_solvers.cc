// Measures solver libraries against floppack-best's own planner on the families of
// best_families: COIN-OR CBC on the arc-flow model (the whole integer program, within a node
// limit), CLP's linear relaxation of that model as the lower bound for floppack-best's search
// (its own relaxation off), and floppack-best as it is. Built only when CMake finds CBC
// (pkg-config cbc); the planner itself never links it.
// Usage: best_solvers [instances per family (30)] [CBC node limit (20000)]
//        best_solvers --files SECONDS FILE... (CBC alone on instance files of ../shared/bpplib)
#include <Cbc_C_Interface.h>
#include <Clp_C_Interface.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arrays/counted_array.h"
#include "bench/families.h"
#include "best/bounds.h"
#include "best/run.h"
#include "best/search.h"
#include "optimizer/random.h"
#include "platform/platform.h"

namespace {

// The arc-flow graph of one floppy: nodes 0..Capacity are loads, an arc of size index j goes
// from load d to d + size, items in decreasing size along a path (which loses no packing), and
// a loss arc from every load reached to the full floppy. A floppy's packing is a path from 0 to
// Capacity; the flow out of 0 counts floppies.
struct ArcFlow {
  std::vector<int> Tail, Head, Item;  // Item -1 for a loss arc
};

ArcFlow BuildArcFlow(const ItemSet& items, uint16_t capacity) {
  ArcFlow g;
  std::vector<bool> reached(capacity + 1u, false);
  reached[0] = true;
  for (size_t j = 0; j < items.Size.size(); ++j) {
    int w = items.Size[j];
    // Ascending, so one size may follow itself up to its count.
    std::vector<int> copies(capacity + 1u, 0);
    for (int d = 0; d + w <= capacity; ++d) {
      if (!reached[d] || copies[d] >= items.Count[j]) continue;
      g.Tail.push_back(d);
      g.Head.push_back(d + w);
      g.Item.push_back(static_cast<int>(j));
      if (!reached[d + w]) copies[d + w] = copies[d] + 1;
      reached[d + w] = true;
    }
  }
  for (int d = 1; d < capacity; ++d) {
    if (!reached[d]) continue;
    g.Tail.push_back(d);
    g.Head.push_back(capacity);
    g.Item.push_back(-1);
  }
  return g;
}

// Column-wise model: rows 0..capacity-1 hold flow conservation at the inner loads (row d for
// load d, row 0 unused and left free), then one demand row per size index.
struct Model {
  std::vector<CoinBigIndex> Start;
  std::vector<int> Index;
  std::vector<double> Value, ColLower, ColUpper, Objective, RowLower, RowUpper;
  int Rows = 0, Cols = 0;
};

Model BuildModel(const ItemSet& items, uint16_t capacity, const ArcFlow& g) {
  Model m;
  m.Rows = capacity + static_cast<int>(items.Size.size());
  m.Cols = static_cast<int>(g.Tail.size());
  m.RowLower.assign(m.Rows, 0);
  m.RowUpper.assign(m.Rows, 0);
  m.RowLower[0] = -1e30;
  m.RowUpper[0] = 1e30;
  for (size_t j = 0; j < items.Size.size(); ++j) {
    m.RowLower[capacity + j] = items.Count[j];
    m.RowUpper[capacity + j] = 1e30;
  }
  for (int a = 0; a < m.Cols; ++a) {
    m.Start.push_back(static_cast<CoinBigIndex>(m.Index.size()));
    if (g.Tail[a] > 0) {  // out of an inner load
      m.Index.push_back(g.Tail[a]);
      m.Value.push_back(-1);
    }
    if (g.Head[a] < capacity) {  // into one
      m.Index.push_back(g.Head[a]);
      m.Value.push_back(1);
    }
    if (g.Item[a] >= 0) {
      m.Index.push_back(capacity + g.Item[a]);
      m.Value.push_back(1);
    }
    m.ColLower.push_back(0);
    m.ColUpper.push_back(1e30);
    m.Objective.push_back(g.Tail[a] == 0 ? 1 : 0);
  }
  m.Start.push_back(static_cast<CoinBigIndex>(m.Index.size()));
  return m;
}

double Seconds(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

struct CbcOutcome {
  uint32_t Floppies;  // of the best plan found, at most the cutoff's
  uint32_t Bound;     // proved
  double Seconds;
};

// The whole integer program of the arc-flow model under CBC, from `cutoff` floppies (a plan
// known), within `nodes` nodes and a safety net of `seconds`; one thread.
CbcOutcome SolveArcFlow(const Model& m, uint32_t l2, uint32_t cutoff, int nodes, int seconds) {
  auto begin = std::chrono::steady_clock::now();
  Cbc_Model* mip = Cbc_newModel();
  Cbc_loadProblem(mip, m.Cols, m.Rows, m.Start.data(), m.Index.data(), m.Value.data(),
                  m.ColLower.data(), m.ColUpper.data(), m.Objective.data(), m.RowLower.data(),
                  m.RowUpper.data());
  for (int c = 0; c < m.Cols; ++c) Cbc_setInteger(mip, c);
  Cbc_setLogLevel(mip, 0);
  Cbc_setMaximumNodes(mip, nodes);
  Cbc_setParameter(mip, "threads", "1");
  Cbc_setParameter(mip, "seconds", std::to_string(seconds).c_str());
  Cbc_setParameter(mip, "cutoff", std::to_string(cutoff + 0.5).c_str());
  Cbc_solve(mip);
  CbcOutcome out;
  out.Seconds = Seconds(begin);
  double best = Cbc_getObjValue(mip);
  bool found = Cbc_numberSavedSolutions(mip) > 0 || Cbc_isProvenOptimal(mip);
  auto value = found && best < 1e20 ? static_cast<uint32_t>(std::lround(best)) : cutoff;
  out.Floppies = std::min(value, cutoff);
  out.Bound = std::max<uint32_t>(
      l2, static_cast<uint32_t>(std::ceil(Cbc_getBestPossibleObjValue(mip) - 1e-6)));
  if (Cbc_isProvenOptimal(mip) || Cbc_isProvenInfeasible(mip)) out.Bound = out.Floppies;
  out.Bound = std::min(out.Bound, out.Floppies);
  Cbc_deleteModel(mip);
  return out;
}

// CBC on the arc-flow model of each instance file (n, the capacity, n weights), without a node
// limit, `seconds` at most each: one line per instance.
int SolveFiles(int count, char** files, int seconds) {
  for (int i = 0; i < count; ++i) {
    FILE* f = std::fopen(files[i], "r");
    unsigned n = 0, c = 0;
    if (f == nullptr || std::fscanf(f, "%u %u", &n, &c) != 2 || c > 65535) return 1;
    std::vector<uint16_t> weights(n + 1, 0);
    for (unsigned k = 1; k <= n; ++k) {
      unsigned w = 0;
      if (std::fscanf(f, "%u", &w) != 1) return 1;
      weights[k] = static_cast<uint16_t>(w);
    }
    std::fclose(f);
    CountedArray* sizes = NewArray(WordKind, static_cast<uint16_t>(n));
    for (unsigned k = 1; k <= n; ++k) Words(sizes)[k] = weights[k];
    PackingProblem p;
    SetProblem(&p, static_cast<uint16_t>(c), static_cast<uint16_t>(c), 0);
    ItemSet items = RunItems(p, sizes);
    uint32_t l2 =
        std::max({1u, ClusterBound(items, p.Capacity), LargeItemBound(items, p.Capacity)});
    BinPlan ffd = FirstFitDecreasing(p, sizes);
    ArcFlow graph = BuildArcFlow(items, p.Capacity);
    Model m = BuildModel(items, p.Capacity, graph);
    CbcOutcome o = SolveArcFlow(m, l2, ffd.Floppies, INT32_MAX, seconds);
    std::printf("%s arcs %d floppies %u bound %u %s %.3f s\n", files[i], m.Cols, o.Floppies,
                o.Bound, o.Floppies == o.Bound ? "proved" : "open", o.Seconds);
    std::fflush(stdout);
    FreeArray(sizes);
  }
  return 0;
}

struct Tally {
  double Excess = 0, Time = 0, Longest = 0;
  int Proved = 0, Within = 0;
  void Add(int excess, bool proved, double seconds) {
    Excess += excess;
    Time += seconds;
    Longest = std::max(Longest, seconds);
    Proved += proved ? 1 : 0;
    Within += proved && seconds <= 2.0 ? 1 : 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  StartPlatform();
  if (argc > 2 && std::string(argv[1]) == "--files") {
    return SolveFiles(argc - 3, argv + 3, std::atoi(argv[2]));
  }
  int instances = argc > 1 ? std::atoi(argv[1]) : 30;
  int nodes = argc > 2 ? std::atoi(argv[2]) : 20000;
  std::printf("%d instances per family; CBC %s, node limit %d, one thread\n\n", instances,
              Cbc_getVersion(), nodes);
  std::printf(
      "Each method: mean floppies above its best proved bound / share proved optimal "
      "(within 2 s) / mean time / max time.\n\n");
  std::printf(
      "| family | FFD > L2 | arcs | CLP bound − L2 | CLP time | CBC arc-flow | "
      "CLP bound + search | floppack-best |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (size_t index = 0; index < BenchFamilyCount; ++index) {
    const BenchFamily& family = BenchFamilies[index];
    BenchGenerator g = FamilyGenerator(index);
    Tally cbc, combined, ownTally;
    double arcs = 0, lpGain = 0, lpTime = 0;
    int modelled = 0;  // instances with FFD above L2
    for (int i = 0; i < instances; ++i) {
      BenchInstance in = family.Make(g);
      auto n = static_cast<uint16_t>(in.Sizes.size());
      CountedArray* sizes = NewArray(WordKind, n);
      for (uint16_t f = 1; f <= n; ++f) Words(sizes)[f] = in.Sizes[f - 1];
      PackingProblem p;
      SetProblem(&p, in.Capacity, in.Capacity, 0);
      SeedRandom(static_cast<uint32_t>(g.Next()));
      ItemSet items = RunItems(p, sizes);
      uint32_t l2 =
          std::max({1u, ClusterBound(items, p.Capacity), LargeItemBound(items, p.Capacity)});
      BinPlan ffd = FirstFitDecreasing(p, sizes);

      // The models are built and solved only where first fit decreasing is above L2: elsewhere
      // every planner stops before a solver (the arc-flow models of 1.44M floppies are large).
      ArcFlow graph;
      Model m;
      uint32_t lpBound = l2;
      double lpSeconds = 0;
      auto begin = std::chrono::steady_clock::now();
      if (ffd.Floppies > l2) {
        graph = BuildArcFlow(items, p.Capacity);
        m = BuildModel(items, p.Capacity, graph);
        arcs += m.Cols;
        ++modelled;
        Clp_Simplex* lp = Clp_newModel();
        Clp_setLogLevel(lp, 0);
        Clp_loadProblem(lp, m.Cols, m.Rows, m.Start.data(), m.Index.data(), m.Value.data(),
                        m.ColLower.data(), m.ColUpper.data(), m.Objective.data(), m.RowLower.data(),
                        m.RowUpper.data());
        Clp_dual(lp, 0);
        // Bench only: the relaxation's value less a tolerance, rounded up.
        lpBound = static_cast<uint32_t>(std::ceil(Clp_objectiveValue(lp) - 1e-6));
        Clp_deleteModel(lp);
        lpSeconds = Seconds(begin);
        lpTime += lpSeconds;
        lpGain += std::max(lpBound, l2) - l2;
      }

      // The whole integer program under CBC, from first fit decreasing's count as the cutoff.
      if (ffd.Floppies <= l2) {
        cbc.Add(0, true, 0);
      } else {
        // The 10 s are a safety net of the bench, never reached by a proof.
        CbcOutcome o = SolveArcFlow(m, l2, ffd.Floppies, nodes, 10);
        cbc.Add(static_cast<int>(o.Floppies - o.Bound), o.Floppies == o.Bound, o.Seconds);
      }

      // floppack-best's planner with CLP's bound in place of its own.
      begin = std::chrono::steady_clock::now();
      BestBudget budget;
      budget.Engine.PatternSteps = 0;
      budget.Engine.BranchSteps = 0;
      budget.KnownBound = std::max(l2, lpBound);
      BestResult r = PlanBest(p, sizes, budget);
      // CLP's time counts where a planner would need its bound: both candidates above L2.
      double seconds = Seconds(begin) + (std::min(r.FirstFit, r.Optimizer) > l2 ? lpSeconds : 0);
      combined.Add(r.Floppies - static_cast<int>(r.Bound), r.Floppies == r.Bound, seconds);

      // floppack-best as it is: its own relaxation, rounding and search.
      begin = std::chrono::steady_clock::now();
      BestResult own = PlanBest(p, sizes, BestBudget{});
      seconds = Seconds(begin);
      ownTally.Add(own.Floppies - static_cast<int>(own.Bound), own.Floppies == own.Bound, seconds);
      FreeArray(sizes);
    }
    double per = std::max(1, modelled);
    std::printf("| %s | %d | %.0f | %.2f | %.3f s", family.Name, modelled, arcs / per, lpGain / per,
                lpTime / per);
    for (const Tally* t : {&cbc, &combined, &ownTally}) {
      std::printf(" | %.2f / %d%% (%d%%) / %.3f s / %.3f s", t->Excess / instances,
                  100 * t->Proved / instances, 100 * t->Within / instances, t->Time / instances,
                  t->Longest);
    }
    std::printf(" |\n");
    std::fflush(stdout);
  }
  return 0;
}
