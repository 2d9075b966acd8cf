// The language server's protocol layer: framing of hostile byte streams,
// positions in the negotiated encoding, documents kept in step by changes,
// the built-in language guide, and the server's answers to a scripted client.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "lsp/documents.h"
#include "lsp/json_writer.h"
#include "lsp/jsonrpc.h"
#include "lsp/language_docs.h"
#include "lsp/text.h"
#include "lsp/transport.h"
#include "source/language.h"

namespace morlix::lsp {
namespace {

// The frames of a byte stream, one line each: the body, or "error: why".
std::vector<std::string> frames(std::string_view bytes, size_t chunk = SIZE_MAX,
                                ReaderLimits limits = {}) {
  MemorySource source(bytes, chunk);
  MessageReader reader(source, limits);
  std::vector<std::string> result;
  for (int i = 0; i < 100; ++i) {
    Frame frame = reader.next();
    if (frame.kind == Frame::Kind::kEnd) return result;
    result.push_back(frame.kind == Frame::Kind::kError ? "error: " + frame.error : frame.body);
  }
  ADD_FAILURE() << "the reader never reached the end";
  return result;
}

TEST(MessageReader, FramesWellFormedAndMalformedStreams) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> frames;
  };
  const std::string big(5000, 'x');
  const std::vector<Case> cases = {
      {"two messages", frame("{\"a\":1}") + frame("{}"), {"{\"a\":1}", "{}"}},
      {"bare LF line ends and other headers",
       "content-length: 2\nContent-Type: application/vscode-jsonrpc; charset=utf-8\n\n{}",
       {"{}"}},
      {"blank lines between frames", "\r\n" + frame("{}") + "\r\n\r\n" + frame("[]"), {"{}", "[]"}},
      {"missing Content-Length",
       "Content-Type: x\r\n\r\n{}" + frame("1"),
       {"error: missing Content-Length header", "1"}},
      {"Content-Length not a number",
       "Content-Length: 12a\r\n\r\n{}" + frame("2"),
       {"error: invalid Content-Length", "2"}},
      {"negative Content-Length",
       "Content-Length: -5\r\n\r\n" + frame("3"),
       {"error: invalid Content-Length", "3"}},
      {"conflicting lengths",
       "Content-Length: 1\r\nContent-Length: 2\r\n\r\n{}" + frame("4"),
       {"error: conflicting Content-Length headers", "4"}},
      {"a length too short: the rest is dropped up to the next frame",
       "Content-Length: 3\r\n\r\n{\"a\":1}" + frame("5"),
       {"{\"a", "error: malformed header line", "5"}},
      {"a length too long swallows the next frame's start",
       "Content-Length: 10\r\n\r\n{}" + frame("666666") + frame("7"),
       {"{}Content-", "error: missing Content-Length header", "7"}},
      {"noise before a frame",
       "hello world\r\n\r\n" + frame("8"),
       {"error: malformed header line", "8"}},
      {"a header with no end",
       "Content-Length: 2\r\nX: " + big,
       {"error: message header too long"}},
      {"a body over the limit is skipped, not kept",
       "Content-Length: 300\r\n\r\n" + std::string(300, ' ') + frame("9"),
       {"error: message of 300 bytes is over the limit of 200", "9"}},
      {"input ends inside a header",
       "Content-Length: 2\r\n",
       {"error: input ended inside a message header"}},
      {"input ends inside a body",
       "Content-Length: 20\r\n\r\n{}",
       {"error: input ended inside a message body"}},
      {"a huge Content-Length",
       "Content-Length: 99999999999999999999999\r\n\r\n" + frame("0"),
       {"error: invalid Content-Length", "0"}},
      {"an empty input", "", {}},
  };
  ReaderLimits limits;
  limits.body = 200;
  limits.header_block = 1024;
  for (const Case& c : cases) {
    // Whole, and a byte at a time: partial reads must not change the frames.
    EXPECT_EQ(frames(c.bytes, SIZE_MAX, limits), c.frames) << c.name;
    EXPECT_EQ(frames(c.bytes, 1, limits), c.frames) << c.name << ", a byte at a time";
  }
}

