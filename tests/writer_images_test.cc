// floppack-write --images end to end: a directory of sparse and real-content files (8.3 names,
// lower-case names, long names that get aliases, initial files, files that are not planned) is
// planned by the built floppack with a fixed clock and written by the built writer; every image is
// then read with mtools and straight from its root directory, against the sources and the report.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fat/disk_geometry.h"
#include "fat/dos_names.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"
#include "tests/writer_test_support.h"

namespace {

// 251 byte values, 0x00 and 0x1A among them, so that a shifted or cut copy shows.
std::string Binary() {
  std::string bytes;
  for (int i = 0; i < 251; ++i) bytes += static_cast<char>((i * 97 + 13) % 256);
  return bytes;
}

const std::string Text = "floppack-write test line\r\n";

struct Planned {
  FixtureFile File;
  const char* DosName;  // as floppack's report shows it; null for a file that is not planned
  bool Initial;
};

std::vector<Planned> Collection() {
  return {
      {{"D/README.TXT", 3000, Text}, "README.TXT", false},
      {{"D/SETUP.EXE", 180000, Binary()}, "SETUP.EXE", false},
      {{"D/DATA1.BIN", 300000, ""}, "DATA1.BIN", false},
      {{"D/DATA2.BIN", 250000, ""}, "DATA2.BIN", false},
      {{"D/DATA3.BIN", 200000, ""}, "DATA3.BIN", false},
      {{"D/DATA4.BIN", 400000, ""}, "DATA4.BIN", false},
      {{"D/DATA5.BIN", 500000, Binary()}, "DATA5.BIN", false},
      {{"D/notes.txt", 5000, Text}, "notes.txt", false},
      {{"D/Long File Name.document", 120000, Binary()}, "LONGFI~1.DOC", false},
      {{"D/another long name.txt", 90000, ""}, "ANOTHE~1.TXT", false},
      {{"D/PICTURE.PCX", 64000, Binary()}, "PICTURE.PCX", false},
      {{"D/EMPTY.DAT", 0, ""}, nullptr, false},
      {{"D/.hidden", 100, Text}, nullptr, false},
      {{"D/SUB/INNER.TXT", 100, Text}, nullptr, false},
      {{"I/IO.SYS", 5000, Binary()}, "IO.SYS", true},
      {{"I/MSDOS.SYS", 7000, Binary()}, "MSDOS.SYS", true},
      {{"I/COMMAND.COM", 30000, Binary()}, nullptr, true},
  };
}

std::vector<FixtureFile> Files(const std::vector<Planned>& planned) {
  std::vector<FixtureFile> files;
  for (const Planned& p : planned) files.push_back(p.File);
  return files;
}

std::string Upper(std::string name) {
  for (char& c : name) c = UpperAscii(c);
  return name;
}

class WriterImages : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_FALSE(Mtool("mdir").empty()); }
};

// Checks one image against what it must hold, in order: names, raw entries, bytes.
void ExpectImage(const std::string& image, const FloppyFormat& format,
                 const std::vector<std::string>& names,
                 const std::map<std::string, std::string>& sources) {
  SCOPED_TRACE(image);
  std::string sector = ReadFile(image).substr(0, 512);
  DiskFreeSpace space{};
  char reason[100] = "";
  ASSERT_TRUE(GeometryFromBootSector(reinterpret_cast<const uint8_t*>(sector.data()), sector.size(),
                                     &space, reason, sizeof reason))
      << reason;
  EXPECT_EQ(space.SectorsPerCluster, format.SectorsPerCluster);
  EXPECT_EQ(space.TotalClusters, format.Clusters);
  EXPECT_EQ(ReadFile(image).size(), format.TotalSectors * 512u);

  std::vector<std::string> stored;
  std::vector<std::string> raw;
  for (const std::string& name : names) {
    stored.push_back(Upper(name));
    raw.push_back(Name11(Upper(name)));
  }
  EXPECT_EQ(ImageListing(image), stored);
  std::vector<std::string> entries;
  for (const RawEntry& entry : RootEntries(image)) {
    EXPECT_NE(entry.Attributes, 0x0F) << "a long-name entry";
    EXPECT_EQ(entry.Attributes & 0x08, 0) << "a volume label";
    entries.push_back(entry.Name11);
  }
  EXPECT_EQ(entries, raw);
  for (const std::string& name : stored) {
    EXPECT_TRUE(ImageFile(image, name) == ReadFile(sources.at(name))) << name;
  }
}

