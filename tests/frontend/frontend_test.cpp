// The frontend in-process: the data file and console it gives are morlixc's
// for the same sources, and its diagnostics, symbols and include graph are
// what an editor needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <span>
#include <sstream>

#include "driver/compilation.h"
#include "frontend/analysis.h"
#include "frontend/frontend.h"
#include "frontend/run_symbols.h"
#include "frontend/suggestions.h"
#include "frontend/symbol_file.h"
#include "heap_peak.h"
#include "program_generator.h"

namespace morlix::frontend {
namespace {

// Binary mode keeps line endings and other bytes as they are on disk, which matters because the
// sources feed a byte-for-byte comparison. A file that cannot be opened gives an empty string, not
// an exception.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compiles the given path-to-text map without touching the disk. The options are taken by value so
// that an empty main_file can be filled in here; a test whose main source has another path must
// set it. The file system is local and gone on return, so the Result has to stand without it.
Result compile_files(const std::map<std::string, std::string>& files, Options options = {}) {
  MemoryFileSystem fs;
  fs.inputs = files;
  if (options.main_file.empty()) options.main_file = "game.mlx";
  return compile(options, fs);
}

// The same sources through morlixc and through the frontend: the same
// console output, exit status and data file, byte for byte.
void expect_same_as_morlixc(const std::map<std::string, std::string>& files,
                            const std::string& what) {
  // A failed ASSERT returns from this helper alone, not from the test that called it. The loops
  // below therefore go on to their remaining sources, and the text in what is the only thing that
  // tells which source a failure belongs to.
  const MemoryRun reference = compile_in_memory(files, {"game"});
  const Result result = compile_files(files);
  // morlixc names its data file after the source, the frontend "main".
  std::string console = result.console;
  ASSERT_EQ(reference.console, console) << what;
  ASSERT_EQ(reference.status != 0, result.fatal) << what;
  // A failed run is compared by console and status only; outputs.at would throw if it held no
  // game.dat.
  if (reference.status == 0) {
    ASSERT_EQ(reference.outputs.at("game.dat"), result.data_file) << what;
  }
}

TEST(FrontendSameAsMorlixc, ExampleGame) {
  expect_same_as_morlixc({{"game.mlx", read_text(std::filesystem::path(MORLIX_SOURCE_DIR) /
                                                 "tests/fixtures/tour.mlx")}},
                         "lighthouse");
}

// Each file is compiled alone under the name game.mlx, whatever it is called on disk, with its
// real path kept for the failure message.
TEST(FrontendSameAsMorlixc, FuzzCorpusAndRegressionSources) {
  int count = 0;
  for (const char* dir : {"fuzz/corpus/source", "fuzz/regressions/source"}) {
    const std::filesystem::path root = std::filesystem::path(MORLIX_SOURCE_DIR) / dir;
    // Iterating over a missing directory would throw, so it is passed over here and the count at
    // the end catches a source tree where too little was found.
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      expect_same_as_morlixc({{"game.mlx", read_text(entry.path())}}, entry.path().string());
      ++count;
    }
  }
  // Without this the test would pass when both directories are missing or empty, having compared
  // nothing.
  EXPECT_GT(count, 100);
}

// The choices are seeded with the number shown on failure, so one program out of the 300 can be
// singled out by its seed.
TEST(FrontendSameAsMorlixc, GeneratedPrograms) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    fuzz::RandomChoices choices(seed);
    const fuzz::GeneratedProgram program = fuzz::generate_program(choices);
    expect_same_as_morlixc(program.files, "seed " + std::to_string(seed));
  }
}

TEST(Frontend, OverlayReplacesTheFileOnDiskAndIncludesAreSearched) {
  Options options;
  options.main_file = "game/main.mlx";
  options.include_dirs = {"lib"};
  // The key is spelled with "/./" while the file is game/rooms.mlx, so the overlay matches only if
  // paths are normalised first. The text under it, "(objct hall)", is misspelled on purpose: an
  // exit status of 0 shows that the overlay's text was compiled.
  options.overlay["game/./rooms.mlx"] = "(object hall (noun hall))\n";
  const Result r = compile_files({{"game/main.mlx", "(adventure a 1)\n@rooms.mlx\n@std.mlx\n"},
                                  {"game/rooms.mlx", "(objct hall)\n"},
                                  {"lib/std.mlx", "(variable v)\n(init (setq v 1))\n"}},
                                 options);
  EXPECT_EQ(0, r.exit_status());
  ASSERT_EQ(2u, r.includes.size());
  // rooms.mlx is found beside the file that includes it, whereas std.mlx is not in game/ and must
  // come from include_dirs. In an include record, file is the resolved path and name is what the
  // source wrote after the @.
  EXPECT_EQ("game/rooms.mlx", r.includes[0].file);
  EXPECT_EQ("game/main.mlx", r.includes[0].included_from);
  EXPECT_EQ(2, r.includes[0].line);
  EXPECT_EQ("lib/std.mlx", r.includes[1].file);
  EXPECT_EQ("std.mlx", r.includes[1].name);
  EXPECT_FALSE(r.data_file.empty());
  ASSERT_TRUE(r.statistics);
  EXPECT_EQ(1, r.statistics->objects);
  EXPECT_EQ(7, r.statistics->variables);  // six predefined and v
}

