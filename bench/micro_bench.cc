// Micro-benchmarks of the run's hot operations at 100, 1000, 5000 and 32757 files, each beside
// the baseline it is judged against (bench/baselines.h): scoring and counting against a plain
// next-fit walk over std::vector<uint16_t>, mutation against a memcpy of n words, a whole Evolve
// against 250 x 50 baseline scorings + 250 x 45 baseline copies, the directory scan against two
// passes of readdir and one stat per entry. Each reports items per second and, as the counter
// x_baseline, its time per call divided by the baseline's, measured in the same process on the
// same data.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arrays/counted_array.h"
#include "arrays/index_sort.h"
#include "bench/baselines.h"
#include "inventory/inventory.h"
#include "optimizer/evolve.h"
#include "optimizer/packing.h"
#include "optimizer/random.h"
#include "optimizer/variation.h"
#include "platform/dos_names.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t FloppyClusters = 2847;  // a 1.44M floppy
constexpr uint16_t Population = 50;
constexpr int16_t Survivors = 5;
constexpr int16_t Generations = 250;
constexpr uint32_t Seed = 0x2C0A1E07;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median over 7 rounds of the time per call of `f`, each round at least 20 ms long.
template <typename F>
double NanosPerCall(F f) {
  std::vector<double> rounds;
  for (int r = 0; r < 7; ++r) {
    uint64_t calls = 0;
    Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
      for (int k = 0; k < 8; ++k) f();
      calls += 8;
      elapsed = SecondsSince(start);
    } while (elapsed < 0.02);
    rounds.push_back(elapsed * 1e9 / static_cast<double>(calls));
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

// A run's problem of n files: its SizeTable, and a first population of 50 Orderings, the
// directory order and 49 shuffles, also as plain vectors for the baselines.
struct Problem {
  uint32_t N = 0;
  std::vector<uint16_t> Sizes;
  CountedArray* SizeTable = nullptr;
  PackingProblem P{};
  std::vector<Ordering*> Members;
  std::vector<std::vector<uint16_t>> Orders;
  std::vector<uint16_t> CopyTarget;

  ~Problem() {
    for (Ordering* m : Members) FreeArray(m);
    if (SizeTable != nullptr) FreeArray(SizeTable);
  }
};

const Problem& ProblemOf(uint32_t n) {
  static std::map<uint32_t, std::unique_ptr<Problem>> problems;
  std::unique_ptr<Problem>& slot = problems[n];
  if (slot) return *slot;
  slot = std::make_unique<Problem>();
  Problem& pr = *slot;
  pr.N = n;
  pr.Sizes = BenchSizes(n, FloppyClusters, n);
  pr.SizeTable = NewArray(WordKind, static_cast<uint16_t>(n));
  std::copy(pr.Sizes.begin() + 1, pr.Sizes.end(), Words(pr.SizeTable) + 1);
  SetProblem(&pr.P, FloppyClusters, FloppyClusters, BenchBound(pr.Sizes, FloppyClusters));
  SeedRandom(Seed);
  pr.Members.push_back(IdentityOrdering(static_cast<uint16_t>(n)));
  for (uint16_t i = 2; i <= Population; ++i) pr.Members.push_back(ShuffledOrdering(pr.Members[0]));
  for (const Ordering* m : pr.Members) pr.Orders.emplace_back(Words(m) + 1, Words(m) + 1 + n);
  pr.CopyTarget.resize(n);
  return pr;
}

double BaselineScoreNanos(uint32_t n) {
  static std::map<uint32_t, double> cache;
  if (auto it = cache.find(n); it != cache.end()) return it->second;
  const Problem& pr = ProblemOf(n);
  size_t i = 0;
  double ns = NanosPerCall([&] {
    benchmark::DoNotOptimize(BaselineScore(pr.Sizes, pr.Orders[i], pr.P.FirstCapacity,
                                           pr.P.Capacity, pr.P.OptimalFloppies));
    i = i + 1 == pr.Orders.size() ? 0 : i + 1;
  });
  return cache[n] = ns;
}

double BaselineCopyNanos(uint32_t n) {
  static std::map<uint32_t, double> cache;
  if (auto it = cache.find(n); it != cache.end()) return it->second;
  Problem& pr = const_cast<Problem&>(ProblemOf(n));
  size_t i = 0;
  double ns = NanosPerCall([&] {
    BaselineCopy(pr.CopyTarget.data(), pr.Orders[i].data(), n);
    benchmark::ClobberMemory();
    i = i + 1 == Survivors ? 0 : i + 1;
  });
  return cache[n] = ns;
}

// Times the benchmark's own loop, so that it can be set against its baseline. Start it right
// before the loop and report right after it: whatever lies between is counted.
class LoopTimer {
 public:
  LoopTimer() : start_(Clock::now()) {}
  // Items per second and x_baseline = (time per iteration) / baselineNanos.
  void Report(benchmark::State& state, double itemsPerIteration, double baselineNanos) const {
    double perIteration = SecondsSince(start_) * 1e9 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(itemsPerIteration *
                                                 static_cast<double>(state.iterations())));
    if (baselineNanos > 0) state.counters["x_baseline"] = perIteration / baselineNanos;
  }

 private:
  Clock::time_point start_;
};