TEST_P(WriterImages, EveryImageHoldsItsFloppysFilesByteForByte) {
  const FloppyFormat& format = *FindFloppyFormat(GetParam());
  TempDir dir;
  std::vector<Planned> planned = Collection();
  MakeFixture(dir, Files(planned));
  std::string log = PlanWithFloppack(dir.Path(), {"D", "*.*", "A", "I", "*.SYS"}, GetParam());
  std::vector<std::vector<std::string>> report = ReportFloppies(log);
  ASSERT_GE(report.size(), 2u);

  // The report names exactly the planned main files, aliases as expected.
  std::map<std::string, std::string> sources;
  std::vector<std::string> expectedNames, reportNames, initial;
  std::map<std::string, uint64_t> sizes;
  for (const Planned& p : planned) {
    if (p.DosName == nullptr) continue;
    sources[Upper(p.DosName)] = dir / p.File.Path;
    sizes[Upper(p.DosName)] = p.File.Size;
    (p.Initial ? initial : expectedNames).push_back(p.DosName);
  }
  for (const auto& floppy : report)
    reportNames.insert(reportNames.end(), floppy.begin(), floppy.end());
  std::sort(expectedNames.begin(), expectedNames.end());
  std::sort(reportNames.begin(), reportNames.end());
  ASSERT_EQ(reportNames, expectedNames);

  RunOptions options;
  options.Cwd = dir.Path();
  RunResult run = RunWriter({"run.log", "--images", "out"}, options);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");

  std::string expectedOut;
  std::vector<std::string> images;
  for (size_t k = 1; k <= report.size(); ++k) {
    std::vector<std::string> names = report[k - 1];
    if (k == 1) names.insert(names.begin(), initial.begin(), initial.end());
    uint64_t clusters = 0, bytes = format.SectorsPerCluster * uint64_t{512};
    for (const std::string& name : names) clusters += (sizes[Upper(name)] + bytes - 1) / bytes;
    char image[32];
    std::snprintf(image, sizeof image, "floppy-%02zu.img", k);
    images.push_back(image);
    expectedOut += "Floppy " + std::to_string(k) + " of " + std::to_string(report.size()) + ": " +
                   std::to_string(names.size()) + " files, " + std::to_string(clusters) +
                   " clusters, verified: " + image + "\n";
    ExpectImage(dir / ("out/" + std::string(image)), format, names, sources);
  }
  expectedOut +=
      "Wrote " + std::to_string(report.size()) + " " + format.Name + " floppy images to 'out'.\n";
  EXPECT_EQ(run.Out, expectedOut);
  EXPECT_EQ(DirectoryNames(dir / "out"), images) << "only the images, no temporaries";
}

INSTANTIATE_TEST_SUITE_P(Formats, WriterImages, testing::Values("720K", "1.44M"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] == '7' ? "Floppy720K" : "Floppy144M");
                         });

class WriterImagesNaming : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Mtool("mdir").empty());
    MakeFixture(dir_, {{"D/ONE.DAT", 500000, Binary()},
                       {"D/TWO.DAT", 500000, ""},
                       {"D/THREE.DAT", 500000, Text}});
    log_ = PlanWithFloppack(dir_.Path(), {"D", "*.*", "A"}, "720K");
    ASSERT_EQ(ReportFloppies(log_).size(), 3u);
  }
  TempDir dir_;
  std::string log_;
};