TEST(MessageReader, EndlessNoiseIsReadInBoundedMemory) {
  // Megabytes without a frame: dropped as they come, never kept.
  std::string noise(8 << 20, 'z');
  EXPECT_EQ(frames(noise + frame("{}")),
            (std::vector<std::string>{"error: message header too long", "{}"}));
}

TEST(JsonRpc, ClassifiesMessagesAndRefusesMalformedOnes) {
  struct Case {
    std::string body;
    Incoming::Kind kind;
    ErrorCode code;
  };
  using K = Incoming::Kind;
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":1,"method":"m","params":{}})", K::kRequest, {}},
      {R"({"jsonrpc":"2.0","id":"x","method":"m"})", K::kRequest, {}},
      {R"({"jsonrpc":"2.0","method":"m","params":[]})", K::kNotification, {}},
      {R"({"jsonrpc":"2.0","id":4,"result":null})", K::kResponse, {}},
      {R"({"jsonrpc":"2.0","id":1,"method":)", K::kInvalid, ErrorCode::kParseError},
      {"\xff\xfe", K::kInvalid, ErrorCode::kParseError},
      {std::string(10000, '[') + std::string(10000, ']'), K::kInvalid, ErrorCode::kParseError},
      {R"([1,2])", K::kInvalid, ErrorCode::kInvalidRequest},
      {R"({"id":1,"method":"m"})", K::kInvalid, ErrorCode::kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"m"})", K::kInvalid, ErrorCode::kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1,"method":7})", K::kInvalid, ErrorCode::kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1,"method":"m","params":3})", K::kInvalid,
       ErrorCode::kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1})", K::kInvalid, ErrorCode::kInvalidRequest},
  };
  for (const Case& c : cases) {
    Incoming incoming = parse_message(c.body);
    EXPECT_EQ(incoming.kind, c.kind) << c.body.substr(0, 60);
    if (c.kind == K::kInvalid) {
      EXPECT_EQ(incoming.code, c.code) << c.body.substr(0, 60);
    }
  }
  // An id that could be read is answered.
  EXPECT_EQ(parse_message(R"({"jsonrpc":"2.0","id":9,"method":true})").id, 9);
}

// The messages written as text must read back as the same values, and
// print every string as the tree printer does: escapes, UTF-8 kept, each
// byte that is not UTF-8 (a compiler message quoting a Latin-1 source) a
// U+FFFD, never JSON an editor refuses.
TEST(JsonWriter, PrintsStringsAsDumpDoes) {
  for (const std::string& text : std::vector<std::string>{
           "", "plain", "say \"hi\" \\ there", "tab\tnew\nline\r\b\f",
           std::string("nul\0and\x01\x1f", 9), "caf\xC3\xA9 \xF0\x9D\x84\x9E", "caf\xE9!",
           "cut \xC3", "overlong \xC0\xAF", "surrogate \xED\xA0\x80", "too high \xF4\x90\x80\x80",
           "\xFF\xFE", "\xE2\x82 euro cut"}) {
    JsonWriter out;
    out.value(text);
    EXPECT_EQ(out.text(), dump(json(text))) << text;
  }
  JsonWriter out;
  out.begin_object().key("a").begin_array().value(1).value(-2).value(true).null();
  out.begin_object().end_object().end_array().key("b").raw(R"({"c":[]})").end_object();
  EXPECT_EQ(json::parse(out.text()), json::parse(R"({"a":[1,-2,true,null,{}],"b":{"c":[]}})"));
  EXPECT_EQ(json::parse(response_text(7, out.text())),
            json::parse(response(7, json::parse(out.text()))));
}

