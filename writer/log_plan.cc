/*
 * Turns the text of a floppack Log into a LogPlan, or into the rest of a sentence saying why it
 * was refused. The text is split into views of its lines, and one Reader walks them by index,
 * moving on when a line is accepted. ParseLog reads the settings header, the layout lines and the
 * report in that order, because clusters per floppy and the layout decide how later lines are
 * judged. Folder lines stand before the report but are kept aside until the number of floppies is
 * known. The first step that fails sets the problem and ends the parse.
 */
#include "writer/log_plan.h"

#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "driver/log_format.h"
#include "fat/dos_names.h"
#include "fat/volume_marks.h"
#include "writer/text.h"

namespace {

using Text = std::string_view;

// Closing clause shared by several messages; it follows a semicolon there, hence no capital and no
// full stop.
constexpr const char* UseWholeLog = "use the Log exactly as floppack wrote it";

// The Items are views into the text given to SplitLines, so that string must outlive them and stay
// unchanged.
struct Lines {
  std::vector<Text> Items;  // without their line ends
  bool Unfinished;          // the text goes on after its last line end
};

Lines SplitLines(const std::string& text) {
  Lines lines{{}, false};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.Unfinished = true;
      break;
    }
    size_t length = end - start;
    // One carriage return is dropped, so CR LF and LF Logs read the same. The length test keeps
    // text[end - 1] inside the line; for an empty first line it would lie before the text.
    if (length > 0 && text[end - 1] == '\r') --length;
    lines.Items.push_back(Text(text).substr(start, length));
    start = end + 1;
  }
  return lines;
}

// A line as a message shows it: control characters escaped, long ones cut.
std::string Quote(Text line) {
  constexpr size_t Shown = 72;
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // The limit is tested before a character is added, so an escape is never split: 71 characters
    // plus "\x01" make 75, and the dots bring the longest result to 78.
    if (out.size() >= Shown) {
      out += "...";
      break;
    }
    // Where char is signed, bytes from 128 up would be negative and pass the c < 32 test; as
    // unsigned they are copied unescaped.
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\t') {
      out += "\\t";
    } else if (c < 32 || c == 127) {
      out += Printed("\\x%02X", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A label as a message names its line: quoted, a tab shown as \t.
std::string Label(Text label) { return "'" + Quote(label) + "'"; }

// A label's line as a message names it in prose, without the tab after the label.
std::string LineName(Text label) {
  if (!label.empty() && label.back() == '\t') label.remove_suffix(1);
  return "'" + std::string(label) + "' line";
}

// On failure the line is left as it was. A chain of Take calls may still fail halfway with part of
// the line gone, so callers work on a copy of the view and the stored line stays whole for
// messages.
bool TakePrefix(Text* line, Text prefix) {
  if (line->substr(0, prefix.size()) != prefix) return false;
  line->remove_prefix(prefix.size());
  return true;
}

// The size test comes first because line->size() - suffix.size() would wrap around for a line
// shorter than the suffix.
bool TakeSuffix(Text* line, Text suffix) {
  if (line->size() < suffix.size() || line->substr(line->size() - suffix.size()) != suffix) {
    return false;
  }
  line->remove_suffix(suffix.size());
  return true;
}

// Decimal digits only, at most `max`.
bool ReadNumber(Text text, uint64_t max, uint64_t* value) {
  // Ten digits reach at most 9,999,999,999, so the sum below cannot overflow 64 bits before it is
  // compared with max. Leading zeros are accepted within that length: "0042" is 42.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  *value = v;
  return true;
}

// Takes the leading digits of `line` as a number of at most `max`.
bool TakeNumber(Text* line, uint64_t max, uint64_t* value) {
  size_t n = 0;
  while (n < line->size() && (*line)[n] >= '0' && (*line)[n] <= '9') ++n;
  // A line that begins with no digit gives an empty text here, which ReadNumber refuses. The
  // digits are removed only after the number has passed, so "70000 x" with a max of 65535 keeps
  // its digits.
  if (!ReadNumber(line->substr(0, n), max, value)) return false;
  line->remove_prefix(n);
  return true;
}

// Tests the form only, not the ranges: "99:99:99.99" passes as well.
bool IsStamp(Text text) {
  if (text.size() != StampLength) return false;
  for (size_t i = 0; i < StampLength; ++i) {
    // '0' stands for any digit; positions 2 and 5 must hold a colon and position 8 a full stop, as
    // in "12:34:56.78".
    char expected = i == 2 || i == 5 ? ':' : i == 8 ? '.' : '0';
    if (expected == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != expected) return false;
  }
  return true;
}

bool ReadTitleLine(Text line, Text* title, uint64_t* floppies) {
  if (!TakePrefix(&line, TitleStart) || !TakeSuffix(&line, FloppiesEnd)) return false;
  // The search runs from the end, so a title that itself contains the OrderingNeeds words stays
  // whole. An empty title (at == 0) is refused.
  size_t at = line.rfind(OrderingNeeds);
  if (at == Text::npos || at == 0) return false;
  *title = line.substr(0, at);
  return ReadNumber(line.substr(at + Text(OrderingNeeds).size()), 65535, floppies);
}

// The score is checked for form and range and then dropped; this line serves to confirm that the
// line before it is a report's title.
bool IsScoreLine(Text line) {
  uint64_t score;
  return TakePrefix(&line, ScoreLabel) && ReadNumber(line, 1000000, &score);
}

// "Runtime error NNN at SSSS:OOOO." anywhere in the text: floppack stopped there.
bool FindRunError(const std::string& text, std::string* message) {
  // The search resumes one character after a match of the wrong form, so an earlier mention of
  // these words does not hide a real error further on.
  for (size_t at = text.find("Runtime error "); at != std::string::npos;
       at = text.find("Runtime error ", at + 1)) {
    Text rest = Text(text).substr(at);
    if (rest.size() < 31) continue;
    bool form = true;
    // Positions 0 to 13 were matched by the search. Then come three digits (14-16), " at "
    // (17-20), four hex digits (21-24), a colon (25), four hex digits (26-29) and a full stop
    // (30), 31 characters in all. Hex letters must be capitals.
    for (size_t i = 14; i < 31; ++i) {
      char c = rest[i];
      bool digit = c >= '0' && c <= '9';
      bool hex = digit || (c >= 'A' && c <= 'F');
      if (i < 17) {
        form = form && digit;
      } else if (i < 21) {
        form = form && c == " at "[i - 17];
      } else if (i == 25) {
        form = form && c == ':';
      } else if (i == 30) {
        form = form && c == '.';
      } else {
        form = form && hex;
      }
    }
    if (form) {
      *message = std::string(rest.substr(0, 31));
      return true;
    }
  }
  return false;
}

// A cursor over the lines. The three failure methods set Problem and return false, so a caller can
// end with "return r->Wrong(...)". Next must still be at the refused line at that moment, as the
// messages take their line number and text from it.
struct Reader {
  const Lines& In;
  size_t Next;  // index of the next line
  std::string* Problem;

  bool AtEnd() const { return Next >= In.Items.size(); }
  size_t LineNumber() const { return Next + 1; }

  bool CutShort(const char* where) {
    *Problem = Printed(
        "is cut short: it ends %s line %zu, %s; use the whole Log of a run that "
        "ran to its end",
        In.Unfinished ? "inside" : "after", In.Unfinished ? Next + 1 : Next, where);
    return false;
  }

  // Reads Items[Next], so it must not be called at the end of the lines; callers test AtEnd first.
  bool Wrong(const std::string& expected) {
    *Problem = Printed("is not a floppack Log: line %zu should be %s, but reads '%s'; %s", Next + 1,
                       expected.c_str(), Quote(In.Items[Next]).c_str(), UseWholeLog);
    return false;
  }

  bool Inconsistent(const std::string& what) {
    *Problem = "does not agree with itself: " + what + "; " + UseWholeLog;
    return false;
  }

  // The next line with `prefix` taken off, into `rest`.
  bool Expect(Text prefix, const char* where, const std::string& expected, Text* rest) {
    // Next is not advanced here: the caller still has to judge the rest and, if it refuses that,
    // needs Wrong to quote this line. Callers step on themselves once the value is accepted.
    if (AtEnd()) return CutShort(where);
    Text line = In.Items[Next];
    if (!TakePrefix(&line, prefix)) return Wrong(expected);
    *rest = line;
    return true;
  }

  bool ExpectEmpty(const char* where) {
    if (AtEnd()) return CutShort(where);
    if (!In.Items[Next].empty()) return Wrong("empty");
    ++Next;
    return true;
  }
};

// The size limits count characters after the label, both ends included. A minimum of 0 lets a
// setting be empty, as InitPath and InitMask may be.
bool ReadTextSetting(Reader* r, Text label, size_t minimum, size_t maximum, std::string* value) {
  std::string expected = Label(label) + " and the setting";
  Text rest;
  if (!r->Expect(label, "in its settings header", expected, &rest)) return false;
  if (rest.size() < minimum || rest.size() > maximum) return r->Wrong(expected);
  *value = std::string(rest);
  ++r->Next;
  return true;
}

// The upper limit of 65535 makes the narrowing to uint16_t exact. The value is stored only after
// it has passed, and Next then moves on.
bool ReadNumberSetting(Reader* r, Text label, uint64_t minimum, uint16_t* value) {
  std::string expected = Label(label) + " and a number";
  Text rest;
  uint64_t v;
  if (!r->Expect(label, "in its settings header", expected, &rest)) return false;
  if (!ReadNumber(rest, 65535, &v) || v < minimum) return r->Wrong(expected);
  *value = static_cast<uint16_t>(v);
  ++r->Next;
  return true;
}

bool ReadHeader(Reader* r, LogPlan* plan, uint64_t* totalClusters, uint64_t* totalFiles) {
  const char* header = "in its settings header";
  const std::string startLine = Label(StartTimeLabel) + " and a time";
  Text rest;
  if (!r->Expect(StartTimeLabel, header, startLine, &rest)) return false;
  if (!IsStamp(rest)) return r->Wrong(startLine);
  plan->StartStamp = std::string(rest);
  ++r->Next;
  // The paths are used whole: a planner that cuts them would plan other files than it names.
  if (!ReadTextSetting(r, MainPathLabel, 1, SIZE_MAX, &plan->MainPath) ||
      !ReadTextSetting(r, InitPathLabel, 0, SIZE_MAX, &plan->InitPath) || !r->ExpectEmpty(header) ||
      !ReadTextSetting(r, MainMaskLabel, 1, MaxMaskLength, &plan->MainMask) ||
      !ReadTextSetting(r, InitMaskLabel, 0, MaxMaskLength, &plan->InitMask) ||
      !r->ExpectEmpty(header) || !ReadNumberSetting(r, ClusterSizeLabel, 1, &plan->ClusterSize) ||
      !ReadNumberSetting(r, ClustersPerDiskLabel, 1, &plan->ClustersPerDisk)) {
    return false;
  }
  if (!ReadNumberSetting(r, InitClustersLabel, 0, &plan->InitClusters)) return false;
  // ReadNumberSetting has already stepped past the line, so Next goes back by one before Wrong
  // quotes it. A first floppy with more room than ClustersPerDisk is refused here because
  // ReadFloppy takes InitClusters as its limit.
  if (plan->InitClusters > plan->ClustersPerDisk) {
    --r->Next;
    return r->Wrong(Label(InitClustersLabel) + " and a number of at most ClustersPerDisk");
  }
  // Without initial files nothing has taken room on floppy 1, so its room must be that of a whole
  // floppy: with 354 clusters per disk, InitClusters must be 354 too.
  if (plan->InitPath.empty() && plan->InitClusters != plan->ClustersPerDisk) {
    --r->Next;
    return r->Wrong(Label(InitClustersLabel) + " and ClustersPerDisk, as InitPath is empty");
  }
  if (!r->ExpectEmpty(header)) return false;
  const std::string summary = std::string("the summary line 'T") + SummaryClusters + "N" +
                              SummaryFiles + "F" + SummaryEnd + "'";
  if (r->AtEnd()) return r->CutShort("before its summary line");
  Text line = r->In.Items[r->Next];
  uint64_t optimal;
  // All parts are taken from a copy of the view, so the message can still show the whole line. The
  // last number is checked for form and range but not kept.
  if (!TakeNumber(&line, 0x7FFFFFFF, totalClusters) || !TakePrefix(&line, SummaryClusters) ||
      !TakeNumber(&line, 65535, totalFiles) || !TakePrefix(&line, SummaryFiles) ||
      !TakeNumber(&line, 65535, &optimal) || line != SummaryEnd) {
    return r->Wrong(summary);
  }
  ++r->Next;
  return r->ExpectEmpty("after its summary line");
}

bool StartsWith(Text line, Text prefix) { return line.substr(0, prefix.size()) == prefix; }

// One of floppack-best's layout lines: `label` and one of `forms`; which one, into `chosen`.
bool ReadChoice(Reader* r, Text label, const char* const* forms, size_t count, size_t* chosen) {
  std::string expected = Label(label) + " and ";
  for (size_t i = 0; i < count; ++i) {
    expected += std::string(i == 0 ? "" : " or ") + "'" + forms[i] + "'";
  }
  Text rest;
  if (!r->Expect(label, "in its layout lines", expected, &rest)) return false;
  // The whole rest must equal a form; a form followed by further text is refused.
  for (size_t i = 0; i < count; ++i) {
    if (rest == forms[i]) {
      *chosen = i;
      ++r->Next;
      return true;
    }
  }
  return r->Wrong(expected);
}

// A name of the report or of a left-out line: a DOS name, or in a tree a DOS path below
// MainPath, valid DOS names joined by "\".
bool IsPlannedName(Text name, bool tree) {
  if (!tree) return IsValidShortName(name.data(), name.size());
  for (;;) {
    // Checks one name per turn: "UTILS\MAPS\LEVEL1.MAP" is tested as UTILS, then MAPS, then
    // LEVEL1.MAP, and a single invalid part refuses the path.
    size_t separator = name.find(PathSeparator);
    if (!IsValidShortName(name.data(), separator == Text::npos ? name.size() : separator)) {
      return false;
    }
    if (separator == Text::npos) return true;
    name.remove_prefix(separator + 1);
  }
}

// The left-out lines right after the root-directory line, each of more clusters than a floppy has.
bool ReadLeftOut(Reader* r, LogPlan* plan) {
  const std::string leftOut = std::string("'") + LeftOutLabel + "NAME" + LeftOutClusters + "C" +
                              LeftOutEnd + "', the name " +
                              (plan->Layout == LogLayout::Tree ? "a DOS path" : "a DOS name");
  // There may be no such line at all. The first line that does not start with the label ends the
  // list and is left for the later steps.
  while (!r->AtEnd() && StartsWith(r->In.Items[r->Next], LeftOutLabel)) {
    Text line = r->In.Items[r->Next];
    TakePrefix(&line, LeftOutLabel);
    size_t open = line.rfind(LeftOutClusters);
    uint64_t clusters = 0;
    if (open == Text::npos ||
        !IsPlannedName(line.substr(0, open), plan->Layout == LogLayout::Tree)) {
      return r->Wrong(leftOut);
    }
    Text name = line.substr(0, open);
    line.remove_prefix(open + Text(LeftOutClusters).size());
    // UINT64_MAX sets no limit of its own; the ten digits that ReadNumber allows are the bound.
    if (!TakeNumber(&line, UINT64_MAX, &clusters) || line != LeftOutEnd) {
      return r->Wrong(leftOut);
    }
    // The name is passed along with the count because in a tree the folders of the path need
    // clusters too. A file that would fit must not be listed as left out, or it would go unwritten
    // without cause.
    if (!LargerThanFloppy(clusters, name.data(), name.size(), plan->ClustersPerDisk)) {
      bool folders = name.find('\\') != Text::npos;
      return r->Inconsistent(Printed(
          "line %zu leaves out '%.*s' as larger than a floppy, and "
          "its %llu clusters fit the %u of one%s",
          r->LineNumber(), static_cast<int>(name.size()), name.data(),
          static_cast<unsigned long long>(clusters), static_cast<unsigned>(plan->ClustersPerDisk),
          folders ? " with the folders of its path" : ""));
    }
    plan->LeftOut.push_back(LeftOutFile{std::string(name), clusters});
    ++r->Next;
  }
  return true;
}

// floppack-best's three lines on how its floppies lie, right after the summary line's empty line,
// and the files it left out. A Log without them (floppack's) states no layout: no root limit,
// short names only.
bool ReadLayout(Reader* r, LogPlan* plan) {
  // The defaults are set before the first test, so a Log without layout lines leaves with a
  // complete plan. A Log that has the layout line must have the names line and the root line as
  // well.
  plan->Layout = LogLayout::Unstated;
  plan->LongNames = false;
  plan->RootEntries = NoRootLimit;
  if (r->AtEnd() || !StartsWith(r->In.Items[r->Next], LayoutLabel)) return true;
  const char* layouts[] = {LayoutFolders, LayoutRootOnly, LayoutTree};
  // Runs parallel to layouts: the index ReadChoice finds in one picks the value from the other, so
  // both must keep the same order.
  const LogLayout stated[] = {LogLayout::Folders, LogLayout::RootOnly, LogLayout::Tree};
  const char* names[] = {NamesShort, NamesLong};
  size_t layout = 0, naming = 0;
  if (!ReadChoice(r, LayoutLabel, layouts, 3, &layout) ||
      !ReadChoice(r, NamesLabel, names, 2, &naming)) {
    return false;
  }
  plan->Layout = stated[layout];
  plan->LongNames = naming == 1;
  const std::string rootLine =
      Label(RootLabel) + " and 'N" + RootEntriesEnd + "' or '" + RootUnlimited + "'";
  Text rest;
  if (!r->Expect(RootLabel, "in its layout lines", rootLine, &rest)) return false;
  uint64_t entries = 0;
  // An unlimited root keeps the NoRootLimit set above. A stated count must be 1 to 65535; 0 is
  // refused, as such a root could hold nothing.
  if (rest != RootUnlimited) {
    if (!TakeNumber(&rest, 65535, &entries) || entries == 0 || rest != RootEntriesEnd) {
      return r->Wrong(rootLine);
    }
    plan->RootEntries = static_cast<uint32_t>(entries);
  }
  ++r->Next;
  return ReadLeftOut(r, plan);
}

// A folder line, "Folder of floppy K: NAME, C clusters.", read before the report is.
struct FolderLine {
  size_t Line;  // its index
  uint64_t Floppy;
  PlannedFolder Folder;
};

// The floppy number must be greater than `after`, the number on the previous folder line. As that
// starts at 0, floppy 0 is refused, and so are repeated or falling numbers.
bool ReadFolderLine(Text line, uint64_t after, FolderLine* out) {
  uint64_t clusters;
  if (!TakePrefix(&line, FolderStart) || !TakeNumber(&line, 65535, &out->Floppy) ||
      out->Floppy <= after || !TakePrefix(&line, FolderNameSeparator)) {
    return false;
  }
  size_t comma = line.find(FolderClustersSeparator);
  if (comma == Text::npos || !IsValidShortName(line.data(), comma)) return false;
  std::string name(line.substr(0, comma));
  // The name is stored in capitals whatever the line holds: "utils" becomes "UTILS".
  for (char& c : name) c = UpperAscii(c);
  line.remove_prefix(comma);
  if (!TakePrefix(&line, FolderClustersSeparator) || !TakeNumber(&line, 65535, &clusters) ||
      clusters == 0 || line != FolderEnd) {
    return false;
  }
  out->Folder = PlannedFolder{name, static_cast<uint32_t>(clusters)};
  return true;
}

// The folder lines right after floppack-best's result line, which every Log with layout lines
// has before its report (at line index `report`).
bool ReadFolderLines(Reader* r, size_t from, size_t report, const LogPlan& plan,
                     std::vector<FolderLine>* folders) {
  // A Log without layout lines has no folder lines to look for, and needs no result line either.
  if (plan.Layout == LogLayout::Unstated) return true;
  size_t line = from;
  // Lines between the layout lines and the result line are passed over unread. The search stops at
  // the report, so lines inside it cannot be taken for a result.
  while (line < report && !StartsWith(r->In.Items[line], ProvedLabel) &&
         !StartsWith(r->In.Items[line], NotProvedLabel)) {
    ++line;
  }
  if (line == report) {
    *r->Problem = Printed(
        "is not a floppack Log: it states its layout (line %zu) but has no result line ('%s...' "
        "or '%s...') before its report; %s",
        from - 2, ProvedLabel, NotProvedLabel, UseWholeLog);
    return false;
  }
  const std::string folderLine = std::string("'") + FolderStart + "K" + FolderNameSeparator +
                                 "NAME" + FolderClustersSeparator + "C" + FolderEnd +
                                 "' of a later floppy than the line before";
  uint64_t last = 0;
  // Folder lines must follow the result line without a gap; the first other line ends them. The
  // rest, up to the report, is ignored.
  for (++line; line < report && StartsWith(r->In.Items[line], FolderStart); ++line) {
    FolderLine folder{line, 0, {}};
    if (!ReadFolderLine(r->In.Items[line], last, &folder)) {
      // Next stands at the report here, so it is moved to the refused line for Wrong to number and
      // quote.
      r->Next = line;
      return r->Wrong(folderLine);
    }
    // Even a well-formed folder line contradicts a layout other than Folders, and a plan holding
    // both would be ambiguous.
    if (plan.Layout != LogLayout::Folders) {
      r->Next = line;
      return r->Wrong(std::string("no folder line, as its layout is '") +
                      (plan.Layout == LogLayout::Tree ? LayoutTree : LayoutRootOnly) + "'");
    }
    last = folder.Floppy;
    folders->push_back(folder);
  }
  // ReadReport starts from Next, so it must be at the title line when this returns true.
  r->Next = report;
  return true;
}

// Runs after ReadReport, since the folder lines were read before the number of floppies was known.
bool PlaceFolders(Reader* r, const std::vector<FolderLine>& lines, LogPlan* plan) {
  // Gives each floppy an entry, so Folders and Floppies share their indexes. A floppy without a
  // folder line keeps the empty name and 0 clusters.
  plan->Folders.assign(plan->Floppies.size(), PlannedFolder{"", 0});
  for (const FolderLine& line : lines) {
    if (line.Floppy > plan->Floppies.size()) {
      return r->Inconsistent(Printed(
          "line %zu gives floppy %llu a folder, and its report plans %zu "
          "floppies",
          line.Line + 1, static_cast<unsigned long long>(line.Floppy), plan->Floppies.size()));
    }
    // The number is at least 1, as ReadFolderLine refuses 0, so the index cannot wrap: floppy 1
    // goes to entry 0.
    plan->Folders[line.Floppy - 1] = line.Folder;
  }
  return true;
}

// The report begins at the last title line that a score line follows: whatever a planner writes
// before it (generation lines, lines of its own) is passed over.
bool FindReport(Reader* r) {
  size_t found = 0;
  // The loop goes on after a match, so a later report replaces an earlier one. It stops one line
  // before the end because each title needs the line after it.
  for (size_t i = r->Next; i + 1 < r->In.Items.size(); ++i) {
    Text title;
    uint64_t floppies;
    if (ReadTitleLine(r->In.Items[i], &title, &floppies) && IsScoreLine(r->In.Items[i + 1])) {
      found = i;
    }
  }
  // Index 0 can mean "none": the header has taken the first lines, so the search never starts
  // there.
  if (found == 0) {
    const std::vector<Text>& items = r->In.Items;
    Text last = items.empty() ? Text() : items.back();
    // A whole last line with the stop time shows a run that ended without a report. With any other
    // ending the Log is taken as cut short.
    if (!r->In.Unfinished && TakePrefix(&last, StopTimeLabel)) {
      *r->Problem = std::string("holds no report (no line '") + TitleStart + "..." + OrderingNeeds +
                    "N" + FloppiesEnd + "' followed by '" + ScoreLabel +
                    "S'); use the Log of a floppack run that ran to its end";
      return false;
    }
    // CutShort names the place from Next, which must therefore be the number of whole lines.
    r->Next = items.size();
    return r->CutShort("before its report");
  }
  r->Next = found;
  return true;
}

// Reads a header line, as many file lines as it announces, a sum line and an empty line. Floppies
// must be numbered 1, 2, 3 and so on: `k` is the number expected here.
bool ReadFloppy(Reader* r, size_t k, const LogPlan& plan, std::vector<PlannedFile>* files) {
  std::string where = Printed("in the report of floppy %zu", k);
  std::string header = Printed("'%s%zu%sN%s'", FloppyStart, k, FloppyFiles, FilesEnd);
  if (r->AtEnd()) return r->CutShort(where.c_str());
  Text line = r->In.Items[r->Next];
  uint64_t number, count;
  if (!TakePrefix(&line, FloppyStart) || !TakeNumber(&line, 65535, &number) || number != k ||
      !TakePrefix(&line, FloppyFiles) || !TakeNumber(&line, 65535, &count) || line != FilesEnd) {
    return r->Wrong(header);
  }
  ++r->Next;
  bool tree = plan.Layout == LogLayout::Tree;
  const std::string fileLine =
      tree ? Printed(
                 "a file line: a tab, a DOS path in a name field of %zu characters or whole, "
                 "'%s' and clusters",
                 NameFieldWidth, FileClusters)
           : Printed("a file line: a tab, a name field of %zu characters, '%s' and clusters",
                     NameFieldWidth, FileClusters);
  uint64_t sum = 0;
  for (uint64_t j = 0; j < count; ++j) {
    if (r->AtEnd()) return r->CutShort(where.c_str());
    line = r->In.Items[r->Next];
    uint64_t clusters;
    // DOS names hold no ':', so the name ends at the first one; a path longer than the field
    // stands whole.
    size_t end = TakePrefix(&line, FileIndent) ? line.find(FileClusters) : Text::npos;
    // The name field must reach its full width, since shorter names are padded with spaces; only
    // in a tree may it be longer. A line without the indent has end at npos and is refused too.
    // Each file needs 1 to ClustersPerDisk clusters.
    if (end == Text::npos || end < NameFieldWidth || (end > NameFieldWidth && !tree) ||
        !ReadNumber(line.substr(end + Text(FileClusters).size()), plan.ClustersPerDisk,
                    &clusters) ||
        clusters == 0) {
      return r->Wrong(fileLine);
    }
    Text name = line.substr(0, end);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!IsPlannedName(name, tree)) return r->Wrong(fileLine);
    files->push_back(PlannedFile{std::string(name), static_cast<uint16_t>(clusters)});
    sum += clusters;
    ++r->Next;
  }
  if (r->AtEnd()) return r->CutShort(where.c_str());
  line = r->In.Items[r->Next];
  uint64_t said, percentage;
  // The limit for the sum is wide enough for the largest report: 65535 files of 65535 clusters
  // make 4,294,836,225, below 0xFFFFFFFF. The percentage is checked to be at most 100 but not
  // compared with the sum.
  if (!TakeNumber(&line, 0xFFFFFFFF, &said) || !TakePrefix(&line, SumPercent) ||
      !TakeNumber(&line, 100, &percentage) || line != SumEnd) {
    return r->Wrong(count == 0
                        ? std::string("the floppy's sum line 'N") + SumPercent + "P" + SumEnd + "'"
                        : "another file line or the floppy's sum line");
  }
  // A changed, lost or added cluster count shows up here: files of 10 and 20 clusters need a sum
  // line of 30.
  if (said != sum) {
    return r->Inconsistent(
        Printed("the files of floppy %zu add up to %llu clusters, and line %zu "
                "says %llu",
                k, static_cast<unsigned long long>(sum), r->LineNumber(),
                static_cast<unsigned long long>(said)));
  }
  // A floppy planned fuller than its room cannot be written, whatever the medium in the drive.
  const bool first = k == 1;
  // Floppy 1 may already carry initial files, so its limit is InitClusters. If that is 0, it can
  // list no files, since each takes at least one cluster.
  const uint64_t room = first ? plan.InitClusters : plan.ClustersPerDisk;
  if (sum > room) {
    return r->Inconsistent(Printed("floppy %zu holds %llu clusters, more than the %llu of its %s",
                                   k, static_cast<unsigned long long>(sum),
                                   static_cast<unsigned long long>(room),
                                   first ? "InitClusters" : "ClustersPerDisk"));
  }
  ++r->Next;
  return r->ExpectEmpty(where.c_str());
}

bool ReadReport(Reader* r, LogPlan* plan) {
  Text title;
  uint64_t floppies;
  // The result needs no test: FindReport stopped at this line because the same call succeeded on
  // it. The title is a view into the Log's text and stays valid for the closing line below.
  ReadTitleLine(r->In.Items[r->Next], &title, &floppies);
  plan->Title = std::string(title);
  r->Next += 2;  // the title and score lines, found by FindReport
  if (floppies == 0) {
    // Steps back over the score line, so that the message quotes the title line with its count of
    // 0.
    r->Next -= 2;
    return r->Wrong("a title line of at least 1 floppy");
  }
  plan->Floppies.resize(floppies);
  for (size_t k = 1; k <= floppies; ++k) {
    if (!ReadFloppy(r, k, *plan, &plan->Floppies[k - 1])) return false;
  }
  const char* closing = "before its closing lines";
  if (r->AtEnd()) return r->CutShort(closing);
  Text line = r->In.Items[r->Next];
  uint64_t again, optimal;
  // The closing line must repeat the title and the floppy count, which ties it to this report. The
  // optimal count is checked for form and range only.
  if (!TakePrefix(&line, ClosingStart) || !TakePrefix(&line, title) ||
      !TakePrefix(&line, OrderingNeeds) || !TakeNumber(&line, 65535, &again) || again != floppies ||
      !TakePrefix(&line, ClosingOptimal) || !ReadNumber(line, 65535, &optimal)) {
    return r->Wrong(std::string("the report's last line, '") + ClosingStart + "..." +
                    OrderingNeeds + "N" + ClosingOptimal +
                    "B', with the title and count of its first line");
  }
  ++r->Next;
  if (!r->ExpectEmpty(closing)) return false;
  const std::string startAgain = Label(StartTimeLabel) + " and the start time of line 1";
  Text rest;
  if (!r->Expect(StartTimeLabel, closing, startAgain, &rest)) return false;
  if (rest != plan->StartStamp) return r->Wrong(startAgain);
  ++r->Next;
  const std::string stopLine = "its closing " + LineName(StopTimeLabel);
  const std::string stopTime = Label(StopTimeLabel) + " and a time";
  if (!r->Expect(StopTimeLabel, ("before " + stopLine).c_str(), stopTime, &rest)) return false;
  if (!IsStamp(rest)) return r->Wrong(stopTime);
  ++r->Next;
  // Even an empty line or a few characters without a line end after the stop time are refused, so
  // two Logs in one file do not pass as one.
  if (!r->AtEnd() || r->In.Unfinished) {
    *r->Problem =
        Printed("goes on after %s (line %zu); %s", stopLine.c_str(), r->Next + 1, UseWholeLog);
    return false;
  }
  return true;
}

// Compares what the report added up to with the summary line, and makes sure that no name is used
// twice.
bool CheckTotals(Reader* r, const LogPlan& plan, uint64_t totalClusters, uint64_t totalFiles) {
  std::unordered_set<std::string> seen;
  uint64_t files = 0, clusters = 0;
  for (const std::vector<PlannedFile>& floppy : plan.Floppies) {
    for (const PlannedFile& file : floppy) {
      // insert returns false in `second` for a name already in the set. Names are compared as
      // written, capitals and small letters being different.
      if (!seen.insert(file.Name).second) {
        return r->Inconsistent("its report plans '" + file.Name + "' twice");
      }
      ++files;
      clusters += file.Clusters;
    }
  }
  // Left-out files share the set, so a file cannot be both planned and left out. They are not
  // added to the two totals.
  for (const LeftOutFile& file : plan.LeftOut) {
    if (!seen.insert(file.Name).second) {
      return r->Inconsistent("it plans or leaves out '" + file.Name + "' twice");
    }
  }
  if (files != totalFiles) {
    return r->Inconsistent(Printed(
        "its report plans %llu files, and its summary line (line 12) "
        "counts %llu",
        static_cast<unsigned long long>(files), static_cast<unsigned long long>(totalFiles)));
  }
  if (clusters != totalClusters) {
    return r->Inconsistent(Printed(
        "its report plans %llu clusters, and its summary line (line "
        "12) counts %llu",
        static_cast<unsigned long long>(clusters), static_cast<unsigned long long>(totalClusters)));
  }
  return true;
}

}  // namespace

// After false, `plan` may be partly filled and must not be used. The strings it receives are
// copies, so it does not depend on `text` afterwards.
bool ParseLog(const std::string& text, LogPlan* plan, std::string* problem) {
  std::string stop;
  // Tested before anything else: a run stopped by an error also leaves an incomplete Log, and
  // would otherwise be reported as merely cut short.
  if (FindRunError(text, &stop)) {
    *problem = "ends in '" + stop +
               "': floppack stopped before its plan was complete; fix what it reported and run "
               "it again";
    return false;
  }
  Lines lines = SplitLines(text);
  // The Reader holds a reference to `lines`, which must live as long as it does.
  Reader reader{lines, 0, problem};
  *plan = LogPlan{};
  uint64_t totalClusters = 0, totalFiles = 0;
  if (lines.Items.empty() && !lines.Unfinished) {
    *problem = "is empty; name the Log that floppack wrote";
    return false;
  }
  if (!ReadHeader(&reader, plan, &totalClusters, &totalFiles) || !ReadLayout(&reader, plan)) {
    return false;
  }
  // Saved because FindReport moves Next to the title line, while the folder lines are searched
  // from here.
  size_t afterLayout = reader.Next;
  std::vector<FolderLine> folders;
  // The order matters: FindReport sets the Next that is passed on as the report's index,
  // ReadReport creates the floppies that PlaceFolders needs, and CheckTotals counts the finished
  // plan.
  if (!FindReport(&reader) ||
      !ReadFolderLines(&reader, afterLayout, reader.Next, *plan, &folders) ||
      !ReadReport(&reader, plan) || !PlaceFolders(&reader, folders, plan) ||
      !CheckTotals(&reader, *plan, totalClusters, totalFiles)) {
    return false;
  }
  // Each line is hashed without its own end and then followed by one line feed, so the same Log
  // gives the same digest with CR LF or LF. No unfinished tail can be missed, as ReadReport has
  // refused it.
  plan->Digest = PlanDigestStart;
  for (Text line : lines.Items) {
    plan->Digest = PlanDigest(plan->Digest, line.data(), line.size());
    plan->Digest = PlanDigest(plan->Digest, "\n", 1);
  }
  return true;
}
