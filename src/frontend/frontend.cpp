/*
 * Runs the compiler over a main file with a Collector watching, turns what was recorded into a
 * Result, and renders diagnostics as text with a source line and caret. In compile the order
 * matters: the compiler fills the collector, the analysis makes diagnostics from it, and these are
 * then filtered and counted. Symbols are collected at the end, or left in a PendingSymbols record
 * for collect_symbols_later. The public renderers share render_into, which prints the diagnostic
 * and then its notes through render_one, with an optional table of line starts carried between
 * calls.
 */
#include "frontend/frontend.h"

#include <filesystem>

#include "driver/compilation.h"
#include "frontend/analysis.h"
#include "frontend/collector.h"
#include "frontend/pending_symbols.h"
#include "frontend/source_files.h"
#include "platform/console.h"

namespace morlix::frontend {

namespace {}  // namespace

std::string_view severity_name(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      break;
  }
  return "note";
}

// Each warning, once: `morlix build --help` lists them from here, and a
// test holds docs/build.md and the manual page to the list.
const std::vector<WarningInfo>& all_warnings() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const std::vector<WarningInfo> kWarnings = {
      {"redefinition", "an object, action, function or handler defined a second time"},
      {"property-limit", "a property dropped because its object already holds 50"},
      {"unused-function", "a function that nothing calls"},
      {"unused-variable", "a variable declared and never used"},
      {"unused-object", "an object with no nouns that nothing refers to"},
      {"implicit-variable", "setq of a name never declared, which makes a new global variable"},
      {"untyped-word", "a word of the vocabulary that was given no type"},
      {"used-before-declared", "a class named by an object before its own definition"},
  };
  return kWarnings;
}

bool is_warning_name(std::string_view name) {
  for (const WarningInfo& w : all_warnings())
    if (w.name == name) return true;
  return false;
}

int Result::exit_status() const {
  // Warnings raised to errors are already in error_count, so three plain warnings give 0 and one
  // raised warning gives 1. `fatal` is tested on its own, so an early end gives 1 whatever the
  // count.
  return error_count > 0 || fatal ? 1 : 0;
}

void collect_symbols_later(Result& result) {
  if (!result.pending_symbols) return;
  const PendingSymbols& pending = *result.pending_symbols;
  result.symbols = collect_symbols(pending.collector, pending.data ? &*pending.data : nullptr,
                                   pending.code, pending.references);
  // Last, because `pending` refers into this record. With the pointer null, a second call returns
  // at once and leaves the symbols as they are.
  result.pending_symbols.reset();
}

