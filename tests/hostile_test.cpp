// Hostile inputs: huge lines, atoms and strings, more text than the text area
// can number, odd bytes, end of input inside every construct, and every limit
// reached and passed. Each must end with its stated diagnostics and a complete
// data file (or, after a fatal error, no statistics and nothing but whole
// buffers flushed), quickly and in bounded memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "checks.h"
#include "heap_peak.h"
#include "platform/file_system.h"
#include "support.h"

namespace morlix::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The time (a ratio to a reference) and memory bounds hold for an optimized build; sanitizers,
// debug builds and runs under valgrind (which sets MORLIX_UNTIMED) only check the outcome.
#ifdef NDEBUG
constexpr bool kOptimized = !kSanitized;
#else
constexpr bool kOptimized = false;
#endif
const bool kTimed = kOptimized && std::getenv("MORLIX_UNTIMED") == nullptr;

// CPU seconds a compilation takes.
double cpu_seconds_of(const std::map<std::string, std::string>& inputs) {
  const std::clock_t start = std::clock();
  compile_in_memory(inputs, {"game"});
  return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// What a compilation of `bytes` bytes is judged against, timed in this run:
// a benign source at least as long (comment lines, read and skipped), and
// never less than the tour game's compilation. A step that grows faster than
// its input on a hostile source takes thousands of times as long; a busy
// machine slows both sides alike.
double reference_seconds(size_t bytes) {
  static std::map<size_t, double> by_size;
  static const double tour = [] {
    std::ifstream in(MORLIX_EXAMPLE_SOURCE);
    std::stringstream text;
    text << in.rdbuf();
    return cpu_seconds_of({{"game.mlx", text.str()}});
  }();
  const size_t size = std::bit_ceil(std::max<size_t>(bytes, 4096));
  auto [at, fresh] = by_size.try_emplace(size, 0.0);
  if (fresh) {
    std::string benign = "(adventure a 1)\n";
    const std::string line = "; a comment line, read and skipped like any other line\n";
    benign.reserve(size + line.size());
    while (benign.size() < size)
      benign += line;
    at->second = cpu_seconds_of({{"game.mlx", benign}});
  }
  return std::max(at->second, tour);
}

// How many times its reference a hostile compilation may take: the slowest
// case here takes about 25 (many short objects against comment lines; set
// MORLIX_HEAP_REPORT to see each), and a step quadratic in its input
// thousands.
constexpr double kTimesTheReference = 300;

// Compiles `source` (with include files) as game.mlx, checks what holds for
// every run, and bounds the time taken and the memory of this compilation
// alone: at its peak it holds copies of its inputs (the file system's and the
// file being read) and of the longest line, the data file, the console output
// (an error in a long line echoes it, and a caret line as long), each perhaps
// while its buffer grows, and a few megabytes of its own; nothing else grows
// with the input.
Compiled compile_hostile(const std::string& source,
                         const std::map<std::string, std::string>& includes = {}) {
  std::map<std::string, std::string> inputs = includes;
  inputs["game.mlx"] = source;
  size_t input_bytes = 0;
  for (const auto& [name, text] : inputs)
    input_bytes += text.size();
  const std::clock_t start = std::clock();
  HeapPeak heap;
  MemoryRun run = compile_in_memory(inputs, {"game"});
  const size_t peak = heap.bytes();
  const double took = double(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_EQ(fuzz::check_compilation(run), "");
  if (kTimed) {
    const double reference = reference_seconds(input_bytes);
    EXPECT_LT(took, kTimesTheReference * reference)
        << took << " s of CPU against " << reference << " s for a benign source as long";
    size_t output_bytes = 0;
    for (const auto& [name, bytes] : run.outputs)
      output_bytes += bytes.size();
    if (heap_counted()) {
      EXPECT_LT(peak, 4 * input_bytes + 2 * output_bytes + 3 * run.console.size() + (16u << 20))
          << "peak heap bytes of the compilation";
    }
  }
  if (std::getenv("MORLIX_HEAP_REPORT"))
    std::fprintf(stderr, "heap %zu input %zu cpu %.4f s, %.1f times the reference\n", peak,
                 input_bytes, took, took / reference_seconds(input_bytes));
  return {run.console, run.status, run.outputs};
}

// Equality of two long texts, reporting only where they first differ.
::testing::AssertionResult same_text(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at])
    ++at;
  return ::testing::AssertionFailure()
         << "texts of " << got.size() << " and " << expected.size() << " bytes differ at " << at
         << ": got \"" << got.substr(at, 40) << "\", expected \"" << expected.substr(at, 40)
         << "\"";
}

