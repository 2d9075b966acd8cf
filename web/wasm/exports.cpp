// The playground's entry points into the author's view of the compiler
// (src/frontend), morlixdump and the interpreter, for the page's Web Worker. A plain C interface
// over linear memory keeps the module small: the worker copies the project's files in, compiles,
// reads the console text and the data file back out of the buffers held here (valid until the next
// call that replaces them), and plays the data file of the last compilation in a session.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "datafile/reader.h"
#include "driver/compilation.h"
#include "dump.h"
#include "frontend/frontend.h"
#include "frontend/run_symbols.h"
#include "frontend/symbol_file.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "runtime/session.h"
#include "session_exports.h"

namespace {

// The project's files by the names the compiler opens them by.
std::map<std::string, std::string> files;
// The standard library, bundled into the page, by its names beneath the
// library's folder ("lib/morlix.mlx"): put in once when the worker starts.
std::map<std::string, std::string> library;
// Where `morlix build` in the page finds the library: after the folder of
// the including file, as an installed `morlix build` finds it in its
// PREFIX/share/morlix. A report in a library file names it by this path.
constexpr const char* kLibraryDir = "/usr/share/morlix";
// The last compilation: what morlixc printed and the data file; the last
// analysis's report as JSON and its symbol file (docs/symbols.md); the last
// rendered dump.
std::string report_json;
std::string symbols_json;
std::string console_text;
std::vector<uint8_t> data_file;
std::string dump_text;

nlohmann::json location_json(const morlix::frontend::Location& where) {
  return {{"file", where.file},
          {"line", where.line},
          {"column", where.column},
          {"end_line", where.end_line},
          {"end_column", where.end_column}};
}

// The compilation as the page shows it: the diagnostics of `morlix build`,
// the statistics, and whether it ended early. The diagnostics are not
// rendered as text here: the page shows their parts, and rendering ten
// thousand of them cost seconds.
std::string report(const morlix::frontend::Result& result) {
  nlohmann::json diagnostics = nlohmann::json::array();
  for (const morlix::frontend::Diagnostic& d : result.diagnostics) {
    nlohmann::json notes = nlohmann::json::array();
    for (const morlix::frontend::Note& n : d.notes)
      notes.push_back({{"where", location_json(n.where)}, {"message", n.message}});
    diagnostics.push_back({{"severity", morlix::frontend::severity_name(d.severity)},
                           {"where", location_json(d.where)},
                           {"message", d.message},
                           {"warning", d.warning},
                           {"notes", notes}});
  }
  nlohmann::json statistics = nullptr;
  if (const auto& s = result.statistics) {
    statistics = {
        {"words", s->words},         {"word types", s->word_types}, {"objects", s->objects},
        {"actions", s->actions},     {"variables", s->variables},   {"data", s->data},
        {"code", s->code},           {"dictionary", s->dictionary}, {"text", s->text},
        {"save area", s->save_area}, {"errors", s->errors}};
  }
  return nlohmann::json{{"diagnostics", diagnostics},
                        {"statistics", statistics},
                        {"fatal", result.fatal},
                        {"error_count", result.error_count},
                        {"warning_count", result.warning_count}}
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The names of the build being played, when the page has its symbol file:
// a run-time error then names the routine and the source line, as
// `morlix run` does.
std::unique_ptr<morlix::frontend::SymbolPlaces> places;
// Saved games live as long as the page: restore finds what save kept, also
// in a later game of the same build.
morlix::runtime::MemoryStorage saved_games;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void mlx_clear_files() {
  files.clear();
}

EMSCRIPTEN_KEEPALIVE void mlx_put_file(const char* name, const char* bytes, size_t size) {
  files[name].assign(bytes, size);
}

EMSCRIPTEN_KEEPALIVE void mlx_put_library_file(const char* name, const char* bytes, size_t size) {
  library[name].assign(bytes, size);
}

// The folder the library's files are found in, as reports name them.
EMSCRIPTEN_KEEPALIVE const char* mlx_library_dir() {
  return kLibraryDir;
}

// Compiles the main file (its full name, "game.mlx") from the files put in,
// as `morlixc` would in a folder holding them: the quick first step after a
// change, which gives the data file, the console text and the status (0, or
// 1 after a fatal error). An include is opened by its name as written, as
// morlixc run from the project's root opens it, where lib/ holds the
// library: the author's own file of the same name wins.
EMSCRIPTEN_KEEPALIVE int mlx_compile(const char* main) {
  std::string base(main);
  if (base.size() > 4 && base.ends_with(".mlx")) base.resize(base.size() - 4);
  morlix::MemoryFileSystem memory;
  memory.inputs = files;
  memory.inputs.insert(library.begin(), library.end());
  // morlixc opens <base>.mlx: the main file under the name it is given.
  if (auto it = files.find(main); it != files.end()) memory.inputs[base + ".mlx"] = it->second;
  console_text.clear();
  morlix::Console console(&console_text);
  const int status = morlix::run_compiler({base}, console, memory);
  data_file.clear();
  if (status == 0) {
    auto written = memory.outputs.find(base + ".dat");
    if (written != memory.outputs.end()) data_file = std::move(written->second);
  }
  return status;
}

// The second step: the same files as `morlix build` sees them (includes
// found beside the file that includes them, then in the library's folder),
// for its diagnostics: warnings about the library's files are not reported,
// errors are. Returns the status it exits with (1 on an error); the report
// and the symbol file are kept as JSON, the data file for the getters.
EMSCRIPTEN_KEEPALIVE int mlx_analyse(const char* main, int code_symbols) {
  // The project's files are unsaved buffers, read first; beneath them a
  // file system holds only the library.
  morlix::MemoryFileSystem installed;
  for (const auto& [name, text] : library)
    installed.inputs[std::string(kLibraryDir) + "/" + name] = text;
  morlix::frontend::Options options;
  options.main_file = main;
  options.overlay = files;
  options.library_dirs = {kLibraryDir};
  // The symbols name what the editor points at (hover, completion, the
  // definition); with `code_symbols` they also map code back to the source,
  // for naming a run-time error's place, which only a game's start needs.
  options.symbols = true;
  options.code_symbols = code_symbols != 0;
  morlix::frontend::Result result = morlix::frontend::compile(options, installed);
  report_json = report(result);
  symbols_json = morlix::frontend::symbol_file_json(result);
  // Its data file is the one to offer: byte for byte morlixc's where both
  // find the same files, and found as `morlix build` finds includes where
  // they differ (a file in a folder including its neighbour).
  data_file = std::move(result.data_file);
  return result.exit_status();
}

EMSCRIPTEN_KEEPALIVE const char* mlx_report() {
  return report_json.data();
}
EMSCRIPTEN_KEEPALIVE size_t mlx_report_size() {
  return report_json.size();
}

EMSCRIPTEN_KEEPALIVE const char* mlx_symbols() {
  return symbols_json.data();
}
EMSCRIPTEN_KEEPALIVE size_t mlx_symbols_size() {
  return symbols_json.size();
}

EMSCRIPTEN_KEEPALIVE const char* mlx_console() {
  return console_text.data();
}
EMSCRIPTEN_KEEPALIVE size_t mlx_console_size() {
  return console_text.size();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* mlx_data() {
  return data_file.data();
}
EMSCRIPTEN_KEEPALIVE size_t mlx_data_size() {
  return data_file.size();
}

// morlixdump's text (or, with `json`, its JSON) of the last data file; for a
// file that does not read cleanly, the reader's errors, one a line.
EMSCRIPTEN_KEEPALIVE size_t mlx_dump(int json) {
  const morlix::ReadResult read = morlix::read_data_file(std::span<const uint8_t>(data_file));
  if (!read.ok()) {
    dump_text.clear();
    for (const std::string& error : read.errors)
      dump_text += error + "\n";
    return dump_text.size();
  }
  const auto sections = morlix::dump::SectionSet::all();
  dump_text = json ? morlix::dump::render_json(read.file, sections)
                   : morlix::dump::render_text(read.file, sections);
  return dump_text.size();
}
EMSCRIPTEN_KEEPALIVE const char* mlx_dump_text() {
  return dump_text.data();
}

// ---- playing ----------------------------------------------------------------

// Starts a game from a data file's bytes, as start_session does
// (player/session_exports.h): 0 when it plays, 1 when the interpreter
// refuses the file. The page plays in a worker of its own, so that a
// compilation never waits for a turn and a stopped compilation never ends a
// game. `budget` is the instructions one line of input may run before the
// game is stopped with a run-time error; `seed` seeds rand. `symbols` is the
// build's symbol file (JSON, may be empty); one that does not describe these
// bytes is ignored. The game is then played through the mlx_play_*
// functions that the player module shares.
EMSCRIPTEN_KEEPALIVE int mlx_play_start(const uint8_t* bytes, size_t size, double budget,
                                        double seed, const char* symbols, size_t symbols_size) {
  const std::span<const uint8_t> data(bytes, size);
  morlix::runtime::SessionOptions options;
  options.seed = static_cast<uint64_t>(seed);
  options.instruction_budget = static_cast<uint64_t>(budget);
  options.storage = &saved_games;
  // The names outlive the session that points at them: the old ones go only
  // once the old session has.
  std::unique_ptr<morlix::frontend::SymbolPlaces> names;
  std::optional<morlix::frontend::SymbolFile> file =
      morlix::frontend::read_symbol_file(std::string_view(symbols, symbols_size));
  if (file && file->describes(data)) {
    names = std::make_unique<morlix::frontend::SymbolPlaces>(std::move(*file));
    options.symbols = names.get();
  }
  const int status = morlix::wasm::start_session(data, options);
  places = std::move(names);
  return status;
}

}  // extern "C"