Result compile(const Options& options, FileSystem& files) {
  Result result;
  std::vector<std::string> search = options.include_dirs;
  search.insert(search.end(), options.library_dirs.begin(), options.library_dirs.end());
  SourceFiles source(files, options.main_file, options.overlay, search);
  // Shared because the record may have to outlive this call: it is handed to the result when the
  // symbols are to wait.
  auto pending = std::make_shared<PendingSymbols>(source);
  Collector& collector = pending->collector;
  // Gives back the existing index if the collector already has this name, so the file is not
  // listed twice.
  collector.file_index(options.main_file);
  Console console = options.console_to     ? Console(options.console_to)
                    : options.keep_console ? Console(&result.console)
                                           : Console();
  // The compiler names its files by base name and adds the extensions;
  // SourceFiles gives "main.mlx" the main file's text and keeps the data
  // file in memory.
  const int status = run_compiler({"main"}, console, source, &collector);

  // The collector's file index becomes a name here, so the result can be read without the
  // collector. Done before the status is looked at, so a fatal compilation reports its includes
  // too.
  for (const RawInclude& include : collector.includes)
    result.includes.push_back(
        Include{include.file, include.name, collector.files[include.from_file], include.line});

  // A reference into the record, not a local: collect_symbols_later finds the vocabulary there. It
  // stays empty after a fatal error, and a null pointer is then passed on.
  std::optional<Vocabulary>& vocabulary = pending->data;
  if (status == 0) {
    result.data_file = source.take_output("main.dat");
    vocabulary = read_vocabulary(result.data_file);
    // Filled by position, and all the fields are ints: a figure out of step with the order in
    // Statistics would still compile, under the wrong name.
    if (const auto& f = collector.statistics_seen)
      result.statistics =
          Statistics{static_cast<int>(f->words),     static_cast<int>(f->word_types),
                     static_cast<int>(f->objects),   static_cast<int>(f->actions),
                     static_cast<int>(f->variables), static_cast<int>(f->data),
                     static_cast<int>(f->code),      static_cast<int>(f->dictionary),
                     static_cast<int>(f->text),      static_cast<int>(f->save_area),
                     static_cast<int>(f->errors)};
  } else {
    result.fatal = true;
  }

  const Vocabulary* data = vocabulary ? &*vocabulary : nullptr;
  // Must come before take_texts, which moves the texts out of `source`, where the collector looks
  // them up.
  std::vector<Diagnostic> diagnostics = analyse(collector, data);
  // The texts the analysis read are the result's now.
  result.sources = source.take_texts();
  if (result.fatal && !collector.fatal_seen) {
    // Every fatal error is told to the watcher; only memory running out
    // before the compilation could begin is not.
    Diagnostic d;
    // The line stays 0, so only the file name and message are printed. With no warning name, the
    // filters below let it through, and it counts as an error.
    d.where.file = options.main_file;
    d.message = "out of memory: the compilation needed more memory than there is";
    diagnostics.insert(diagnostics.begin(), std::move(d));
  }
  // Compares path components without touching the disk. Against "lib", "lib/a.mlx" gives "a.mlx"
  // and is inside; "library/a.mlx" gives "../library/a.mlx" and is not. An empty result means no
  // relative path could be formed, for example between an absolute and a relative one, and has to
  // be ruled out before its first component is read.
  auto in_library = [&](const std::string& file) {
    for (const std::string& dir : options.library_dirs) {
      const std::filesystem::path rel =
          std::filesystem::path(file).lexically_normal().lexically_relative(
              std::filesystem::path(dir).lexically_normal());
      if (!rel.empty() && *rel.begin() != "..") return true;
    }
    return false;
  };
  for (Diagnostic& d : diagnostics) {
    if (!d.warning.empty() && options.disabled_warnings.count(d.warning)) continue;
    if (!d.warning.empty() && in_library(d.where.file)) continue;
    // After the two filters, so a disabled or library warning can never become an error. The
    // warning name is kept, which is how the renderer knows to print -Werror=.
    if (!d.warning.empty() && options.warnings_are_errors) d.severity = Severity::kError;
    if (d.severity == Severity::kError) ++result.error_count;
    if (d.severity == Severity::kWarning) ++result.warning_count;
    result.diagnostics.push_back(std::move(d));
  }
  if (options.symbols && options.symbols_later) {
    // Saved because collect_symbols_later is given only the result, not the options.
    pending->code = options.code_symbols;
    pending->references = options.references;
    result.pending_symbols = std::move(pending);
  } else if (options.symbols) {
    result.symbols = collect_symbols(collector, data, options.code_symbols, options.references);
  }
  return result;
}

namespace {

constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kReset = "\033[0m";

// Bold red for an error, bold magenta for a warning, bold cyan for a note.
std::string_view severity_colour(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "\033[1;31m";
    case Severity::kWarning:
      return "\033[1;35m";
    case Severity::kNote:
      break;
  }
  return "\033[1;36m";
}

// Where each line of a source begins, found once for the many diagnostics of
// one build rather than by a walk from the top of the file for each.
using LineStarts = std::map<const std::string*, std::vector<size_t>>;

