#include "platform/dos_names.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A character that may stand in an 8.3 name (the dot and the blank are dealt with separately).
bool AllowedInShortName(unsigned char c) {
  if (c < 32 || c >= 127) return false;
  return std::strchr("*?/\\|<>:\"+,;=[]", c) == nullptr;
}

std::string Upper(const char* text, size_t length) {
  std::string s(text, length);
  for (char& c : s) c = UpperAscii(c);
  return s;
}

// Copies one field of a mask: up to a "*", which turns the rest of the field into "?".
void FillMaskField(const char* part, size_t length, char* field, size_t width) {
  size_t i = 0;
  for (; i < width && i < length; ++i) {
    if (part[i] == '*') break;
    field[i] = UpperAscii(part[i]);
  }
  if (i < width && i < length && part[i] == '*') {
    for (; i < width; ++i) field[i] = '?';
  }
  for (; i < width; ++i) field[i] = ' ';
}

void FillNameField(const char* part, size_t length, char* field, size_t width) {
  size_t i = 0;
  for (; i < width && i < length; ++i) field[i] = UpperAscii(part[i]);
  for (; i < width; ++i) field[i] = ' ';
}

}  // namespace

bool IsValidShortName(const char* name, size_t length) {
  if (length == 0 || length > 12) return false;
  size_t base = 0;
  while (base < length && name[base] != '.') ++base;
  if (base < 1 || base > 8) return false;
  if (base < length) {
    size_t ext = length - base - 1;
    if (ext < 1 || ext > 3) return false;
  }
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (i == base) continue;  // the one dot
    if (c == '.' || c == ' ' || !AllowedInShortName(c)) return false;
  }
  return true;
}

void AssignDosNames(const char* const* names, const size_t* lengths, size_t count, DosName* out) {
  std::unordered_set<std::string> taken;
  taken.reserve(count * 2 + 1);
  for (size_t i = 0; i < count; ++i) {
    if (IsValidShortName(names[i], lengths[i])) taken.insert(Upper(names[i], lengths[i]));
  }
  // For each alias stem, the smallest N that may still be free: N below it were taken when it
  // was stored, and nothing is ever untaken, so the search for a stem resumes there.
  std::unordered_map<std::string, uint32_t> nextNumber;
  for (size_t i = 0; i < count; ++i) {
    const char* name = names[i];
    size_t length = lengths[i];
    if (IsValidShortName(name, length)) {
      std::memcpy(out[i].Text, name, length);
      out[i].Text[length] = '\0';
      continue;
    }
    size_t lastDot = length;
    for (size_t k = 0; k < length; ++k) {
      if (name[k] == '.') lastDot = k;
    }
    std::string base, ext;
    for (size_t k = 0; k < length; ++k) {
      unsigned char c = static_cast<unsigned char>(name[k]);
      if (c == '.' || c == ' ') continue;
      char mapped = AllowedInShortName(c) ? UpperAscii(static_cast<char>(c)) : '_';
      if (k < lastDot) {
        if (base.size() < 6) base.push_back(mapped);
      } else if (ext.size() < 3) {
        ext.push_back(mapped);
      }
    }
    std::string stem = base + "." + ext;
    uint32_t& n = nextNumber.try_emplace(stem, 1).first->second;
    std::string alias;
    for (;; ++n) {
      std::string digits = std::to_string(n);
      size_t room = 8 - 1 - digits.size();
      if (digits.size() > 7) room = 0;
      alias = base.substr(0, room < base.size() ? room : base.size()) + "~" + digits;
      if (!ext.empty()) alias += "." + ext;
      if (alias.size() <= 12 && taken.insert(alias).second) break;
    }
    ++n;
    std::memcpy(out[i].Text, alias.data(), alias.size());
    out[i].Text[alias.size()] = '\0';
  }
}

bool MatchesMask(const char* mask, const char* dosName) {
  size_t maskLength = std::strlen(mask);
  if (maskLength == 0) return false;
  char maskFields[11], nameFields[11];
  const char* maskDot = static_cast<const char*>(std::memchr(mask, '.', maskLength));
  if (maskDot == nullptr) {
    FillMaskField(mask, maskLength, maskFields, 8);
    FillMaskField("", 0, maskFields + 8, 3);
  } else {
    FillMaskField(mask, static_cast<size_t>(maskDot - mask), maskFields, 8);
    FillMaskField(maskDot + 1, maskLength - static_cast<size_t>(maskDot - mask) - 1, maskFields + 8,
                  3);
  }
  size_t nameLength = std::strlen(dosName);
  const char* nameDot = static_cast<const char*>(std::memchr(dosName, '.', nameLength));
  if (nameDot == nullptr) {
    FillNameField(dosName, nameLength, nameFields, 8);
    FillNameField("", 0, nameFields + 8, 3);
  } else {
    FillNameField(dosName, static_cast<size_t>(nameDot - dosName), nameFields, 8);
    FillNameField(nameDot + 1, nameLength - static_cast<size_t>(nameDot - dosName) - 1,
                  nameFields + 8, 3);
  }
  for (int i = 0; i < 11; ++i) {
    if (maskFields[i] != '?' && maskFields[i] != nameFields[i]) return false;
  }
  return true;
}
