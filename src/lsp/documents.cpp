/*
 * Converts between file URIs and paths, and holds each open document's text together with a line
 * index that matches it. A change goes through that index to turn the editor's positions into byte
 * offsets, then updates text and index together, so the next change in the list is measured
 * against the new text. The same edits can be handed back as bytes for a second copy to follow.
 * Documents are keyed by the exact URI string, with no normalization here.
 */
#include "lsp/documents.h"

#include <algorithm>

namespace morlix::lsp {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> uri_to_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // "file://host/path": only the local host is ours.
  size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  uri.remove_prefix(slash);
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    // A '%' without two hex digits after it is kept as plain text. "%41" gives 4 * 16 + 1 = 65,
    // which is 'A'.
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 &&
        hex_value(uri[i + 2]) >= 0) {
      char decoded = static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2]));
      if (decoded == '\0') return std::nullopt;  // names no file
      path += decoded;
      i += 2;
    } else if (uri[i] == '?' || uri[i] == '#') {
      break;
    } else {
      path += uri[i];
    }
  }
  return path;
}

std::string path_to_uri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : path) {
    // Unsigned, because a negative char would shift to a negative index into kHex. A space, 0x20,
    // becomes "%20".
    unsigned char byte = static_cast<unsigned char>(c);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("/-._~").find(c) != std::string_view::npos;
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

void DocumentStore::open(const std::string& uri, std::string text, int version) {
  Document& document = documents_[uri];
  document.uri = uri;
  document.text = std::move(text);
  document.version = version;
  document.lines = LineIndex(document.text);
}

bool DocumentStore::change(const std::string& uri, int version, const std::vector<Change>& changes,
                           Encoding encoding, bool* include_lines, std::vector<Edit>* edits) {
  auto found = documents_.find(uri);
  if (found == documents_.end()) return false;
  Document& document = found->second;
  bool includes = false;
  // Whether a line that holds a byte of [from, to], or starts at `to`, is an
  // include directive: only then can an edit there change the include
  // lines, and typing a new line elsewhere re-reads no include graph.
  auto directive_near = [](std::string_view text, size_t from, size_t to) {
    // Searching from `from - 1` skips a newline at `from` itself, which ends the line wanted here;
    // at 0 the subtraction would wrap.
    size_t at = from == 0 ? std::string_view::npos : text.rfind('\n', from - 1);
    at = at == std::string_view::npos ? 0 : at + 1;
    for (;;) {
      if (at < text.size() && text[at] == '@') return true;
      size_t next = text.find('\n', at);
      if (next == std::string_view::npos || next + 1 > to) return false;
      at = next + 1;
    }
  };
  for (const Change& change : changes) {
    if (!change.range) {
      includes = includes || directive_near(document.text, 0, document.text.size()) ||
                 directive_near(change.text, 0, change.text.size());
      // The edit only views the text inside `changes`, so the caller must keep that vector alive
      // while using the edits.
      if (edits) edits->push_back({0, document.text.size(), change.text});
      document.text = change.text;
      document.lines = LineIndex(document.text);
      continue;
    }
    size_t start = document.lines.offset(change.range->start, encoding);
    // A range whose end lies before its start becomes an insertion at the start, and `end - start`
    // cannot wrap.
    size_t end = std::max(start, document.lines.offset(change.range->end, encoding));
    // Checked before the replacement to see a directive about to go, and again after it to see one
    // that has come.
    includes = includes || directive_near(document.text, start, end);
    document.text.replace(start, end - start, change.text);
    document.lines.edit(document.text, start, end - start, change.text.size());
    if (edits) edits->push_back({start, end - start, change.text});
    includes = includes || directive_near(document.text, start, start + change.text.size());
  }
  if (include_lines) *include_lines = includes;
  document.version = version;
  return true;
}

bool DocumentStore::close(const std::string& uri) {
  return documents_.erase(uri) > 0;
}

const Document* DocumentStore::find(const std::string& uri) const {
  auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

}  // namespace morlix::lsp
