#include "best/patterns.h"

#include <algorithm>
#include <cmath>

#include "best/search.h"

namespace {

// Dual values, at most 1 each, are scaled by 2^32 and rounded down into weights: the rounding
// costs less than 2^-32 of a floppy per item, and no sum of a floppy's weights (at most 65535
// items) or of all the items' leaves 64 bits.
constexpr double WeightScale = 4294967296.0;
// A pattern heavier than a floppy's worth of weight by this share prices out as a new column;
// below it the relaxation counts as solved.
constexpr double PriceTolerance = 1e-9;
// Pivots between two fresh inversions of the basis, which keep rounding errors from piling up.
constexpr uint32_t RefactorEvery = 50;
// The smallest pivot element taken, and the smallest entry seen as nonzero.
constexpr double PivotTolerance = 1e-9;

struct Budget {
  uint64_t Steps;
  uint64_t Limit;
};

bool Spend(Budget& b, uint64_t steps) {
  b.Steps = std::min(b.Limit, b.Steps + steps);
  return b.Steps < b.Limit;
}

// The restricted master problem over the sizes with items left: minimise the patterns taken,
// each row's items covered, over the patterns generated so far and a surplus for each row.
struct Master {
  uint16_t Capacity;
  std::vector<uint16_t> Size;  // rows: sizes with items, decreasing
  std::vector<uint16_t> Count;
  std::vector<uint16_t> Item;                  // the size index of each row
  std::vector<std::vector<uint16_t>> Pattern;  // columns: items of each row
  std::vector<int32_t> Basis;   // per position: a column, or -1 - row for that row's surplus
  std::vector<double> Inverse;  // of the basis, row-major
  std::vector<double> Value;    // of each basic variable
  uint32_t Pivots;              // since the last inversion
};

size_t Rows(const Master& m) { return m.Size.size(); }

// The basic variable's column, dense.
void ColumnOf(const Master& m, int32_t variable, std::vector<double>* column) {
  column->assign(Rows(m), 0.0);
  if (variable < 0) {
    (*column)[static_cast<size_t>(-1 - variable)] = -1.0;
  } else {
    const std::vector<uint16_t>& a = m.Pattern[static_cast<size_t>(variable)];
    for (size_t r = 0; r < a.size(); ++r) (*column)[r] = a[r];
  }
}

// Inverts the basis afresh by Gauss-Jordan elimination with partial pivoting and recomputes the
// basic values; false when the basis has become singular in floating point.
bool Refactor(Master& m, Budget& budget) {
  size_t n = Rows(m);
  Spend(budget, n * n * n);
  std::vector<double> a(n * n), column;
  for (size_t k = 0; k < n; ++k) {
    ColumnOf(m, m.Basis[k], &column);
    for (size_t r = 0; r < n; ++r) a[r * n + k] = column[r];
  }
  std::vector<double>& inv = m.Inverse;
  inv.assign(n * n, 0.0);
  for (size_t r = 0; r < n; ++r) inv[r * n + r] = 1.0;
  for (size_t k = 0; k < n; ++k) {
    size_t pivot = k;
    for (size_t r = k + 1; r < n; ++r) {
      if (std::fabs(a[r * n + k]) > std::fabs(a[pivot * n + k])) pivot = r;
    }
    if (std::fabs(a[pivot * n + k]) < PivotTolerance) return false;
    if (pivot != k) {
      for (size_t c = 0; c < n; ++c) {
        std::swap(a[k * n + c], a[pivot * n + c]);
        std::swap(inv[k * n + c], inv[pivot * n + c]);
      }
    }
    double d = a[k * n + k];
    for (size_t c = 0; c < n; ++c) {
      a[k * n + c] /= d;
      inv[k * n + c] /= d;
    }
    for (size_t r = 0; r < n; ++r) {
      double f = a[r * n + k];
      if (r == k || f == 0.0) continue;
      for (size_t c = 0; c < n; ++c) {
        a[r * n + c] -= f * a[k * n + c];
        inv[r * n + c] -= f * inv[k * n + c];
      }
    }
  }
  m.Value.assign(n, 0.0);
  for (size_t r = 0; r < n; ++r) {
    double v = 0;
    for (size_t c = 0; c < n; ++c) v += inv[r * n + c] * m.Count[c];
    m.Value[r] = std::max(0.0, v);
  }
  m.Pivots = 0;
  return true;
}

// A master whose basis takes each size alone, as many items as a floppy holds: feasible, and
// its inverse is diagonal.
Master NewMaster(const ItemSet& items, const std::vector<uint16_t>& count, uint16_t capacity) {
  Master m{capacity, {}, {}, {}, {}, {}, {}, {}, 0};
  for (size_t j = 0; j < items.Size.size(); ++j) {
    if (count[j] == 0 || items.Size[j] == 0) continue;  // empty files take no room
    m.Size.push_back(items.Size[j]);
    m.Count.push_back(count[j]);
    m.Item.push_back(static_cast<uint16_t>(j));
  }
  size_t n = Rows(m);
  m.Inverse.assign(n * n, 0.0);
  for (size_t r = 0; r < n; ++r) {
    std::vector<uint16_t> a(n, 0);
    a[r] = static_cast<uint16_t>(std::min<int64_t>(m.Count[r], capacity / m.Size[r]));
    m.Pattern.push_back(a);
    m.Basis.push_back(static_cast<int32_t>(r));
    m.Inverse[r * n + r] = 1.0 / a[r];
    m.Value.push_back(static_cast<double>(m.Count[r]) / a[r]);
  }
  return m;
}

// Brings `variable` with `column` into the basis; false when no basic variable can leave.
bool Pivot(Master& m, int32_t variable, const std::vector<double>& column, Budget& budget) {
  size_t n = Rows(m);
  Spend(budget, 2 * n * n);
  std::vector<double> d(n, 0.0);
  for (size_t r = 0; r < n; ++r) {
    double v = 0;
    for (size_t c = 0; c < n; ++c) v += m.Inverse[r * n + c] * column[c];
    d[r] = v;
  }
  // The smallest ratio leaves; among near ties the largest pivot element, for stability.
  size_t leave = n;
  double best = 0;
  for (size_t r = 0; r < n; ++r) {
    if (d[r] <= PivotTolerance) continue;
    double ratio = m.Value[r] / d[r];
    if (leave == n || ratio < best - 1e-12 || (ratio <= best + 1e-12 && d[r] > d[leave])) {
      leave = r;
      best = ratio;
    }
  }
  if (leave == n) return false;
  double p = d[leave];
  for (size_t c = 0; c < n; ++c) m.Inverse[leave * n + c] /= p;
  m.Value[leave] = best;
  for (size_t r = 0; r < n; ++r) {
    if (r == leave || d[r] == 0.0) continue;
    for (size_t c = 0; c < n; ++c) m.Inverse[r * n + c] -= d[r] * m.Inverse[leave * n + c];
    m.Value[r] = std::max(0.0, m.Value[r] - d[r] * best);
  }
  m.Basis[leave] = variable;
  ++m.Pivots;
  if (m.Pivots >= RefactorEvery) return Refactor(m, budget);
  return true;
}

// The dual value of each row: the basic costs (1 for a pattern, 0 for a surplus) times the
// inverse.
std::vector<double> Duals(const Master& m) {
  size_t n = Rows(m);
  std::vector<double> y(n, 0.0);
  for (size_t r = 0; r < n; ++r) {
    if (m.Basis[r] < 0) continue;
    for (size_t c = 0; c < n; ++c) y[c] += m.Inverse[r * n + c];
  }
  return y;
}

enum class Solved : uint8_t { Optimal, Enough, Stopped };

// Column generation on `m` until no pattern prices out, its bound reaches `enough`, or the steps
// run out. Each round's duals, rounded down into weights, give a bound for the master's items
// (Farley's); `proof` keeps the best, over the master's rows.
Solved SolveMaster(Master& m, uint32_t enough, Budget& budget, PatternWeights* proof) {
  size_t n = Rows(m);
  std::vector<double> column;
  std::vector<uint16_t> pattern;
  proof->Weight.assign(n, 0);
  proof->Heaviest = 0;
  proof->Total = 0;
  for (;;) {
    if (!Spend(budget, n * n)) return Solved::Stopped;
    std::vector<double> y = Duals(m);
    // A row with a negative dual: its surplus enters.
    size_t negative = n;
    for (size_t r = 0; r < n; ++r) {
      if (y[r] < -PivotTolerance && (negative == n || y[r] < y[negative])) negative = r;
    }
    if (negative < n) {
      ColumnOf(m, -1 - static_cast<int32_t>(negative), &column);
      if (!Pivot(m, -1 - static_cast<int32_t>(negative), column, budget)) return Solved::Stopped;
      continue;
    }
    PatternWeights w;
    w.Total = 0;
    for (size_t r = 0; r < n; ++r) {
      auto weight = static_cast<int64_t>(std::floor(std::clamp(y[r], 0.0, 1.0) * WeightScale));
      w.Weight.push_back(weight);
      w.Total += weight * m.Count[r];
    }
    uint64_t work = 0;
    w.Heaviest = HeaviestPattern(m.Size.data(), m.Count.data(), n, m.Capacity, w.Weight.data(),
                                 &pattern, &work);
    if (!Spend(budget, work)) return Solved::Stopped;
    if (WeightBound(w) > WeightBound(*proof)) *proof = w;
    if (WeightBound(*proof) >= enough) return Solved::Enough;
    if (static_cast<double>(w.Heaviest) <= WeightScale * (1 + PriceTolerance)) {
      return Solved::Optimal;
    }
    // A pattern already in the basis pricing out again means rounding errors: start afresh.
    bool basic = false;
    for (int32_t v : m.Basis) {
      basic = basic || (v >= 0 && m.Pattern[static_cast<size_t>(v)] == pattern);
    }
    if (basic) {
      if (m.Pivots == 0 || !Refactor(m, budget)) return Solved::Stopped;
      continue;
    }
    m.Pattern.push_back(pattern);
    ColumnOf(m, static_cast<int32_t>(m.Pattern.size() - 1), &column);
    if (!Pivot(m, static_cast<int32_t>(m.Pattern.size() - 1), column, budget)) {
      return Solved::Stopped;
    }
  }
}

// The weights of the master's rows as weights of every size index of the items.
PatternWeights ItemWeights(const Master& m, const PatternWeights& rows, size_t distinct) {
  PatternWeights w{std::vector<int64_t>(distinct, 0), rows.Heaviest, rows.Total};
  for (size_t r = 0; r < Rows(m); ++r) w.Weight[m.Item[r]] = rows.Weight[r];
  return w;
}

}  // namespace