// Line `number` (from 1) of `text`, without its newline; false if none.
bool source_line(const std::string& text, int number, std::string_view& line, LineStarts* starts) {
  size_t start = 0;
  if (starts) {
    auto [it, fresh] = starts->try_emplace(&text);
    std::vector<size_t>& begins = it->second;
    if (fresh) begins.push_back(0);
    // Found only as far as a diagnostic asks (npos past the last line): a
    // large file's few warnings are seldom all near its end.
    while (begins.size() < static_cast<size_t>(number) && begins.back() != std::string::npos) {
      const size_t nl = text.find('\n', begins.back());
      begins.push_back(nl == std::string::npos ? std::string::npos : nl + 1);
    }
    if (number < 1 || static_cast<size_t>(number) > begins.size() ||
        begins[number - 1] == std::string::npos)
      return false;
    start = begins[number - 1];
  } else {
    for (int i = 1; i < number; ++i) {
      start = text.find('\n', start);
      if (start == std::string::npos) return false;
      ++start;
    }
  }
  if (start > text.size() || (start == text.size() && number > 1)) return false;
  size_t end = text.find('\n', start);
  line = std::string_view(text).substr(start,
                                       end == std::string::npos ? std::string::npos : end - start);
  // Drops the carriage return of a CRLF ending, which would otherwise reach the terminal.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

void render_one(std::string& out, const Location& where, Severity severity,
                const std::string& message, std::string_view suffix,
                const std::map<std::string, std::string>& sources, bool colour,
                LineStarts* starts) {
  if (colour) out += kBold;
  out += where.file;
  if (where.line > 0) {
    // Appended piece by piece: g++ 12 warns of an overlap (-Wrestrict) in
    // the concatenation once this is inlined.
    out += ':';
    out += std::to_string(where.line);
    out += ':';
    out += std::to_string(where.column);
  }
  out += ": ";
  if (colour) out += kReset, out += severity_colour(severity);
  out += severity_name(severity);
  out += ":";
  if (colour) out += kReset;
  out += " " + message;
  if (!suffix.empty()) {
    out += " [";
    out += suffix;
    out += "]";
  }
  out += "\n";
  if (where.line <= 0) return;
  auto it = sources.find(where.file);
  std::string_view line;
  // Without the source, or with a line past its end, the message line stands alone.
  if (it == sources.end() || !source_line(it->second, where.line, line, starts)) return;
  // A long line is shown as a window around the place.
  const size_t column = static_cast<size_t>(std::max(where.column, 1)) - 1;
  size_t from = 0, to = line.size();
  if (line.size() > kShownLine) {
    // Centred on the place where it can be: in a line of 1000 bytes, offset 500 shows bytes 420 to
    // 580, and offset 50 shows 0 to 160.
    from = column > kShownLine / 2 ? column - kShownLine / 2 : 0;
    to = std::min(line.size(), from + kShownLine);
    // Not inside a character of several bytes.
    while (from > 0 && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80)
      --from;
    // Bytes whose top two bits are 10 continue a UTF-8 character. The start moves back and the end
    // moves on, so the window may be a few bytes wider than kShownLine.
    while (to < line.size() && (static_cast<unsigned char>(line[to]) & 0xC0) == 0x80)
      ++to;
  }
  const std::string_view before = from > 0 ? "..." : "";
  const std::string_view shown = line.substr(from, to - from);
  std::string gutter = std::to_string(where.line);
  // Pads to five places, so 42 becomes "   42". A longer number widens the gutter, and the marker
  // line below takes its width from it.
  if (gutter.size() < 5) gutter.insert(0, 5 - gutter.size(), ' ');
  out += gutter;
  out += " | ";
  out += before;
  out += shown;
  if (to < line.size()) out += "...";
  out += "\n";
  out += std::string(gutter.size(), ' ') + " | ";
  // Spaces as wide as the leading "...", so the caret keeps its place under a shortened line.
  std::string marks(before.size(), ' ');
  // Tabs are repeated so that the caret lines up at any tab width. The place may lie past the end
  // of the line, where spaces are used.
  for (size_t i = from; i < column; ++i)
    marks += i < line.size() && line[i] == '\t' ? '\t' : ' ';
  marks += '^';
  if (where.end_line == where.line && where.end_column > where.column + 1) {
    // The end is cut to what is shown. Columns 5 to 9 give offsets 4 and 8: a caret and three
    // tildes, four marks for four bytes. The lower bound of column + 1 covers a place past the
    // line's end.
    const size_t end = std::min(static_cast<size_t>(where.end_column - 1),
                                std::max(std::min(line.size(), to), column + 1));
    if (end > column + 1) marks += std::string(end - column - 1, '~');
  }
  if (colour) out += "\033[1;32m";
  out += marks;
  if (colour) out += kReset;
  out += "\n";
}

void render_into(std::string& out, const Diagnostic& diagnostic,
                 const std::map<std::string, std::string>& sources, bool colour,
                 LineStarts* starts) {
  std::string suffix;
  // An error with no warning name gets no suffix. The same warning shows as -Wunused-function, or
  // -Werror=unused-function once raised.
  if (!diagnostic.warning.empty())
    suffix = (diagnostic.severity == Severity::kError ? "-Werror=" : "-W") + diagnostic.warning;
  render_one(out, diagnostic.where, diagnostic.severity, diagnostic.message, suffix, sources,
             colour, starts);
  for (const Note& note : diagnostic.notes)
    render_one(out, note.where, Severity::kNote, note.message, {}, sources, colour, starts);
}

}  // namespace

std::string render_diagnostic(const Diagnostic& diagnostic,
                              const std::map<std::string, std::string>& sources, bool colour) {
  std::string out;
  // No table for a single diagnostic: source_line then walks the text from the top.
  render_into(out, diagnostic, sources, colour, nullptr);
  return out;
}

// The table is keyed by the address of each text in `sources_`, which is held by reference: the
// caller's map must outlive the renderer and its texts must not change between calls.
std::string DiagnosticRenderer::render(const Diagnostic& diagnostic) {
  std::string out;
  render_into(out, diagnostic, sources_, colour_, &line_starts_);
  return out;
}

std::string render_diagnostics(const std::vector<Diagnostic>& diagnostics,
                               const std::map<std::string, std::string>& sources, bool colour) {
  std::string out;
  // One renderer for the whole list, so the line starts found for one diagnostic serve the next.
  DiagnosticRenderer renderer(sources, colour);
  for (const Diagnostic& d : diagnostics)
    out += renderer.render(d);
  return out;
}

}  // namespace morlix::frontend
