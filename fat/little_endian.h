// Numbers as FAT stores them: 16- and 32-bit values little-endian at any byte offset, and the
// power-of-two test its sizes must pass. The boot-sector readers and the image layout share them.
#pragma once

#include <cstdint>

inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t Long(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void PutWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLong(uint8_t* p, uint32_t v) {
  PutWord(p, v);
  PutWord(p + 2, v >> 16);
}

inline bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }
