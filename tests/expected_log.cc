#include "tests/expected_log.h"

ExpectedLog& ExpectedLog::Header(const std::string& stamp, const ExpectedHeader& h) {
  return Lines({
      "Start time:\t" + stamp,
      "MainPath = \t" + h.MainPath,
      "InitPath = \t" + h.InitPath,
      "",
      "MainMask = \t" + h.MainMask,
      "InitMask = \t" + h.InitMask,
      "",
      "ClusterSize     =\t" + std::to_string(h.ClusterSize),
      "ClustersPerDisk =\t" + std::to_string(h.ClustersPerDisk),
      "InitClusters    =\t" + std::to_string(h.InitClusters),
      "",
  });
}

ExpectedLog& ExpectedLog::Summary(unsigned clusters, unsigned files, unsigned optimal) {
  return Lines({std::to_string(clusters) + " clusters in " + std::to_string(files) +
                    " files: " + std::to_string(optimal) + " floppies is optimal.",
                ""});
}

ExpectedLog& ExpectedLog::Line(const std::string& text) {
  lines_.push_back(text);
  return *this;
}

ExpectedLog& ExpectedLog::Lines(const std::vector<std::string>& texts) {
  lines_.insert(lines_.end(), texts.begin(), texts.end());
  return *this;
}

ExpectedLog& ExpectedLog::Report(const std::string& title, unsigned score,
                                 const std::vector<ExpectedFloppy>& floppies, unsigned optimal) {
  const std::string count = std::to_string(floppies.size());
  Line("The " + title + " ordering needs " + count + " floppies.");
  Line("Score is " + std::to_string(score));
  for (size_t k = 0; k < floppies.size(); ++k) {
    const ExpectedFloppy& floppy = floppies[k];
    Line("Floppy " + std::to_string(k + 1) + ": " + std::to_string(floppy.Files.size()) +
         " files.");
    unsigned sum = 0;
    for (const ExpectedFile& file : floppy.Files) {
      std::string field = file.Name;  // a DOS path longer than the field stands whole
      if (field.size() < 12) field.resize(12, ' ');
      Line("\t" + field + ": " + std::to_string(file.Clusters));
      sum += file.Clusters;
    }
    Line(std::to_string(sum) + " clusters (" + std::to_string(floppy.Percent) +
         "%) used on this floppy.");
    Line("");
  }
  return Line("This " + title + " ordering needs " + count + " floppies; optimal is " +
              std::to_string(optimal));
}

ExpectedLog& ExpectedLog::Closing(const std::string& stamp) {
  return Lines({"", "Start time:\t" + stamp, "Stop time:\t" + stamp});
}

std::string ExpectedLog::Text() const { return LogText(lines_); }

std::string LogText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