uint32_t CountArg(const benchmark::State& state) { return static_cast<uint32_t>(state.range(0)); }

// ---------------------------------------------------------------------------------------------
// Scoring and counting.

void BM_Baseline_NextFit(benchmark::State& state) {
  const Problem& pr = ProblemOf(CountArg(state));
  size_t i = 0;
  LoopTimer timer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BaselineScore(pr.Sizes, pr.Orders[i], pr.P.FirstCapacity,
                                           pr.P.Capacity, pr.P.OptimalFloppies));
    i = i + 1 == pr.Orders.size() ? 0 : i + 1;
  }
  timer.Report(state, pr.N, 0);
}

// One of the walks over the 50 members in turn, against the baseline scoring.
template <typename Walk>
void TimeWalk(benchmark::State& state, Walk walk) {
  const Problem& pr = ProblemOf(CountArg(state));
  double baseline = BaselineScoreNanos(pr.N);
  size_t i = 0;
  LoopTimer timer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(walk(pr.P, pr.SizeTable, pr.Members[i]));
    i = i + 1 == pr.Members.size() ? 0 : i + 1;
  }
  timer.Report(state, pr.N, baseline);
}

void BM_ScoreOrdering(benchmark::State& state) { TimeWalk(state, ScoreOrdering); }
void BM_CountFloppies(benchmark::State& state) { TimeWalk(state, CountFloppies); }

// ---------------------------------------------------------------------------------------------
// Variation.

void BM_Baseline_Memcpy(benchmark::State& state) {
  Problem& pr = const_cast<Problem&>(ProblemOf(CountArg(state)));
  size_t i = 0;
  LoopTimer timer;
  for (auto _ : state) {
    BaselineCopy(pr.CopyTarget.data(), pr.Orders[i].data(), pr.N);
    benchmark::ClobberMemory();
    i = i + 1 == Survivors ? 0 : i + 1;
  }
  timer.Report(state, pr.N, 0);
}

// Mutants of the first five members, as the loop breeds them from its five survivors.
void BM_MutateOrdering(benchmark::State& state) {
  const Problem& pr = ProblemOf(CountArg(state));
  double baseline = BaselineCopyNanos(pr.N);
  SeedRandom(Seed);
  size_t i = 0;
  LoopTimer timer;
  for (auto _ : state) {
    Ordering* child = MutateOrdering(pr.Members[i]);
    benchmark::DoNotOptimize(child);
    FreeArray(child);
    i = i + 1 == Survivors ? 0 : i + 1;
  }
  timer.Report(state, pr.N, baseline);
}

void BM_ShuffledOrdering(benchmark::State& state) {
  const Problem& pr = ProblemOf(CountArg(state));
  SeedRandom(Seed);
  LoopTimer timer;
  for (auto _ : state) {
    Ordering* shuffled = ShuffledOrdering(pr.Members[0]);
    benchmark::DoNotOptimize(shuffled);
    FreeArray(shuffled);
  }
  timer.Report(state, pr.N, 0);
}

// ---------------------------------------------------------------------------------------------
// Ranking: the 50 scores of a first population of 32757 files, and 50 equal scores, the shape
// of a population that has converged.

void BM_SortIndex50(benchmark::State& state) {
  const Problem& pr = ProblemOf(32757);
  CountedArray* scores = NewArray(LongKind, Population);
  for (uint16_t i = 1; i <= Population; ++i) {
    Longs(scores)[i] = state.range(0) == 0 ? ScoreOrdering(pr.P, pr.SizeTable, pr.Members[i - 1])
                                           : 900000;
  }
  LoopTimer timer;
  for (auto _ : state) {
    Ordering* ranking = SortIndex(scores);
    benchmark::DoNotOptimize(ranking);
    FreeArray(ranking);
  }
  timer.Report(state, Population, 0);
  FreeArray(scores);
}

// ---------------------------------------------------------------------------------------------
// A whole optimisation: 250 generations of 50 Orderings, without generation lines.

void BM_Evolve(benchmark::State& state) {
  const Problem& pr = ProblemOf(CountArg(state));
  double budget = Generations * (Population * BaselineScoreNanos(pr.N) +
                                 (Population - Survivors) * BaselineCopyNanos(pr.N));
  int32_t bestScore = 0;
  LoopTimer timer;
  for (auto _ : state) {
    SeedRandom(Seed);
    Ordering* best = Evolve(pr.P, pr.SizeTable, Survivors, Population, Generations, nullptr, false);
    bestScore = ScoreOrdering(pr.P, pr.SizeTable, best);
    FreeArray(best);
  }
  timer.Report(state, static_cast<double>(pr.N) * Generations * Population, budget);
  if (bestScore == PerfectScore) state.SkipWithError("the bound was reached before generation 250");
}

// ---------------------------------------------------------------------------------------------
// The directory scan, over directories of sparse files made once per size and removed at exit.

enum NameStyle : int64_t { ShortNames = 0, LongNames = 1 };

