#include "writer/device.h"

#include <vector>

#include "writer/host.h"
#include "writer/progress.h"
#include "writer/text.h"

namespace {

ReadBackHook TheReadBackHook = nullptr;

size_t FirstDifference(const std::string& image, const std::vector<uint8_t>& back) {
  size_t i = 0;
  while (i < image.size() && static_cast<uint8_t>(image[i]) == back[i]) ++i;
  return i;
}

}  // namespace

void SetReadBackHook(ReadBackHook hook) { TheReadBackHook = hook; }

bool WriteFloppy(const std::string& device, const std::string& image, size_t floppy, size_t count) {
  std::string bytes, why;
  if (!ReadWholeFile(image, &bytes, &why)) {
    Fail(WriteFailed,
         "cannot read the image of floppy %zu of %zu back from '%s': %s; make room "
         "in the temporary directory and run floppack-write again",
         floppy, count, image.c_str(), why.c_str());
  }
  std::vector<uint8_t> back(bytes.size());
  for (size_t attempt = 1;; ++attempt) {
    if (!Ask(Printed("Insert floppy %zu of %zu into the drive and press Enter", floppy, count))) {
      return false;
    }
    FloppyStep writing{floppy, count, "writing"};
    FloppyStep reading{floppy, count, "reading back"};
    if (!WriteDevice(device, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                     ShowFloppyStep, &writing, &why)) {
      Note(
          "floppy %zu of %zu could not be written to '%s': %s; insert it again, or another "
          "floppy",
          floppy, count, device.c_str(), why.c_str());
      continue;
    }
    if (!ReadDevice(device, back.data(), back.size(), ShowFloppyStep, &reading, &why)) {
      Note(
          "floppy %zu of %zu could not be read back from '%s': %s; insert it again, or another "
          "floppy",
          floppy, count, device.c_str(), why.c_str());
      continue;
    }
    if (TheReadBackHook != nullptr) TheReadBackHook(floppy, attempt, back.data(), back.size());
    size_t at = FirstDifference(bytes, back);
    if (at == bytes.size()) return true;
    Note(
        "floppy %zu of %zu read back from '%s' differs from what was written, first at byte %zu "
        "(sector %zu); insert it again, or another floppy",
        floppy, count, device.c_str(), at, at / 512);
  }
}
