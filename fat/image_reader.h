// The image reader: the tree of a FAT12 image (fat/image_tree.h), or the first reason why the
// image is not sound. It trusts nothing in the bytes: the boot sector must describe a FAT12
// volume of exactly the image's size; every FAT copy must be the same; every entry must have a
// valid name, long-name entries in order with their short entry's checksum, and a chain of
// exactly the clusters its size needs (a folder's: "." and ".." first, pointing at itself and
// its parent); no chain may run outside the volume, into a free, bad or reserved cluster, into
// itself, or into another chain; and no cluster may be in use in the FAT and in no chain. A
// verification compares the tree with what was meant to be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fat/fat_layout.h"
#include "fat/image_tree.h"

struct ImageReading {
  FatLayout Layout;  // as the boot sector gives it
  BootFacts Boot;    // the serial and label the boot sector gives
  FatVolume Volume;  // Label from the root's label entry, Serial from the boot sector
};

// Reads the `length` bytes of `image`. Returns false with a clause in `why` ("cluster 37 is in
// the chains of both '\A.TXT' and '\DOCS\B.TXT'") on the first fault it finds. Linear in the
// image's size, the names sorted per folder.
bool ReadImage(const uint8_t* image, size_t length, ImageReading* reading, std::string* why);
