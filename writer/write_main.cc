#include "writer/write_main.h"

#include <cstdlib>
#include <cstring>

#include "fat/disk_geometry.h"
#include "platform/platform.h"
#include "writer/device.h"
#include "writer/host.h"
#include "writer/layout.h"
#include "writer/log_plan.h"
#include "writer/mtools.h"
#include "writer/progress.h"
#include "writer/sources.h"
#include "writer/text.h"

const char WriterUsage[] =
    "Usage: floppack-write LOG --images DIR [--format NAME] [--indexed] [--base DIR]\n"
    "       floppack-write LOG --device PATH [--format NAME] [--base DIR]\n"
    "       floppack-write --help | --version\n"
    "\n"
    "Writes the plan of a floppack Log onto floppies: one FAT image per floppy, or each floppy\n"
    "in turn onto a real drive. Every floppy is verified after it is written. The plan comes\n"
    "from the Log alone; the directories it names must still hold exactly the planned files.\n"
    "\n"
    "  LOG            the Log floppack wrote, or - for standard input\n"
    "  --images DIR   write floppy-01.img, floppy-02.img, ... into DIR (created if missing)\n"
    "  --indexed      name the images DSKA0000.IMG, DSKA0001.IMG, ... instead\n"
    "  --device PATH  write each floppy to the drive PATH (for example /dev/fd0), after a\n"
    "                 prompt to insert it; read back and compared, asked for again on a fault\n"
    "  --format NAME  the floppy format: 160K 180K 320K 360K 720K 1.2M 1.44M 2.88M; by\n"
    "                 default the one whose clusters the Log names (required when none does)\n"
    "  --base DIR     the directory floppack ran in, from which the Log's relative MainPath\n"
    "                 and InitPath are taken; by default the current directory\n"
    "\n"
    "Needs mtools (mformat, mcopy, mdir, mtype, mshortname): apt-get install mtools.\n"
    "\n"
    "Exit status:\n"
    "  0  every floppy written and verified     1  wrong command line\n"
    "  2  the Log is unreadable or incomplete   3  the directories no longer match the Log\n"
    "  4  the plan does not fit the format      5  mtools is missing\n"
    "  6  writing or verifying failed, or memory ran out\n"
    "  7  the answers ended (--device)          255  interrupted\n"
    "\n"
    "Example:\n"
    "  floppack-write run.log --images out --format 720K\n";

