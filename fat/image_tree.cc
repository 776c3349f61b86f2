#include "fat/image_tree.h"

#include <algorithm>

#include "fat/long_names.h"

std::string EntryPath(const std::string& folder, const std::string& shortName) {
  return (folder == "\\" ? folder : folder + "\\") + shortName;
}

namespace {

struct NameKey {
  std::u16string Key;
  size_t Entry;
  bool Long;
};

std::string Shown(const FatNode& node, bool longName) {
  return longName ? "long name '" + node.LongName + "' of '" + node.ShortName + "'"
                  : "'" + node.ShortName + "'";
}

}  // namespace

bool NamesApart(const std::vector<FatNode>& entries, const std::string& folder, std::string* why) {
  std::vector<NameKey> keys;
  keys.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    // Short names are stored in capitals, so they compare as they are.
    keys.push_back(
        {std::u16string(entries[i].ShortName.begin(), entries[i].ShortName.end()), i, false});
    if (!entries[i].LongName.empty()) {
      keys.push_back({LongNameKey(LongNameUnits(entries[i].LongName)), i, true});
    }
  }
  std::sort(keys.begin(), keys.end(), [](const NameKey& a, const NameKey& b) {
    if (a.Long != b.Long) return a.Long < b.Long;
    if (a.Key != b.Key) return a.Key < b.Key;
    return a.Entry < b.Entry;
  });
  for (size_t i = 1; i < keys.size(); ++i) {
    const NameKey& a = keys[i - 1];
    const NameKey& b = keys[i];
    if (a.Long != b.Long || a.Key != b.Key) continue;
    const char* place = folder == "\\" ? "the root directory" : "folder ";
    *why = Shown(entries[a.Entry], a.Long) + " and " + Shown(entries[b.Entry], b.Long) + " in " +
           place + (folder == "\\" ? "" : "'" + folder + "'") +
           (a.Long ? " are the same long name" : " are the same short name");
    return false;
  }
  return true;
}
