/*
 * Checks that an empty source compiles with status 0 into 542 bytes.
 */
#include <gtest/gtest.h>

#include "driver/compilation.h"

TEST(Smoke, EmptySource) {
  auto run = morlix::compile_in_memory({{"game.mlx", ""}}, {"game"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.outputs["game.dat"].size(), 542u);
}