TEST(Frontend, SymbolsGiveDefinitionsReferencesWordsStringsAndLines) {
  const Result r = compile_files({{"game.mlx",
                                   "(adventure a 1)\n"
                                   "(property weight)\n"
                                   "(object thing (property weight 1))\n"
                                   "(thing lamp (noun lamp) (adjective brass)\n"
                                   "  (method (shine) (print \"bright\")))\n"
                                   "(define (f x) (send lamp shine))\n"
                                   "(action rub (verb rub) (code (f lamp)))\n"
                                   "(variable v)\n"
                                   "(define ten 10)\n"
                                   "(init (setq v ten))\n"}});
  // The streamed message is evaluated only when the assertion fails, so diagnostics[0] is not
  // touched on a successful compile, when the list may be empty.
  ASSERT_EQ(0, r.exit_status()) << render_diagnostic(r.diagnostics[0], r.sources, false);
  // Gives the first definition that matches both name and kind, or null. The pointer leads into
  // r.symbols.definitions, so it is valid only as long as r lives unchanged.
  auto find = [&](std::string_view name, SymbolKind kind) -> const Definition* {
    for (const Definition& d : r.symbols.definitions)
      if (d.name == name && d.kind == kind) return &d;
    return nullptr;
  };
  // thing is declared with (object ...) but expected as a class, since lamp is declared from it.
  // Lines and columns count from 1 and end_column is one past the last character: in "(object
  // thing" the name fills columns 9 to 13, so its end is 14.
  const Definition* thing = find("thing", SymbolKind::kClass);
  ASSERT_TRUE(thing);
  EXPECT_EQ(3, thing->where.line);
  EXPECT_EQ(9, thing->where.column);
  EXPECT_EQ(14, thing->where.end_column);
  const Definition* lamp = find("lamp", SymbolKind::kObject);
  ASSERT_TRUE(lamp);
  EXPECT_EQ("thing", lamp->class_name);
  EXPECT_EQ(std::vector<std::string>{"shine"}, lamp->properties);
  const Definition* shine = find("shine", SymbolKind::kMethod);
  ASSERT_TRUE(shine);
  EXPECT_EQ("lamp", shine->object);
  // The range has to be non-empty, because code_end - 1 is used further down as an address inside
  // the method.
  EXPECT_LT(shine->code_start, shine->code_end);
  ASSERT_TRUE(find("f", SymbolKind::kFunction));
  ASSERT_TRUE(find("rub", SymbolKind::kAction));
  ASSERT_TRUE(find("v", SymbolKind::kVariable));
  const Definition* ten = find("ten", SymbolKind::kConstant);
  ASSERT_TRUE(ten);
  EXPECT_EQ(10, ten->number);
  EXPECT_EQ(9, ten->where.line);
  ASSERT_TRUE(find("init", SymbolKind::kHandler));
  ASSERT_TRUE(find("weight", SymbolKind::kProperty));

  // lamp is referred to twice, in (send lamp shine) and (f lamp).
  int lamp_refs = 0;
  // Only uses count as references: the name in "(thing lamp" is the definition, and the one in
  // (noun lamp) is vocabulary, so neither adds to the two. The check that ref.definition is not
  // negative must come before it is used as an index.
  for (const Reference& ref : r.symbols.references)
    if (ref.name == "lamp") {
      ++lamp_refs;
      EXPECT_EQ(SymbolKind::kObject, ref.kind);
      ASSERT_GE(ref.definition, 0);
      EXPECT_EQ("lamp", r.symbols.definitions[ref.definition].name);
    }
  EXPECT_EQ(2, lamp_refs);
  bool class_ref = false, store_ref = false;
  for (const Reference& ref : r.symbols.references) {
    class_ref |= ref.name == "thing" && ref.where.line == 4 && ref.where.column == 2;
    store_ref |= ref.name == "v" && ref.where.line == 10 && ref.where.column == 13;
  }
  EXPECT_TRUE(class_ref);
  EXPECT_TRUE(store_ref);

  bool brass = false;
  for (const Word& w : r.symbols.words)
    brass |= w.spelling == "brass" && w.type == "adjective";
  EXPECT_TRUE(brass);
  ASSERT_EQ(1u, r.symbols.strings.size());
  // A string's range takes in both quotes: the opening one is in column 26, the six letters of
  // bright fill 27 to 32, the closing one is 33, and the end is 34.
  EXPECT_EQ(5, r.symbols.strings[0].where.line);
  EXPECT_EQ(26, r.symbols.strings[0].where.column);
  EXPECT_EQ(34, r.symbols.strings[0].where.end_column);
  ASSERT_FALSE(r.symbols.lines.empty());
  EXPECT_EQ(5, r.symbols.lines.front().where.line);  // the method's (print ...) comes first

  // The symbol file round-trips what the interpreter and the dump need.
  const std::optional<SymbolFile> sym = read_symbol_file(symbol_file_json(r));
  ASSERT_TRUE(sym);
  EXPECT_TRUE(sym->describes(r.data_file));
  std::vector<uint8_t> other = r.data_file;
  // One flipped bit leaves the size unchanged, so describes has to depend on the contents. The
  // index needs a data file of more than 600 bytes.
  other[600] ^= 1;
  EXPECT_FALSE(sym->describes(other));
  EXPECT_EQ("lamp", sym->object_name(lamp->number));
  // Variables are numbered from 1 and the six predefined ones come first, which makes v number 7.
  EXPECT_EQ("v", sym->variable_name(7));
  const SymbolFile::Routine* routine = sym->routine_at(shine->code_start);
  ASSERT_TRUE(routine);
  EXPECT_EQ("lamp.shine", routine->name);
  const SymbolFile::Line* line = sym->line_at(static_cast<uint16_t>(shine->code_end - 1));
  ASSERT_TRUE(line);
  EXPECT_EQ(5, line->where.line);
  EXPECT_EQ("game.mlx", line->where.file);
  // Valid JSON of another format and text that is not JSON at all are both refused with an empty
  // optional.
  EXPECT_FALSE(read_symbol_file("{\"format\": \"other\"}"));
  EXPECT_FALSE(read_symbol_file("not json"));
}