// Sound for any weights of at least 0, however they were found: a plan of z floppies puts every
// item on one of them, so Total adds up floppy by floppy, and no floppy's items weigh more than
// Heaviest, the exact maximum over every pattern; hence Total <= z * Heaviest. All of it is in
// integers, so nothing rests on how well the simplex solved.
uint32_t WeightBound(const PatternWeights& weights) {
  if (weights.Heaviest <= 0) return 0;
  return static_cast<uint32_t>((weights.Total + weights.Heaviest - 1) / weights.Heaviest);
}

int64_t HeaviestPattern(const uint16_t* size, const uint16_t* count, size_t distinct,
                        uint16_t capacity, const int64_t* weight, std::vector<uint16_t>* pattern,
                        uint64_t* work) {
  // Each size's items in pieces of 1, 2, 4, ... items and the rest: every count up to the most
  // that fit is a sum of distinct pieces, so a knapsack of pieces taken or not covers them all.
  struct Piece {
    size_t Row;
    int64_t Items;
  };
  std::vector<Piece> pieces;
  for (size_t r = 0; r < distinct; ++r) {
    if (weight[r] <= 0 || size[r] == 0) continue;
    int64_t most = std::min<int64_t>(count[r], capacity / size[r]);
    for (int64_t k = 1; most > 0; k *= 2) {
      int64_t items = std::min(k, most);
      pieces.push_back({r, items});
      most -= items;
    }
  }
  size_t width = capacity + 1u;
  std::vector<int64_t> best(width, 0);  // the heaviest within each number of clusters
  std::vector<uint8_t> took(pieces.size() * width, 0);
  for (size_t q = 0; q < pieces.size(); ++q) {
    auto clusters = static_cast<size_t>(size[pieces[q].Row] * pieces[q].Items);
    int64_t value = weight[pieces[q].Row] * pieces[q].Items;
    for (size_t c = capacity; c >= clusters; --c) {
      if (best[c - clusters] + value > best[c]) {
        best[c] = best[c - clusters] + value;
        took[q * width + c] = 1;
      }
    }
    *work += width;
  }
  pattern->assign(distinct, 0);
  size_t c = capacity;
  for (size_t q = pieces.size(); q-- > 0;) {
    if (took[q * width + c] == 0) continue;
    (*pattern)[pieces[q].Row] = static_cast<uint16_t>((*pattern)[pieces[q].Row] + pieces[q].Items);
    c -= static_cast<size_t>(size[pieces[q].Row] * pieces[q].Items);
  }
  return best[capacity];
}

