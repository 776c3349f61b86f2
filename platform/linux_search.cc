// The DOS directory search on Linux. A search reads its directory once, in FindFirst: it lists
// the names, sorts them by their bytes, gives every name its DOS name, and examines (one stat
// each) only the entries whose DOS name matches the mask. No handle stays open between calls.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/host_output.h"
#include "platform/platform.h"

namespace {

SearchHook TheSearchHook = nullptr;

struct Found {
  size_t NameOffset;  // into Names
  DosName Dos;
  uint64_t Size;
};

struct SearchState {
  std::string Directory;  // as given, "" for the current directory
  std::vector<char> Names;
  std::vector<Found> Entries;
  size_t Next = 0;
  std::string Path;
};

void Present(SearchState* state, SearchRec* rec) {
  const Found& found = state->Entries[state->Next];
  std::memcpy(rec->Name, found.Dos.Text, sizeof rec->Name);
  rec->Size = found.Size;
  rec->HostName = state->Names.data() + found.NameOffset;
  state->Path = state->Directory + rec->HostName;
  rec->HostPath = state->Path.c_str();
}

}  // namespace

void SetSearchHook(SearchHook hook) { TheSearchHook = hook; }

bool FindFirst(const char* spec, uint8_t attr, SearchRec* rec) {
  std::memset(rec, 0, sizeof *rec);
  std::string path(spec);
  std::replace(path.begin(), path.end(), '\\', '/');
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
  if (TheSearchHook != nullptr) TheSearchHook(directory.c_str());

  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  auto* state = new SearchState;
  state->Directory = directory;
  std::vector<size_t> offsets;
  while (struct dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    offsets.push_back(state->Names.size());
    state->Names.insert(state->Names.end(), name, name + std::strlen(name) + 1);
  }
  const char* base = state->Names.data();
  std::sort(offsets.begin(), offsets.end(),
            [base](size_t a, size_t b) { return std::strcmp(base + a, base + b) < 0; });

  std::vector<const char*> names(offsets.size());
  std::vector<size_t> lengths(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    names[i] = base + offsets[i];
    lengths[i] = std::strlen(names[i]);
  }
  std::vector<DosName> dosNames(offsets.size());
  AssignDosNames(names.data(), lengths.data(), names.size(), dosNames.data());

  for (size_t i = 0; i < offsets.size(); ++i) {
    if (names[i][0] == '.' && (attr & 0x02) == 0) continue;
    if (!MatchesMask(mask.c_str(), dosNames[i].Text)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), names[i], &st, 0) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      // The Log being written: its size is not known until the run ends, and a file still
      // open shows 0 bytes in its DOS directory entry.
      uint64_t size =
          IsOpenOutputFile(st.st_dev, st.st_ino) ? 0 : static_cast<uint64_t>(st.st_size);
      state->Entries.push_back(Found{offsets[i], dosNames[i], size});
    } else if (S_ISDIR(st.st_mode) && (attr & 0x10) != 0) {
      state->Entries.push_back(Found{offsets[i], dosNames[i], 0});
    }
  }
  closedir(dir);
  if (state->Entries.empty()) {
    delete state;
    return false;
  }
  rec->State = state;
  Present(state, rec);
  return true;
}

bool FindNext(SearchRec* rec) {
  auto* state = static_cast<SearchState*>(rec->State);
  if (state == nullptr) return false;
  if (++state->Next >= state->Entries.size()) {
    delete state;
    rec->State = nullptr;
    rec->HostName = nullptr;
    rec->HostPath = nullptr;
    return false;
  }
  Present(state, rec);
  return true;
}
