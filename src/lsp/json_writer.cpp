/*
 * Appends JSON to out_ in one forward pass. Keys, values, raw text and opening brackets first go
 * through separate(), which decides on the comma from after_key_ and from first_, a stack with one
 * entry per open bracket. The caller must keep the order valid, one value after each key and a
 * close for each open, since nothing here checks it.
 */
#include "lsp/json_writer.h"

#include <algorithm>
#include <charconv>

#include "platform/utf8.h"

namespace morlix::lsp {

// For {"a":1,"b":2}: key a finds first_ true and writes no comma, 1 finds after_key_ set and only
// clears it, key b finds first_ false and writes the comma.
void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) out_ += ',';
  first_.back() = false;
}

JsonWriter& JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
  out_ += bracket;
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  // The protocol's member names need no escapes.
  out_ += '"';
  out_ += name;
  out_ += "\":";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  string(text);
  return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
  separate();
  // The longest int64_t, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out_.append(digits, end);
  return *this;
}

JsonWriter& JsonWriter::value(bool truth) {
  separate();
  out_ += truth ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  separate();
  out_ += json;
  return *this;
}

void JsonWriter::string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  // Most strings (names, messages) are plain: copied in one go.
  auto needs_escape = [](char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\';
  };
  if (std::none_of(text.begin(), text.end(), needs_escape)) {
    out_ += text;
    out_ += '"';
    return;
  }
  size_t plain = 0;  // the start of the bytes not yet copied
  auto flush = [&](size_t upto) { out_.append(text.substr(plain, upto - plain)); };
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      size_t bad = 0;
      // Zero marks a bad sequence, with its size in bad. A good one stays in the pending run and
      // is copied with its neighbours.
      if (size_t length = utf8_sequence_length(text, i, &bad)) {
        i += length;
        continue;
      }
      flush(i);
      out_ += "\xEF\xBF\xBD";  // U+FFFD
      plain = i += bad;
      continue;
    }
    flush(i);
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 15];
    }
    plain = ++i;
  }
  flush(text.size());
  out_ += '"';
}

}  // namespace morlix::lsp
