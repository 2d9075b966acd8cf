#include "session_exports.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <memory>
#include <string>

namespace morlix::wasm {
namespace {

std::unique_ptr<runtime::Session> session;
// What the game printed and the page has not taken yet, or why it did not
// load.
std::string text;

}  // namespace

int start_session(std::span<const uint8_t> bytes, const runtime::SessionOptions& options) {
  session.reset();
  text.clear();
  runtime::LoadResult loaded = runtime::load_game(bytes);
  if (!loaded.game) {
    for (const std::string& error : loaded.errors)
      text += error + "\n";
    return 1;
  }
  session = std::make_unique<runtime::Session>(loaded.game, options);
  session->start();
  return 0;
}

const runtime::Game* session_game() {
  return session ? &session->game() : nullptr;
}

}  // namespace morlix::wasm

using morlix::wasm::session;
using morlix::wasm::text;

extern "C" {

// What the game waits for: 0 a command, 1 a yes-or-no answer, 2 a name to
// save under, 3 a name to restore, 4 nothing more (it has ended), -1 no game.
EMSCRIPTEN_KEEPALIVE int mlx_play_waiting() {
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

EMSCRIPTEN_KEEPALIVE void mlx_play_feed(const char* line) {
  if (session) session->feed(line);
}

// 1 when a command was taken back, 0 when there was nothing to undo.
EMSCRIPTEN_KEEPALIVE int mlx_play_undo() {
  return session && session->undo() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void mlx_play_restart() {
  if (session) session->restart();
}

// How many run-time errors the game has had: the playground tells a game
// stopped by its instruction budget from one that ran to its prompt.
EMSCRIPTEN_KEEPALIVE size_t mlx_play_errors() {
  return session ? session->errors().size() : 0;
}

// Takes what the game printed since the last call: its size, then the text.
EMSCRIPTEN_KEEPALIVE size_t mlx_play_output() {
  if (session) text += session->take_output();
  return text.size();
}
EMSCRIPTEN_KEEPALIVE const char* mlx_play_text() {
  return text.data();
}
EMSCRIPTEN_KEEPALIVE void mlx_play_taken() {
  text.clear();
}

}  // extern "C"
