#include "writer/image_set.h"

#include "fat/fat_layout.h"
#include "fat/volume_marks.h"
#include "writer/text.h"

namespace {

bool Digits(const std::string& text, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool Alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string ImageName(size_t k, size_t count, bool indexed) {
  if (indexed) return Printed("DSKA%04zu.IMG", k - 1);
  int width = 2;
  for (size_t c = count; c >= 100; c /= 10) ++width;
  return Printed("floppy-%0*zu.img", width, k);
}

bool IsImageName(const std::string& name) {
  if (name.size() == 12 && name.compare(0, 4, "DSKA") == 0 && name.compare(8, 4, ".IMG") == 0) {
    return Digits(name, 4, 8);
  }
  return name.size() >= 13 && name.compare(0, 7, "floppy-") == 0 &&
         name.compare(name.size() - 4, 4, ".img") == 0 && Digits(name, 7, name.size() - 4);
}

std::string TemporaryStem(const std::string& imageName) { return "." + imageName + "."; }

bool IsTemporaryImage(const std::string& name) {
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i) {
    if (!Alphanumeric(name[i])) return false;
  }
  return IsImageName(name.substr(1, name.size() - 8));
}

size_t FloppyOfThisSet(const std::string& name, const std::string& start, uint64_t size,
                       size_t count, bool indexed, uint64_t digest) {
  size_t k = 0;
  for (size_t i = 1; i <= count && k == 0; ++i) {
    if (ImageName(i, count, indexed) == name) k = i;
  }
  if (k == 0 || start.size() < 512) return 0;
  FatLayout layout;
  BootFacts facts;
  std::string why;
  // The boot sector alone is read: the rest of the image is looked at by no one here.
  if (!ParseBootSector(reinterpret_cast<const uint8_t*>(start.data()), size, &layout, &facts,
                       &why)) {
    return 0;
  }
  bool same = facts.HasSerial && facts.Serial == VolumeSerial(digest, static_cast<uint32_t>(k)) &&
              facts.Label == FloppyLabel(static_cast<uint32_t>(k), static_cast<uint32_t>(count));
  return same ? k : 0;
}
