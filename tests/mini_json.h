// A small JSON reader for the tests' case files: objects, arrays, strings (with the usual
// escapes, \u below 0x100 only), integers, true, false and null. Malformed input aborts the test.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Json {
  enum Type { Null, Bool, Number, String, Array, Object } Kind = Null;
  bool Truth = false;
  int64_t Integer = 0;
  std::string Text;
  std::vector<Json> Items;
  std::vector<std::pair<std::string, Json>> Members;

  // The member of that name, or a Null value.
  const Json& operator[](const std::string& key) const;
};

Json ParseJson(const std::string& text);
