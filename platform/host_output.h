// What the host's directory search shares with the rest of the host platform: which file the text
// file being written (the Log) is, so that the search can present it as DOS shows a file that is
// still open, and the DOS error number of a host failure. Shared by the two halves of the host
// platform only; nothing outside platform/ includes it.
#pragma once

#include <cstdint>

// True while the output text file open for writing is the regular file of that device and inode.
bool IsOpenOutputFile(uint64_t device, uint64_t inode);

// The DOS error number of a host failure (an errno value): 3 path not found, 4 too many open
// files, 5 access denied (and any failure without a closer number), 101 disk full, 150
// write-protected, 162 an I/O error.
uint16_t DosErrorFor(int hostError);
