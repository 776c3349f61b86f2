#include "tests/mini_json.h"

#include <cstdlib>

namespace {

struct Reader {
  const std::string& s;
  size_t i = 0;

  void Space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
  }
  char Peek() {
    Space();
    return i < s.size() ? s[i] : '\0';
  }
  void Expect(char c) {
    if (Peek() != c) std::abort();
    ++i;
  }
  std::string Str() {
    Expect('"');
    std::string out;
    while (i < s.size() && s[i] != '"') {
      char c = s[i++];
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = s[i++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          long code = std::strtol(s.substr(i, 4).c_str(), nullptr, 16);
          if (code > 0xFF) std::abort();
          out += static_cast<char>(code);
          i += 4;
          break;
        }
        default:
          out += e;
      }
    }
    ++i;
    return out;
  }
  Json Value() {
    Json v;
    char c = Peek();
    if (c == '{') {
      v.Kind = Json::Object;
      ++i;
      if (Peek() == '}') {
        ++i;
        return v;
      }
      for (;;) {
        std::string key = Str();
        Expect(':');
        v.Members.emplace_back(key, Value());
        if (Peek() == ',') {
          ++i;
          continue;
        }
        Expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.Kind = Json::Array;
      ++i;
      if (Peek() == ']') {
        ++i;
        return v;
      }
      for (;;) {
        v.Items.push_back(Value());
        if (Peek() == ',') {
          ++i;
          continue;
        }
        Expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.Kind = Json::String;
      v.Text = Str();
      return v;
    }
    if (s.compare(i, 4, "null") == 0) {
      i += 4;
      return v;
    }
    if (s.compare(i, 4, "true") == 0 || s.compare(i, 5, "false") == 0) {
      v.Kind = Json::Bool;
      v.Truth = s[i] == 't';
      i += v.Truth ? 4 : 5;
      return v;
    }
    v.Kind = Json::Number;
    char* end = nullptr;
    v.Integer = std::strtoll(s.c_str() + i, &end, 10);
    if (end == s.c_str() + i) std::abort();
    i = static_cast<size_t>(end - s.c_str());
    return v;
  }
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
  static const Json none;
  for (const auto& [name, value] : Members) {
    if (name == key) return value;
  }
  return none;
}

Json ParseJson(const std::string& text) {
  Reader r{text};
  return r.Value();
}