TEST_F(WriterImagesNaming, IndexedNamesForUsbFloppyEmulators) {
  RunOptions options;
  options.Cwd = dir_.Path();
  RunResult run = RunWriter({"run.log", "--indexed", "--images", "usb"}, options);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(DirectoryNames(dir_ / "usb"),
            (std::vector<std::string>{"DSKA0000.IMG", "DSKA0001.IMG", "DSKA0002.IMG"}));
  std::vector<std::vector<std::string>> report = ReportFloppies(log_);
  EXPECT_EQ(ImageListing(dir_ / "usb/DSKA0000.IMG"), report[0]);
  EXPECT_EQ(ImageListing(dir_ / "usb/DSKA0002.IMG"), report[2]);
}

// The user's mtools settings never reach mtools: a configuration file it cannot read, or names
// listed in lower case, would each fail the run or change what lands on the floppies.
using WriterMtools = WriterImagesNaming;

TEST_F(WriterMtools, TheUsersSettingsAreNotPassedOn) {
  WriteFile(dir_ / "broken.mtoolsrc", "this is no mtools setting\n");
  const struct {
    const char* Name;
    std::string Value;
  } settings[] = {{"MTOOLSRC", dir_ / "broken.mtoolsrc"}, {"MTOOLS_LOWER_CASE", "1"}};
  std::vector<std::vector<std::string>> report = ReportFloppies(log_);
  for (const auto& setting : settings) {
    SCOPED_TRACE(setting.Name);
    RunOptions options;
    options.Cwd = dir_.Path();
    options.Env[setting.Name] = setting.Value;
    const std::string out = std::string("out-") + setting.Name;
    RunResult run = RunWriter({"run.log", "--images", out}, options);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    for (size_t k = 1; k <= report.size(); ++k) {
      std::string image = dir_ / (out + "/floppy-0" + std::to_string(k) + ".img");
      EXPECT_EQ(ImageListing(image), report[k - 1]);
      EXPECT_TRUE(ImageFile(image, report[k - 1][0]) == ReadFile(dir_ / ("D/" + report[k - 1][0])));
    }
  }
}

// A keyboard break while an mtools program runs ends that program and the run (255), and leaves
// no image and no image directory. The mformat found first on the PATH only says its process id
// and waits, noting the SIGTERM that ends it; a helper sends the writer SIGINT once it has begun.
TEST_F(WriterMtools, ABreakWhileOneRunsEndsItAndTheRun) {
  TempDir bin;
  for (const char* tool : {"mcopy", "mdir", "mtype", "mshortname"}) {
    ASSERT_EQ(symlink(Mtool(tool).c_str(), (bin / tool).c_str()), 0);
  }
  // It notes a SIGTERM; left alone it would end after a minute.
  WriteFile(bin / "mformat",
            "#!/bin/sh\n"
            "trap 'echo > \"$FLOPPACK_TEST_STARTED.ended\"; exit 143' TERM\n"
            "echo $$ > \"$FLOPPACK_TEST_STARTED.new\"\n"
            "mv \"$FLOPPACK_TEST_STARTED.new\" \"$FLOPPACK_TEST_STARTED\"\n"
            "i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n");
  ASSERT_EQ(chmod((bin / "mformat").c_str(), 0755), 0);
  const std::string started = dir_ / "started";
  RunOptions options;
  options.Cwd = dir_.Path();
  options.Env["PATH"] = bin.Path() + ":/usr/bin:/bin";
  options.Env["FLOPPACK_TEST_STARTED"] = started;
  options.InChild = [started] {
    setsid();
    pid_t writer = getpid();
    if (fork() == 0) {
      // Gives up when the writer has gone, or after a minute.
      for (int i = 0; i < 6000 && kill(writer, 0) == 0; ++i) {
        if (access(started.c_str(), F_OK) == 0) {
          kill(writer, SIGINT);
          break;
        }
        usleep(10000);
      }
      _exit(0);
    }
  };
  RunResult run = RunProgram(FLOPPACK_WRITE_BINARY, {"run.log", "--images", "out"}, options);
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Err,
            "floppack-write: interrupted by signal 2; nothing was kept under a final name, run "
            "floppack-write again to write every floppy\n");
  EXPECT_FALSE(FileExists(dir_ / "out"));
  pid_t mformat = static_cast<pid_t>(std::atoi(ReadFile(started).c_str()));
  ASSERT_GT(mformat, 0);
  EXPECT_TRUE(FileExists(started + ".ended")) << "mformat was not ended";
  EXPECT_NE(kill(mformat, 0), 0) << "the writer left mformat running";
  if (kill(mformat, 0) == 0) kill(mformat, SIGKILL);
}

