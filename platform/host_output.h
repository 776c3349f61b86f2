// What the host's directory search must know of the text file being written (the Log): which
// file it is, so that the search can present it as DOS shows a file that is still open. Shared by
// the two halves of the host platform only; nothing outside platform/ includes it.
#pragma once

#include <cstdint>

// True while the output text file open for writing is the regular file of that device and inode.
bool IsOpenOutputFile(uint64_t device, uint64_t inode);
