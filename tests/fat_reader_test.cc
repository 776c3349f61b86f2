// The image reader's refusals: one sound image, and a table of the faults a floppy or a buggy
// writer can give it, each patched in and named by the reader.
#include <functional>

#include "fat/image_reader.h"
#include "fat/image_writer.h"
#include "fat/long_names.h"
#include "gtest/gtest.h"
#include "tests/fat_test_support.h"

namespace {

using Image = std::vector<uint8_t>;

// On 720K (1,024-byte clusters): A.TXT takes 3 clusters, B.TXT 2, the long-named file and C.TXT
// 1 each; DIR and SUB 1 each.
FatVolume SoundVolume() {
  FatVolume volume;
  volume.Label = "SOUND";
  volume.Root = {
      FileNode("A.TXT", PatternBytes(2500, 1)),
      FileNode("B.TXT", PatternBytes(2048, 2)),
      FileNode("LONGNA~1.TXT", "long", "long name of a file.txt"),
      FileNode("EMPTY", ""),
      FolderNode("DIR", {FileNode("C.TXT", "c"), FolderNode("SUB", {FileNode("D.TXT", "d")})}),
  };
  return volume;
}

uint32_t First(const FatVolume& volume, const std::string& path) {
  const FatNode* node = FindEntry(volume.Root, path);
  EXPECT_NE(node, nullptr) << path;
  return node == nullptr ? 0 : node->FirstCluster;
}

TEST(FatReader, ReadsTheSoundImage) {
  FatVolume volume = SoundVolume();
  ImageReading reading = ReadBack(WrittenImage(*FindFloppyFormat("720K"), volume));
  ExpectSameTree(volume.Root, reading.Volume.Root);
  EXPECT_EQ(First(reading.Volume, "\\A.TXT"), 2u);
  EXPECT_EQ(First(reading.Volume, "\\DIR\\SUB\\D.TXT"), 11u);
}

TEST(FatReader, NamesTheFaultOfACorruptImage) {
  struct Case {
    const char* About;
    std::function<void(Image&, const FatVolume&)> Corrupt;
    std::string Reason;
  };
  // Clusters of the sound image: A.TXT 2-4, B.TXT 5-6, LONGNA~1.TXT 7, DIR 8, C.TXT 9, SUB 10,
  // D.TXT 11; the root's entries: label 0, A 1, B 2, long name 3 and 4, its short entry 5.
  const Case cases[] = {
      {"FAT copies differ", [](Image& i, const FatVolume&) { i[FatAt(i, 1) + 5] ^= 1; },
       "FAT copy 2 differs from copy 1 at byte 5"},
      {"a cycle", [](Image& i, const FatVolume&) { SetFatEntry(i, 4, 2); },
       "the chain of '\\A.TXT' runs in a cycle through cluster 2"},
      {"a cross-link",
       [](Image& i, const FatVolume&) { PutWordAt(i, EntryAt(i, "\\B.TXT") + 26, 3); },
       "cluster 3 is in the chains of both '\\A.TXT' and '\\B.TXT'"},
      {"a folder inside itself",
       [](Image& i, const FatVolume&) { PutWordAt(i, EntryAt(i, "\\DIR\\SUB") + 26, 8); },
       "cluster 8 is in the chains of both '\\DIR' and '\\DIR\\SUB'"},
      {"a chain into a free cluster", [](Image& i, const FatVolume&) { SetFatEntry(i, 3, 0); },
       "cluster 3 of '\\A.TXT' is marked free in the FAT"},
      {"a bad cluster in a chain", [](Image& i, const FatVolume&) { SetFatEntry(i, 3, 0xFF7); },
       "cluster 3 of '\\A.TXT' is marked bad in the FAT"},
      {"a chain past the volume", [](Image& i, const FatVolume&) { SetFatEntry(i, 2, 3000); },
       "cluster 2 of '\\A.TXT' points to cluster 3000, past the last one"},
      {"a reserved value", [](Image& i, const FatVolume&) { SetFatEntry(i, 2, 0xFF0); },
       "cluster 2 of '\\A.TXT' holds the reserved FAT value 4080"},
      {"a chain from outside",
       [](Image& i, const FatVolume&) { PutWordAt(i, EntryAt(i, "\\A.TXT") + 26, 1); },
       "'\\A.TXT' begins at cluster 1, outside the volume"},
      {"a size longer than its chain",
       [](Image& i, const FatVolume&) { PutLongAt(i, EntryAt(i, "\\A.TXT") + 28, 3524); },
       "'\\A.TXT' is 3524 bytes long, which takes 4 clusters, but its chain has 3"},
      {"a size shorter than its chain",
       [](Image& i, const FatVolume&) { PutLongAt(i, EntryAt(i, "\\A.TXT") + 28, 1000); },
       "'\\A.TXT' is 1000 bytes long, which takes 1 cluster, but its chain has 3"},
      {"an empty file with a chain",
       [](Image& i, const FatVolume&) { PutWordAt(i, EntryAt(i, "\\EMPTY") + 26, 20); },
       "'\\EMPTY' is 0 bytes long and begins at cluster 20"},
      {"a lost cluster", [](Image& i, const FatVolume&) { SetFatEntry(i, 714, 0xFFF); },
       "cluster 714 is in use in the FAT but in no file's or folder's chain"},
      {"a wrong long-name checksum",
       [](Image& i, const FatVolume&) {
         size_t at = EntryAt(i, "\\LONGNA~1.TXT");
         i[at - 32 + 13] += 1;
         i[at - 64 + 13] += 1;
       },
       "the long-name entries before '\\LONGNA~1.TXT' carry the checksum "},
      {"long-name entries out of order",
       [](Image& i, const FatVolume&) {
         size_t at = EntryAt(i, "\\LONGNA~1.TXT");
         std::swap_ranges(i.begin() + at - 64, i.begin() + at - 32, i.begin() + at - 32);
       },
       "entry 3 of the root directory is a long-name entry out of order"},
      {"long-name entries without their short entry",
       [](Image& i, const FatVolume&) { i[EntryAt(i, "\\LONGNA~1.TXT")] = 0xE5; },
       "long-name entries before entry 5 of the root directory have no short entry"},
      {"a long-name ordinal past 20",
       [](Image& i, const FatVolume&) { i[EntryAt(i, "\\LONGNA~1.TXT") - 64] = 0x55; },
       "entry 3 of the root directory is a long-name entry with the ordinal byte 85"},
      {"no boot mark", [](Image& i, const FatVolume&) { i[510] = 0; },
       "has no 0x55AA mark at the end of its boot sector"},
      {"a short image", [](Image& i, const FatVolume&) { i.resize(i.size() - 512); },
       "is 736768 bytes long, but its boot sector describes 737280 bytes"},
      {"no parameter block", [](Image& i, const FatVolume&) { PutWordAt(i, 11, 0); },
       "has no valid BIOS parameter block in its boot sector"},
      {"too many clusters for FAT12",
       [](Image& i, const FatVolume&) {
         i[13] = 1;
         PutWordAt(i, 19, 0xFFFF);
       },
       "has 65521 clusters, too many for FAT12"},
      {"FATs too small", [](Image& i, const FatVolume&) { PutWordAt(i, 22, 1); },
       "has FATs too small for its 715 clusters"},
      {"a FAT without the media byte", [](Image& i, const FatVolume&) { SetFatEntry(i, 0, 0xFF8); },
       "the FAT does not begin with the media byte 249 and an end of chain"},
      {"a name in lower case", [](Image& i, const FatVolume&) { i[EntryAt(i, "\\B.TXT")] = 'b'; },
       "entry 2 of the root directory has the name 'b.TXT', which is no valid 8.3 name"},
      {"two entries of one name",
       [](Image& i, const FatVolume&) { i[EntryAt(i, "\\B.TXT")] = 'A'; },
       "'A.TXT' and 'A.TXT' in the root directory are the same short name"},
      {"a folder without '.'",
       [](Image& i, const FatVolume& v) { i[ClusterAt(i, First(v, "\\DIR"))] = 'X'; },
       "folder '\\DIR' does not begin with its '.' and '..' entries, at clusters 8 and 0"},
      {"'..' pointing elsewhere",
       [](Image& i, const FatVolume& v) {
         PutWordAt(i, ClusterAt(i, First(v, "\\DIR\\SUB")) + 58, 0);
       },
       "folder '\\DIR\\SUB' does not begin with its '.' and '..' entries, at clusters 10 and 8"},
      {"a folder with a size",
       [](Image& i, const FatVolume&) { PutLongAt(i, EntryAt(i, "\\DIR") + 28, 5); },
       "folder '\\DIR' has the size 5, not 0"},
      {"a label in a folder",
       [](Image& i, const FatVolume&) { i[EntryAt(i, "\\DIR\\C.TXT") + 11] = 0x08; },
       "entry 2 of folder '\\DIR' is a volume label inside a folder"},
      {"a second label", [](Image& i, const FatVolume&) { i[EntryAt(i, "\\B.TXT") + 11] = 0x08; },
       "entry 2 of the root directory is a second volume label"},
  };
  FatVolume volume = SoundVolume();
  Image sound = WrittenImage(*FindFloppyFormat("720K"), volume);
  FatVolume read = ReadBack(sound).Volume;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.About);
    Image image = sound;
    c.Corrupt(image, read);
    ImageReading reading;
    std::string why;
    EXPECT_FALSE(ReadImage(image.data(), image.size(), &reading, &why));
    EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
  }
}

TEST(FatReader, DeletedEntriesAndTheEndMarkAreNoEntries) {
  FatVolume volume = SoundVolume();
  Image image = WrittenImage(*FindFloppyFormat("720K"), volume);
  // B.TXT deleted as DOS deletes: its entry marked, its chain freed.
  image[EntryAt(image, "\\B.TXT")] = 0xE5;
  SetFatEntry(image, 5, 0);
  SetFatEntry(image, 6, 0);
  ImageReading reading = ReadBack(image);
  volume.Root.erase(volume.Root.begin() + 1);
  ExpectSameTree(volume.Root, reading.Volume.Root);
  // Anything after the end mark is not looked at.
  size_t end = RootAt(image) + 32 * 8;
  ASSERT_EQ(image[end], 0);
  image[end + 32] = 'Z';
  image[end + 32 + 11] = 0x0F;
  ExpectSameTree(volume.Root, ReadBack(image).Volume.Root);
}

}  // namespace