// The Log's MainPath "D" is relative to where floppack ran: the current directory by default,
// or the directory --base names. The Log may come from standard input.
TEST_F(WriterImagesNaming, RelativePathsAreTakenFromTheBaseDirectory) {
  TempDir elsewhere;
  RunOptions options;
  options.Cwd = elsewhere.Path();
  options.Stdin = log_;
  RunResult run = RunWriter({"-", "--images", "out", "--base", dir_.Path()}, options);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(DirectoryNames(elsewhere / "out"),
            (std::vector<std::string>{"floppy-01.img", "floppy-02.img", "floppy-03.img"}));
  const std::string first = ReportFloppies(log_)[0][0];
  EXPECT_TRUE(ImageFile(elsewhere / "out/floppy-01.img", first) == ReadFile(dir_ / ("D/" + first)))
      << first;

  run = RunWriter({dir_ / "run.log", "--images", "again"}, options);
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Err,
            "floppack-write: directory 'D/' of the Log's MainPath 'D' does not exist "
            "(looked for from '" +
                elsewhere.Path() +
                "'); run floppack-write in the "
                "directory where floppack ran, or name that directory with --base\n"
                "floppack-write: the directories no longer match the Log '" +
                dir_.Path() +
                "/run.log' (1 difference); nothing was written; plan "
                "again with floppack, or put the files back as they were planned\n");
  EXPECT_FALSE(FileExists(elsewhere / "again"));
}

// Names a shell would read as commands, options or quotes, and a MainPath that mtools would take
// for a DOS drive, all reach mtools as plain arguments; so does an image directory with a blank
// and a leading dash.
TEST(WriterImagesSafety, HostileNamesAreCopiedAsTheyAre) {
  ASSERT_FALSE(Mtool("mdir").empty());
  TempDir dir;
  const struct {
    const char* Path;
    const char* DosName;
  } files[] = {
      {"C:/-rf.txt", "-rf.txt"},          {"C:/$(touch x).txt", "$(TOUC~1.TXT"},
      {"C:/my file.txt", "MYFILE~1.TXT"}, {"C:/quo\"te's.txt", "QUO_TE~1.TXT"},
      {"C:/a;b.txt", "A_B~1.TXT"},        {"C:/`id`", "`id`"},
  };
  std::vector<FixtureFile> fixture;
  for (const auto& f : files) fixture.push_back({f.Path, 3000, std::string(f.Path) + "\n"});
  MakeFixture(dir, fixture);
  std::string log = PlanWithFloppack(dir.Path(), {"C:", "*.*", "A"}, "1.44M");
  std::vector<std::vector<std::string>> report = ReportFloppies(log);
  ASSERT_EQ(report.size(), 1u);
  std::vector<std::string> reported = report[0], expected;
  for (const auto& f : files) expected.push_back(f.DosName);
  std::sort(reported.begin(), reported.end());
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(reported, expected);

  RunOptions options;
  options.Cwd = dir.Path();
  RunResult run = RunWriter({"run.log", "--images", "-out dir"}, options);
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::string image = dir / "-out dir/floppy-01.img";
  for (const auto& f : files) {
    EXPECT_TRUE(ImageFile(image, Upper(f.DosName)) == ReadFile(dir / f.Path)) << f.Path;
  }
  EXPECT_FALSE(FileExists(dir / "x"));
  EXPECT_FALSE(FileExists(dir / "C:/x"));
}

}  // namespace
