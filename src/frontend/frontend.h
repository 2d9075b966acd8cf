// The author's view of a compilation: the same compiler that `morlixc` runs,
// watched as it compiles (source/observer.h), so that a caller gets what an
// editor or a build needs in place of console lines:
//
//   - every diagnostic with its file, line, column and range, its severity,
//     a message that names the word in question, and related notes; one
//     mistake gives one message at the place it was made (a missing ")" is
//     reported at the form that is never closed, not at the errors that
//     follow from it);
//   - the warnings no counted error covers (a definition given twice, a
//     property dropped past the limit, unused names, ...), each with a name
//     to turn it off;
//   - the symbols: every definition and every reference with its position,
//     the vocabulary, the strings and a line table of the code;
//   - the include graph, the data file's bytes and the statistics.
//
// Nothing is written to disk and nothing is printed: files are read through
// the FileSystem the caller passes in, with unsaved buffers laid over it.
// The data file is byte for byte the one `morlixc` writes for the same
// source files. Plain C++ over the platform interfaces, so that it also
// builds for the browser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "source/name_kind.h"

namespace morlix::frontend {

enum class Severity : uint8_t { kError, kWarning, kNote };
std::string_view severity_name(Severity severity);  // "error", "warning", "note"

// A place in a source file. Lines and columns count from 1; columns are byte
// offsets into the line. `line` 0 means the whole file (a diagnostic that
// belongs to no line). The range [line:column, end_line:end_column) covers
// the word or form in question; the end equals the start when unknown.
struct Location {
  std::string file;  // as opened: the main file as given, includes as found
  int line = 0;
  int column = 0;
  int end_line = 0;
  int end_column = 0;
};

struct Note {
  Location where;
  std::string message;
};

struct Diagnostic {
  Severity severity = Severity::kError;
  Location where;
  std::string message;  // the text after "error: ", exactly as `morlix build` prints it
  std::string warning;  // a warning's name ("unused-function"), for -Wno-NAME; else empty
  std::vector<Note> notes;
};

// What a name is: the one list of kinds (source/name_kind.h).
using SymbolKind = NameKind;

struct Definition {
  SymbolKind kind = SymbolKind::kObject;
  std::string name;
  // The symbol's number: object, property, action (functions and methods
  // included) or variable number; a constant's value; a handler's index
  // (init 0, update 1, before 2, after 3, error 4).
  int number = 0;
  Location where;  // the name in the definition
  // Objects: the class's name (empty for none) and the names of the
  // properties, class properties and methods its own clauses give.
  std::string class_name;
  std::vector<std::string> properties;
  // Methods: the object they belong to and their property number.
  std::string object;
  int property = 0;
  // Routines (actions with code, functions, methods, handlers): the code
  // offsets [code_start, code_end); 0 when there is no code.
  uint16_t code_start = 0;
  uint16_t code_end = 0;
};

// An identifier that resolved to a global name: in code, as a setq target,
// as a constant or property value, as a property name in a clause, or as the
// class of an object statement. Definitions are not references.
struct Reference {
  std::string name;
  SymbolKind kind = SymbolKind::kObject;
  int number = 0;
  Location where;
  int definition = -1;  // index into Symbols::definitions, -1 if never defined
};

// A word of the vocabulary, as the data file holds it.
struct Word {
  std::string spelling;  // as stored: at most six characters
  int number = 0;
  std::string
      type;  // "verb", "noun", "adjective", "preposition", "conjunction", "article", "unknown"
};

struct StringLiteral {
  Location where;       // from the opening quote to just past the closing one
  uint16_t offset = 0;  // its value: the position in the text area, in 4-byte units
  uint16_t code = 0;    // where code loads it, when it is an expression; else 0
};

// Code offset -> the source position of the expression compiled there.
struct LineEntry {
  uint16_t code_offset = 0;
  Location where;
};

struct Symbols {
  std::vector<Definition> definitions;  // in source order
  std::vector<Reference> references;    // in source order
  std::vector<Word> words;              // in word-table order (empty without a data file)
  std::vector<StringLiteral> strings;   // in source order
  std::vector<LineEntry> lines;         // by code offset
};

// One include directive that opened a file.
struct Include {
  std::string file;           // the file opened, as found
  std::string name;           // as the directive wrote it
  std::string included_from;  // the file holding the directive
  int line = 0;               // the directive's line there
};

// The eleven figures `morlixc` prints at the end.
struct Statistics {
  int words = 0;
  int word_types = 0;
  int objects = 0;
  int actions = 0;
  int variables = 0;
  int data = 0;
  int code = 0;
  int dictionary = 0;
  int text = 0;
  int save_area = 0;
  int errors = 0;  // counted by the compiler
};

// The warnings, each on unless turned off.
struct WarningInfo {
  std::string_view name;
  std::string_view summary;
};
const std::vector<WarningInfo>& all_warnings();
bool is_warning_name(std::string_view name);

struct Options {
  std::string main_file;  // the source to compile, by its full name ("game.mlx")
  // Unsaved buffers by file name, read in place of the files on disk. Names
  // are compared after lexical normalisation ("a/./b.mlx" is "a/b.mlx").
  std::map<std::string, std::string> overlay;
  // Searched for an include file after the directory of the including file.
  std::vector<std::string> include_dirs;
  // Searched last, after include_dirs: the standard library's folders.
  // Warnings about files found in them are not reported (the author did not
  // write them); errors are.
  std::vector<std::string> library_dirs;
  std::set<std::string> disabled_warnings;  // names from all_warnings()
  bool warnings_are_errors = false;
  // Whether to collect the symbols (Result::symbols); a caller that shows
  // only diagnostics, as the playground does on every keystroke, saves the
  // time.
  bool symbols = true;
  // Whether the symbols include the string literals and the map from code
  // back to the source (Symbols::strings and lines), which the symbol file
  // and the interpreter's messages use; the language server needs only the
  // names, and compiles on every pause in typing.
  bool code_symbols = true;
  // Whether the symbols include the references (Symbols::references), every
  // use of a name: the symbol file holds none, and in a large game they are
  // most of the symbols' memory, so `morlix build` goes without them.
  bool references = true;
  // morlixc's console text: kept in Result::console, unless `console_to`
  // names a stream to write it to as it is printed (`morlix build -v`) or
  // `keep_console` is false and it is dropped. It echoes the source line of
  // every counted error, so a source with many errors on one long line makes
  // it large.
  bool keep_console = true;
  std::FILE* console_to = nullptr;
  // Whether the symbols wait for collect_symbols_later: the language server
  // publishes a change's diagnostics first and collects the names in the
  // next pause in typing (the compilation's record is kept until then).
  // write_symbol_file writes a waiting compilation's symbol file from that
  // record, without the symbols' places: `morlix build` wants nothing else.
  bool symbols_later = false;
};

struct PendingSymbols;  // what a compilation keeps for its symbols, when they wait

struct Result {
  std::vector<Diagnostic> diagnostics;  // in the order `morlix build` prints them
  Symbols symbols;
  std::vector<Include> includes;               // in the order opened
  std::map<std::string, std::string> sources;  // every file read, by name as opened
  std::vector<uint8_t> data_file;              // empty when the compilation ended in a fatal error
  std::optional<Statistics> statistics;        // none after a fatal error
  std::string console;                         // what morlixc prints for the same sources
  bool fatal = false;                          // ended early: no data file
  int error_count = 0;                         // diagnostics of severity error
  int warning_count = 0;
  // 1 when there was an error (or a warning, with warnings_are_errors).
  int exit_status() const;
  std::shared_ptr<PendingSymbols> pending_symbols;  // with Options::symbols_later
};

// Compiles options.main_file, reading through `files` (beneath the overlay).
Result compile(const Options& options, FileSystem& files);
// Fills result.symbols of a compilation made with Options::symbols_later,
// as compile would have; nothing when none are pending.
void collect_symbols_later(Result& result);

// `file:line:column: error: message`, the source line and a caret under the
// range, then each note the same way. ANSI colours when `colour`. Of a long
// line only kShownLine bytes around the place are shown, "..." marking what
// is left out, so a diagnostic costs the same on a line of any length.
inline constexpr size_t kShownLine = 160;
std::string render_diagnostic(const Diagnostic& diagnostic,
                              const std::map<std::string, std::string>& sources, bool colour);
// Diagnostics rendered one at a time, as render_diagnostic gives each, to be
// written out as they come: the lines of each source are found once,
// however many diagnostics there are.
class DiagnosticRenderer {
 public:
  DiagnosticRenderer(const std::map<std::string, std::string>& sources, bool colour)
      : sources_(sources), colour_(colour) {}
  std::string render(const Diagnostic& diagnostic);

 private:
  const std::map<std::string, std::string>& sources_;
  bool colour_;
  std::map<const std::string*, std::vector<size_t>> line_starts_;
};
// All of them, one after the other.
std::string render_diagnostics(const std::vector<Diagnostic>& diagnostics,
                               const std::map<std::string, std::string>& sources, bool colour);

// The symbol file (docs/symbols.md) of a compiled result, handed to the sink
// a piece at a time as it is made (up to 64 KB each), so that a large
// game's is never whole in memory. False when the sink refused a piece
// (nothing more is then handed to it).
using SymbolSink = std::function<bool(std::string_view piece)>;
bool write_symbol_file(const Result& result, const SymbolSink& sink);
// The same as one JSON text.
std::string symbol_file_json(const Result& result);

}  // namespace morlix::frontend
