// The player module: the interpreter (src/runtime) in WebAssembly, for the
// page `morlix publish` writes. It holds one game and its session; the page
// calls these functions from its one script, starts the game here and plays
// it through the session's C interface, which the playground's module
// shares (session_exports.h). Saved games go to the page's storage through two functions
// the page provides (player.js), so the game's own save and restore keep
// them in the browser, under the game's name.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/session.h"
#include "session_exports.h"

// The page's storage (player.js). Write returns 0 when kept; else the page
// has put its reason with mlx_put_reason. Read returns the size of the bytes
// it put with mlx_put_saved, or -1 (with a reason) when there are none.
EM_JS(int, page_save_write, (const char* name, const uint8_t* bytes, size_t size),
      { return Module.saveWrite(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)); });
EM_JS(int, page_save_read, (const char* name), { return Module.saveRead(UTF8ToString(name)); });

namespace {

std::string reason;        // why the page's storage refused
std::vector<uint8_t> put;  // bytes the page's storage read
std::string build_text;

class PageStorage final : public morlix::runtime::Storage {
 public:
  bool write(const std::string& name, std::span<const uint8_t> bytes, std::string& error) override {
    reason.clear();
    if (page_save_write(name.c_str(), bytes.data(), bytes.size()) == 0) return true;
    error = reason.empty() ? "the browser would not keep it" : reason;
    return false;
  }
  std::optional<std::vector<uint8_t>> read(const std::string& name, std::string& error) override {
    reason.clear();
    put.clear();
    if (page_save_read(name.c_str()) < 0) {
      error = reason.empty() ? "there is no saved game of that name" : reason;
      return std::nullopt;
    }
    return std::move(put);
  }
};

PageStorage storage;

}  // namespace

extern "C" {

// Loads a data file and starts its game, as start_session does
// (session_exports.h): 0 when it plays, 1 when the interpreter refuses the
// file. `seed` seeds rand. The game is then played through the mlx_play_*
// functions of session_exports.cpp.
EMSCRIPTEN_KEEPALIVE int mlx_play_start(const uint8_t* bytes, size_t size, double seed) {
  morlix::runtime::SessionOptions options;
  options.seed = static_cast<uint64_t>(seed);
  options.storage = &storage;
  return morlix::wasm::start_session(std::span<const uint8_t>(bytes, size), options);
}

// The game's name and its build, as saved games record them: the page keeps
// saves under the name and shows which build each came from.
EMSCRIPTEN_KEEPALIVE const char* mlx_name() {
  const morlix::runtime::Game* game = morlix::wasm::session_game();
  return game ? game->name.c_str() : "";
}
EMSCRIPTEN_KEEPALIVE const char* mlx_build() {
  const morlix::runtime::Game* game = morlix::wasm::session_game();
  char hex[17] = "";
  if (game)
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(game->build_id()));
  build_text = hex;
  return build_text.c_str();
}

// For the page's storage, while it answers a read or a write.
EMSCRIPTEN_KEEPALIVE uint8_t* mlx_put_saved(size_t size) {
  put.resize(size);
  return put.data();
}
EMSCRIPTEN_KEEPALIVE void mlx_put_reason(const char* why) {
  reason = why;
}

}  // extern "C"
