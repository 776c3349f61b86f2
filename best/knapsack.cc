#include "best/knapsack.h"

#include <algorithm>

namespace {

// What a table's two capacities measure.
enum class Measure : uint8_t {
  Clusters,  // clusters alone: no root limit known
  Root,      // clusters and root entries
  Folder,    // the folder weight of each item, FolderWeight
};

// Some items of one type taken together: every count up to the most that fit is a sum of
// distinct pieces of 1, 2, 4, ... items and the rest, so a knapsack of pieces taken or not
// covers every count.
struct Piece {
  uint16_t Type;
  uint16_t Items;
  uint64_t A;  // along the first capacity
  uint64_t B;  // along the second (0 for a one-constraint table)
  int64_t Value;
};

// The heaviest weight within every pair of capacities up to (A, B), and which pieces it took.
struct Table {
  Measure Kind;
  uint64_t A = 0, B = 0;
  std::vector<Piece> Pieces;
  std::vector<int64_t> Best;   // cell a * (B + 1) + b
  std::vector<uint64_t> Took;  // one bit per piece and cell
  size_t Cells() const { return static_cast<size_t>((A + 1) * (B + 1)); }
};

// One item of type `t` along the table's capacities.
void ItemSize(const Table& table, const FloppyRoom& room, const ItemType& t, uint64_t* a,
              uint64_t* b) {
  switch (table.Kind) {
    case Measure::Clusters:
      *a = t.Clusters;
      *b = 0;
      break;
    case Measure::Root:
      *a = t.Clusters;
      *b = t.Entries;
      break;
    case Measure::Folder:
      *a = static_cast<uint64_t>(FolderWeight(room, t.Clusters, t.Entries));
      *b = 0;
      break;
  }
}

// The table's pieces and capacities for `room`: (a, b) at most the room's, and no more than all
// the pieces together take, which is where the room stops mattering.
Table NewTable(Measure kind, const Instance& instance, const TypeWeights& weights, uint64_t roomA,
               uint64_t roomB, const FloppyRoom& room) {
  Table table;
  table.Kind = kind;
  uint64_t sumA = 0, sumB = 0;
  for (size_t t = 0; t < instance.Types.size(); ++t) {
    const ItemType& type = instance.Types[t];
    if (weights.Type[t] <= 0 || type.Count == 0) continue;
    uint64_t a = 0, b = 0;
    ItemSize(table, room, type, &a, &b);
    if (a > roomA || b > roomB) continue;
    uint64_t most = type.Count;
    if (a > 0) most = std::min(most, roomA / a);
    if (b > 0) most = std::min(most, roomB / b);
    for (uint64_t k = 1; most > 0; k *= 2) {
      uint64_t items = std::min(k, most);
      table.Pieces.push_back({static_cast<uint16_t>(t), static_cast<uint16_t>(items), a * items,
                              b * items, weights.Type[t] * static_cast<int64_t>(items)});
      sumA += a * items;
      sumB += b * items;
      most -= items;
    }
  }
  table.A = std::min(roomA, sumA);
  table.B = std::min(roomB, sumB);
  return table;
}

void Fill(Table& table) {
  size_t cells = table.Cells();
  size_t words = (cells + 63) / 64;
  size_t width = static_cast<size_t>(table.B + 1);
  table.Best.assign(cells, 0);
  table.Took.assign(table.Pieces.size() * words, 0);
  int64_t* best = table.Best.data();
  for (size_t q = 0; q < table.Pieces.size(); ++q) {
    const Piece& p = table.Pieces[q];
    uint64_t* took = table.Took.data() + q * words;
    size_t shift = static_cast<size_t>(p.A) * width + static_cast<size_t>(p.B);
    if (width == 1) {  // one constraint: the cells are a line
      for (size_t cell = cells; cell-- > shift;) {
        int64_t with = best[cell - shift] + p.Value;
        if (with > best[cell]) {
          best[cell] = with;
          took[cell / 64] |= uint64_t{1} << (cell % 64);
        }
      }
      continue;
    }
    for (uint64_t a = table.A + 1; a-- > p.A;) {
      size_t row = static_cast<size_t>(a) * width;
      for (uint64_t b = table.B + 1; b-- > p.B;) {
        size_t cell = row + static_cast<size_t>(b);
        int64_t with = best[cell - shift] + p.Value;
        if (with > best[cell]) {
          best[cell] = with;
          took[cell / 64] |= uint64_t{1} << (cell % 64);
        }
      }
    }
  }
}

// The heaviest set within (a, b), read back from the table.
HeaviestSet Read(const Table& table, uint64_t a, uint64_t b, size_t types) {
  a = std::min(a, table.A);
  b = std::min(b, table.B);
  size_t width = static_cast<size_t>(table.B + 1);
  size_t words = (table.Cells() + 63) / 64;
  size_t cell = static_cast<size_t>(a) * width + static_cast<size_t>(b);
  HeaviestSet set;
  set.Weight = table.Best[cell];
  std::vector<uint16_t> items(types, 0);
  for (size_t q = table.Pieces.size(); q-- > 0;) {
    if ((table.Took[q * words + cell / 64] >> (cell % 64) & 1) == 0) continue;
    const Piece& p = table.Pieces[q];
    items[p.Type] = static_cast<uint16_t>(items[p.Type] + p.Items);
    cell -= static_cast<size_t>(p.A) * width + static_cast<size_t>(p.B);
  }
  for (size_t t = 0; t < types; ++t) {
    if (items[t] > 0) set.Set.Takes.emplace_back(static_cast<uint16_t>(t), items[t]);
  }
  return set;
}

// The tables for the sets of a later floppy: the clusters alone, or the root and the folder.
std::vector<Table> LaterTables(const Instance& instance, const TypeWeights& weights) {
  const FloppyRoom& room = instance.Later;
  std::vector<Table> tables;
  if (room.RootEntries == NoRootLimit) {
    tables.push_back(NewTable(Measure::Clusters, instance, weights, room.Clusters, 0, room));
    return tables;
  }
  tables.push_back(
      NewTable(Measure::Root, instance, weights, room.Clusters, room.RootEntries, room));
  int64_t folder = FolderCapacity(room);
  if (folder >= 0) {
    tables.push_back(
        NewTable(Measure::Folder, instance, weights, static_cast<uint64_t>(folder), 0, room));
  }
  return tables;
}

// Where a room's sets end in a table made for Later; false when the room has none of its kind.
bool Corner(const Table& table, const FloppyRoom& room, uint64_t* a, uint64_t* b) {
  *b = 0;
  switch (table.Kind) {
    case Measure::Clusters:
      *a = room.Clusters;
      return true;
    case Measure::Root:
      *a = room.Clusters;
      *b = room.RootEntries;
      return true;
    case Measure::Folder: {
      int64_t folder = FolderCapacity(room);
      *a = folder < 0 ? 0 : static_cast<uint64_t>(folder);
      return folder >= 0;
    }
  }
  return false;
}

// The heaviest set of `room` over the tables.
HeaviestSet HeaviestIn(const std::vector<Table>& tables, const FloppyRoom& room, size_t types) {
  HeaviestSet best;
  for (const Table& table : tables) {
    uint64_t a, b;
    if (!Corner(table, room, &a, &b)) continue;
    HeaviestSet set = Read(table, a, b, types);
    if (set.Weight > best.Weight || best.Set.Takes.empty()) best = std::move(set);
  }
  return best;
}

}  // namespace

