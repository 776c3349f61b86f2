// The FAT work, done by mtools and never by hand: formatting an image for a floppy format,
// copying the files in under their stored names, and reading the image back to verify it. Each
// step is one mtools program run from an argument vector; host paths are handed over in a form
// mtools cannot mistake for an option or a DOS drive ("./" in front of a relative path, "--"
// before a source). An image that BuildImage and VerifyImage accepted has the format's boot
// sector and holds exactly its files, in their order, each with its stored name as its short
// name, byte for byte as their sources.
#pragma once

#include <string>
#include <vector>

#include "fat/disk_geometry.h"
#include "writer/host.h"
#include "writer/sources.h"

// The mtools programs, by path.
struct Mtools {
  std::string Format;     // mformat
  std::string Copy;       // mcopy
  std::string List;       // mdir
  std::string Type;       // mtype
  std::string ShortName;  // mshortname
};

// Finds every program on the PATH. Returns false with the name of the first missing one.
bool FindMtools(Mtools* tools, std::string* missing);

// Formats `image` (an existing file, set to the format's size here) for `format`, checks the boot
// sector it got, and copies the files in, in order. `progress` (may be null) is called after each
// file. Returns false with the rest of a sentence beginning with the floppy in `why`.
bool BuildImage(const Mtools& tools, const std::string& image, const FloppyFormat& format,
                const std::vector<SourceFile>& files, TransferProgress progress, void* context,
                std::string* why);

// Reads the image back: its directory lists exactly the files' stored names in order, each is its
// own short name, and each file's bytes equal its source's now. Returns false with the rest of a
// sentence in `why`.
bool VerifyImage(const Mtools& tools, const std::string& image,
                 const std::vector<SourceFile>& files, TransferProgress progress, void* context,
                 std::string* why);
