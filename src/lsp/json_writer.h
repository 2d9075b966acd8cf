// JSON text written straight into a string, for the server's largest and
// most frequent messages (a change's diagnostics, a document's outline):
// no tree of values is built, copied and walked to print them. Strings
// that are not valid UTF-8 get a U+FFFD for each bad sequence, as dump()
// does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morlix::lsp {

class JsonWriter {
 public:
  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }
  // A member's name (the protocol's: plain ASCII, written as it is); its
  // value is written next.
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(int64_t number);
  JsonWriter& value(int number) { return value(static_cast<int64_t>(number)); }
  JsonWriter& value(bool truth);
  JsonWriter& null();
  // Text that is JSON already (a value printed by dump()).
  JsonWriter& raw(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);
  // The comma before a value that is not the first of its object or array.
  void separate();
  void string(std::string_view text);

  std::string out_;
  std::vector<bool> first_;  // per open object or array: nothing written in it yet
  bool after_key_ = false;
};

}  // namespace morlix::lsp