HeaviestSets FindHeaviest(const Instance& instance, const TypeWeights& weights, uint64_t* work) {
  std::vector<Table> tables = LaterTables(instance, weights);
  for (Table& table : tables) {
    Fill(table);
    *work += table.Pieces.size() * table.Cells() + table.Cells();
  }
  size_t types = instance.Types.size();
  HeaviestSets sets;
  sets.Later = HeaviestIn(tables, instance.Later, types);
  if (FirstDiffers(instance)) {
    sets.First = HeaviestIn(tables, instance.First, types);
    sets.First.Weight += weights.First;
  } else {
    sets.First = sets.Later;
  }
  return sets;
}

std::vector<int64_t> HeaviestByClusters(const Instance& instance, const TypeWeights& weights,
                                        uint64_t clusters, uint64_t* work) {
  FloppyRoom room{static_cast<uint32_t>(clusters), NoRootLimit, false, instance.Later.ClusterBytes};
  Table table = NewTable(Measure::Clusters, instance, weights, clusters, 0, room);
  Fill(table);
  *work += table.Pieces.size() * table.Cells() + table.Cells();
  std::vector<int64_t> best(clusters + 1, table.Best.back());
  std::copy(table.Best.begin(), table.Best.end(), best.begin());
  return best;
}

uint64_t HeaviestCells(const Instance& instance, const TypeWeights& weights) {
  uint64_t cells = 0;
  for (const Table& table : LaterTables(instance, weights)) {
    cells += table.Pieces.size() * table.Cells() + table.Cells();
  }
  return cells;
}
