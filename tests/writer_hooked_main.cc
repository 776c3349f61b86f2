// floppack-write with its read-back test hook, built for the tests only and never installed.
// FLOPPACK_TEST_SPOIL_FLOPPY=K changes one byte of the first read-back of floppy K, as a floppy
// with a bad sector would; FLOPPACK_TEST_READBACKS=DIR keeps every read-back as it came from the
// device, in DIR/floppy-K-attempt-A.img. FLOPPACK_TEST_EXHAUST_MEMORY=K takes memory at the
// first read-back of floppy K until no more can be had, as a run that meets its memory limit
// would; only under an address-space limit (ulimit -v), without which it does nothing.
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "writer/device.h"
#include "writer/write_main.h"

namespace {

size_t SpoiledFloppy = 0;
size_t ExhaustedFloppy = 0;
const char* ReadBacks = nullptr;

// Blocks of a megabyte, each holding the one before, so that every one stays taken.
void* volatile Taken = nullptr;

void TakeEveryBlock() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  for (;;) {
    void** block = reinterpret_cast<void**>(new char[1 << 20]);  // ends the run once refused
    *block = Taken;
    Taken = block;
  }
}

void Hook(size_t floppy, size_t attempt, uint8_t* bytes, size_t length) {
  if (ReadBacks != nullptr) {
    std::string name = std::string(ReadBacks) + "/floppy-" + std::to_string(floppy) + "-attempt-" +
                       std::to_string(attempt) + ".img";
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
  }
  if (floppy == SpoiledFloppy && attempt == 1 && length > 1000) bytes[1000] ^= 0x5A;
  if (floppy == ExhaustedFloppy && attempt == 1) TakeEveryBlock();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* spoil = std::getenv("FLOPPACK_TEST_SPOIL_FLOPPY")) {
    SpoiledFloppy = static_cast<size_t>(std::strtoul(spoil, nullptr, 10));
  }
  if (const char* exhaust = std::getenv("FLOPPACK_TEST_EXHAUST_MEMORY")) {
    ExhaustedFloppy = static_cast<size_t>(std::strtoul(exhaust, nullptr, 10));
  }
  ReadBacks = std::getenv("FLOPPACK_TEST_READBACKS");
  SetReadBackHook(Hook);
  WriterMain(argc, argv);
}
