// The compiler's stages in process, on the sources of bench/generate.py:
//   Tokenize/*     next_token until the end, strings streamed to a null file
//   Dictionary/*   add_word of the game's 500 words; insert_spelling of many
//   Compile/*      a whole compilation from memory, console discarded
// The directory of the sources is MORLIX_BENCH_SOURCES in the environment, or
// the build's own bench/sources.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/output_stream.h"
#include "datafile/text_area.h"
#include "driver/compilation.h"
#include "platform/file_system.h"
#include "source/diagnostics.h"
#include "source/source_reader.h"
#include "source/tokenizer.h"
#include "symbols/dictionary.h"

namespace morlix {
namespace {

std::string source_dir() {
  const char* dir = std::getenv("MORLIX_BENCH_SOURCES");
  return dir ? dir : MORLIX_BENCH_SOURCES;
}

// The generated source of that name, read once; empty when it is missing.
const std::string& source(const std::string& name) {
  static std::map<std::string, std::string> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::ifstream in(source_dir() + "/" + name, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  return cache[name] = text.str();
}

// A source read straight from memory the benchmark owns: no copy per run.
class ViewInputFile final : public InputFile {
 public:
  explicit ViewInputFile(std::string_view text) {
    next_ = reinterpret_cast<const uint8_t*>(text.data());
    end_ = next_ + text.size();
  }

 protected:
  bool refill() override { return false; }
};

// Counts what it is given and keeps nothing.
class NullOutputFile final : public OutputFile {
 public:
  size_t write(const uint8_t*, size_t size) override { return size; }
  int64_t seek(uint32_t position) override { return position; }
  int close() override { return 0; }
};

class ViewFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::string_view> inputs;
  std::unique_ptr<InputFile> open_input(const std::string& name) override {
    auto it = inputs.find(name);
    if (it == inputs.end()) return nullptr;
    return std::make_unique<ViewInputFile>(it->second);
  }
  std::unique_ptr<OutputFile> create_output(const std::string&) override {
    return std::make_unique<NullOutputFile>();
  }
};

void tokenize(benchmark::State& state, const std::string& name) {
  const std::string& text = source(name);
  if (text.empty()) {
    state.SkipWithError(("missing " + source_dir() + "/" + name).c_str());
    return;
  }
  int64_t tokens = 0;
  for (auto _ : state) {
    Console console;
    ViewFileSystem files;
    SourceReader reader(console, files);
    Diagnostics diagnostics(console, reader);
    OutputStream output(console);
    output.create_output(files, "out.dat");
    TextArea text_area(output);
    Tokenizer tokenizer(reader, diagnostics, output, text_area);
    reader.reset_reader();
    reader.set_input(std::make_unique<ViewInputFile>(text));
    while (tokenizer.next_token() != TOKEN_EOF)
      ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

void compile(benchmark::State& state, const std::string& name) {
  const std::string& text = source(name);
  if (text.empty()) {
    state.SkipWithError(("missing " + source_dir() + "/" + name).c_str());
    return;
  }
  const std::string base = name.substr(0, name.size() - 4);  // without .mlx
  for (auto _ : state) {
    ViewFileSystem files;
    files.inputs[name] = text;
    Console console;
    int status = run_compiler({base}, console, files);
    if (status != 0) state.SkipWithError("the compilation failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Distinct six-character spellings in a scattered order.
std::vector<std::string> spellings(int count) {
  std::vector<std::string> words;
  words.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    uint32_t n = static_cast<uint32_t>(i) * 2654435761u;  // a bijection: all distinct
    std::string w;
    for (int j = 0; j < 6; ++j) {
      w.push_back(static_cast<char>('a' + n % 26));
      n /= 26;
    }
    words.push_back(w);
  }
  return words;
}

// The game's limit: 500 word numbers, each a new spelling.
void BM_DictionaryAddWord(benchmark::State& state) {
  const std::vector<std::string> words = spellings(kMaxWords - 1);
  for (auto _ : state) {
    Console console;
    ViewFileSystem files;
    SourceReader reader(console, files);
    Diagnostics diagnostics(console, reader);
    Dictionary dictionary(diagnostics);
    dictionary.add_word("to", WT_PREPOSITION);
    for (const std::string& w : words)
      benchmark::DoNotOptimize(dictionary.add_word(w, WT_NOUN));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
}
BENCHMARK(BM_DictionaryAddWord);

// Synonyms take no word number, so the tree itself has no limit: the cost
// per insertion should grow with the logarithm of the size only.
void BM_DictionaryInsertSpelling(benchmark::State& state) {
  const std::vector<std::string> words = spellings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Console console;
    ViewFileSystem files;
    SourceReader reader(console, files);
    Diagnostics diagnostics(console, reader);
    Dictionary dictionary(diagnostics);
    for (const std::string& w : words)
      benchmark::DoNotOptimize(dictionary.insert_spelling(w, 1));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
}
BENCHMARK(BM_DictionaryInsertSpelling)->Arg(500)->Arg(5000)->Arg(50000)->Arg(500000);

}  // namespace
}  // namespace morlix

int main(int argc, char** argv) {
  using morlix::compile;
  using morlix::tokenize;
  for (const char* name : {"largest.mlx", "comments-100.mlx", "whitespace-100.mlx",
                           "strings-100.mlx", "constants-100.mlx", "expression-1000.mlx"}) {
    std::string n(name);
    benchmark::RegisterBenchmark(("Tokenize/" + n).c_str(),
                                 [n](benchmark::State& s) { tokenize(s, n); });
  }
  for (const char* name : {"largest.mlx", "expression-1000.mlx", "constants-100.mlx",
                           "comments-100.mlx", "strings-100.mlx"}) {
    std::string n(name);
    benchmark::RegisterBenchmark(("Compile/" + n).c_str(), [n](benchmark::State& s) {
      compile(s, n);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
