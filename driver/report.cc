#include "driver/report.h"

#include <cmath>

int32_t FillPercentage(uint16_t perMille) {
  return static_cast<int32_t>(std::nearbyint((perMille + 5) / 10.0));
}

void ReportOrdering(TextFile* log, const PackingProblem& p, const NameTable* names,
                    const CountedArray* sizes, const Ordering* ord, const char* title) {
  uint16_t floppies = CountFloppies(p, sizes, ord);
  WriteText(log, "The ");
  WriteText(log, title);
  WriteText(log, " ordering needs ");
  WriteNumber(log, floppies);
  WriteText(log, " floppies.");
  EndLine(log);
  CheckText(log, Site::ReportTitleLine);
  WriteText(log, "Score is ");
  WriteNumber(log, ScoreOrdering(p, sizes, ord));
  EndLine(log);
  CheckText(log, Site::ReportScoreLine);

  CountedArray* bounds = FloppyBounds(p, sizes, ord);
  const uint16_t* bound = Words(bounds);
  const uint16_t* file = Words(ord);
  const uint16_t* size = Words(sizes);
  uint16_t previous = 0;
  for (uint32_t k = 1; k <= ArrayCount(bounds); ++k) {
    WriteText(log, "Floppy ");
    WriteNumber(log, k);
    WriteText(log, ": ");
    WriteNumber(log, static_cast<uint16_t>(bound[k] - previous));
    WriteText(log, " files.");
    EndLine(log);
    CheckText(log, Site::ReportFloppyLine);
    uint32_t sum = 0;
    for (uint32_t j = previous + 1u; j <= bound[k]; ++j) {
      uint16_t f = file[j];
      sum += size[f];
      WriteText(log, "\t");
      WriteChars(log, NameSlot(names, f), NameSlotSize);
      WriteText(log, ": ");
      WriteNumber(log, size[f]);
      EndLine(log);
      CheckText(log, Site::ReportFileLine);
    }
    previous = bound[k];
    uint32_t capacity = k == 1 ? p.FirstCapacity : p.Capacity;
    // A floppy of capacity 0 holds nothing and is full.
    int32_t percentage =
        capacity == 0 ? 100 : FillPercentage(static_cast<uint16_t>(sum * 1000 / capacity));
    WriteNumber(log, sum);
    WriteText(log, " clusters (");
    WriteNumber(log, percentage);
    WriteText(log, "%) used on this floppy.");
    EndLine(log);
    CheckText(log, Site::ReportSumLine);
    EndLine(log);
    CheckText(log, Site::ReportEmptyLine);
  }
  WriteText(log, "This ");
  WriteText(log, title);
  WriteText(log, " ordering needs ");
  WriteNumber(log, floppies);
  WriteText(log, " floppies; optimal is ");
  WriteNumber(log, p.OptimalFloppies);
  EndLine(log);
  CheckText(log, Site::ReportClosingLine);
  FreeArray(bounds);
}
