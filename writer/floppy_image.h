// One floppy's image: built by the image writer of fat/ from its layout, each file's bytes read
// from its source as they are laid in, and verified once it has been stored: read back from its
// file or from the device and checked by fat/image_check against the layout, every file against
// its source read again. Each failure names the file at fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fat/disk_geometry.h"
#include "platform/writer_host.h"
#include "writer/layout.h"

// Why a floppy's image could not be built or did not verify.
struct ImageFault {
  std::string Why;     // the rest of a sentence
  bool SourceAtFault;  // a source changed or cannot be read, rather than the image
};

// Builds the image of `floppy` on `format` into `image`; `progress` (may be null) is called after
// each file. False with the fault in `fault`.
bool BuildFloppyImage(const FloppyFormat& format, const FloppyLayout& floppy,
                      std::vector<uint8_t>* image, TransferProgress progress, void* context,
                      ImageFault* fault);

// Checks an image of `floppy` read back. False with the fault in `fault`.
bool CheckFloppyImage(const FloppyFormat& format, const FloppyLayout& floppy, const uint8_t* image,
                      size_t length, TransferProgress progress, void* context, ImageFault* fault);
