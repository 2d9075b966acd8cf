#include "frontend/frontend.h"

#include <charconv>
#include <filesystem>
#include <sstream>

#include "driver/compilation.h"
#include "frontend/analysis.h"
#include "frontend/collector.h"
#include "frontend/source_files.h"
#include "platform/console.h"

namespace morlix::frontend {

namespace {

const std::vector<WarningInfo> kWarnings = {
    {"redefinition", "an object, action, function or handler defined a second time"},
    {"property-limit", "a property dropped because its object already holds 50"},
    {"unused-function", "a function that nothing calls"},
    {"unused-variable", "a variable declared and never used"},
    {"unused-object", "an object with no nouns that nothing refers to"},
    {"implicit-variable", "setq of a name never declared, which makes a new global variable"},
    {"untyped-word", "a word of the vocabulary that was given no type"},
    {"used-before-declared", "a class named by an object before its own definition"},
};

// The eleven "[ label: N ]" lines that end the console output. Progress
// lines ("[ object: lamp ]") hold no number and are passed over without an
// exception: a compile prints one for every object and routine, and
// exceptions are slow, in WebAssembly most of all.
std::optional<Statistics> parse_statistics(const std::string& console) {
  std::vector<int> values;
  std::istringstream in(console);
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 4 || line[0] != '[' || line.back() != ']') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const char* first = line.data() + colon + 1;
    const char* last = line.data() + line.size() - 1;  // the closing bracket
    while (first < last && *first == ' ')
      ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) continue;
    values.push_back(value);
  }
  if (values.size() < 11) return std::nullopt;
  const int* v = values.data() + values.size() - 11;
  return Statistics{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
}

}  // namespace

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

const std::vector<WarningInfo>& all_warnings() {
  return kWarnings;
}

bool is_warning_name(std::string_view name) {
  for (const WarningInfo& w : kWarnings)
    if (w.name == name) return true;
  return false;
}

int Result::exit_status() const {
  return error_count > 0 || fatal ? 1 : 0;
}

// The record of a compilation whose symbols wait: the collected events and
// the data file as read back. (The collector's files are not read again.)
struct PendingSymbols {
  explicit PendingSymbols(SourceFiles& source) : collector(source) {}
  Collector collector;
  ReadResult read;
  bool has_data = false;
  bool code = true;
};

void collect_symbols_later(Result& result) {
  if (!result.pending_symbols) return;
  const PendingSymbols& pending = *result.pending_symbols;
  result.symbols = collect_symbols(pending.collector,
                                   pending.has_data ? &pending.read.file : nullptr, pending.code);
  result.pending_symbols.reset();
}

Result compile(const Options& options, FileSystem& files) {
  Result result;
  std::vector<std::string> search = options.include_dirs;
  search.insert(search.end(), options.library_dirs.begin(), options.library_dirs.end());
  SourceFiles source(files, options.main_file, options.overlay, search);
  auto pending = std::make_shared<PendingSymbols>(source);
  Collector& collector = pending->collector;
  collector.file_index(options.main_file);
  Console console(&result.console);
  // The compiler names its files by base name and adds the extensions;
  // SourceFiles gives "main.mlx" the main file's text and keeps the data
  // file in memory.
  const int status = run_compiler({"main"}, console, source, &collector);

  result.sources = source.texts();
  for (const RawInclude& include : collector.includes)
    result.includes.push_back(
        Include{include.file, include.name, collector.files[include.from_file], include.line});

  ReadResult& read = pending->read;
  const DataFile* data = nullptr;
  if (status == 0) {
    if (auto it = source.outputs().find("main.dat"); it != source.outputs().end())
      result.data_file = it->second;
    read = read_data_file(result.data_file);
    if (!read.unusable) data = &read.file;
    result.statistics = parse_statistics(result.console);
  } else {
    result.fatal = true;
  }

  std::vector<Diagnostic> diagnostics = analyse(collector, data);
  if (result.fatal && !collector.fatal_seen) {
    // Ended before the source was read: the main file cannot be opened, or
    // memory ran out.
    Diagnostic d;
    d.where.file = options.main_file;
    const bool unopened = result.console.find("can't open input file") != std::string::npos;
    d.message = unopened ? "cannot open the source file" : "out of memory";
    if (const std::string why = source.problem(options.main_file); unopened && !why.empty())
      d.message += ": " + why;
    diagnostics.insert(diagnostics.begin(), std::move(d));
  }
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
    if (!d.warning.empty() && options.warnings_are_errors) d.severity = Severity::kError;
    if (d.severity == Severity::kError) ++result.error_count;
    if (d.severity == Severity::kWarning) ++result.warning_count;
    result.diagnostics.push_back(std::move(d));
  }
  if (options.symbols && options.symbols_later) {
    pending->has_data = data != nullptr;
    pending->code = options.code_symbols;
    result.pending_symbols = std::move(pending);
  } else if (options.symbols) {
    result.symbols = collect_symbols(collector, data, options.code_symbols);
  }
  return result;
}

namespace {

constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kReset = "\033[0m";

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
bool source_line(const std::string& text, int number, std::string& line, LineStarts* starts) {
  size_t start = 0;
  if (starts) {
    auto [it, fresh] = starts->try_emplace(&text);
    std::vector<size_t>& begins = it->second;
    if (fresh) {
      begins.push_back(0);
      for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1))
        begins.push_back(nl + 1);
    }
    if (number < 1 || static_cast<size_t>(number) > begins.size()) return false;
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
  line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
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
  std::string line;
  if (it == sources.end() || !source_line(it->second, where.line, line, starts)) return;
  std::string gutter = std::to_string(where.line);
  if (gutter.size() < 5) gutter.insert(0, 5 - gutter.size(), ' ');
  out += gutter + " | " + line + "\n";
  out += std::string(gutter.size(), ' ') + " | ";
  std::string marks;
  const size_t column = static_cast<size_t>(std::max(where.column, 1)) - 1;
  for (size_t i = 0; i < column; ++i)
    marks += i < line.size() && line[i] == '\t' ? '\t' : ' ';
  marks += '^';
  if (where.end_line == where.line && where.end_column > where.column + 1) {
    const size_t end =
        std::min(static_cast<size_t>(where.end_column - 1), std::max(line.size(), column + 1));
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
  render_into(out, diagnostic, sources, colour, nullptr);
  return out;
}

std::string render_diagnostics(const std::vector<Diagnostic>& diagnostics,
                               const std::map<std::string, std::string>& sources, bool colour) {
  std::string out;
  LineStarts starts;
  for (const Diagnostic& d : diagnostics)
    render_into(out, d, sources, colour, &starts);
  return out;
}

}  // namespace morlix::frontend
