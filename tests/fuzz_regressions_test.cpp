// Every input that ever made a fuzz target fail, kept in
// fuzz/regressions/<kind>/ (kind: the target's name without _fuzzer) and
// replayed through that target's checks: under the sanitize preset this
// also catches the memory errors the fuzzer saw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "checks.h"
#include "lsp_checks.h"
#include "runtime_checks.h"

namespace morlix::test {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const uint8_t*, size_t);

// A kept input's directory name is its key here: source/x goes to check_source_input. A new kind
// of directory needs an entry with the same spelling, or its tests fail at the lookup.
const std::map<std::string, Check>& targets() {
  static const std::map<std::string, Check> checks = {
      {"source", fuzz::check_source_input},   {"include", fuzz::check_include_input},
      {"program", fuzz::check_program_input}, {"dump", fuzz::check_dump_input},
      {"game", fuzz::check_game_input},       {"parser", fuzz::check_parser_input},
      {"lsp", fuzz::check_lsp_input},
  };
  return checks;
}

std::vector<fs::path> kept_inputs() {
  std::vector<fs::path> inputs;
  // The list is built while tests are being registered, outside any test body. Iterating a missing
  // directory would throw there, so that case gives an empty list instead.
  if (!fs::is_directory(MORLIX_REGRESSIONS_DIR)) return inputs;
  for (const auto& dir : fs::directory_iterator(MORLIX_REGRESSIONS_DIR)) {
    if (!dir.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(dir.path()))
      if (file.is_regular_file()) inputs.push_back(file.path());
  }
  // Directory iteration has no specified order; sorting keeps the order of the tests the same from
  // run to run.
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class FuzzRegression : public ::testing::TestWithParam<fs::path> {};
// GoogleTest reports a parameterized suite without instances as a failure; this lets an empty list
// of inputs pass.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

TEST_P(FuzzRegression, PassesItsTargetsChecks) {
  const fs::path& input = GetParam();
  auto target = targets().find(input.parent_path().filename().string());
  ASSERT_NE(target, targets().end()) << "no fuzz target for " << input.parent_path();
  std::ifstream file(input, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(target->second(bytes.data(), bytes.size()), "") << input;
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(kept_inputs()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           // Test names may hold just letters, digits and underscores and must be
                           // distinct: source/a-1.mlx becomes source_a_1_mlx, so two files of one
                           // kind must differ in more than punctuation.
                           std::string name = info.param.parent_path().filename().string() + "_" +
                                              info.param.filename().string();
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace morlix::test
