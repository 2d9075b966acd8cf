// What the server knows of one game after compiling it: its diagnostics,
// definitions, references and vocabulary, each placed in a file. Filled in
// from the author's command's frontend; the server reads only this.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "source/name_kind.h"

namespace morlix::lsp {

// A span in a file: lines from 0, columns in bytes from 0, the end exclusive.
struct Span {
  std::string file;
  int line = 0;
  int column = 0;
  int end_line = 0;
  int end_column = 0;
};

enum class Severity { kError, kWarning, kNote };

struct Diagnostic {
  Span where;
  Severity severity = Severity::kError;
  std::string message;  // the text `morlix build` prints
  std::string name;     // a warning's name (-Wno-NAME), else empty
  struct Note {
    Span where;
    std::string message;
  };
  std::vector<Note> notes;
};

// What a name is: the one list of kinds (source/name_kind.h). The server
// shows a class as an object with is_class set, and handlers not at all.
using SymbolKind = NameKind;

struct Definition {
  SymbolKind kind = SymbolKind::kObject;
  std::string name;  // lower case, as the compiler knows it
  int number = 0;
  Span where;  // the name in its definition
  // Objects: the class (empty for none) and the properties with their
  // values as written; methods: the object they belong to.
  std::string class_name;
  std::vector<std::string> properties;
  std::string owner;
  bool is_class = false;  // some object names it as its class
};

struct Reference {
  std::string name;  // lower case
  Span where;
};

// An include directive that opened a file.
struct Include {
  std::string file;  // the file opened
  std::string from;  // the file holding the directive
  int line = 0;      // the directive's line there, from 0
};

struct Analysis {
  std::vector<std::string> files;  // the main file first, then each include
  std::vector<Include> includes;
  std::vector<Diagnostic> diagnostics;
  std::vector<Definition> definitions;
  std::vector<Reference> references;           // every use, definitions included
  std::vector<std::string> words;              // the vocabulary
  std::vector<uint8_t> data;                   // the data file, when one was written
  std::map<std::string, std::string> sources;  // every file read, by path
  bool compiled = false;                       // false: the game could not be compiled at all
  // Set by Analyzer::analyse_diagnostics_first: fills in the definitions,
  // references and words, once; empty when they are there.
  std::function<void(Analysis&)> complete;
};

// Unsaved text by path: it stands in for the file on disk.
using Overlay = std::map<std::string, std::string>;

class Analyzer {
 public:
  virtual ~Analyzer() = default;
  virtual Analysis analyse(const std::string& main_file, const Overlay& overlay,
                           const std::vector<std::string>& include_dirs) = 0;
  // The same, but the names may wait for Analysis::complete: a change's
  // diagnostics go out before the names are collected. The overlay must
  // outlive the call only, not the completion.
  virtual Analysis analyse_diagnostics_first(const std::string& main_file, const Overlay& overlay,
                                             const std::vector<std::string>& include_dirs) {
    return analyse(main_file, overlay, include_dirs);
  }
};

}  // namespace morlix::lsp
