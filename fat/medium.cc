#include "fat/medium.h"

#include <cstring>

Medium MediumOfFormat(const FloppyFormat& format) {
  return Medium{format.SectorsPerCluster * 512u, format.Clusters, format.RootEntries};
}

size_t Utf16Length(const char* name, size_t length) {
  size_t units = 0;
  for (size_t i = 0; i < length;) {
    auto c = static_cast<unsigned char>(name[i]);
    size_t need = c < 0x80             ? 0
                  : (c & 0xE0) == 0xC0 ? 1
                  : (c & 0xF0) == 0xE0 ? 2
                  : (c & 0xF8) == 0xF0 ? 3
                                       : 4;
    bool valid = need < 4 && i + need < length && (need != 1 || c >= 0xC2);
    uint32_t point = need == 0 ? c : c & (0x3F >> need);
    for (size_t k = 1; valid && k <= need; ++k) {
      auto next = static_cast<unsigned char>(name[i + k]);
      valid = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past U+10FFFF are no characters.
    valid = valid && !(need == 2 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) &&
            !(need == 3 && (point < 0x10000 || point > 0x10FFFF));
    if (!valid) {
      ++units;
      ++i;
      continue;
    }
    units += need == 3 ? 2 : 1;
    i += need + 1;
  }
  return units;
}

uint32_t FileEntries(const char* hostName, size_t hostLength, const char* shortName,
                     bool longNames) {
  if (!longNames) return 1;
  if (std::strlen(shortName) == hostLength && std::memcmp(hostName, shortName, hostLength) == 0) {
    return 1;
  }
  size_t units = Utf16Length(hostName, hostLength);
  return static_cast<uint32_t>(1 + (units + 12) / 13);
}

uint64_t FolderClusters(uint64_t entries, uint32_t clusterBytes) {
  return ((entries + 2) * DirectoryEntryBytes + clusterBytes - 1) / clusterBytes;
}

FloppyRoom RoomOf(const Medium& medium, uint32_t initialClusters, uint32_t initialEntries,
                  bool folderAllowed) {
  FloppyRoom room{medium.Clusters - initialClusters, NoRootLimit, folderAllowed,
                  medium.ClusterBytes};
  if (medium.RootEntries != NoRootLimit) {
    uint64_t taken = uint64_t{LabelEntries} + initialEntries;
    room.RootEntries =
        taken >= medium.RootEntries ? 0 : medium.RootEntries - static_cast<uint32_t>(taken);
  }
  return room;
}

Placement PlaceFiles(const FloppyRoom& room, uint64_t clusters, uint64_t entries) {
  if (clusters > room.Clusters) return Placement::None;
  if (room.RootEntries == NoRootLimit || entries <= room.RootEntries) return Placement::Root;
  if (!room.FolderAllowed || room.RootEntries < 1) return Placement::None;
  return clusters + FolderClusters(entries, room.ClusterBytes) <= room.Clusters ? Placement::Folder
                                                                                : Placement::None;
}

int64_t FolderCapacity(const FloppyRoom& room) {
  // sum(clusters) + ceil(32 (E + 2) / B) <= C  <=>  sum(B/32 clusters + entries) <= B/32 C - 2.
  if (!room.FolderAllowed || room.RootEntries < 1) return -1;
  return static_cast<int64_t>(room.ClusterBytes / DirectoryEntryBytes) * room.Clusters - 2;
}