std::string BenchFileName(NameStyle style, uint32_t i) {
  char name[80];
  if (style == ShortNames) {
    std::snprintf(name, sizeof name, "F%05u.DAT", i);
  } else {
    std::snprintf(name, sizeof name, "a long file name that all of them share %05u.data", i);
  }
  return name;
}

std::string& BenchRoot() {
  static std::string root;
  return root;
}

void RemoveBenchRoot() {
  if (BenchRoot().empty()) return;
  nftw(
      BenchRoot().c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

const std::string& DirectoryOf(uint32_t n, NameStyle style) {
  static std::map<std::pair<uint32_t, int64_t>, std::string> dirs;
  std::string& dir = dirs[{n, style}];
  if (!dir.empty()) return dir;
  if (BenchRoot().empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                          "/floppack-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) std::abort();
    BenchRoot() = buffer.data();
    std::atexit(RemoveBenchRoot);
  }
  dir = BenchRoot() + "/" + std::to_string(n) + (style == ShortNames ? "s" : "l");
  mkdir(dir.c_str(), 0755);
  std::vector<uint16_t> sizes = BenchSizes(n, FloppyClusters, n);
  for (uint32_t i = 1; i <= n; ++i) {
    std::string path = dir + "/" + BenchFileName(style, i);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(sizes[i]) * 512 - 100) != 0) std::abort();
    close(fd);
  }
  return dir;
}

// One pass of the least a scan can do: list the directory and stat every entry.
uint64_t ReadAndStat(const std::string& dir) {
  uint64_t total = 0;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) total += static_cast<uint64_t>(st.st_size);
  }
  closedir(d);
  return total;
}

double BaselineScanNanos(uint32_t n, NameStyle style) {
  static std::map<std::pair<uint32_t, int64_t>, double> cache;
  auto key = std::make_pair(n, static_cast<int64_t>(style));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const std::string& dir = DirectoryOf(n, style);
  double ns = NanosPerCall([&] {
    benchmark::DoNotOptimize(ReadAndStat(dir));
    benchmark::DoNotOptimize(ReadAndStat(dir));
  });
  return cache[key] = ns;
}

void BM_Baseline_ReadStat2(benchmark::State& state) {
  auto style = static_cast<NameStyle>(state.range(1));
  const std::string& dir = DirectoryOf(CountArg(state), style);
  LoopTimer timer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAndStat(dir));
    benchmark::DoNotOptimize(ReadAndStat(dir));
  }
  timer.Report(state, CountArg(state), 0);
}

// Both passes, building the NameTable and the SizeTable, as the main scan of a run does.
void BM_ScanFiles(benchmark::State& state) {
  auto style = static_cast<NameStyle>(state.range(1));
  const std::string& dir = DirectoryOf(CountArg(state), style);
  double baseline = BaselineScanNanos(CountArg(state), style);
  LoopTimer timer;
  for (auto _ : state) {
    NameTable* names = nullptr;
    CountedArray* sizes = nullptr;
    benchmark::DoNotOptimize(
        ScanFiles(&names, &sizes, dir.c_str(), "*.*", OrdinaryFiles, 512, FloppyClusters));
    FreeNameTable(names);
    FreeArray(sizes);
  }
  timer.Report(state, CountArg(state), baseline);
}

// The DOS names of n long names that share their first 40 characters: every one needs an alias
// of the same stem, the case that must stay linear.
void BM_AssignDosNames(benchmark::State& state) {
  uint32_t n = CountArg(state);
  std::vector<std::string> names;
  for (uint32_t i = 1; i <= n; ++i) names.push_back(BenchFileName(LongNames, i));
  std::vector<const char*> texts;
  std::vector<size_t> lengths;
  for (const std::string& name : names) {
    texts.push_back(name.c_str());
    lengths.push_back(name.size());
  }
  std::vector<DosName> out(n);
  LoopTimer timer;
  for (auto _ : state) {
    AssignDosNames(texts.data(), lengths.data(), n, out.data());
    benchmark::ClobberMemory();
  }
  timer.Report(state, n, 0);
}

void Counts(benchmark::internal::Benchmark* b) {
  for (int64_t n : {100, 1000, 5000, 32757}) b->Arg(n);
}

void CountsAndStyles(benchmark::internal::Benchmark* b) {
  for (int64_t style : {ShortNames, LongNames}) {
    for (int64_t n : {100, 1000, 5000, 32757}) b->Args({n, style});
  }
}

}  // namespace

BENCHMARK(BM_Baseline_NextFit)->Apply(Counts);
BENCHMARK(BM_ScoreOrdering)->Apply(Counts);
BENCHMARK(BM_CountFloppies)->Apply(Counts);
BENCHMARK(BM_Baseline_Memcpy)->Apply(Counts);
BENCHMARK(BM_MutateOrdering)->Apply(Counts);
BENCHMARK(BM_ShuffledOrdering)->Apply(Counts);
BENCHMARK(BM_SortIndex50)->Arg(0)->Arg(1);
BENCHMARK(BM_Evolve)->Apply(Counts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ReadStat2)->Apply(CountsAndStyles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanFiles)->Apply(CountsAndStyles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssignDosNames)->Apply(Counts)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