TEST(Hostile, TenMegabyteLine) {
  // One line of ten million blanks and tabs between three words and a
  // number: read whole, and the one error's caret lands after the number.
  std::string line = "(adjective red";
  for (int i = 0; i < 10'000'000; ++i)
    line += i % 7 == 0 ? '\t' : ' ';
  line += "blue 5";
  Compiled c = compile_hostile("(adventure a 1)\n" + line);
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(same_text(c.messages(), located("Expecting )", 2, line + "\n", line.size() + 1)));
  EXPECT_EQ(statistic(c.console, "words"), 3);
  EXPECT_EQ(statistic(c.console, "errors"), 1);
}

TEST(Hostile, MegabyteAtom) {
  // Read whole, reported once, cut to 50 characters and keyed by six.
  std::string line = "(adjective " + std::string(1'000'000, 'w') + ")";
  Compiled c = compile_hostile("(adventure a 1)\n" + line + "\n");
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(same_text(c.messages(), located("Token too long", 2, line + "\n\n", line.size())));
  EXPECT_EQ(c.file().words()[1].first, "wwwwww");
  EXPECT_EQ(statistic(c.console, "errors"), 1);
}

TEST(Hostile, MegabyteString) {
  // Stored whole; its 250001 units pass the last numbered unit, which is
  // reported once, when the string ends.
  std::string line = "(define s \"" + std::string(1'000'000, 'x') + "\")";
  Compiled c = compile_hostile("(adventure a 1)\n" + line + "\n");
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(same_text(c.messages(), located("Too much text", 2, line + "\n\n", line.size() - 1)));
  EXPECT_EQ(c.file().string_at(0), std::string(1'000'000, 'x'));
  EXPECT_EQ(statistic(c.console, "text"), 1954 * 512);  // 250001 units, padded to a block
}

TEST(Hostile, TextPastTheLastNumberedUnit) {
  // Empty strings take one unit each. 65535 units are fine; the string that
  // takes the count past them is reported, once; later strings are not, and
  // their values are the low 16 bits of their unit offsets.
  for (int strings : {65535, 65546}) {
    std::string source = "(adventure a 1)\n(object texts (property";
    for (int i = 0; i < strings; ++i)
      source += i % 16 == 0 ? "\n 1 \"\"" : " 1 \"\"";
    Compiled c = compile_hostile(source + "))\n");
    EXPECT_EQ(c.status, 0);
    size_t reports = 0;
    for (size_t at = 0; (at = c.console.find(">>> Too much text <<<", at)) != std::string::npos;
         ++at)
      ++reports;
    EXPECT_EQ(reports, strings > 65535 ? 1u : 0u) << strings;
    EXPECT_EQ(statistic(c.console, "errors"), strings > 65535 ? 1 : 0);
    DataFile f = c.file();
    EXPECT_EQ(static_cast<uint16_t>(f.object(1).properties.at(0).value), (strings - 1) & 0xFFFF)
        << strings;
    EXPECT_EQ(statistic(c.console, "text"), (strings + 127) / 128 * 512) << strings;
  }
}

TEST(Hostile, OddBytes) {
  struct Case {
    std::string source;  // after (adventure a 1) and a newline
    std::string messages;
  };
  const std::string every_byte = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
      bytes.push_back(static_cast<char>(b));
    return bytes;
  }();
  // Up to its Ctrl-Z (26) the file is an atom of the bytes 0..8, whitespace,
  // and an atom of the bytes 14..25 on the next line.
  const std::string first_line(every_byte.substr(0, 11));
  const Case cases[] = {
      // NUL and bytes from 128 up inside a string are stored as they stand.
      {std::string("(define s \"a\0b\x80\xff\")\n", 19), ""},
      // Ctrl-Z ends the file inside a string; the define is not closed.
      {"(define s \"abc\x1a def\")\n(bogus)\n", located("Expecting )", 2, "(define s \"abc\n", 15)},
      // Ctrl-Z inside a comment ends the file there.
      {"(adjective red) ; note \x1a (bogus)\n", ""},
      // Carriage returns alone are dropped: the three statements share a line.
      {"(adjective red)\r(bogus)\r\r(adjective blue)\r",
       located("Unknown statement type", 2, "(adjective red)(bogus)(adjective blue)\n", 22) +
           located("Expecting EOF", 2, "(adjective red)(bogus)(adjective blue)\n", 22)},
      {every_byte, located("Expecting EOF", 2, first_line + "\n", 10)},
  };
  for (const Case& k : cases) {
    Compiled c = compile_hostile("(adventure a 1)\n" + k.source);
    EXPECT_EQ(c.status, 0) << k.source;
    EXPECT_EQ(c.messages(), k.messages) << k.source;
  }
  Compiled c = compile_hostile("(adventure a 1)\n" + cases[0].source);
  std::string area;
  for (int i = 0; i < 8; ++i)
    area.push_back(static_cast<char>(text_unscramble(c.file().bytes().at(kBlockSize + i))));
  EXPECT_EQ(area, std::string("a\0b\x80\xff\0\0\0", 8));
}

