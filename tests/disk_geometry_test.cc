#include "fat/disk_geometry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace {

// A boot sector with the BIOS parameter block given; every other byte 0 but the signature.
struct Bpb {
  uint16_t bytesPerSector = 512;
  uint8_t sectorsPerCluster = 1;
  uint16_t reserved = 1;
  uint8_t fats = 2;
  uint16_t rootEntries = 224;
  uint16_t totalSectors16 = 2880;
  uint8_t media = 0xF0;
  uint16_t fatSectors16 = 9;
  uint32_t totalSectors32 = 0;
  uint32_t fatSectors32 = 0;
};

std::vector<uint8_t> BootSector(const Bpb& b) {
  std::vector<uint8_t> s(512, 0);
  auto put16 = [&s](size_t at, uint16_t v) {
    s[at] = static_cast<uint8_t>(v);
    s[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
  };
  s[0] = 0xEB;
  s[1] = 0x3C;
  s[2] = 0x90;
  put16(11, b.bytesPerSector);
  s[13] = b.sectorsPerCluster;
  put16(14, b.reserved);
  s[16] = b.fats;
  put16(17, b.rootEntries);
  put16(19, b.totalSectors16);
  s[21] = b.media;
  put16(22, b.fatSectors16);
  put32(32, b.totalSectors32);
  put32(36, b.fatSectors32);
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

TEST(DiskGeometry, PresetsFollowTheirBootSectorValues) {
  const std::pair<const char*, uint16_t> expected[] = {
      {"160K", 313}, {"180K", 351},  {"320K", 315},   {"360K", 354},
      {"720K", 713}, {"1.2M", 2371}, {"1.44M", 2847}, {"2.88M", 2863}};
  for (auto [name, clusters] : expected) {
    SCOPED_TRACE(name);
    const FloppyFormat* f = FindFloppyFormat(name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Clusters, clusters);
    EXPECT_EQ((f->TotalSectors - 1 - 2 * f->FatSectors - f->RootEntries * 32 / 512) /
                  f->SectorsPerCluster,
              clusters);
    EXPECT_EQ(f->Cylinders * f->Heads * f->SectorsPerTrack, f->TotalSectors);
    DiskFreeSpace space = FormatSpace(*f);
    EXPECT_EQ(space.SectorsPerCluster, f->SectorsPerCluster);
    EXPECT_EQ(space.BytesPerSector, 512);
    EXPECT_EQ(space.TotalClusters, clusters);
    // Its own boot sector reads back as the same geometry.
    Bpb b;
    b.sectorsPerCluster = f->SectorsPerCluster;
    b.rootEntries = f->RootEntries;
    b.totalSectors16 = f->TotalSectors;
    b.media = f->MediaDescriptor;
    b.fatSectors16 = f->FatSectors;
    std::vector<uint8_t> sector = BootSector(b);
    DiskFreeSpace read{};
    char reason[128];
    ASSERT_TRUE(GeometryFromBootSector(sector.data(), sector.size(), &read, reason, sizeof reason));
    EXPECT_EQ(read.TotalClusters, clusters);
    EXPECT_EQ(read.SectorsPerCluster * read.BytesPerSector, f->SectorsPerCluster * 512);
  }
}

TEST(DiskGeometry, PresetNamesIgnoreCase) {
  EXPECT_EQ(FindFloppyFormat("720k"), FindFloppyFormat("720K"));
  EXPECT_EQ(FindFloppyFormat("1.44m")->Clusters, 2847);
  EXPECT_EQ(FindFloppyFormat("1.44"), nullptr);
  EXPECT_EQ(FindFloppyFormat("1.44MB"), nullptr);
  EXPECT_EQ(FindFloppyFormat(""), nullptr);
}

TEST(DiskGeometry, GeometryTriples) {
  struct Case {
    const char* text;
    bool valid;
    uint16_t s, b, t;
  };
  const Case cases[] = {
      {"2,512,713", true, 2, 512, 713},
      {"1,1,1", true, 1, 1, 1},
      {"65535,65535,65535", true, 65535, 65535, 65535},
      {"0128,512,9", true, 128, 512, 9},
      {"0,512,713", false, 0, 0, 0},
      {"2,512,0", false, 0, 0, 0},
      {"2,512,65536", false, 0, 0, 0},
      {"2,512", false, 0, 0, 0},
      {"2,512,713,1", false, 0, 0, 0},
      {"2, 512,713", false, 0, 0, 0},
      {"+2,512,713", false, 0, 0, 0},
      {"2,512,713 ", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"99999999999999999999,1,1", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DiskFreeSpace space{7, 7, 7, 7};
    EXPECT_EQ(ParseGeometryTriple(c.text, &space), c.valid);
    if (c.valid) {
      EXPECT_EQ(space.SectorsPerCluster, c.s);
      EXPECT_EQ(space.BytesPerSector, c.b);
      EXPECT_EQ(space.TotalClusters, c.t);
    } else {
      EXPECT_EQ(space.SectorsPerCluster, 7);
    }
  }
}

TEST(DiskGeometry, BootSectorsOfOtherVolumes) {
  struct Case {
    const char* what;
    Bpb bpb;
    size_t length;
    bool valid;
    uint32_t clusters;
    const char* reason;
  };
  Bpb fat16;  // a 32 MiB volume with 2 KiB clusters
  fat16.sectorsPerCluster = 4;
  fat16.reserved = 4;
  fat16.rootEntries = 512;
  fat16.totalSectors16 = 0;
  fat16.totalSectors32 = 65536;
  fat16.media = 0xF8;
  fat16.fatSectors16 = 64;
  Bpb fat32 = fat16;  // 1 GiB in 8 KiB clusters: too many clusters for a floppy
  fat32.sectorsPerCluster = 16;
  fat32.reserved = 32;
  fat32.rootEntries = 0;
  fat32.totalSectors32 = 2097152;
  fat32.fatSectors16 = 0;
  fat32.fatSectors32 = 1024;
  Bpb zero{};
  zero.bytesPerSector = 0;
  zero.sectorsPerCluster = 0;
  zero.reserved = 0;
  zero.fats = 0;
  zero.rootEntries = 0;
  zero.totalSectors16 = 0;
  zero.media = 0;
  zero.fatSectors16 = 0;
  Bpb oddSectors;
  oddSectors.bytesPerSector = 500;
  Bpb threeSectorsPerCluster;
  threeSectorsPerCluster.sectorsPerCluster = 3;
  Bpb overhead;  // the FATs take the whole volume
  overhead.fatSectors16 = 2000;
  const Case cases[] = {
      {"FAT12 1.44M", Bpb{}, 512, true, 2847, ""},
      {"FAT16", fat16, 512, true, (65536 - 4 - 128 - 32) / 4, ""},
      {"FAT32", fat32, 512, false, 0, "more than 65535"},
      {"zeros", zero, 512, false, 0, "no valid BIOS parameter block"},
      {"odd sector size", oddSectors, 512, false, 0, "no valid BIOS parameter block"},
      {"cluster of 3 sectors", threeSectorsPerCluster, 512, false, 0, "no valid BIOS"},
      {"FATs larger than the volume", overhead, 512, false, 0, "no valid BIOS"},
      {"too short", Bpb{}, 100, false, 0, "too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> sector = BootSector(c.bpb);
    DiskFreeSpace space{};
    char reason[128] = "";
    EXPECT_EQ(GeometryFromBootSector(sector.data(), c.length, &space, reason, sizeof reason),
              c.valid);
    if (c.valid) {
      EXPECT_EQ(space.TotalClusters, c.clusters);
    } else {
      EXPECT_NE(std::strstr(reason, c.reason), nullptr) << reason;
    }
  }
}

// The host side: the query reads only the asked drive's setting.
class DriveSetting : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("FLOPPACK_DRIVE_A");
    unsetenv("FLOPPACK_DRIVE_B");
  }
  void TearDown() override { SetUp(); }
  TempDir dir;
};

TEST_F(DriveSetting, ValuesOfEveryForm) {
  std::vector<uint8_t> image = BootSector(Bpb{});
  image.resize(1474560);
  WriteFile(dir / "disk.img", std::string(image.begin(), image.end()));
  WriteFile(dir / "junk.img", std::string(4096, '\x5a'));
  struct Case {
    const char* what;
    std::string value;  // "" leaves the setting unset
    bool ready;
    uint16_t clusterBytes, clusters;
    const char* reason;
  };
  const Case cases[] = {
      {"unset", "", true, 512, 2847, ""},
      {"preset", "720k", true, 1024, 713, ""},
      {"triple", "4,512,100", true, 2048, 100, ""},
      {"image", dir / "disk.img", true, 512, 2847, ""},
      {"junk image", dir / "junk.img", false, 0, 0, "no valid BIOS parameter block"},
      {"missing path", dir / "nowhere", false, 0, 0, "cannot be read: No such file"},
      {"triple out of range becomes a path", "0,512,713", false, 0, 0, "cannot be read"},
      {"a large directory", dir.Path(), false, 0, 0, "which is no floppy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.value.empty()) {
      unsetenv("FLOPPACK_DRIVE_A");
    } else {
      setenv("FLOPPACK_DRIVE_A", c.value.c_str(), 1);
    }
    DiskFreeSpace space{};
    DriveProblem problem{};
    bool ready = GetDiskFreeSpace(1, &space, &problem);
    if (std::string(c.what) == "a large directory" && ready) {
      GTEST_SKIP() << "the temporary directory lies on a file system small enough for a floppy";
    }
    EXPECT_EQ(ready, c.ready);
    if (ready) {
      EXPECT_EQ(space.SectorsPerCluster * space.BytesPerSector, c.clusterBytes);
      EXPECT_EQ(space.TotalClusters, c.clusters);
    } else {
      EXPECT_EQ(space.SectorsPerCluster, 0xFFFF);
      EXPECT_EQ(problem.CriticalError, 2);
      EXPECT_STREQ(problem.Setting, "FLOPPACK_DRIVE_A");
      EXPECT_NE(std::strstr(problem.Reason, c.reason), nullptr) << problem.Reason;
    }
  }
}

TEST_F(DriveSetting, EmptyCountsAsUnsetAndOnlyTheAskedDriveIsRead) {
  setenv("FLOPPACK_DRIVE_A", "", 1);
  setenv("FLOPPACK_DRIVE_B", "/nowhere/at/all", 1);
  DiskFreeSpace space{};
  DriveProblem problem{};
  ASSERT_TRUE(GetDiskFreeSpace(1, &space, &problem));
  EXPECT_EQ(space.TotalClusters, 2847);
  EXPECT_FALSE(GetDiskFreeSpace(2, &space, &problem));
  EXPECT_STREQ(problem.Setting, "FLOPPACK_DRIVE_B");
  setenv("FLOPPACK_DRIVE_B", "360K", 1);
  setenv("FLOPPACK_DRIVE_A", "/nowhere/at/all", 1);
  ASSERT_TRUE(GetDiskFreeSpace(2, &space, &problem));
  EXPECT_EQ(space.TotalClusters, 354);
}

}  // namespace