TEST(LineIndex, CountsColumnsInTheNegotiatedEncoding) {
  // "é" is 2 bytes, 1 UTF-16 unit; "𝄞" is 4 bytes, 2 UTF-16 units, 1 UTF-32 unit.
  std::string text = "ab\r\n\xC3\xA9x\xF0\x9D\x84\x9Ey\rlast\n";
  LineIndex index(text);
  ASSERT_EQ(index.line_count(), 4u);  // LF, CR LF and a lone CR each end a line
  EXPECT_EQ(index.line(1), "\xC3\xA9x\xF0\x9D\x84\x9Ey");
  size_t y = text.find('y');
  EXPECT_EQ(index.position(y, Encoding::kUtf16), (Position{1, 4}));
  EXPECT_EQ(index.position(y, Encoding::kUtf32), (Position{1, 3}));
  EXPECT_EQ(index.position(y, Encoding::kUtf8), (Position{1, 7}));
  EXPECT_EQ(index.offset({1, 4}, Encoding::kUtf16), y);
  // Inside a surrogate pair: never inside the character.
  EXPECT_EQ(index.offset({1, 3}, Encoding::kUtf16), text.find('x') + 1);
  // Past the end of a line, past the last line.
  EXPECT_EQ(index.offset({0, 99}, Encoding::kUtf16), 2u);
  EXPECT_EQ(index.offset({99, 0}, Encoding::kUtf16), text.size());
  // Bytes that are not UTF-8 count one unit each.
  LineIndex latin1("caf\xE9!");
  EXPECT_EQ(latin1.position(5, Encoding::kUtf16), (Position{0, 5}));
}

// An index kept in step with edits must equal one made afresh, whatever
// the edit does to the line ends around it: a CR LF split or joined, a
// lone CR at the end, lines removed or added.
TEST(LineIndex, AnEditedIndexIsTheIndexOfTheNewText) {
  const std::string pieces[] = {"", "a", "\n", "\r", "\r\n", "xy\nz", "\n\n", "q\r"};
  uint32_t seed = 12345;
  auto next = [&](uint32_t bound) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % bound;
  };
  std::string text = "ab\r\ncd\ref\n\ngh\r";
  LineIndex index(text);
  for (int round = 0; round < 2000; ++round) {
    size_t start = next(static_cast<uint32_t>(text.size() + 1));
    size_t removed = std::min<size_t>(next(4), text.size() - start);
    std::string inserted = pieces[next(8)] + pieces[next(8)];
    text.replace(start, removed, inserted);
    index.edit(text, start, removed, inserted.size());
    LineIndex fresh(text);
    ASSERT_EQ(index.line_count(), fresh.line_count()) << round;
    for (size_t line = 0; line < fresh.line_count(); ++line)
      ASSERT_EQ(index.line(line), fresh.line(line)) << round << " line " << line;
    for (size_t offset = 0; offset <= text.size(); ++offset)
      ASSERT_EQ(index.position(offset, Encoding::kUtf8), fresh.position(offset, Encoding::kUtf8));
    if (text.size() > 64) text.erase(0, text.size() - 32), index = LineIndex(text);
  }
}

TEST(DocumentStore, AppliesFullAndIncrementalChangesInOrder) {
  DocumentStore store;
  store.open("file:///g.mlx", "(object lamp)\n(object box)\n", 1);
  std::vector<Change> changes = {
      {Range{{0, 8}, {0, 12}}, "lantern"},              // (object lantern)
      {Range{{1, 0}, {1, 0}}, "; \xF0\x9D\x84\x9E\n"},  // a new line with an astral character
      {Range{{1, 3}, {1, 4}}, "!"},                     // the character's two units replaced
      {Range{{2, 8}, {5, 0}}, "bag)"},                  // an end past the text clamps
  };
  ASSERT_TRUE(store.change("file:///g.mlx", 2, changes, Encoding::kUtf16));
  // A position inside the pair rounds to its start, so both halves go.
  EXPECT_EQ(store.find("file:///g.mlx")->text, "(object lantern)\n; !\n(object bag)");
  EXPECT_EQ(store.find("file:///g.mlx")->version, 2);
  ASSERT_TRUE(store.change("file:///g.mlx", 3, {{std::nullopt, "whole"}}, Encoding::kUtf16));
  EXPECT_EQ(store.find("file:///g.mlx")->text, "whole");
  EXPECT_FALSE(store.change("file:///other.mlx", 1, {}, Encoding::kUtf16));
}

