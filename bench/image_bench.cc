// The image writer and reader as floppack-write would drive them, timed: for each floppy of a
// manifest, its files read from their sources into an image written by fat/image_writer, the
// image saved; then each image read back from its file and checked by fat/image_check against
// the plan (names, folder, label, serial, stamps, sizes) and every source's bytes read again.
// Prints the seconds of each phase; bench/image-bench compares them with mtools.
//
// Usage: fat_image_bench FORMAT MANIFEST OUTDIR
// The manifest has one line per file: floppy number (from 1), folder ("" for the root), short
// name, host path and, optionally, a long name, tab-separated, floppies in order.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fat/image_check.h"
#include "fat/image_writer.h"
#include "fat/volume_marks.h"

namespace {

// A row's position in its Floppy links the steps: NodeOf stores it as the node's Source, and
// SourceOfFile uses it to find the host path again, both when an image is written and when it is
// checked. A Floppy must therefore keep its order and contents from VolumeOf until the check is
// done.
struct PlannedFile {
  std::string Folder;
  std::string ShortName;
  std::string HostPath;
  std::string LongName;
};

using Floppy = std::vector<PlannedFile>;

bool ReadManifest(const char* path, std::vector<Floppy>* floppies, uint64_t* digest) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char line[4096];
  *digest = PlanDigestStart;
  // The digest takes in each line as read, line end included and before tabs are overwritten, so
  // lines skipped below count towards it too.
  while (std::fgets(line, sizeof line, file) != nullptr) {
    *digest = PlanDigest(*digest, line, std::strlen(line));
    line[std::strcspn(line, "\r\n")] = '\0';
    char* fields[5] = {line, nullptr, nullptr, nullptr, nullptr};
    // Splits in place: each tab becomes a terminator and the next field starts after it.
    // "1\tDOCS\tA.TXT\t/src/a" gives fields 0 to 3 and leaves fields[4] null; once a tab is
    // missing, the later fields stay null.
    for (int i = 1; i < 5; ++i) {
      char* tab = fields[i - 1] == nullptr ? nullptr : std::strchr(fields[i - 1], '\t');
      if (tab != nullptr) *tab = '\0';
      fields[i] = tab == nullptr ? nullptr : tab + 1;
    }
    if (fields[3] == nullptr) continue;
    size_t k = std::strtoul(fields[0], nullptr, 10);
    if (k == 0) continue;
    // Floppy numbers start at 1, so floppy k lives at index k - 1. A number that is skipped leaves
    // an empty Floppy in its place.
    if (floppies->size() < k) floppies->resize(k);
    (*floppies)[k - 1].push_back(
        PlannedFile{fields[1], fields[2], fields[3], fields[4] == nullptr ? "" : fields[4]});
  }
  std::fclose(file);
  return true;
}

bool ReadSource(const std::string& path, uint8_t* out, uint64_t size, std::string* why) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *why = "cannot be opened";
    return false;
  }
  size_t got = std::fread(out, 1, size, file);
  // A short read shows that the source shrank since its size was taken, and a byte left after
  // `size` shows that it grew.
  bool whole = got == size && std::fgetc(file) == EOF;
  std::fclose(file);
  if (!whole) *why = "changed size";
  return whole;
}

// The callback for both WriteImage and CheckImage; `context` must be the Floppy from which the
// volume was built.
bool SourceOfFile(void* context, const FatNode& file, uint8_t* out, std::string* why) {
  const auto* floppy = static_cast<const Floppy*>(context);
  return ReadSource((*floppy)[file.Source].HostPath, out, file.Size, why);
}

FatNode NodeOf(const PlannedFile& planned, size_t index) {
  struct stat st;
  FatNode node;
  node.ShortName = planned.ShortName;
  node.LongName = planned.LongName;
  node.Source = index;
  // The size taken here is the one ReadSource later insists on. If stat fails, Size and Stamp keep
  // their FatNode defaults.
  if (stat(planned.HostPath.c_str(), &st) == 0) {
    node.Size = static_cast<uint64_t>(st.st_size);
    node.Stamp = DosStampOf(st.st_mtime);
  }
  return node;
}

FatVolume VolumeOf(const Floppy& floppy, uint32_t k, uint32_t count, uint64_t digest) {
  FatVolume volume;
  volume.Label = FloppyLabel(k, count);
  volume.Serial = VolumeSerial(digest, k);
  for (size_t i = 0; i < floppy.size(); ++i) {
    const PlannedFile& planned = floppy[i];
    std::vector<FatNode>* entries = &volume.Root;
    if (!planned.Folder.empty()) {
      // Only the last root entry is compared, so the files of a folder must be adjacent in the
      // manifest: folders A, A, B give two directories, but A, B, A give three.
      if (volume.Root.empty() || volume.Root.back().ShortName != planned.Folder) {
        FatNode folder;
        folder.ShortName = planned.Folder;
        folder.Attributes = FatDirectory;
        volume.Root.push_back(folder);
      }
      // Taken after the push_back, which may move the root's entries and invalidate earlier
      // pointers to them.
      entries = &volume.Root.back().Entries;
    }
    entries->push_back(NodeOf(planned, i));
  }
  return volume;
}

bool SaveImage(const std::string& path, const std::vector<uint8_t>& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered data may fail only when flushed.
  return std::fclose(file) == 0 && written;
}

bool LoadImage(const std::string& path, std::vector<uint8_t>* image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // The extra byte lets a file longer than 2949120 bytes show up as 2949121 instead of being cut
  // to 2949120.
  image->resize(2949120 + 1);
  size_t got = std::fread(image->data(), 1, image->size(), file);
  std::fclose(file);
  image->resize(got);
  return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const FloppyFormat* format = argc == 4 ? FindFloppyFormat(argv[1]) : nullptr;
  std::vector<Floppy> floppies;
  uint64_t digest = 0;
  if (format == nullptr || !ReadManifest(argv[2], &floppies, &digest)) {
    std::fprintf(stderr, "usage: fat_image_bench FORMAT MANIFEST OUTDIR\n");
    return 2;
  }
  auto count = static_cast<uint32_t>(floppies.size());
  // Kept past the write loop, since the second loop checks each image against the same plan.
  std::vector<FatVolume> volumes;
  std::string why;
  auto start = std::chrono::steady_clock::now();
  for (uint32_t k = 1; k <= count; ++k) {
    volumes.push_back(VolumeOf(floppies[k - 1], k, count, digest));
    std::vector<uint8_t> image;
    std::string path = std::string(argv[3]) + "/floppy-" + std::to_string(k) + ".img";
    if (!WriteImage(*format, volumes.back(), SourceOfFile, &floppies[k - 1], &image, &why) ||
        !SaveImage(path, image)) {
      std::fprintf(stderr, "floppy %u: %s\n", k, why.c_str());
      return 1;
    }
  }
  double write = Seconds(start);
  start = std::chrono::steady_clock::now();
  for (uint32_t k = 1; k <= count; ++k) {
    std::vector<uint8_t> image;
    std::string path = std::string(argv[3]) + "/floppy-" + std::to_string(k) + ".img";
    bool same =
        LoadImage(path, &image) && CheckImage(*format, volumes[k - 1], image.data(), image.size(),
                                              SourceOfFile, &floppies[k - 1], &why);
    if (!same) {
      std::fprintf(stderr, "floppy %u does not verify: %s\n", k, why.c_str());
      return 1;
    }
  }
  std::printf("write %.6f\nverify %.6f\nfloppies %u\n", write, Seconds(start), count);
  return 0;
}
