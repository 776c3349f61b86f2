// The image writer: a whole FAT12 floppy image, of a preset format's exact size, from a tree of
// folders and files (fat/image_tree.h). Names are stored exactly as given; the planners decide
// them. The root directory holds the label first, then the root's entries in their order, each
// long name's entries just before its short entry; a folder holds "." and "..", then its
// entries. Clusters are given out in one pass from cluster 2, so that every chain is
// contiguous: each folder's own clusters, then its files' in their order, then its folders',
// depth first. Every byte the tree does not decide is zero, so that the same tree always gives
// the same image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fat/disk_geometry.h"
#include "fat/image_tree.h"

// Fills `out` with the `file.Size` bytes of `file`, found by its Source tag. Returns false with
// a clause in `why` when they cannot all be had.
using FileSource = bool (*)(void* context, const FatNode& file, uint8_t* out, std::string* why);

// Lays out `volume` as an image of `format` (its medium's clusters, root entries and cluster
// size, fat/medium.h) into `image`. With a `source`, each file's bytes come from it (Size of
// them) and Bytes is not looked at; without, they are each file's Bytes and Size is not looked
// at. Refuses, before any source is read, with a clause in `why`: a label that LabelFault
// (fat/volume_marks.h) refuses; a name that is no stored 8.3 name; a long name that
// LongNameFault (fat/long_names.h) refuses; an attribute other than read-only, hidden, system,
// archive and, for folders, the folder bit; a file with entries of its own; a folder of more
// than 65,536 entries; two entries that NamesApart finds; more root entries, label and long
// names counted, than the format's root holds; more clusters than it has. A refusal of the
// source is passed on in `why` after the entry's path, and leaves `image` empty.
bool WriteImage(const FloppyFormat& format, const FatVolume& volume, FileSource source,
                void* context, std::vector<uint8_t>* image, std::string* why);
