// What the interpreter's tests share: a source compiled in memory, loaded,
// and played command by command with a fixed seed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/game.h"
#include "runtime/session.h"

namespace morlix::runtime::test {

// Compiles `source` as game.mlx; the compilation must succeed.
std::vector<uint8_t> compile(const std::string& source);
std::shared_ptr<const Game> load(const std::string& source);

// A started session over a compiled source, its opening text in `opening`.
struct Play {
  explicit Play(const std::string& source, SessionOptions options = default_options());
  // Feeds one line and gives the text it printed, without the empty line
  // that ends each turn.
  std::string operator()(const std::string& line);
  static SessionOptions default_options();

  std::shared_ptr<const Game> game;
  MemoryStorage storage;
  std::unique_ptr<Session> session;
  std::string opening;
};

// The source of tests/fixtures/tour.mlx.
std::string example_source();

}  // namespace morlix::runtime::test