PatternOutcome SolvePatterns(const ItemSet& items, uint16_t capacity, uint32_t enough,
                             uint32_t worse, uint64_t budget) {
  PatternOutcome outcome{0, {std::vector<int64_t>(items.Size.size(), 0), 0, 0}, {}, 0};
  Budget b{0, budget};
  size_t distinct = items.Size.size();
  if (ItemTotal(items) == 0) return outcome;

  Master m = NewMaster(items, items.Count, capacity);
  PatternWeights rows;
  Solved solved = SolveMaster(m, enough, b, &rows);
  outcome.Proof = ItemWeights(m, rows, distinct);
  outcome.Bound = WeightBound(outcome.Proof);

  // The rounding: whole patterns fixed stage by stage, first fit decreasing for the rest. Empty
  // files take no room: they join the plan's first floppy at the end.
  std::vector<uint16_t> left = items.Count;
  uint16_t empty = 0;
  if (items.Size.back() == 0) std::swap(empty, left.back());
  std::vector<ItemBin> fixed;
  uint32_t best = worse;  // floppies a plan must stay below
  while (solved == Solved::Optimal && best > outcome.Bound) {
    std::vector<ItemBin> trial = fixed;
    uint64_t work = 0;
    if (fixed.size() < best - 1u &&
        FirstFitItems(items.Size.data(), left.data(), distinct, capacity,
                      static_cast<uint32_t>(best - 1u - fixed.size()), &trial, &work)) {
      outcome.Plan = std::move(trial);
      best = static_cast<uint32_t>(outcome.Plan.size());
    }
    if (!Spend(b, work) || best <= outcome.Bound) break;
    // Take the patterns used whole, each item only while it is left; else the most used one.
    std::vector<std::pair<double, size_t>> used;  // (value, position)
    for (size_t k = 0; k < Rows(m); ++k) {
      if (m.Basis[k] >= 0 && m.Value[k] > PivotTolerance) used.emplace_back(m.Value[k], k);
    }
    if (used.empty()) break;
    bool whole = false;
    for (auto [value, k] : used) whole = whole || value >= 1 - PivotTolerance;
    if (!whole) {
      auto most = std::max_element(used.begin(), used.end(),
                                   [](const auto& x, const auto& y) { return x.first < y.first; });
      used = {{1.0, most->second}};
    }
    for (auto [value, k] : used) {
      const std::vector<uint16_t>& a = m.Pattern[static_cast<size_t>(m.Basis[k])];
      auto copies = static_cast<int64_t>(std::floor(value + PivotTolerance));
      for (int64_t t = 0; t < copies; ++t) {
        ItemBin bin;
        for (size_t r = 0; r < a.size(); ++r) {
          uint16_t j = m.Item[r];
          auto n = std::min(a[r], left[j]);
          if (n == 0) continue;
          bin.Takes.emplace_back(j, n);
          left[j] = static_cast<uint16_t>(left[j] - n);
        }
        if (bin.Takes.empty()) break;
        fixed.push_back(std::move(bin));
      }
    }
    if (fixed.size() >= best) break;
    bool done = std::all_of(left.begin(), left.end(), [](uint16_t n) { return n == 0; });
    if (done) {
      outcome.Plan = fixed;
      best = static_cast<uint32_t>(fixed.size());
      break;
    }
    // The rest needs at least its own bound: stop where that cannot beat the best plan.
    m = NewMaster(items, left, capacity);
    solved = SolveMaster(m, static_cast<uint32_t>(best - fixed.size()), b, &rows);
  }
  if (empty > 0 && !outcome.Plan.empty()) {
    outcome.Plan[0].Takes.emplace_back(static_cast<uint16_t>(distinct - 1), empty);
  }
  outcome.Steps = b.Steps;
  return outcome;
}