namespace {

constexpr size_t NotesShown = 20;

struct Option {
  const char* Name;
  std::string* Value;  // null for a switch
};

bool TakeOption(WriterOptions* options, const char* argument, const char* next, bool* usedNext,
                std::string* problem) {
  const Option known[] = {{"--images", &options->Images},
                          {"--device", &options->Device},
                          {"--format", &options->Format},
                          {"--base", &options->Base},
                          {"--indexed", nullptr}};
  const char* equals = std::strchr(argument, '=');
  size_t nameLength =
      equals != nullptr ? static_cast<size_t>(equals - argument) : std::strlen(argument);
  for (const Option& option : known) {
    if (std::strlen(option.Name) != nameLength ||
        std::strncmp(option.Name, argument, nameLength) != 0) {
      continue;
    }
    if (option.Value == nullptr) {
      if (equals != nullptr || options->Indexed) {
        *problem = Printed("'%s' takes no value and is given once", option.Name);
        return false;
      }
      options->Indexed = true;
      return true;
    }
    const char* value = equals != nullptr ? equals + 1 : next;
    if (value == nullptr || value[0] == '\0') {
      *problem = Printed("'%s' needs a value", option.Name);
      return false;
    }
    if (!option.Value->empty()) {
      *problem = Printed("'%s' is given twice", option.Name);
      return false;
    }
    *option.Value = value;
    *usedNext = equals == nullptr;
    return true;
  }
  *problem = Printed("'%s' is not an option of floppack-write", argument);
  return false;
}

// Builds and verifies floppy k's image in `image`, or ends the run.
void MakeImage(const Mtools& tools, const std::string& image, const FloppyFormat& format,
               const WritePlan& plan, size_t k) {
  size_t count = plan.Floppies.size();
  const std::vector<SourceFile>& files = plan.Floppies[k - 1];
  FloppyStep copying{k, count, "copying"};
  FloppyStep verifying{k, count, "verifying"};
  std::string why;
  if (!BuildImage(tools, image, format, files, ShowFloppyStep, &copying, &why) ||
      !VerifyImage(tools, image, files, ShowFloppyStep, &verifying, &why)) {
    Fail(WriteFailed,
         "floppy %zu of %zu cannot be written: %s; fix that and run floppack-write "
         "again",
         k, count, why.c_str());
  }
}

std::string FloppyLine(const WritePlan& plan, const FloppyFormat& format, size_t k) {
  const std::vector<SourceFile>& files = plan.Floppies[k - 1];
  return Printed("Floppy %zu of %zu: %zu files, %llu clusters", k, plan.Floppies.size(),
                 files.size(), static_cast<unsigned long long>(FloppyClusters(files, format)));
}

[[noreturn]] void WriteImages(const WriterOptions& options, const Mtools& tools,
                              const FloppyFormat& format, const WritePlan& plan) {
  size_t count = plan.Floppies.size();
  std::string why;
  std::string directory = options.Images;
  if (!PrepareDirectory(directory, &why)) {
    Fail(WriteFailed,
         "cannot use '%s' for the images: %s; name a directory that can be created "
         "or written with --images",
         directory.c_str(), why.c_str());
  }
  if (directory.back() != '/') directory += '/';
  std::vector<std::string> names, finals, temporaries;
  for (size_t k = 1; k <= count; ++k) {
    names.push_back(ImageName(k, count, options.Indexed));
    finals.push_back(directory + names.back());
    if (IsDirectoryEntry(finals.back())) {
      Fail(WriteFailed,
           "'%s' is a directory, so the image of floppy %zu cannot take its name; "
           "move it away, or name another directory with --images",
           finals.back().c_str(), k);
    }
  }
  for (size_t k = 1; k <= count; ++k) {
    std::string temporary = NewTemporaryFile(directory, "." + names[k - 1] + ".", &why);
    if (temporary.empty()) {
      Fail(WriteFailed,
           "cannot create an image in '%s': %s; name a writable directory with "
           "--images",
           directory.c_str(), why.c_str());
    }
    temporaries.push_back(temporary);
    MakeImage(tools, temporary, format, plan, k);
    Say("%s, verified: %s", FloppyLine(plan, format, k).c_str(), names[k - 1].c_str());
  }
  for (size_t k = 1; k <= count; ++k) {
    if (!RenameTemporary(temporaries[k - 1], finals[k - 1], &why)) {
      Fail(WriteFailed,
           "cannot name the image of floppy %zu '%s': %s; make room or fix the "
           "permissions of '%s' and run floppack-write again",
           k, finals[k - 1].c_str(), why.c_str(), directory.c_str());
    }
  }
  Say("Wrote %zu %s floppy images to '%s'.", count, format.Name, options.Images.c_str());
  std::exit(Written);
}

[[noreturn]] void WriteDevices(const WriterOptions& options, const Mtools& tools,
                               const FloppyFormat& format, const WritePlan& plan) {
  size_t count = plan.Floppies.size();
  std::string why;
  for (size_t k = 1; k <= count; ++k) {
    std::string image = NewTemporaryFile(TemporaryDirectory(), "floppack-write-", &why);
    if (image.empty()) {
      Fail(WriteFailed,
           "cannot create a temporary image in '%s': %s; set TMPDIR to a writable "
           "directory",
           TemporaryDirectory().c_str(), why.c_str());
    }
    MakeImage(tools, image, format, plan, k);
    if (!WriteFloppy(options.Device, image, k, count)) {
      Fail(AnswersEnded,
           "the answers ended before floppy %zu of %zu was written (%zu written); "
           "run floppack-write again and answer each prompt",
           k, count, k - 1);
    }
    RemoveTemporary(image);
    Say("%s, written to '%s' and verified", FloppyLine(plan, format, k).c_str(),
        options.Device.c_str());
  }
  Say("Wrote %zu %s floppies.", count, format.Name);
  std::exit(Written);
}

// Notes each sentence, the first NotesShown of them, then how many more there are.
void NoteAll(const std::vector<std::string>& sentences) {
  for (size_t i = 0; i < sentences.size() && i < NotesShown; ++i) Note("%s", sentences[i].c_str());
  if (sentences.size() > NotesShown) Note("... and %zu more", sentences.size() - NotesShown);
}

const FloppyFormat& ChooseFormat(const WriterOptions& options, const LogPlan& log) {
  if (!options.Format.empty()) return *FindFloppyFormat(options.Format.c_str());
  const FloppyFormat* format = MatchingFormat(log.ClusterSize, log.ClustersPerDisk);
  if (format == nullptr) {
    Fail(PlanUnwritable,
         "the Log '%s' plans floppies of %u clusters of %u bytes, which is none "
         "of the formats 160K 180K 320K 360K 720K 1.2M 1.44M 2.88M; name the format to write "
         "with --format",
         options.Log.c_str(), static_cast<unsigned>(log.ClustersPerDisk),
         static_cast<unsigned>(log.ClusterSize));
  }
  return *format;
}

// What the run needs besides the Log, before the Log is read: mtools, the device, the base.
Mtools CheckSurroundings(const WriterOptions& options) {
  Mtools tools;
  std::string problem;
  if (!FindMtools(&tools, &problem)) {
    Fail(MtoolsMissing,
         "cannot find '%s' on the PATH: mtools is not installed; install it with "
         "'apt-get install mtools'",
         problem.c_str());
  }
  if (!options.Device.empty()) {
    if (options.Log == "-" && !HasTerminal()) {
      Fail(UsageWrong,
           "the Log comes from standard input, and without a terminal so would the "
           "answers to the prompts of --device; name the Log file instead of '-'");
    }
    if (!CheckDevice(options.Device, &problem)) {
      Fail(UsageWrong, "cannot write floppies to '%s': %s; name the floppy drive with --device",
           options.Device.c_str(), problem.c_str());
    }
  }
  if (!options.Base.empty() && !IsDirectory(options.Base)) {
    Fail(UsageWrong, "'%s' is not a directory; name the directory floppack ran in with --base",
         options.Base.c_str());
  }
  return tools;
}

LogPlan ReadLog(const WriterOptions& options) {
  std::string text, problem;
  bool read = options.Log == "-" ? ReadStandardInput(&text, &problem)
                                 : ReadWholeFile(options.Log, &text, &problem);
  if (!read) {
    Fail(LogUnusable, "cannot read the Log '%s': %s; name the Log file that floppack wrote",
         options.Log.c_str(), problem.c_str());
  }
  LogPlan log;
  if (!ParseLog(text, &log, &problem)) {
    Fail(LogUnusable, "the Log '%s' %s", options.Log.c_str(), problem.c_str());
  }
  return log;
}

// The physical checks of every floppy on the format, and of the names the images will take.
void CheckPlan(const WriterOptions& options, const FloppyFormat& format, const WritePlan& plan) {
  std::vector<std::string> notes = CheckFloppies(plan, format);
  if (!notes.empty()) {
    NoteAll(notes);
    Fail(PlanUnwritable,
         "the plan of the Log '%s' cannot be written on %s floppies (%zu %s); "
         "nothing was written; plan again so that no floppy holds more than the format does, or "
         "rename the files named",
         options.Log.c_str(), format.Name, notes.size(),
         notes.size() == 1 ? "problem" : "problems");
  }
  if (options.Indexed && plan.Floppies.size() > MaxIndexedImages) {
    Fail(PlanUnwritable,
         "the Log '%s' plans %zu floppies, more than the %zu indexed names "
         "DSKA0000.IMG to DSKA9999.IMG; leave out --indexed",
         options.Log.c_str(), plan.Floppies.size(), MaxIndexedImages);
  }
}

}  // namespace

