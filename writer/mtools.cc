/*
 * Makes a floppy image by running one mtools program after another, and checks it by running
 * others. BuildImage sets the file's length, formats it, compares the boot sector with the format
 * and copies the files one at a time; VerifyImage then compares the directory listing, the short
 * names and the bytes of each file. A child's result goes through Ran, which accepts only a
 * program that started and ended with status 0. Both functions stop at the first failure with the
 * reason in `why` and leave the image as it is then.
 */
#include "writer/mtools.h"

#include <cstdint>

#include "writer/layout.h"
#include "writer/text.h"

namespace {

// A relative path that begins with "-" or looks like "a:..." is still a host file to mtools.
std::string HostArgument(const std::string& path) { return path[0] == '/' ? path : "./" + path; }

// Without a line feed, find gives npos and substr takes the whole text. "disk full\nmore" gives
// "disk full", and a text whose first line is empty gives "no message".
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? "no message" : line;
}

// Turns a child's result into success or a sentence in `why`. `doing` is a verb phrase that must
// read well straight before the quoted image name, as "copy 'A.TXT' into" does.
bool Ran(const ChildResult& run, const char* program, const std::string& image, const char* doing,
         std::string* why) {
  if (run.Started && run.Status == 0) return true;
  if (!run.Started) {
    *why = Printed("'%s' could not be started to %s '%s'", program, doing, image.c_str());
  } else {
    *why = Printed("'%s' failed to %s '%s' (status %d): %s", program, doing, image.c_str(),
                   run.Status, FirstLine(run.Err).c_str());
  }
  return false;
}

// Little-endian: the bytes 00 02 give 0x0200, which is 512. The casts to uint8_t keep a byte of
// 0x80 or more from being sign-extended where char is signed. The caller makes sure that at + 1
// lies inside `bytes`.
uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// The boot sector mformat wrote must describe exactly the format, clusters included.
bool CheckBootSector(const std::string& image, const FloppyFormat& format, std::string* why) {
  std::string sector;
  if (!ReadFileStart(image, 512, &sector, why)) return false;
  DiskFreeSpace space{};
  char reason[100];
  // The size test must stay first: && stops there for a short sector, so the fixed offsets below
  // are read only from 512 bytes that are present.
  bool same = sector.size() == 512 &&
              GeometryFromBootSector(reinterpret_cast<const uint8_t*>(sector.data()), sector.size(),
                                     &space, reason, sizeof reason) &&
              Word(sector, 11) == 512 &&
              static_cast<uint8_t>(sector[13]) == format.SectorsPerCluster &&
              Word(sector, 14) == 1 && static_cast<uint8_t>(sector[16]) == 2 &&
              Word(sector, 17) == format.RootEntries && Word(sector, 19) == format.TotalSectors &&
              static_cast<uint8_t>(sector[21]) == format.MediaDescriptor &&
              Word(sector, 22) == format.FatSectors && Word(sector, 24) == format.SectorsPerTrack &&
              Word(sector, 26) == format.Heads && space.TotalClusters == format.Clusters;
  if (!same) {
    *why = Printed("mformat did not give '%s' the boot sector of a %s floppy", image.c_str(),
                   format.Name);
  }
  return same;
}

}  // namespace

bool FindMtools(Mtools* tools, std::string* missing) {
  struct Program {
    const char* Name;
    std::string* Path;
  };
  const Program programs[] = {{"mformat", &tools->Format},
                              {"mcopy", &tools->Copy},
                              {"mdir", &tools->List},
                              {"mtype", &tools->Type},
                              {"mshortname", &tools->ShortName}};
  for (const Program& program : programs) {
    *program.Path = FindProgram(program.Name);
    if (program.Path->empty()) {
      *missing = program.Name;
      return false;
    }
  }
  return true;
}

bool BuildImage(const Mtools& tools, const std::string& image, const FloppyFormat& format,
                const std::vector<SourceFile>& files, TransferProgress progress, void* context,
                std::string* why) {
  if (!SetFileLength(image, ImageBytes(format), why)) return false;
  const std::string target = HostArgument(image);
  // "::" is mtools' name for the root of the image given with -i. mformat takes the root
  // directory's size in sectors, and an entry has 32 bytes, so 112 entries become 112 * 32 / 512 =
  // 7.
  ChildResult run =
      RunChild({tools.Format, "-i", target, "-t", std::to_string(format.Cylinders), "-h",
                std::to_string(format.Heads), "-s", std::to_string(format.SectorsPerTrack), "-c",
                std::to_string(format.SectorsPerCluster), "-L", std::to_string(format.FatSectors),
                "-r", std::to_string(format.RootEntries * 32 / 512), "::"});
  if (!Ran(run, "mformat", image, "format", why) || !CheckBootSector(image, format, why)) {
    return false;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = files[i];
    // One mcopy run per file keeps the directory in the order of `files`, which VerifyImage
    // expects, and lets a failure name its file. -m keeps the file's modification time.
    run = RunChild({tools.Copy, "-i", target, "-m", "--", HostArgument(file.HostPath),
                    "::" + StoredName(file.DosName)});
    if (!Ran(run, "mcopy", image, ("copy '" + file.HostPath + "' into").c_str(), why)) {
      return false;
    }
    if (progress != nullptr) progress(context, i + 1, files.size());
  }
  return true;
}

bool VerifyImage(const Mtools& tools, const std::string& image,
                 const std::vector<SourceFile>& files, TransferProgress progress, void* context,
                 std::string* why) {
  const std::string target = HostArgument(image);
  std::string expected;
  // The listing and the short names are both held against the same `expected`, one line "::/NAME"
  // per file, so both loops' order must be that of `files`.
  std::vector<std::string> shortNames = {tools.ShortName, "-i", target};
  for (const SourceFile& file : files) {
    expected += "::/" + StoredName(file.DosName) + "\n";
    shortNames.push_back("::" + StoredName(file.DosName));
  }
  ChildResult run = RunChild({tools.List, "-i", target, "-a", "-b", "::"});
  if (!Ran(run, "mdir", image, "list", why)) return false;
  if (run.Out != expected) {
    *why = Printed("the directory of '%s' does not list exactly the files written to it",
                   image.c_str());
    return false;
  }
  // Without files there is no name to ask mshortname about, and the comparison above has already
  // shown that the listing is empty.
  if (!files.empty()) {
    // mdir shows a long name where there is one; the short names are what DOS shows.
    run = RunChild(shortNames);
    if (!Ran(run, "mshortname", image, "read the short names of", why)) return false;
    if (run.Out != expected) {
      *why = Printed(
          "'%s' holds a file under a short name other than the one it was written "
          "under",
          image.c_str());
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = files[i];
    std::string stored = StoredName(file.DosName);
    run = RunChild({tools.Type, "-i", target, "::" + stored});
    if (!Ran(run, "mtype", image, ("read '" + stored + "' from").c_str(), why)) return false;
    // The source is read anew instead of trusting its recorded size, so one that changed after it
    // was copied fails here.
    std::string source, unreadable;
    if (!ReadWholeFile(file.HostPath, &source, &unreadable)) {
      *why = Printed("source '%s' cannot be read again to verify '%s': %s", file.HostPath.c_str(),
                     image.c_str(), unreadable.c_str());
      return false;
    }
    if (run.Out != source) {
      *why = Printed(
          "'%s' in '%s' differs from its source '%s' (%zu bytes read back, %zu in the "
          "source)",
          stored.c_str(), image.c_str(), file.HostPath.c_str(), run.Out.size(), source.size());
      return false;
    }
    if (progress != nullptr) progress(context, i + 1, files.size());
  }
  return true;
}