// Names and strings are the source's bytes, which need not be UTF-8: the
// symbol file stays JSON that reads back, with U+FFFD for such a byte, and
// escapes what JSON must escape.
TEST(Frontend, TheSymbolFileIsJsonWhateverBytesTheNamesHold) {
  Options options;
  options.main_file = "ga\"me\t.mlx";
  const Result r =
      compile_files({{options.main_file,
                      "(adventure a 1)\n(define (f\xff) 1)\n(define (g\xf5\x80\x80) 2)\n"
                      "(init (f\xff) (g\xf5\x80\x80) (print \"\xfe\"))\n"}},
                    options);
  ASSERT_EQ(0, r.exit_status());
  const std::optional<SymbolFile> sym = read_symbol_file(symbol_file_json(r));
  ASSERT_TRUE(sym);
  EXPECT_EQ("f\xEF\xBF\xBD", sym->action_name(1));
  // A byte no sequence begins with, before continuation bytes: each one.
  EXPECT_EQ("g\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", sym->action_name(2));
  ASSERT_FALSE(sym->routines.empty());
  EXPECT_EQ("ga\"me\t.mlx", sym->routines.front().where.file);
}

// The data file's hash as docs/symbols.md gives it, for each version (the
// figures from an implementation of that text of its own), and a file of
// version 1, as earlier builds wrote it, still read and matched.
TEST(Frontend, TheDataFileHashOfEachVersionAndVersionOneStillRead) {
  const auto bytes = [](std::string_view s) {
    return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  std::string counting;
  for (int i = 0; i < 37; ++i)
    counting += static_cast<char>(i);
  EXPECT_EQ(2231287533u, data_file_hash(bytes("")));
  EXPECT_EQ(2262353060u, data_file_hash(bytes("a")));
  EXPECT_EQ(2857709533u, data_file_hash(bytes(counting)));
  EXPECT_EQ(2166136261u, data_file_hash(bytes(""), 1));
  EXPECT_EQ(3826002220u, data_file_hash(bytes("a"), 1));

  const Result r = compile_files({{"game.mlx", "(adventure a 1)\n(init (print \"x\"))\n"}});
  ASSERT_EQ(0, r.exit_status());
  std::string text = symbol_file_json(r);
  const std::string v2 = "\"version\": 2,\n", hash = "\"data_hash\": ";
  ASSERT_NE(std::string::npos, text.find(v2));
  EXPECT_TRUE(read_symbol_file(text)->describes(r.data_file));
  text.replace(text.find(v2), v2.size(), "\"version\": 1,\n");
  const size_t at = text.find(hash) + hash.size();
  text.replace(at, text.find(',', at) - at, std::to_string(data_file_hash(r.data_file, 1)));
  const std::optional<SymbolFile> v1 = read_symbol_file(text);
  ASSERT_TRUE(v1);
  EXPECT_TRUE(v1->describes(r.data_file));
  EXPECT_FALSE(read_symbol_file(symbol_file_json(r))
                   ->describes(std::vector<uint8_t>(r.data_file.begin(), r.data_file.end() - 1)));
  for (const char* version : {"0", "3"}) {
    std::string other = text;
    other.replace(other.find("\"version\": 1"), 12, std::string("\"version\": ") + version);
    EXPECT_FALSE(read_symbol_file(other)) << version;
  }
}

// The symbol file is handed over in pieces as it is made: together they are
// the whole text, whatever an entry's length (a file's name may be longer
// than a piece), and a refused piece ends the writing. What `morlix build`
// collects, without the references, makes the same file.
TEST(Frontend, TheSymbolFileInPiecesIsTheWholeFile) {
  std::string source = "(adventure a 1)\n";
  for (int i = 0; i < 3000; ++i)
    source += "(define c" + std::to_string(i) + " " + std::to_string(i) + ")\n";
  for (int i = 0; i < 100; ++i)
    source +=
        "(define (f" + std::to_string(i) + ") (print \"a string\") c" + std::to_string(i) + ")\n";
  Options options;
  options.main_file = "game.mlx";
  const Result r = compile_files({{options.main_file, source}}, options);
  ASSERT_EQ(0, r.exit_status());
  ASSERT_FALSE(r.symbols.references.empty());
  auto pieces_of = [](const Result& result) {
    std::vector<std::string> pieces;
    EXPECT_TRUE(write_symbol_file(result, [&](std::string_view piece) {
      pieces.emplace_back(piece);
      return true;
    }));
    return pieces;
  };
  const std::string whole = symbol_file_json(r);
  const std::vector<std::string> pieces = pieces_of(r);
  EXPECT_GT(pieces.size(), 3u);
  EXPECT_EQ(whole, std::accumulate(pieces.begin(), pieces.end(), std::string()));
  const std::optional<SymbolFile> sym = read_symbol_file(whole);
  ASSERT_TRUE(sym);
  EXPECT_EQ(3100u, sym->names.size());
  EXPECT_EQ(100u, sym->routines.size());

  size_t offered = 0;
  EXPECT_FALSE(write_symbol_file(r, [&](std::string_view) { return ++offered < 2; }));
  EXPECT_EQ(2u, offered);

  options.references = false;
  const Result without = compile_files({{options.main_file, source}}, options);
  EXPECT_TRUE(without.symbols.references.empty());
  EXPECT_EQ(whole, symbol_file_json(without));
  // As `morlix build` makes it: from the compilation's records, the
  // symbols never collected; here with an include file too.
  const std::map<std::string, std::string> two_files = {
      {"game.mlx", source + "@rooms.mlx\n(init (print \"in game\") (g 1))\n"},
      {"rooms.mlx", "(define (g x) (print \"in rooms\") (if x (print \"yes\")))\n"}};
  const std::string collected = symbol_file_json(compile_files(two_files));
  options.symbols_later = true;
  const Result waiting = compile_files(two_files, options);
  ASSERT_TRUE(waiting.pending_symbols);
  EXPECT_TRUE(waiting.symbols.definitions.empty());
  EXPECT_EQ(collected, symbol_file_json(waiting));
  EXPECT_NE(std::string::npos, collected.find("\"files\": [\"game.mlx\",\"rooms.mlx\"]"));

  // A file's name longer than a piece.
  Options long_name;
  long_name.main_file = std::string(100000, 'g') + ".mlx";
  const Result named = compile_files({{long_name.main_file, "(adventure a 1)\n"}}, long_name);
  ASSERT_EQ(0, named.exit_status());
  const std::vector<std::string> named_pieces = pieces_of(named);
  EXPECT_EQ(symbol_file_json(named),
            std::accumulate(named_pieces.begin(), named_pieces.end(), std::string()));
  EXPECT_NE(std::string::npos, symbol_file_json(named).find(long_name.main_file));
}

// The interpreter names a run-time error's place only from the symbol file
// written with these very bytes.
TEST(Frontend, RunTimePlacesComeOnlyFromTheSymbolFileOfTheseBytes) {
  const Result r = compile_files({{"game.mlx", "(adventure a 1)\n(init (print \"x\"))\n"}});
  ASSERT_EQ(0, r.exit_status());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "morlix-run-symbols";
  std::filesystem::create_directories(dir);
  const std::string dat = (dir / "game.dat").string();
  // The stream is a temporary destroyed at the end of the statement, so the file is flushed and
  // closed before anything reads it or its write time. Binary mode keeps the data file's bytes
  // unchanged.
  auto write = [](const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  };
  const std::string bytes(r.data_file.begin(), r.data_file.end());
  write(dat, bytes);
  write(symbol_file_name(dat), symbol_file_json(r));
  std::string why;
  // A null result means the places are not to be used, and why then holds the reason.
  std::unique_ptr<SymbolPlaces> places = load_symbol_places(dat, why);
  ASSERT_TRUE(places) << why;
  EXPECT_NE(std::string::npos, places->describe(0, 2).find("handler init at "));
  // Another build of the data file, under a symbol file no older than it.
  std::string other = bytes;
  // Changing the last byte alone keeps the length the same, so a comparison of sizes would not
  // notice the other build.
  other[other.size() - 1] ^= 1;
  write(dat, other);
  // The data file was just rewritten and would be the newer of the two. Giving both the same time
  // rules out age as the ground for refusal, so the message checked below must come from the
  // contents.
  std::filesystem::last_write_time(symbol_file_name(dat), std::filesystem::last_write_time(dat));
  EXPECT_FALSE(load_symbol_places(dat, why));
  EXPECT_EQ(symbol_file_name(dat) + " was written for another build of " + dat + ": not used", why);
  std::filesystem::remove_all(dir);
}

TEST(Frontend, DiagnosticsCarryRangesAndNotesWithTheirOwnPositions) {
  const Result r = compile_files({{"game.mlx",
                                   "(adventure a 1)\n"
                                   "(action take (verb take))\n"
                                   "(object take (noun x))\n"}});
  ASSERT_EQ(1u, r.diagnostics.size());
  const Diagnostic& d = r.diagnostics[0];
  EXPECT_EQ(Severity::kError, d.severity);
  EXPECT_EQ("\"take\" is already an action, so it cannot be an object", d.message);
  EXPECT_EQ(3, d.where.line);
  EXPECT_EQ(9, d.where.column);
  EXPECT_EQ(13, d.where.end_column);
  ASSERT_EQ(1u, d.notes.size());
  EXPECT_EQ(2, d.notes[0].where.line);
  EXPECT_EQ(9, d.notes[0].where.column);
  EXPECT_EQ(1, r.exit_status());
}

// The structure is checked to explain the compiler's errors, never to find
// fault with a source the compiler reads without one: a body written from
// the first column and an indented statement are layout.
// Include files without a final newline, their last lines joined to the
// next line of the file that includes them, two deep: each token is placed
// in the file and at the column its text is, a string left open at the end
// of its file is unterminated there.
TEST(Frontend, AJoinedLineIsPlacedWhereEachPartOfItWasWritten) {
  struct Case {
    std::map<std::string, std::string> files;
    std::string file;
    int line, column, end_column;
    std::string message;
  };
  const std::string main = "(adventure a 1)\n@one.mlx\n(init (sya 1))\n";
  const std::vector<Case> cases = {
      {{{"game.mlx", main}, {"one.mlx", "(variable x)"}},
       "game.mlx",
       3,
       8,
       11,
       "undefined function \"sya\""},
      {{{"game.mlx", "(adventure a 1)\n@one.mlx\n(init (setq v 1))\n"},
        {"one.mlx", "(variable v)\n(init (sya 1))"}},
       "one.mlx",
       2,
       8,
       11,
       "undefined function \"sya\""},
      {{{"game.mlx", main}, {"one.mlx", "(variable x)\n@two.mlx\n  "}, {"two.mlx", "(zz 1)"}},
       "two.mlx",
       1,
       2,
       4,
       "unknown statement \"zz\""},
      {{{"game.mlx", main}, {"one.mlx", "(variable x)\n(define (f) (print \"x)"}},
       "one.mlx",
       2,
       20,
       21,
       "unterminated string: this '\"' is never closed"},
  };
  for (const Case& c : cases) {
    const Result r = compile_files(c.files);
    // A source may give further diagnostics, and a message may go on after the text listed, so the
    // wanted one is found by its beginning.
    auto it = std::find_if(r.diagnostics.begin(), r.diagnostics.end(),
                           [&](const Diagnostic& d) { return d.message.starts_with(c.message); });
    ASSERT_NE(r.diagnostics.end(), it) << c.message;
    const Diagnostic& d = *it;
    EXPECT_EQ(c.file, d.where.file) << c.message;
    EXPECT_EQ(c.line, d.where.line) << c.message;
    EXPECT_EQ(c.column, d.where.column) << c.message;
    EXPECT_EQ(c.line, d.where.end_line) << c.message;
    EXPECT_EQ(c.end_column, d.where.end_column) << c.message;
  }
}

// The tokens are kept in twelve bytes each where they can be: those that do
// not fit (a column past 65535, a string over hundreds of lines, a word cut
// to its 50 characters) are kept whole, and the records and texts of an
// include far larger than its main file grow, without a name already kept
// moving. Each is placed as read.
TEST(Frontend, TokensThatDoNotFitTheirRecordsArePlacedAsRead) {
  struct Place {
    int line, column, end_line, end_column;
  };
  auto place = [](const Location& where) {
    return Place{where.line, where.column, where.end_line, where.end_column};
  };
  auto expect_place = [](Place want, Place got, const std::string& what) {
    EXPECT_EQ(want.line, got.line) << what;
    EXPECT_EQ(want.column, got.column) << what;
    EXPECT_EQ(want.end_line, got.end_line) << what;
    EXPECT_EQ(want.end_column, got.end_column) << what;
  };
  auto reference = [](const Result& r, std::string_view name) -> const Reference* {
    for (const Reference& ref : r.symbols.references)
      if (ref.name == name) return &ref;
    return nullptr;
  };
  auto definition = [](const Result& r, std::string_view name) -> const Definition* {
    for (const Definition& d : r.symbols.definitions)
      if (d.name == name) return &d;
    return nullptr;
  };

  const Result wide =
      compile_files({{"game.mlx", "(adventure a 1)\n(variable v)\n(init" + std::string(70000, ' ') +
                                      "(setq v 1) (print \"x\"))\n"}});
  ASSERT_EQ(0, wide.exit_status());
  ASSERT_TRUE(reference(wide, "v"));
  expect_place({3, 70012, 3, 70013}, place(reference(wide, "v")->where), "past column 65535");
  ASSERT_EQ(1u, wide.symbols.strings.size());
  expect_place({3, 70024, 3, 70027}, place(wide.symbols.strings[0].where), "a string there");

  std::string lines;
  for (int i = 0; i < 300; ++i)
    lines += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  const Result tall = compile_files(
      {{"game.mlx", "(adventure a 1)\n(init (print \"" + lines + "\") (print \"y\"))\n"}});
  ASSERT_EQ(0, tall.exit_status());
  ASSERT_EQ(2u, tall.symbols.strings.size());
  expect_place({2, 14, 301, 10}, place(tall.symbols.strings[0].where), "a string of 300 lines");
  expect_place({301, 19, 301, 22}, place(tall.symbols.strings[1].where), "the string after it");

  const std::string word(60, 'w');
  const Result cut = compile_files(
      {{"game.mlx", "(adventure a 1)\n(variable " + word + ")\n(init (setq " + word + " 1))\n"}});
  ASSERT_TRUE(definition(cut, word.substr(0, 50)));
  expect_place({2, 11, 2, 71}, place(definition(cut, word.substr(0, 50))->where), "a word cut");

  std::string functions;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "a-function-of-a-long-name-" + std::to_string(i);
    functions +=
        "(define (" + name + ") (" + name + ") (print \"text " + std::to_string(i) + "\"))\n";
  }
  const Result grown = compile_files(
      {{"game.mlx", "(adventure a 1)\n@many.mlx\n(init (a-function-of-a-long-name-399))\n"},
       {"many.mlx", functions}});
  ASSERT_GE(grown.diagnostics.size(), 1u) << "too many actions";
  for (int i : {0, 150, 199}) {
    const std::string name = "a-function-of-a-long-name-" + std::to_string(i);
    const Definition* d = definition(grown, name);
    ASSERT_TRUE(d) << name;
    EXPECT_EQ("many.mlx", d->where.file) << name;
    expect_place({i + 1, 10, i + 1, 10 + static_cast<int>(name.size())}, place(d->where), name);
  }
}

