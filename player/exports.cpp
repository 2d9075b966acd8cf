// The player module: the interpreter (src/runtime) in WebAssembly, for the
// page `morlix publish` writes. It holds one game and its session; the page
// calls these functions from its one script, copies lines in and takes the
// game's text out of the buffer held here (valid until the next call that
// replaces it). Saved games go to the page's storage through two functions
// the page provides (player.js), so the game's own save and restore keep
// them in the browser, under the game's name.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/game.h"
#include "runtime/session.h"

// The page's storage (player.js). Write returns 0 when kept; else the page
// has put its reason with mlx_put_reason. Read returns the size of the bytes
// it put with mlx_put_saved, or -1 (with a reason) when there are none.
EM_JS(int, page_save_write, (const char* name, const uint8_t* bytes, size_t size),
      { return Module.saveWrite(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)); });
EM_JS(int, page_save_read, (const char* name), { return Module.saveRead(UTF8ToString(name)); });

namespace {

std::shared_ptr<const morlix::runtime::Game> game;
std::unique_ptr<morlix::runtime::Session> session;
std::string text;          // what the game printed, or why it did not load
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

// Loads a data file and starts its game: 0 when it plays (its opening text
// is waiting), 1 when the interpreter refuses the file (the reasons are
// waiting, one a line). `seed` seeds rand.
EMSCRIPTEN_KEEPALIVE int mlx_start(const uint8_t* bytes, size_t size, double seed) {
  session.reset();
  text.clear();
  morlix::runtime::LoadResult loaded =
      morlix::runtime::load_game(std::span<const uint8_t>(bytes, size));
  if (!loaded.game) {
    for (const std::string& error : loaded.errors)
      text += error + "\n";
    return 1;
  }
  game = loaded.game;
  morlix::runtime::SessionOptions options;
  options.seed = static_cast<uint64_t>(seed);
  options.storage = &storage;
  session = std::make_unique<morlix::runtime::Session>(game, options);
  session->start();
  return 0;
}

// The game's name and its build, as saved games record them: the page keeps
// saves under the name and shows which build each came from.
EMSCRIPTEN_KEEPALIVE const char* mlx_name() {
  return game ? game->name.c_str() : "";
}
EMSCRIPTEN_KEEPALIVE const char* mlx_build() {
  char hex[17] = "";
  if (game)
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(game->build_id));
  build_text = hex;
  return build_text.c_str();
}

// What the game waits for: 0 a command, 1 a yes-or-no answer, 2 a name to
// save under, 3 a name to restore, 4 nothing more (it has ended), -1 no game.
EMSCRIPTEN_KEEPALIVE int mlx_waiting() {
  if (!session) return -1;
  switch (session->waiting()) {
    case morlix::runtime::Waiting::kCommand:
      return 0;
    case morlix::runtime::Waiting::kYesOrNo:
      return 1;
    case morlix::runtime::Waiting::kSaveName:
      return 2;
    case morlix::runtime::Waiting::kRestoreName:
      return 3;
    case morlix::runtime::Waiting::kFinished:
      return 4;
  }
  return -1;
}

EMSCRIPTEN_KEEPALIVE void mlx_feed(const char* line) {
  if (session) session->feed(line);
}

// 1 when a command was taken back, 0 when there was nothing to undo.
EMSCRIPTEN_KEEPALIVE int mlx_undo() {
  return session && session->undo() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void mlx_restart() {
  if (session) session->restart();
}

// Takes what the game printed since the last call: its size, then the text.
EMSCRIPTEN_KEEPALIVE size_t mlx_output() {
  if (session) text += session->take_output();
  return text.size();
}
EMSCRIPTEN_KEEPALIVE const char* mlx_text() {
  return text.data();
}
EMSCRIPTEN_KEEPALIVE void mlx_taken() {
  text.clear();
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
