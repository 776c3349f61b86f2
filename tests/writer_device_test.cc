// floppack-write --device end to end, a regular file standing in for the floppy drive and the
// answers to its prompts on standard input (the writer runs without a terminal). The test build of
// the writer spoils one read-back, as a bad floppy would, and keeps a copy of every read-back, so
// that each floppy that went to the device can be checked with mtools.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fat/dos_names.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"
#include "tests/writer_test_support.h"

namespace {

class WriterDevice : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Mtool("mdir").empty());
    std::string binary;
    for (int i = 0; i < 251; ++i) binary += static_cast<char>(i * 7);
    MakeFixture(dir_, {{"D/ONE.DAT", 400000, binary},
                       {"D/TWO.DAT", 450000, ""},
                       {"D/three.txt", 420000, "three\r\n"},
                       {"D/A long name.doc", 9000, binary}});
    log_ = PlanWithFloppack(dir_.Path(), {"D", "*.*", "A"}, "720K");
    report_ = ReportFloppies(log_);
    ASSERT_EQ(report_.size(), 3u);
    // Whatever the drive held before: longer than a floppy.
    WriteFile(dir_ / "drive", std::string(1000000, '\xF6'));
  }

  RunOptions Options(const std::string& answers) {
    RunOptions options;
    options.Cwd = dir_.Path();
    options.Stdin = answers;
    options.Env["TMPDIR"] = temporaries_.Path();
    options.Env["FLOPPACK_TEST_READBACKS"] = readBacks_.Path();
    return options;
  }

  std::string Prompt(int k) {
    return "Insert floppy " + std::to_string(k) + " of 3 into the drive and press Enter\n";
  }

  // Checks a read-back against floppy k of the report.
  void ExpectFloppy(const std::string& image, size_t k) {
    SCOPED_TRACE(image);
    ASSERT_TRUE(FileExists(image));
    EXPECT_EQ(ReadFile(image).size(), 737280u);
    std::vector<std::string> stored;
    for (const std::string& name : report_[k - 1]) {
      std::string upper = name;
      for (char& c : upper) c = UpperAscii(c);
      stored.push_back(upper);
      std::string source = name == "ALONGN~1.DOC" ? "A long name.doc" : name;
      EXPECT_TRUE(ImageFile(image, upper) == ReadFile(dir_ / ("D/" + source))) << name;
    }
    EXPECT_EQ(ImageListing(image), stored);
  }

  TempDir dir_;
  TempDir temporaries_;
  TempDir readBacks_;
  std::string log_;
  std::vector<std::vector<std::string>> report_;
};

TEST_F(WriterDevice, AFloppyThatReadsBackWrongIsAskedForAgain) {
  RunOptions options = Options("\n\n\n\n");
  options.Env["FLOPPACK_TEST_SPOIL_FLOPPY"] = "2";
  RunResult run = RunHookedWriter({"run.log", "--device", "drive"}, options);
  ASSERT_EQ(run.Status, 0) << run.Err;

  std::vector<std::string> done;
  for (size_t k = 1; k <= 3; ++k) {
    std::string image = readBacks_ / ("floppy-" + std::to_string(k) + "-attempt-1.img");
    std::vector<RawEntry> entries = RootEntries(image);
    uint64_t clusters = 0;
    for (const std::string& name : report_[k - 1]) {
      std::string source = name == "ALONGN~1.DOC" ? "A long name.doc" : name;
      clusters += (ReadFile(dir_ / ("D/" + source)).size() + 1023) / 1024;
    }
    done.push_back("Floppy " + std::to_string(k) +
                   " of 3: " + std::to_string(report_[k - 1].size()) + " files, " +
                   std::to_string(clusters) + " clusters, written to 'drive' and verified\n");
  }
  EXPECT_EQ(run.Out, Prompt(1) + done[0] + Prompt(2) + Prompt(2) + done[1] + Prompt(3) + done[2] +
                         "Wrote 3 720K floppies.\n");
  EXPECT_EQ(run.Err,
            "floppack-write: floppy 2 of 3 read back from 'drive' differs from what was "
            "written, first at byte 1000 (sector 1); insert it again, or another "
            "floppy\n");

  EXPECT_EQ(DirectoryNames(readBacks_.Path()),
            (std::vector<std::string>{"floppy-1-attempt-1.img", "floppy-2-attempt-1.img",
                                      "floppy-2-attempt-2.img", "floppy-3-attempt-1.img"}));
  ExpectFloppy(readBacks_ / "floppy-1-attempt-1.img", 1);
  ExpectFloppy(readBacks_ / "floppy-2-attempt-2.img", 2);
  ExpectFloppy(readBacks_ / "floppy-3-attempt-1.img", 3);
  EXPECT_TRUE(ReadFile(dir_ / "drive") == ReadFile(readBacks_ / "floppy-3-attempt-1.img"));
  EXPECT_EQ(DirectoryNames(temporaries_.Path()), std::vector<std::string>{});
}