// All of a build's diagnostics at once, as each alone: lines found once per
// file, the first and the last line, and a place past the end shown bare.
TEST(Frontend, DiagnosticsRenderedTogetherAreEachRenderedAlone) {
  // The main file ends without a newline and one.mlx ends with a carriage return and newline, so
  // finding lines is tried on both kinds of ending.
  Result r = compile_files({{"game.mlx", "(adventure a 1)\n@one.mlx\n(init (sya 1)\n  (syb 2))"},
                            {"one.mlx", "(define (say x) (print x))\n(variable v)\r\n"}});
  ASSERT_GE(r.diagnostics.size(), 3u);
  Diagnostic past = r.diagnostics[0];
  past.where.line = 99;
  r.diagnostics.push_back(past);
  for (bool colour : {false, true}) {
    std::string each;
    for (const Diagnostic& d : r.diagnostics)
      each += render_diagnostic(d, r.sources, colour);
    // The joint rendering must equal the plain concatenation, so nothing may be put between two
    // diagnostics.
    EXPECT_EQ(each, render_diagnostics(r.diagnostics, r.sources, colour));
  }
}

// The index "did you mean" looks names up in gives what comparing the word
// with every name in turn gives: names drawn from few letters, so that many
// are close to each other and to the words, long ones among them.
TEST(Frontend, NameIndexSuggestsWhatAWalkThroughEveryNameSuggests) {
  // Edit distance by dynamic programming: d[i][j] is the cost of turning the first i letters of a
  // into the first j of b. Inserting, deleting, replacing a letter and swapping two neighbours
  // cost 1 each.
  auto distance = [](const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
      d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
      d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
      for (size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min(
            {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        // The swap step: "ab" to "ba" costs d[0][0] + 1 = 1, where replacing both letters would
        // cost 2. The bounds on i and j keep the indexes two back from going below zero.
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    return d[a.size()][b.size()];
  };
  auto walk = [&](const std::string& word, const std::vector<std::string>& names) {
    // Words of up to 3 letters allow a distance of 1, up to 6 letters 2, longer ones 3. Starting
    // at limit + 1 with a strict comparison admits names within the limit and keeps the earliest
    // on a tie: for "ab" with "ba" and "ac", both at distance 1, the answer is "ba". No name close
    // enough gives an empty string.
    const size_t limit = word.size() <= 3 ? 1 : word.size() <= 6 ? 2 : 3;
    std::string best;
    size_t best_distance = limit + 1;
    for (const std::string& name : names) {
      // The word itself may be among the names and would win at distance 0, though it is no
      // suggestion.
      if (name == word) continue;
      if (const size_t d = distance(word, name); d < best_distance) {
        best_distance = d;
        best = name;
      }
    }
    return best;
  };
  // The seed is fixed and the numbers are reduced with % instead of a library distribution, so the
  // same words are drawn on every platform.
  std::mt19937 random(16);
  auto word = [&](size_t longest) {
    std::string w(1 + random() % longest, 'a');
    for (char& c : w)
      c = static_cast<char>('a' + random() % 3);
    return w;
  };
  // Lengths up to 4 give at most 3 + 9 + 27 + 81 = 120 different words, so a list of 200 is sure
  // to hold duplicates. Lengths up to 9 and 22 reach the largest limit as well.
  for (size_t longest : {4, 9, 22}) {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
      names.push_back(word(longest));
    const NameIndex index(names);
    for (int i = 0; i < 400; ++i) {
      // Every fourth word is taken from the list itself, so skipping an exact match is tried on
      // purpose and not only by chance.
      const std::string w = i % 4 == 0 ? names[random() % names.size()] : word(longest);
      ASSERT_EQ(walk(w, names), index.closest(w)) << w;
    }
    EXPECT_EQ(walk("ab", {"ba", "ac"}), suggest("ab", {"ba", "ac"}));
  }
}

TEST(Frontend, UnusualLayoutIsNoMistake) {
  // The body of f starts in column 1 and the object declaration is indented, the reverse of the
  // usual layout. f is called from init because an unused function would bring a warning of its
  // own and the list would not be empty.
  const Result r = compile_files({{"game.mlx",
                                   "(adventure a 1)\n"
                                   "(define (f)\n"
                                   "(print \"x\"))\n"
                                   "  (object b (noun b))\n"
                                   "(init (f))\n"}});
  EXPECT_EQ(0, r.exit_status());
  EXPECT_TRUE(r.diagnostics.empty()) << render_diagnostic(r.diagnostics[0], r.sources, false);
}

TEST(Frontend, AClassUsedBeforeItsDefinitionIsAWarning) {
  const Result r = compile_files({{"game.mlx",
                                   "(adventure a 1)\n"
                                   "(init (print-number thing))\n"
                                   "(thing lamp (noun lamp))\n"
                                   "(object thing (property 1 5))\n"}});
  ASSERT_EQ(1u, r.diagnostics.size());
  EXPECT_EQ("used-before-declared", r.diagnostics[0].warning);
  EXPECT_EQ(
      "class \"thing\" is used before it is defined, so object \"lamp\" inherits none of its "
      "properties",
      r.diagnostics[0].message);
  EXPECT_EQ(3, r.diagnostics[0].where.line);
  ASSERT_EQ(1u, r.diagnostics[0].notes.size());
  EXPECT_EQ(4, r.diagnostics[0].notes[0].where.line);
}

// The warnings and the words that come from the data file just written
// (read from its bytes, vocabulary.h): an object without nouns or a class
// that nothing names, a word left without a type, each word's type.
TEST(Frontend, WarningsFromTheDataFileNameTheUnreachableObjectAndTheUntypedWord) {
  const Result r = compile_files({{"game.mlx",
                                   "(adventure a 1)\n"
                                   "(object hidden)\n"
                                   "(object lamp (noun lamp))\n"
                                   "(object room)\n"
                                   "(room hall)\n"
                                   "(action pick (verb (pick up)))\n"}});
  std::vector<std::string> warnings;
  for (const Diagnostic& d : r.diagnostics)
    warnings.push_back(d.warning + " " + std::to_string(d.where.line) + ": " + d.message);
  EXPECT_EQ((std::vector<std::string>{
                "unused-object 2: object \"hidden\" has no nouns and nothing refers to it, so "
                "nothing can reach it",
                "untyped-word 6: the word \"up\" has no type; declare it, as a preposition, say: "
                "(preposition up)"}),
            warnings);
  std::map<std::string, std::string> types;
  for (const Word& w : r.symbols.words)
    types[w.spelling] = w.type;
  EXPECT_EQ((std::map<std::string, std::string>{
                {"lamp", "noun"}, {"pick", "verb"}, {"to", "preposition"}, {"up", "unknown"}}),
            types);
}

TEST(Frontend, WarningsCanBeTurnedOffOrMadeErrors) {
  const std::map<std::string, std::string> files = {
      {"game.mlx", "(adventure a 1)\n(define (unused) 1)\n"}};
  Result r = compile_files(files);
  ASSERT_EQ(1u, r.diagnostics.size());
  EXPECT_EQ("unused-function", r.diagnostics[0].warning);
  EXPECT_EQ(Severity::kWarning, r.diagnostics[0].severity);
  // A warning alone leaves the exit status at 0. Disabling it by name removes the diagnostic
  // altogether, while warnings_are_errors keeps it, raises its severity and so turns the status to
  // 1.
  EXPECT_EQ(0, r.exit_status());
  Options off;
  off.disabled_warnings = {"unused-function"};
  EXPECT_TRUE(compile_files(files, off).diagnostics.empty());
  Options werror;
  werror.warnings_are_errors = true;
  r = compile_files(files, werror);
  EXPECT_EQ(Severity::kError, r.diagnostics[0].severity);
  EXPECT_EQ(1, r.exit_status());
  // Ties the two functions together: a warning that is listed must also be accepted by name.
  for (const WarningInfo& w : all_warnings())
    EXPECT_TRUE(is_warning_name(w.name));
}

// Many diagnostics on one long line, as morlix build gives them: the
// compiler's console text not kept, each diagnostic rendered and written
// out in turn, showing a bounded part of the line. The memory is bounded
// by the input, not by the number of diagnostics times the line.
TEST(Frontend, ManyDiagnosticsOnALongLineTakeBoundedMemory) {
  std::string nouns = "(adventure a 1)(object o (noun";
  for (int i = 0; i < 20000; ++i)
    nouns += " w" + std::to_string(i);
  nouns += "))";
  std::string calls = "(adventure a 1)";
  for (int i = 0; i < 1500; ++i)
    calls += "(define (g" + std::to_string(i) + ") (setq 5 1))";
  for (const std::string& source : {nouns, calls}) {
    morlix::test::HeapPeak heap;
    Options options;
    options.keep_console = false;
    const Result r = compile_files({{"game.mlx", source}}, options);
    ASSERT_FALSE(r.diagnostics.empty());
    DiagnosticRenderer renderer(r.sources, false);
    size_t longest = 0, written = 0;
    for (const Diagnostic& d : r.diagnostics) {
      const std::string text = renderer.render(d);
      longest = std::max(longest, text.size());
      written += text.size();
    }
    EXPECT_TRUE(r.console.empty());
    EXPECT_LT(longest, 3 * kShownLine + 400) << "one diagnostic shows a bounded part of its line";
    if (morlix::test::heap_counted()) {
      EXPECT_LT(heap.bytes(), 16 * source.size() + (16u << 20))
          << written << " bytes of diagnostics written";
    }
  }
  // The window keeps the caret under the place and marks what it leaves out.
  Options quiet;
  quiet.keep_console = false;
  const Result r = compile_files({{"game.mlx", calls}}, quiet);
  const auto last = std::find_if(r.diagnostics.begin(), r.diagnostics.end(), [&](const auto& d) {
    return d.where.column > 0 && static_cast<size_t>(d.where.column) > calls.size() - 10;
  });
  ASSERT_NE(last, r.diagnostics.end());
  const std::string shown = render_diagnostic(*last, r.sources, false);
  EXPECT_NE(shown.find("| ..."), std::string::npos) << shown;
  const size_t bar = shown.find(" | ", shown.find('\n'));
  const size_t under = shown.find(" | ", shown.find('\n', bar));
  const size_t caret = shown.find('^', under);
  const std::string line = shown.substr(bar + 3, shown.find('\n', bar) - bar - 3);
  EXPECT_EQ("5 1))", line.substr(caret - under - 3, 5)) << shown;
  EXPECT_EQ(1500, r.error_count) << "one error in each statement";
}

// The list of warnings is the one place a warning is named: `morlix build
// --help` prints it, and docs/build.md (a section each) and the manual page
// (an entry each, under Warnings) describe the same ones in the same order.
TEST(Frontend, EveryWarningIsDocumentedInBuildMdAndTheManualPage) {
  std::vector<std::string> names;
  for (const WarningInfo& w : all_warnings())
    names.emplace_back(w.name);
  std::vector<std::string> in_doc, in_man;
  std::istringstream doc(read_text(std::filesystem::path(MORLIX_SOURCE_DIR) / "docs/build.md"));
  bool warnings = false;
  for (std::string line; std::getline(doc, line);) {
    if (line.starts_with("## ")) warnings = line == "## Warnings";
    if (warnings && line.starts_with("### ")) in_doc.push_back(line.substr(4));
  }
  std::istringstream man(read_text(std::filesystem::path(MORLIX_SOURCE_DIR) / "docs/man/morlix.1"));
  warnings = false;
  std::string previous;
  for (std::string line; std::getline(man, line); previous = line) {
    if (line.starts_with(".SS ") || line.starts_with(".SH ")) warnings = line == ".SS Warnings";
    if (warnings && previous == ".TP" && line.starts_with(".B ")) {
      std::string name = line.substr(3);
      for (size_t at; (at = name.find("\\-")) != std::string::npos;)
        name.replace(at, 2, "-");
      in_man.push_back(name);
    }
  }
  EXPECT_EQ(names, in_doc) << "the ### sections of docs/build.md's Warnings";
  EXPECT_EQ(names, in_man) << "the entries of docs/man/morlix.1's Warnings";
}

}  // namespace
}  // namespace morlix::frontend
