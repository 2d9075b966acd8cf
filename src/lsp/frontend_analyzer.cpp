#include "lsp/frontend_analyzer.h"

#include "frontend/frontend.h"
#include "lsp/files.h"
#include "lsp/workspace.h"
#include "platform/file_system.h"

namespace morlix::lsp {

namespace {

// The frontend names files as it opened them; the server, by normal path
// (a buffer that is no file, "untitled:1", keeps its name). Thousands of
// spans name a handful of files: each is made normal once.
class Paths {
 public:
  // The result is a reference into the map. It stays good while later names are added, since
  // std::map does not move its entries, but must not outlive the `Paths` object.
  const std::string& operator()(const std::string& name) {
    auto found = normal_.find(name);
    if (found == normal_.end())
      found = normal_.emplace(name, name.starts_with("/") ? normal_path(name) : name).first;
    return found->second;
  }

 private:
  std::map<std::string, std::string> normal_;
};

// Frontend positions count lines and columns from 1; ours from 0. A range
// whose end is unknown covers one byte; a whole-file one, the first.
Span span_of(const frontend::Location& where, Paths& paths) {
  Span span;
  span.file = paths(where.file);
  span.line = std::max(where.line - 1, 0);
  // A line of 0 stands for the whole file, so its column is dropped too and the span starts at
  // 0:0.
  span.column = where.line > 0 ? std::max(where.column - 1, 0) : 0;
  span.end_line = std::max(where.end_line - 1, span.line);
  span.end_column = where.end_line > 0 ? std::max(where.end_column - 1, 0) : 0;
  if (span.end_line == span.line && span.end_column <= span.column) {
    span.end_column = span.column + 1;
  }
  return span;
}

Severity severity_of(frontend::Severity severity) {
  switch (severity) {
    case frontend::Severity::kError:
      return Severity::kError;
    case frontend::Severity::kWarning:
      return Severity::kWarning;
    case frontend::Severity::kNote:
      return Severity::kNote;
  }
  // Reached only by a value that matches no case; it is shown as an error rather than hidden.
  return Severity::kError;
}

}  // namespace

namespace {

// The definitions, references and words of a compilation, as the server
// names them.
void add_names(Analysis& analysis, const frontend::Symbols& symbols, Paths& paths) {
  for (const frontend::Definition& d : symbols.definitions) {
    Definition definition;
    // Handlers are not names: the outline shows them from the text.
    if (d.kind == SymbolKind::kHandler) continue;
    definition.is_class = d.kind == SymbolKind::kClass;
    definition.kind = definition.is_class ? SymbolKind::kObject : d.kind;
    definition.name = d.name;
    definition.number = d.number;
    definition.where = span_of(d.where, paths);
    definition.class_name = d.class_name;
    definition.properties = d.properties;
    definition.owner = d.object;
    analysis.definitions.push_back(std::move(definition));
  }
  for (const frontend::Reference& r : symbols.references) {
    analysis.references.push_back({r.name, span_of(r.where, paths)});
  }
  for (const frontend::Word& word : symbols.words) {
    if (analysis.words.empty() || analysis.words.back() != word.spelling) {
      analysis.words.push_back(word.spelling);
    }
  }
}

}  // namespace

Analysis FrontendAnalyzer::analyse(const std::string& main_file, const Overlay& overlay,
                                   const std::vector<std::string>& include_dirs) {
  return run(main_file, overlay, include_dirs, false);
}

Analysis FrontendAnalyzer::analyse_diagnostics_first(const std::string& main_file,
                                                     const Overlay& overlay,
                                                     const std::vector<std::string>& include_dirs) {
  return run(main_file, overlay, include_dirs, true);
}

Analysis FrontendAnalyzer::run(const std::string& main_file, const Overlay& overlay,
                               const std::vector<std::string>& include_dirs, bool names_later) {
  frontend::Options options;
  options.main_file = main_file;
  options.include_dirs = include_dirs;
  options.library_dirs = library_dirs_;
  options.code_symbols = false;  // names only: the server shows no code
  options.symbols_later = names_later;
  // The unsaved texts are read in place, not copied into the options.
  OverlayFileSystem files(overlay);
  frontend::Result result = frontend::compile(options, files);

  Analysis analysis;
  auto shared_paths = std::make_shared<Paths>();
  Paths& paths = *shared_paths;
  analysis.compiled = !result.fatal;
  analysis.files.push_back(paths(main_file));
  for (const frontend::Include& include : result.includes) {
    analysis.files.push_back(paths(include.file));
    analysis.includes.push_back(
        {paths(include.file), paths(include.included_from), std::max(include.line - 1, 0)});
  }
  for (const frontend::Diagnostic& d : result.diagnostics) {
    Diagnostic diagnostic;
    diagnostic.where = span_of(d.where, paths);
    diagnostic.severity = severity_of(d.severity);
    diagnostic.message = d.message;
    diagnostic.name = d.warning;
    for (const frontend::Note& note : d.notes) {
      diagnostic.notes.push_back({span_of(note.where, paths), note.message});
    }
    analysis.diagnostics.push_back(std::move(diagnostic));
  }
  analysis.data = std::move(result.data_file);
  if (result.pending_symbols) {
    auto pending = std::make_shared<frontend::Result>();
    pending->pending_symbols = std::move(result.pending_symbols);
    analysis.complete = [pending, shared_paths](Analysis& into) {
      frontend::collect_symbols_later(*pending);
      add_names(into, pending->symbols, *shared_paths);
    };
  } else {
    add_names(analysis, result.symbols, paths);
  }
  for (auto& [name, text] : result.sources)
    analysis.sources[paths(name)] = std::move(text);
  return analysis;
}

}  // namespace morlix::lsp