TEST_F(WriterDevice, AnswersThatEndStopTheRun) {
  RunResult run = RunHookedWriter({"run.log", "--device", "drive"}, Options("\n"));
  EXPECT_EQ(run.Status, 7);
  EXPECT_EQ(run.Out.substr(0, Prompt(1).size()), Prompt(1));
  EXPECT_EQ(run.Out.substr(run.Out.size() - Prompt(2).size()), Prompt(2));
  EXPECT_EQ(run.Err,
            "floppack-write: the answers ended before floppy 2 of 3 was written (1 "
            "written); run floppack-write again and answer each prompt\n");
  ExpectFloppy(dir_ / "drive", 1);
  EXPECT_EQ(DirectoryNames(temporaries_.Path()), std::vector<std::string>{});
}

// The hook is the test build's alone: the installed program ignores its settings.
TEST_F(WriterDevice, TheInstalledProgramHasNoTestHook) {
  RunOptions options = Options("\n\n\n");
  options.Env["FLOPPACK_TEST_SPOIL_FLOPPY"] = "1";
  RunResult run = RunWriter({"run.log", "--device", "drive"}, options);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(DirectoryNames(readBacks_.Path()), std::vector<std::string>{});
  ExpectFloppy(dir_ / "drive", 3);
}

// A termination while the writer waits for an answer ends it with 255 and takes its temporary
// image with it. The answers never come; a helper sends SIGTERM once the image exists.
TEST_F(WriterDevice, ATerminationLeavesNoTemporaryBehind) {
  std::string before = ReadFile(dir_ / "drive");
  RunOptions options = Options("");
  std::string temporaries = temporaries_.Path();
  RunResult run = RunProgram(FLOPPACK_WRITE_BINARY, {"run.log", "--device", "drive"}, [&] {
    RunOptions o = options;
    o.InChild = [temporaries] {
      setsid();
      int never[2];
      if (pipe(never) != 0 || dup2(never[0], STDIN_FILENO) < 0) _exit(126);
      pid_t writer = getpid();
      if (fork() == 0) {
        // Gives up when the writer has gone, or after a minute.
        for (int i = 0; i < 6000 && kill(writer, 0) == 0; ++i) {
          if (!DirectoryNames(temporaries).empty()) {
            kill(writer, SIGTERM);
            break;
          }
          usleep(10000);
        }
        _exit(0);
      }
    };
    return o;
  }());
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Err,
            "floppack-write: interrupted by signal 15; nothing was kept under a final "
            "name, run floppack-write again to write every floppy\n");
  EXPECT_EQ(DirectoryNames(temporaries_.Path()), std::vector<std::string>{});
  EXPECT_TRUE(ReadFile(dir_ / "drive") == before);
}

// Memory that runs out part-way, with floppy 2's temporary image made and floppy 1 on the drive,
// ends the writer with its own status 6 and sentence (no run-time error of the core) and takes the
// temporary with it. The test build takes every block it can at floppy 2's read-back, under the
// address-space limit of `ulimit -v 200000`.
TEST_F(WriterDevice, MemoryThatRunsOutEndsTheRunWithStatus6AndNoTemporary) {
  if (!Sanitizers().empty()) {
    GTEST_SKIP() << "an address-space limit cannot work under the sanitizers (" << Sanitizers()
                 << "), which reserve terabytes of shadow memory";
  }
  RunOptions options = Options("\n\n\n");
  options.Env["FLOPPACK_TEST_EXHAUST_MEMORY"] = "2";
  options.InChild = [] {
    setsid();
    struct rlimit limit = {200000 << 10, 200000 << 10};
    setrlimit(RLIMIT_AS, &limit);
  };
  RunResult run =
      RunProgram(FLOPPACK_WRITE_HOOKED_BINARY, {"run.log", "--device", "drive"}, options);
  EXPECT_EQ(run.Status, 6);
  EXPECT_EQ(run.Err,
            "floppack-write: out of memory: a block of working memory cannot be had; free memory "
            "or raise the memory limit of the process\n");
  EXPECT_EQ(run.Out.find("Runtime error"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Floppy 1 of 3:"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(Prompt(2)), std::string::npos) << run.Out;
  EXPECT_EQ(DirectoryNames(temporaries_.Path()), std::vector<std::string>{});
  ExpectFloppy(readBacks_ / "floppy-1-attempt-1.img", 1);
}

}  // namespace
