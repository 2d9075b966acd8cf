// The documents the editor has open: their unsaved text, kept in step with
// the editor by whole-text and incremental changes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lsp/text.h"

namespace morlix::lsp {

// A file: URI and the path it names. Other schemes (an unsaved "untitled:"
// buffer) have no path; such a document is compiled under its URI.
std::optional<std::string> uri_to_path(std::string_view uri);
std::string path_to_uri(std::string_view path);

struct Document {
  std::string uri;
  std::string text;
  int version = 0;
  LineIndex lines{std::string_view()};  // of `text`, kept in step with it by the store
};

struct Change {
  std::optional<Range> range;  // none: the whole text is replaced
  std::string text;
};

// A change as bytes: `removed` bytes at `start` replaced by `inserted`.
struct Edit {
  size_t start = 0;
  size_t removed = 0;
  std::string_view inserted;  // the change's text
};

class DocumentStore {
 public:
  void open(const std::string& uri, std::string text, int version);
  // False when the document is not open. Changes apply in order, each to
  // the text the previous one left. `include_lines` is set when an include
  // directive ("@" at the start of a line) may have come, gone or changed.
  // `edits` receives the changes as bytes, in order, for a copy of the text
  // to follow them.
  bool change(const std::string& uri, int version, const std::vector<Change>& changes,
              Encoding encoding, bool* include_lines = nullptr, std::vector<Edit>* edits = nullptr);
  bool close(const std::string& uri);
  const Document* find(const std::string& uri) const;
  const std::map<std::string, Document>& all() const { return documents_; }

 private:
  std::map<std::string, Document> documents_;
};

}  // namespace morlix::lsp
