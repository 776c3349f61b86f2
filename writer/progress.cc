/*
 * Turns a count of finished steps into a bar with a percentage, and puts a FloppyStep's words
 * before it.
 */
#include "writer/progress.h"

#include "platform/writer_host.h"
#include "writer/text.h"

std::string ProgressBar(uint64_t done, uint64_t total, size_t width) {
  // Past the total, `width - filled` would wrap around, and a total of 0 would divide by zero.
  if (total == 0 || done > total) done = total = 1;
  size_t filled = static_cast<size_t>(done * width / total);
  return "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] " +
         Printed("%3u%%", static_cast<unsigned>(done * 100 / total));
}

void ShowFloppyStep(void* step, size_t done, size_t total) {
  const auto* shown = static_cast<const FloppyStep*>(step);
  ShowProgress(Printed("Floppy %zu of %zu: %s ", shown->Floppy, shown->Count, shown->Doing) +
               ProgressBar(done, total, 30));
}