// A program that uses every statement, clause, special form, built-in and
// routine head, defining every name before it is used.
const char* const kEveryConstruct = R"((adventure every 1)
; vocabulary
(adjective red big)
(preposition in on)
(conjunction and)
(article the a)
(synonym red crimson)
(define weight 10 greeting "Hello,   world\n" heavy weight)
(variable score turns)
(property size colour)
(default (actor optional) (direct-object) (indirect-object forbidden))
(object thing
  (noun thing)
  (adjective red)
  (property size 1 colour 2)
  (class-property kind 1)
  (method (describe x &aux y)
    (setq y x)
    (send-super describe y)))
(thing box
  (noun box crate) ; a container
  (property size 3)
  (method (open) (print "open") (send self describe 1)))
(define (add a b &aux sum)
  (setq sum (+ a b))
  (return sum))
(define (nothing))
(action take
  (verb take (pick up) get)
  (preposition in)
  (actor required)
  (direct-object)
  (indirect-object optional)
  (code
    (cond ((= $dobject box) (print "taken"))
          (t (print "no")))
    (terpri)))
(init
  (setq score 0)
  (setq turns (add 1 2))
  (if (and score (or turns t)) (print greeting) (print-number weight))
  (while (< turns 10) (setq turns (+ turns 1)))
  (progn (not nil) (- 5 3) (* 2 2) (/ 8 2) (% 7 3) (& 6 3) (| 4 1) (~ 0) (> 2 1))
  (setp box size (getp box size))
  (send box open)
  ((getp box size) 1)
  (print-noun (class box))
  (match 1 2) (rand 6) (vowel box) (randomize)
  (yes-or-no) (save) (restore) (restart) (chain) (abort) (exit) (finish)
  (return))
(update (setq turns (+ turns 1)))
(before (nothing))
(after -300 1000 64)
(error (print "?"))
)";

TEST(Hostile, EndOfInputInsideEveryConstruct) {
  // Every prefix of the program compiles to a complete data file with status
  // 0. A prefix that ends between statements has no error; every other one
  // has at least one.
  const std::string program = kEveryConstruct;
  const size_t adventure_end = program.find('\n');
  int depth = 0;
  bool in_string = false, in_comment = false, escaped = false;
  for (size_t length = 0; length <= program.size(); ++length) {
    if (length > 0) {  // the lexical state after the byte just taken
      char ch = program[length - 1];
      if (in_comment) {
        in_comment = ch != '\n';
      } else if (in_string) {
        in_string = escaped || ch != '"';
        escaped = !escaped && ch == '\\';
      } else if (ch == '"') {
        in_string = true;
      } else if (ch == ';') {
        in_comment = true;
      } else if (ch == '(') {
        ++depth;
      } else if (ch == ')') {
        --depth;
      }
    }
    std::string prefix = program.substr(0, length);
    MemoryRun run = compile_in_memory({{"game.mlx", prefix}}, {"game"});
    fuzz::Expectations expect;
    expect.status = 0;
    expect.diagnostics_countable = true;
    ASSERT_EQ(fuzz::check_compilation(run, expect), "") << prefix;
    const bool between_statements = depth == 0 && !in_string && length >= adventure_end;
    long errors = statistic(run.console, "errors");
    if (between_statements) {
      EXPECT_EQ(errors, 0) << prefix << "\n" << run.console;
    } else {
      EXPECT_GT(errors, 0) << prefix;
    }
  }
  Compiled whole = compile(program);
  EXPECT_EQ(statistic(whole.console, "objects"), 2);
  EXPECT_EQ(statistic(whole.console, "actions"), 5);  // two methods, two functions, one action
}

// n definitions of the kind a limit counts, one to a line.
std::string repeated(int n, const std::string& before, const std::string& after) {
  std::string text;
  for (int i = 1; i <= n; ++i)
    text += before + std::to_string(i) + after;
  return text;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at)
    ++count;
  return count;
}

