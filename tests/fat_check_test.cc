// The verification of a written image against the volume meant: the image of every format and
// tree passes, and each way the image or the sources can differ from what was meant is named.
#include <cstring>
#include <functional>

#include "fat/image_check.h"
#include "fat/image_writer.h"
#include "fat/volume_marks.h"
#include "gtest/gtest.h"
#include "tests/fat_test_support.h"

namespace {

using Image = std::vector<uint8_t>;

// A file source that serves each file's Bytes, except the one tagged `Spoiled`.
struct Sources {
  uint64_t Spoiled = 0;  // 0 for none
  bool Gone = false;     // the spoiled one cannot be read at all, rather than reading other bytes
};

// Copies the node's own Bytes into out, so an unspoiled file matches the image as long as the
// volume meant still has the written bytes. A spoiled file either fails with its reason in why,
// when Gone is set, or succeeds with one altered byte.
bool Serve(void* context, const FatNode& file, uint8_t* out, std::string* why) {
  const auto* sources = static_cast<const Sources*>(context);
  if (file.Source == sources->Spoiled && sources->Gone) {
    *why = "it cannot be read";
    return false;
  }
  std::memcpy(out, file.Bytes.data(), file.Size);
  // The flip follows the copy and touches out alone, so the node's Bytes stay as they were. A file
  // of 3 bytes or fewer has no byte 3 and goes out unchanged, so a case that spoils a file needs a
  // longer one.
  if (file.Source == sources->Spoiled && file.Size > 3) out[3] ^= 1;
  return true;
}

// Tags every file 1, 2, ... in the order of the tree, so that a source can tell them apart.
void Tag(std::vector<FatNode>* entries, uint64_t* next) {
  for (FatNode& node : *entries) {
    if (IsFolder(node)) {
      // A folder gets no tag of its own. The counter is shared through the recursion, so numbers
      // stay unique across levels: A.TXT, LONGNA~1.TXT and B.D in the next test but one become 1,
      // 2 and 3.
      Tag(&node.Entries, next);
    } else {
      node.Source = (*next)++;
    }
  }
}

TEST(FatCheck, TheImageOfEveryFormatPasses) {
  for (const FloppyFormat& format : FloppyFormats) {
    SCOPED_TRACE(format.Name);
    FatVolume volume = SampleVolume(format);
    uint64_t next = 1;
    Tag(&volume.Root, &next);
    Image image = WrittenImage(format, volume);
    std::string why;
    // With no source callback, file contents are compared with the Bytes held in the volume
    // itself.
    EXPECT_TRUE(CheckImage(format, volume, image.data(), image.size(), nullptr, nullptr, &why))
        << why;
    // Spoiled stays 0 while tags start at 1, so Serve alters no file here and the second check
    // must pass as well.
    Sources sources;
    EXPECT_TRUE(CheckImage(format, volume, image.data(), image.size(), Serve, &sources, &why))
        << why;
  }
}

// The image is written once from a small volume. Each case then changes the volume meant, damages
// a copy of the image or spoils a source, and the whole message must match. Where a message gives
// two values, the image's comes first and the meant one second.
TEST(FatCheck, NamesEveryDifferenceFromWhatWasMeant) {
  const FloppyFormat& format = *FindFloppyFormat("720K");
  FatVolume written;
  written.Label = "FLOPPY 01";
  written.Serial = 0x12345678;
  written.LabelStamp = DosStampOf(1600000000);
  written.Root = {FileNode("A.TXT", PatternBytes(2500, 1)),
                  FileNode("LONGNA~1.TXT", "long", "long name.txt"),
                  FolderNode("FILES", {FileNode("B.D", PatternBytes(700, 2))})};
  uint64_t next = 1;
  Tag(&written.Root, &next);
  const Image image = WrittenImage(format, written);
  struct Case {
    const char* About;
    std::function<void(FatVolume&, Image&)> Change;  // what was meant, or the image
    std::string Why;
    // Set only where a file's contents differ or its source fails. Differences in names, stamps,
    // attributes or entry counts are expected to leave the fault pointer null, even when the
    // message names a file.
    const char* AtFault;  // the short name of the file at fault, or null
    Sources Source;
  };
  // The expected numbers follow from the changes: attributes 32 with the read-only bit 1 added
  // give 33, byte 5 is flipped in the second FAT and so reported there, and 737280 bytes less one
  // sector of 512 are 736768.
  const Case cases[] = {
      {"another label",
       [](FatVolume& v, Image&) { v.Label = "FLOPPY 02"; },
       "its volume label reads 'FLOPPY 01' (the boot sector's 'FLOPPY 01'), where 'FLOPPY 02' "
       "was written",
       nullptr,
       {}},
      {"another serial",
       [](FatVolume& v, Image&) { v.Serial = 0x12345679; },
       "its volume serial reads 1234-5678, where 1234-5679 was written",
       nullptr,
       {}},
      {"another label stamp",
       [](FatVolume& v, Image&) { v.LabelStamp = DosStampOf(0); },
       "its volume label is stamped 2020-09-13 12:26:40, where 1980-01-01 00:00:00 was written",
       nullptr,
       {}},
      {"another name",
       [](FatVolume& v, Image&) { v.Root[0].ShortName = "A.TX"; },
       "entry 1 of the root directory is 'A.TXT', where 'A.TX' was written",
       nullptr,
       {}},
      {"another long name",
       [](FatVolume& v, Image&) { v.Root[1].LongName = "long Name.txt"; },
       "'\\LONGNA~1.TXT' has the long name 'long name.txt', where 'long Name.txt' was written",
       nullptr,
       {}},
      {"another stamp",
       [](FatVolume& v, Image&) { v.Root[2].Entries[0].Stamp = DosStampOf(0); },
       "'\\FILES\\B.D' is stamped 2023-11-14 23:35:00, where 1980-01-01 00:00:00 was written",
       nullptr,
       {}},
      {"another attribute",
       [](FatVolume& v, Image&) { v.Root[0].Attributes |= FatReadOnly; },
       "'\\A.TXT' has the attributes 32, where 33 were written",
       nullptr,
       {}},
      {"other bytes",
       [](FatVolume& v, Image&) { v.Root[0].Bytes[1000] ^= 1; },
       "'\\A.TXT' holds other bytes than its source, first at byte 1000",
       "A.TXT",
       {}},
      {"a source read again with other bytes",
       [](FatVolume&, Image&) {},
       "'\\FILES\\B.D' holds other bytes than its source, first at byte 3",
       "B.D",
       {3, false}},
      {"a source that cannot be read again",
       [](FatVolume&, Image&) {},
       "'\\A.TXT': it cannot be read",
       "A.TXT",
       {1, true}},
      {"an entry more",
       [](FatVolume& v, Image&) { v.Root[2].Entries.push_back(FileNode("C", "")); },
       "folder '\\FILES' holds 1 entries, where 2 were written",
       nullptr,
       {}},
      {"an entry fewer",
       [](FatVolume& v, Image&) { v.Root.pop_back(); },
       "the root directory holds 3 entries, where 2 were written",
       nullptr,
       {}},
      {"a corrupt FAT",
       [](FatVolume&, Image& i) { i[FatAt(i, 1) + 5] ^= 1; },
       "it does not read back as a sound FAT volume: FAT copy 2 differs from copy 1 at byte 5",
       nullptr,
       {}},
      {"a boot sector of another geometry",
       [](FatVolume&, Image& i) { PutWordAt(i, 24, 18); },
       "its boot sector does not describe a 720K floppy",
       nullptr,
       {}},
      {"cut short",
       [](FatVolume&, Image& i) { i.resize(i.size() - 512); },
       "it is 736768 bytes long, and a 720K floppy holds 737280",
       nullptr,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.About);
    // Both are fresh copies, so a change cannot leak into the next case. The fault pointer refers
    // into meant and is usable only within this round.
    FatVolume meant = written;
    Image bytes = image;
    c.Change(meant, bytes);
    // A case that spoils a source needs Serve to be called. The others pass no callback, which
    // makes their changed Bytes the reference.
    bool withSource = c.Source.Spoiled != 0;
    std::string why;
    // Starts out non-null, so a case that expects no file at fault passes only if CheckImage
    // clears the pointer itself.
    const FatNode* fault = &meant.Root[0];
    EXPECT_FALSE(CheckImage(format, meant, bytes.data(), bytes.size(), withSource ? Serve : nullptr,
                            const_cast<Sources*>(&c.Source), &why, &fault));
    EXPECT_EQ(why, c.Why);
    // Null on either side is turned into an empty string, since a null pointer can be neither
    // followed nor compared as text.
    EXPECT_EQ(fault == nullptr ? "" : fault->ShortName, c.AtFault == nullptr ? "" : c.AtFault);
  }
}

}  // namespace
