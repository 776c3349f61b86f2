// Writing verified images onto real floppies: for each floppy a prompt to insert it, the image
// written to the device, read back and compared byte for byte; after a failure or a difference
// the same floppy is asked for again. A floppy counts as written only when it read back equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Test hook: sees every read-back of floppy `floppy` (from 1), attempt `attempt` (from 1), before
// it is compared, and may change it. Null for none; only test builds set one.
using ReadBackHook = void (*)(size_t floppy, size_t attempt, uint8_t* bytes, size_t length);
void SetReadBackHook(ReadBackHook hook);

// Puts the image (a verified file) onto floppy `floppy` of `count` in `device`. Returns false when
// the answers end before the floppy read back equal.
bool WriteFloppy(const std::string& device, const std::string& image, size_t floppy, size_t count);
