#include "fat/long_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "fat/dos_names.h"

Utf8Character NextUtf8Character(const char* text, size_t length, size_t at) {
  auto c = static_cast<unsigned char>(text[at]);
  size_t need = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : 4;
  bool valid = need < 4 && at + need < length && (need != 1 || c >= 0xC2);
  uint32_t point = need == 0 ? c : c & (0x3F >> need);
  for (size_t k = 1; valid && k <= need; ++k) {
    auto next = static_cast<unsigned char>(text[at + k]);
    valid = (next & 0xC0) == 0x80;
    point = (point << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and points past U+10FFFF are no characters.
  valid = valid && !(need == 2 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) &&
          !(need == 3 && (point < 0x10000 || point > 0x10FFFF));
  if (!valid) return Utf8Character{c, 1};
  return Utf8Character{point, static_cast<uint8_t>(need + 1)};
}

std::u16string LongNameUnits(const std::string& utf8) {
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    Utf8Character c = NextUtf8Character(utf8.data(), utf8.size(), i);
    i += c.Bytes;
    if (c.Point < 0x10000) {
      units.push_back(static_cast<char16_t>(c.Point));
      continue;
    }
    uint32_t v = c.Point - 0x10000;
    units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  }
  return units;
}

namespace {

void AppendUtf8(uint32_t point, std::string* out) {
  if (point < 0x80) {
    out->push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (point >> 6)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Letters whose capital lies at a fixed distance, by range: [First, Last] minus Offset, only
// those of the range's parity where Parity is 0 or 1 (the alternating pairs of Latin
// Extended-A), every one where it is 2.
struct CaseRange {
  char16_t First;
  char16_t Last;
  int16_t Offset;
  uint8_t Parity;
};

constexpr CaseRange CaseRanges[] = {
    {0x0131, 0x0131, 0x0131 - u'I', 2},
    {u'a', u'z', 32, 2},
    {0x00E0, 0x00F6, 32, 2},
    {0x00F8, 0x00FE, 32, 2},
    {0x00FF, 0x00FF, -121, 2},
    {0x0101, 0x0137, 1, 1},
    {0x013A, 0x0148, 1, 0},
    {0x014B, 0x0177, 1, 1},
    {0x017A, 0x017E, 1, 0},
    {0x03AC, 0x03AC, 0x26, 2},
    {0x03AD, 0x03AF, 0x25, 2},
    {0x03B1, 0x03C1, 32, 2},
    {0x03C2, 0x03C2, 31, 2},
    {0x03C3, 0x03CB, 32, 2},
    {0x03CC, 0x03CC, 0x40, 2},
    {0x03CD, 0x03CE, 0x3F, 2},
    {0x0430, 0x044F, 32, 2},
    {0x0450, 0x045F, 80, 2},
    {0xFF41, 0xFF5A, 32, 2},
};

char16_t CapitalOf(char16_t u) {
  for (const CaseRange& r : CaseRanges) {
    if (u < r.First || u > r.Last) continue;
    if (r.Parity != 2 && (u & 1) != r.Parity) continue;
    return static_cast<char16_t>(u - r.Offset);
  }
  return u;
}

}  // namespace

std::string Utf8OfUnits(const std::u16string& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      AppendUtf8(0x10000 + ((uint32_t{u} - 0xD800) << 10) + (units[i + 1] - 0xDC00), &out);
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      AppendUtf8(0xFFFD, &out);
    } else {
      AppendUtf8(u, &out);
    }
  }
  return out;
}

std::string StoredLongName(const std::string& utf8) { return Utf8OfUnits(LongNameUnits(utf8)); }

const char* LongNameFault(const std::u16string& units) {
  if (units.empty()) return "is empty";
  if (units.size() > MaxLongNameUnits) return "is longer than the 255 characters of a long name";
  if (units == u"." || units == u"..") return "is a name that every folder keeps for itself";
  for (char16_t u : units) {
    if (u < 0x20) return "holds a control character";
    switch (u) {
      case u'"':
        return "holds '\"'";
      case u'*':
        return "holds '*'";
      case u'/':
        return "holds '/'";
      case u':':
        return "holds ':'";
      case u'<':
        return "holds '<'";
      case u'>':
        return "holds '>'";
      case u'?':
        return "holds '?'";
      case u'\\':
        return "holds '\\'";
      case u'|':
        return "holds '|'";
      default:
        break;
    }
  }
  return nullptr;
}

std::u16string LongNameKey(const std::u16string& units) {
  std::u16string key = units;
  for (char16_t& u : key) u = CapitalOf(u);
  return key;
}

uint8_t ShortNameChecksum(const uint8_t name11[11]) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) {
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name11[i]);
  }
  return sum;
}

std::string LongNameOfHost(std::string_view hostName) {
  std::string name(hostName);
  for (char& c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::string_view("\"*/:<>?\\|").find(c) != std::string::npos) {
      c = '_';
    }
  }
  return name;
}

std::vector<bool> KeptLongNames(const std::vector<NamedFile>& files) {
  std::vector<std::string> stored(files.size());
  std::unordered_map<std::u16string, size_t> shortNames;  // key, files that have it
  for (size_t i = 0; i < files.size(); ++i) {
    stored[i] = StoredName(files[i].Dos);
    ++shortNames[LongNameKey(LongNameUnits(stored[i]))];
  }
  std::vector<bool> kept(files.size(), false);
  std::unordered_set<std::u16string> longNames;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].Host == stored[i]) continue;
    std::u16string key = LongNameKey(LongNameUnits(LongNameOfHost(files[i].Host)));
    auto same = shortNames.find(key);
    size_t others = same == shortNames.end() ? 0 : same->second;
    if (key == LongNameKey(LongNameUnits(stored[i]))) --others;  // its own short name
    if (others > 0 || !longNames.insert(key).second) continue;
    kept[i] = true;
  }
  return kept;
}

std::vector<bool> TreeKeptLongNames(const std::vector<TreeEntry>& entries) {
  std::unordered_map<size_t, std::vector<size_t>> listed;
  for (size_t i = 0; i < entries.size(); ++i) listed[entries[i].Directory].push_back(i);
  std::vector<bool> kept(entries.size(), false);
  for (auto& [directory, members] : listed) {
    std::stable_sort(members.begin(), members.end(), [&entries](size_t a, size_t b) {
      if (entries[a].Front != entries[b].Front) return entries[a].Front;
      return !entries[a].Front && entries[a].Host < entries[b].Host;
    });
    std::vector<NamedFile> named;
    for (size_t i : members) named.push_back({entries[i].Host, entries[i].Dos});
    std::vector<bool> keeps = KeptLongNames(named);
    for (size_t j = 0; j < members.size(); ++j) kept[members[j]] = keeps[j];
  }
  return kept;
}
