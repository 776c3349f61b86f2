// floppack_budget DIR [MASK [ROUNDS]]: what a whole run over DIR cannot do without, measured on
// this machine: the main scan (both passes, both tables, as the run makes it), one baseline
// next-fit scoring and one baseline copy of n words over the scanned SizeTable.
// floppack_budget --run PROGRAM [ARG...]: runs PROGRAM once and reports its wall time, peak
// resident memory and exit status. A launcher this small keeps the child's peak honest: Linux
// carries the parent's resident pages at fork into the child's peak, so a child forked from a
// large interpreter would report the interpreter's size.
// Both print one "key value" pair a line, times in seconds, for bench/run-bench.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "arrays/counted_array.h"
#include "bench/baselines.h"
#include "inventory/inventory.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename F>
double MedianSeconds(int rounds, F f) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    Clock::time_point start = Clock::now();
    f();
    times.push_back(SecondsSince(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int RunChild(char** argv) {
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  double wall = SecondsSince(start);
  std::printf("wall %.6f\n", wall);
  std::printf("maxrss_kib %ld\n", usage.ru_maxrss);
  std::printf("status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}

constexpr uint16_t Clusters = 2847;  // the 1.44M preset, of 512-byte clusters

// One baseline next-fit scoring of an order: 50 orders scored round-robin, as a generation
// scores its 50 members.
double ScoringSeconds(const std::vector<uint16_t>& sizes,
                      const std::vector<std::vector<uint16_t>>& orders, uint16_t bound, int rounds,
                      int reps, int64_t* sink) {
  double seconds = MedianSeconds(rounds, [&] {
    for (int r = 0; r < reps; ++r) {
      for (const auto& order : orders) {
        *sink += BaselineScore(sizes, order, Clusters, Clusters, bound);
      }
    }
  });
  return seconds / (static_cast<double>(reps) * 50);
}

// One baseline copy of an order's n words, 45 a round as a generation makes them.
double CopySeconds(const std::vector<std::vector<uint16_t>>& orders, int rounds, int reps,
                   int64_t* sink) {
  size_t n = orders[0].size();
  std::vector<uint16_t> target(n);
  double seconds = MedianSeconds(rounds, [&] {
    for (int r = 0; r < reps; ++r) {
      for (int k = 0; k < 45; ++k) {
        BaselineCopy(target.data(), orders[k % 5].data(), static_cast<uint32_t>(n));
        *sink += target[static_cast<size_t>(r) % (n != 0 ? n : 1)];
      }
    }
  });
  return seconds / (static_cast<double>(reps) * 45);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--run") == 0) return RunChild(argv + 2);
  if (argc < 2) {
    std::fprintf(stderr, "usage: floppack_budget DIR [MASK [ROUNDS]] | --run PROGRAM [ARG...]\n");
    return 2;
  }
  const char* dir = argv[1];
  const char* mask = argc > 2 ? argv[2] : "*.*";
  int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  constexpr uint16_t ClusterBytes = 512;

  NameTable* names = nullptr;
  CountedArray* sizes = nullptr;
  int32_t total = 0;
  double scan = MedianSeconds(rounds, [&] {
    if (names != nullptr) FreeNameTable(names);
    if (sizes != nullptr) FreeArray(sizes);
    total = ScanFiles(&names, &sizes, dir, mask, OrdinaryFiles, ClusterBytes, Clusters);
  });
  uint32_t n = ArrayCount(sizes);
  std::vector<uint16_t> plain(Words(sizes), Words(sizes) + n + 1);
  auto bound = static_cast<uint16_t>((static_cast<int64_t>(total) + Clusters - 1) / Clusters);

  // 50 random orders, scored round-robin, as a generation scores its 50 members.
  std::mt19937 rng(12345);
  std::vector<std::vector<uint16_t>> orders(50, std::vector<uint16_t>(n));
  for (auto& order : orders) {
    for (uint32_t i = 0; i < n; ++i) order[i] = static_cast<uint16_t>(i + 1);
    std::shuffle(order.begin(), order.end(), rng);
  }
  int64_t sink = 0;
  int reps = std::max(4, static_cast<int>(2000000 / (n + 1)));
  double scoring = ScoringSeconds(plain, orders, bound, rounds, reps, &sink);
  double copying = CopySeconds(orders, rounds, reps, &sink);

  std::printf("files %u\n", n);
  std::printf("bound %u\n", static_cast<unsigned>(bound));
  std::printf("scan %.6f\n", scan);
  std::printf("scoring %.9f\n", scoring);
  std::printf("copy %.9f\n", copying);
  std::printf("budget %.6f\n", 250 * 50 * scoring + 250 * 45 * copying);
  std::printf("sink %lld\n", static_cast<long long>(sink & 1));
  FreeNameTable(names);
  FreeArray(sizes);
  return 0;
}