TEST(Hostile, ObjectsActionsAndWordsAtAndPastTheirLimits) {
  struct Limit {
    const char* what;
    std::string (*source)(int n);
    int limit;
    const char* message;
    const char* statistic;
  };
  const Limit limits[] = {
      // Object statements: the 501st is read but filed nowhere.
      {"objects", [](int n) { return repeated(n, "(object o", ")\n"); }, 500, "too many objects",
       "objects"},
      // Action numbers taken by actions, then by methods of one object.
      {"action numbers",
       [](int n) {
         return repeated(150, "(action a", ")\n") + "(object m" +
                repeated(n - 150, " (method (m", "))") + ")\n";
       },
       200, "too many actions", "actions"},
      // Word numbers: "to" and the nouns of one object.
      {"words", [](int n) { return "(object o (noun" + repeated(n - 1, " w", "") + "))\n"; }, 500,
       "too many words", "word types"},
  };
  for (const Limit& l : limits) {
    Compiled at = compile_hostile("(adventure a 1)\n" + l.source(l.limit));
    EXPECT_EQ(statistic(at.console, "errors"), 0) << l.what;
    EXPECT_EQ(statistic(at.console, l.statistic), l.limit) << l.what;
    Compiled past = compile_hostile("(adventure a 1)\n" + l.source(l.limit + 1));
    EXPECT_EQ(count_of(past.console, std::string(">>> ") + l.message + " <<<"), 1u) << l.what;
    EXPECT_EQ(statistic(past.console, "errors"), 1) << l.what;
    EXPECT_EQ(statistic(past.console, l.statistic), l.limit) << l.what;
  }

  // Past each limit nothing of the definition is filed where it would
  // overwrite another's: object 500 keeps its record, the method past the
  // limit enters no property pair, and the noun past the limit is word 0.
  DataFile objects = compile("(adventure a 1)\n" + limits[0].source(501)).file();
  EXPECT_EQ(objects.object_record(500), objects.object_record(499) + 8);
  DataFile methods = compile("(adventure a 1)\n" + limits[1].source(201)).file();
  EXPECT_EQ(methods.data_word(methods.object_record(1) + 6u), 50u);
  DataFile words = compile("(adventure a 1)\n" + limits[2].source(501)).file();
  EXPECT_EQ(words.word_list(words.data_word(words.object_record(1) + 2u)).front(), 0);
}

TEST(Hostile, VariablesPastWhatTheImageCanHold) {
  // With nothing else declared the image takes 18 bytes and 2 per variable:
  // 32758 variables (six predefined) give 65534 bytes, the most its 16-bit
  // size can hold; one more ends the run, and so do far more, whose count
  // would not fit 16 bits either.
  for (int declared : {32752, 32753, 70000}) {
    Compiled c =
        compile_hostile("(adventure a 1)\n(variable" + repeated(declared, "\n v", "") + ")\n");
    if (declared == 32752) {
      EXPECT_EQ(c.status, 0);
      EXPECT_EQ(c.file().field(header::kImageSize), 65534);
      EXPECT_EQ(statistic(c.console, "errors"), 0);
    } else {
      EXPECT_EQ(c.status, 1) << declared;
      EXPECT_TRUE(c.console.ends_with("\ntoo many variables\n")) << declared;
    }
  }
}

// A source of a first line, `count` empty lines and a last line, handed out
// a megabyte at a time without ever being held whole.
class EmptyLines final : public InputFile {
 public:
  EmptyLines(std::string first, uint64_t count, std::string last)
      : first_(std::move(first)), last_(std::move(last)), left_(count), chunk_(1 << 20, '\n') {
    serve(first_);
  }

 protected:
  bool refill() override {
    if (left_ > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, chunk_.size()));
      left_ -= n;
      serve(std::string_view(chunk_).substr(0, n));
      return true;
    }
    if (last_served_) return false;
    last_served_ = true;
    serve(last_);
    return !last_.empty();
  }

 private:
  void serve(std::string_view bytes) {
    next_ = reinterpret_cast<const uint8_t*>(bytes.data());
    end_ = next_ + bytes.size();
  }
  std::string first_, last_;
  uint64_t left_;
  std::string chunk_;
  bool last_served_ = false;
};

class EmptyLinesSource final : public FileSystem {
 public:
  explicit EmptyLinesSource(uint64_t count) : count_(count) {}
  std::unique_ptr<InputFile> open_input(const std::string& name) override {
    if (name != "game.mlx") return nullptr;
    return std::make_unique<EmptyLines>("(adventure a 1)\n", count_, ")");
  }
  std::unique_ptr<OutputFile> create_output(const std::string& name) override {
    return outputs.create_output(name);
  }
  MemoryFileSystem outputs;

 private:
  uint64_t count_;
};

