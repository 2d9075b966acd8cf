// Prints the programs of fuzz/program_generator.cpp for a run of seeds, for
// the comparison with the model (diff_test.py), so that one generator serves
// the fuzzer and the model alike.
//
//   morlix_generate_programs FIRST COUNT [--clean]
//
// One line per seed: a JSON object of the program's files, name to text,
// each byte a \u00XX escape. --clean gives programs without faults, which
// diff_test.py then cuts and mangles itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "program_generator.h"

namespace {

// The generator's first choice is whether the program is hostile; 0 is clean.
class CleanChoices final : public morlix::fuzz::Choices {
 public:
  explicit CleanChoices(uint32_t seed) : random_(seed) {}
  uint32_t below(uint32_t n) override {
    if (first_) {
      first_ = false;
      return 0;
    }
    return random_.below(n);
  }

 private:
  morlix::fuzz::RandomChoices random_;
  bool first_ = true;
};

void print_json_string(const std::string& text) {
  std::putchar('"');
  for (unsigned char ch : text)
    std::printf("\\u%04x", ch);
  std::putchar('"');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: morlix_generate_programs FIRST COUNT [--clean]\n");
    return 2;
  }
  const unsigned long first = std::strtoul(argv[1], nullptr, 10);
  const unsigned long count = std::strtoul(argv[2], nullptr, 10);
  const bool clean = argc > 3 && std::strcmp(argv[3], "--clean") == 0;
  for (unsigned long seed = first; seed < first + count; ++seed) {
    morlix::fuzz::RandomChoices random(static_cast<uint32_t>(seed));
    CleanChoices clean_choices(static_cast<uint32_t>(seed));
    morlix::fuzz::Choices& choices =
        clean ? static_cast<morlix::fuzz::Choices&>(clean_choices) : random;
    const morlix::fuzz::GeneratedProgram program = morlix::fuzz::generate_program(choices);
    std::putchar('{');
    bool first_file = true;
    for (const auto& [name, text] : program.files) {
      if (!first_file) std::putchar(',');
      first_file = false;
      print_json_string(name);
      std::putchar(':');
      print_json_string(text);
    }
    std::printf("}\n");
  }
  return 0;
}
