// The images of a set in a directory: the names this program gives them, the temporary names it
// builds them under, and whether an image found under one of those names belongs to the set
// being written (its name, label and serial are floppy k's) or to another set, which must never
// be mixed with it. Pure functions over names and boot sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The image name of floppy k (from 1) of `count`: "floppy-01.img" with as many digits as the count
// needs (at least 2), or with `indexed` "DSKA0000.IMG" for floppy 1, "DSKA0001.IMG", ...
// REQUIRES: 1 <= k <= count, and count <= MaxIndexedImages when indexed.
std::string ImageName(size_t k, size_t count, bool indexed);
inline constexpr size_t MaxIndexedImages = 10000;

// True when `name` is one that ImageName gives for some set, in either style: "floppy-" two or
// more digits ".img", or "DSKA" four digits ".IMG".
bool IsImageName(const std::string& name);

// The stem of the temporary an image is built under: "." + its name + ".", then six letters or
// digits. True when `name` is such a temporary, of any image name.
std::string TemporaryStem(const std::string& imageName);
bool IsTemporaryImage(const std::string& name);

// Whether the image file `name` of `size` bytes, whose first bytes are `start` (at least the
// 512 of a boot sector, else it is none), is floppy k of the set of `count` floppies being
// written, with the serials of `digest`: its name is the one this run gives floppy k, and its
// boot sector carries floppy k's label and serial. Returns that k, or 0 for an image of another
// set (or a file that is no image).
size_t FloppyOfThisSet(const std::string& name, const std::string& start, uint64_t size,
                       size_t count, bool indexed, uint64_t digest);