TEST(Hostile, LinesPastTwoToThe31st) {
  // Line numbers count in 64 bits: after 2^31 + 7 empty lines the stray ")"
  // is in line 2^31 + 9, which an int showed negative (and the sanitizers
  // stopped on its overflow).
  const uint64_t empty = (uint64_t{1} << 31) + 7;
  EmptyLinesSource files(empty);
  std::string printed;
  Console console(&printed);
  EXPECT_EQ(run_compiler({"game"}, console, files), 0);
  EXPECT_NE(printed.find(">>> Expecting EOF <<<\n>>> in line 2147483657 <<<\n)\n ^\n"),
            std::string::npos)
      << printed;
}

TEST(Hostile, TextPastTheLastImageBlock) {
  // The header gives the image's block in 16 bits: a string of 33553407
  // bytes takes 8388352 units, which close at block 65534, so the image is
  // at block 65535; one byte more takes the area one block further, and the
  // run ends before a wrapped header is written.
  for (size_t length : {33'553'407u, 33'553'408u}) {
    const std::string source = "(adventure a 1)\n(define s \"" + std::string(length, 'x') + "\")\n";
    MemoryRun run = compile_in_memory({{"game.mlx", source}}, {"game"});
    EXPECT_EQ(fuzz::check_compilation(run), "") << length;
    if (length == 33'553'407u) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(DataFile(run.outputs.at("game.dat")).field(header::kImageBlock), 65535);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(run.console.ends_with("\ntoo much text for the data file\n"));
    }
  }
}

TEST(Hostile, PropertiesPastFiftyByInheritance) {
  // 30 inherited and 20 own pairs fit; one more own pair or a method is
  // dropped with a plain line that is not counted as an error.
  const std::string base = "(adventure a 1)\n(object base (property" + repeated(30, " i", " 1") +
                           "))\n(base derived (property" + repeated(20, " o", " 1") + ")";
  for (const std::string& extra :
       {std::string(""), std::string(" (property x 1)"), std::string(" (method (m) 1)")}) {
    Compiled c = compile_hostile(base + extra + ")\n");
    EXPECT_EQ(count_of(c.console, "too many properties for this object\n"), extra.empty() ? 0u : 1u)
        << extra;
    EXPECT_EQ(statistic(c.console, "errors"), 0) << extra;
    DataFile f = c.file();
    EXPECT_EQ(f.object(2).properties.size(), object_record::kMaxProperties) << extra;
  }
}

TEST(Hostile, CodeSpaceFullCountsEveryByte) {
  // (init 1 1 ...) takes PUSH, one byte per 1 and RETURN from offset 1: with
  // 16381 ones the space is exactly full; every byte past it is one error.
  for (int over : {0, 1, 7}) {
    std::string source = "(adventure a 1)\n(init";
    for (int i = 0; i < 16381 + over; ++i)
      source += i % 40 == 0 ? "\n 1" : " 1";
    Compiled c = compile_hostile(source + ")\n");
    EXPECT_EQ(c.status, 0) << over;
    EXPECT_EQ(statistic(c.console, "code"), 16384) << over;
    EXPECT_EQ(statistic(c.console, "errors"), over) << over;
    EXPECT_EQ(count_of(c.console, ">>> insufficient code space <<<"), static_cast<size_t>(over));
  }
}

TEST(Hostile, DataSpaceFull) {
  // 78 objects of 50 properties take 208 bytes each; a 79th of 34 properties
  // and one three-letter noun fill the space to its last byte with the
  // dictionary entries of "to" and the noun.
  std::string full = "(adventure a 1)\n";
  for (int i = 0; i < 78; ++i)
    full += "(object o" + std::to_string(i) + " (property" + repeated(50, " p", " 1") + "))\n";
  Compiled exact = compile_hostile(full + "(object last (noun abc) (property" +
                                   repeated(34, " p", " 1") + "))\n");
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(statistic(exact.console, "data") + statistic(exact.console, "dictionary"), 16384);
  EXPECT_EQ(statistic(exact.console, "errors"), 0);

  // A 79th object of 50 properties does not fit: fatal while its statement is
  // compiled, before any statistics; the data file gets nothing, since the
  // header block and the empty text area were still in the buffer.
  Compiled over = compile_hostile(full + "(object last (property" + repeated(50, " p", " 1") +
                                  "))\n(object never)\n");
  EXPECT_EQ(over.status, 1);
  EXPECT_TRUE(over.console.ends_with("[ object: last ]\nout of data space\n"));
  EXPECT_TRUE(over.outputs.at("game.dat").empty());
}

}  // namespace
}  // namespace morlix::test
