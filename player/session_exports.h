// The C interface of a game in play, shared by the two WebAssembly modules
// that play games: the player module of `morlix publish` (exports.cpp here)
// and the playground's (web/wasm/exports.cpp). Each module starts its one
// session in its own way (its storage, its budget, its symbols) through
// start_session, then the page drives it through the mlx_play_* functions
// of session_exports.cpp: what it waits for, a line fed, undo, restart, and
// the text it printed, taken out of a buffer held here (valid until the
// next call that replaces it).
#pragma once

#include <cstdint>
#include <span>

#include "runtime/game.h"
#include "runtime/session.h"

namespace morlix::wasm {

// Loads a data file and starts its game: 0 when it plays (its opening text
// is then waiting), 1 when the interpreter refuses the file (the reasons are
// waiting, one a line, and no game plays).
int start_session(std::span<const uint8_t> bytes, const runtime::SessionOptions& options);
// The game being played, or null.
const runtime::Game* session_game();

}  // namespace morlix::wasm