bool ReadOptions(int argc, const char* const* argv, WriterOptions* options, std::string* problem) {
  *options = WriterOptions{};
  bool logGiven = false, optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (!optionsEnded && std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
      bool usedNext = false;
      if (!TakeOption(options, argument, i + 1 < argc ? argv[i + 1] : nullptr, &usedNext,
                      problem)) {
        return false;
      }
      if (usedNext) ++i;
      continue;
    }
    if (logGiven) {
      *problem = Printed("'%s' is a second Log; name one Log", argument);
      return false;
    }
    if (argument[0] == '\0') {
      *problem = "the Log is named by an empty argument";
      return false;
    }
    options->Log = argument;
    logGiven = true;
  }
  if (!logGiven) {
    *problem = "no Log is named";
    return false;
  }
  if (options->Images.empty() == options->Device.empty()) {
    *problem = "name either '--images DIR' or '--device PATH'";
    return false;
  }
  if (options->Indexed && options->Images.empty()) {
    *problem = "'--indexed' names images, so it goes with '--images DIR'";
    return false;
  }
  if (!options->Format.empty() && FindFloppyFormat(options->Format.c_str()) == nullptr) {
    *problem = Printed("'%s' is not a format (160K 180K 320K 360K 720K 1.2M 1.44M 2.88M)",
                       options->Format.c_str());
    return false;
  }
  return true;
}

void WriterMain(int argc, char** argv) {
  StartHost();
  SetProgramName("floppack-write");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    SayText(WriterUsage);
    std::exit(Written);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    SayText("floppack-write " FLOPPACK_VERSION "\n");
    std::exit(Written);
  }
  WriterOptions options;
  std::string problem;
  if (!ReadOptions(argc - 1, argv + 1, &options, &problem)) {
    Fail(UsageWrong, "%s; see floppack-write --help", problem.c_str());
  }
  Mtools tools = CheckSurroundings(options);
  LogPlan log = ReadLog(options);
  WritePlan plan;
  std::vector<std::string> notes;
  if (!MatchSources(log, options.Base, &plan, &notes)) {
    NoteAll(notes);
    Fail(SourcesChanged,
         "the directories no longer match the Log '%s' (%zu %s); nothing was "
         "written; plan again with floppack, or put the files back as they were planned",
         options.Log.c_str(), notes.size(), notes.size() == 1 ? "difference" : "differences");
  }
  const FloppyFormat& format = ChooseFormat(options, log);
  CheckPlan(options, format, plan);
  if (!options.Images.empty()) WriteImages(options, tools, format, plan);
  WriteDevices(options, tools, format, plan);
}
