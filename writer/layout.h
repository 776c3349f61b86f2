// How a plan lands on floppies: which floppy format it is written in, whether every floppy's files
// fit that format physically (root-directory entries, clusters, names a FAT directory can hold
// once each), and the names of the images. Pure functions: nothing here touches a file. Every
// file is stored under its DOS name in capitals, in one plain 8.3 directory entry (no long name),
// and no volume label is written, so a floppy's root-directory entries are its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fat/disk_geometry.h"
#include "writer/sources.h"

// The preset whose cluster size and cluster count are the Log's, or null when none is.
const FloppyFormat* MatchingFormat(uint16_t clusterSize, uint16_t clustersPerDisk);

// Bytes of one cluster and of the whole image of a format.
uint32_t ClusterBytes(const FloppyFormat& format);
uint64_t ImageBytes(const FloppyFormat& format);

// The name a file is stored under: its DOS name in capitals.
std::string StoredName(const std::string& dosName);

// Why mtools cannot store a name as one plain 8.3 entry (it would add a long name and store an
// alias), or "" when it can: a name with an apostrophe, or one whose base is a DOS device name
// (CON, PRN, AUX, NUL, COM1 to COM4, LPT1 to LPT4). REQUIRES: a valid 8.3 name.
std::string UnstorableReason(const std::string& storedName);

// Checks every floppy of the plan against the format, before anything is written. Returns one
// sentence per problem, naming the floppy ("floppy 3 of 7: ..."); none when all can be written.
std::vector<std::string> CheckFloppies(const WritePlan& plan, const FloppyFormat& format);

// Clusters that a floppy's files take on the format.
uint64_t FloppyClusters(const std::vector<SourceFile>& files, const FloppyFormat& format);

// The image name of floppy k (from 1) of `count`: "floppy-01.img" with as many digits as the count
// needs (at least 2), or with `indexed` "DSKA0000.IMG" for floppy 1, "DSKA0001.IMG", ...
// REQUIRES: 1 <= k <= count, and count <= MaxIndexedImages when indexed.
std::string ImageName(size_t k, size_t count, bool indexed);
inline constexpr size_t MaxIndexedImages = 10000;
