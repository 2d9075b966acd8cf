// The playground's entry points into the compiler and morlixdump, for the
// page's Web Worker. A plain C interface over linear memory keeps the module
// small: the worker copies the project's files in, compiles, and reads the
// console text and the data file back out of the buffers held here, which
// stay valid until the next call that replaces them.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "datafile/reader.h"
#include "driver/compilation.h"
#include "driver/file_system.h"
#include "dump.h"
#include "source/console.h"

namespace {

// The project's files by the names the compiler opens them by.
std::map<std::string, std::string> files;
// The last compilation and the last rendered dump.
std::string console_text;
std::vector<uint8_t> data_file;
std::string dump_text;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void mlx_clear_files() {
  files.clear();
}

EMSCRIPTEN_KEEPALIVE void mlx_put_file(const char* name, const char* bytes, size_t size) {
  files[name].assign(bytes, size);
}

// Compiles <base>.mlx from the files put in into <base>.dat, as
// `morlixc <base>` would in a directory holding those files. Returns the
// exit status; the console text and the data file are kept for the getters.
// After a fatal error the data file is empty: what the compiler had written
// of it is incomplete and must not be offered.
EMSCRIPTEN_KEEPALIVE int mlx_compile(const char* base) {
  morlix::MemoryFileSystem memory;
  memory.inputs = files;
  console_text.clear();
  morlix::Console console(&console_text);
  const int status = morlix::run_compiler({base}, console, memory);
  data_file.clear();
  if (status == 0) {
    auto written = memory.outputs.find(std::string(base) + ".dat");
    if (written != memory.outputs.end()) data_file = std::move(written->second);
  }
  return status;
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

}  // extern "C"