// A change says whether include lines may have changed (the server then
// works out the file's game again), and never misses one that did.
TEST(DocumentStore, TellsWhenAnIncludeLineMayHaveChanged) {
  struct Case {
    const char* text;
    Change change;
    bool include_lines;
  };
  const Case cases[] = {
      {"(a)\n; note\n", {Range{{1, 6}, {1, 6}}, "\n"}, false},  // a new line after a comment
      {"(a)\n; note\n", {Range{{1, 6}, {1, 6}}, "x"}, false},
      {"(a)\n@x.mlx\n", {Range{{1, 2}, {1, 3}}, "y"}, true},  // inside a directive
      {"(a)\nb.mlx\n", {Range{{1, 0}, {1, 0}}, "@"}, true},   // a line becomes one
      {"(a)\n@x.mlx\n", {Range{{0, 3}, {1, 0}}, ""}, true},   // joined to the line above
      {"foo @bar\n", {Range{{0, 4}, {0, 4}}, "\n"}, true},    // split off into one
      {"(a)\n", {std::nullopt, "(b)\n"}, false},
      {"(a)\n", {std::nullopt, "(b)\n@lib.mlx\n"}, true},
  };
  for (const Case& c : cases) {
    DocumentStore store;
    store.open("file:///g.mlx", c.text, 1);
    bool include_lines = !c.include_lines;
    ASSERT_TRUE(store.change("file:///g.mlx", 2, {c.change}, Encoding::kUtf16, &include_lines));
    EXPECT_EQ(include_lines, c.include_lines) << c.text << " <- " << c.change.text;
  }
}

TEST(Uris, RoundTripPathsWithAnyCharacters) {
  for (std::string path : {"/a/b.mlx", "/with space/%/#x?.mlx", "/caf\xC3\xA9/g.mlx"}) {
    EXPECT_EQ(uri_to_path(path_to_uri(path)), path);
  }
  EXPECT_EQ(uri_to_path("file:///a%20b/c.mlx"), "/a b/c.mlx");
  EXPECT_EQ(uri_to_path("file://localhost/x"), "/x");
  EXPECT_EQ(uri_to_path("untitled:Untitled-1"), std::nullopt);
  EXPECT_EQ(uri_to_path("file://elsewhere/x"), std::nullopt);
  EXPECT_EQ(uri_to_path("file:///a%00b"), std::nullopt);
}

TEST(LanguageDocs, EveryWordOfTheLanguageIsDocumented) {
  // The hover texts come from docs/language.md; every word of the language's
  // one list has its text, and each built-in and special form exactly one of
  // its kind.
  size_t builtins = 0, special_forms = 0;
  for (const auto& [word, docs] : language_docs()) {
    for (const WordDoc& doc : docs) {
      builtins += doc.kind == WordKind::kBuiltin;
      special_forms += doc.kind == WordKind::kSpecialForm;
    }
  }
  EXPECT_EQ(builtins, morlix::language::kBuiltIns.size());
  EXPECT_EQ(special_forms, morlix::language::kSpecialForms.size());
  std::vector<std::string_view> words;
  for (const auto& b : morlix::language::kBuiltIns)
    words.push_back(b.name);
  for (auto list : {std::span<const std::string_view>(morlix::language::kSpecialForms),
                    std::span<const std::string_view>(morlix::language::kStatements),
                    std::span<const std::string_view>(morlix::language::kObjectClauses),
                    std::span<const std::string_view>(morlix::language::kActionClauses),
                    std::span<const std::string_view>(morlix::language::kModes),
                    std::span<const std::string_view>(morlix::language::kConstants),
                    std::span<const std::string_view>(morlix::language::kPredefinedVariables)})
    words.insert(words.end(), list.begin(), list.end());
  for (std::string_view word : words)
    EXPECT_TRUE(language_docs().count(std::string(word))) << word;
}

}  // namespace
}  // namespace morlix::lsp
