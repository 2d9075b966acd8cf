// The server's life cycle, errors and game bookkeeping, against a scripted
// client and an analyzer that stands in for the compiler.
#include <filesystem>
#include <fstream>
#include <functional>

#include "client.h"

namespace morlix::lsp::test {
namespace {

namespace fs = std::filesystem;

// An analyzer that reports, for every line holding "bad", an error on that
// word, and records how it was called.
class FakeAnalyzer final : public Analyzer {
 public:
  // The text comes from the overlay alone, never from disk, and include lines are not followed.
  // The main file recorded in calls is therefore purely the server's choice, which the tests on
  // game bookkeeping rely on.
  Analysis analyse(const std::string& main_file, const Overlay& overlay,
                   const std::vector<std::string>& include_dirs) override {
    // Recorded before the early return below, so a main file that the overlay does not hold still
    // counts as a call.
    calls.push_back(main_file);
    last_include_dirs = include_dirs;
    Analysis analysis;
    analysis.compiled = true;
    analysis.files = {main_file};
    auto text = overlay.find(main_file);
    if (text == overlay.end()) return analysis;
    int line = 0;
    size_t start = 0;
    const std::string& source = text->second;
    // The test is <= so that an empty last line is visited too. For "bad" with no line end, find
    // gives npos, min brings end back to 3, and start becomes 4, past the size of 3, which ends
    // the loop.
    while (start <= source.size()) {
      size_t end = std::min(source.size(), source.find('\n', start));
      std::string_view content(source.data() + start, end - start);
      // The first match on a line is the one reported, so a line gives at most one diagnostic, and
      // "bad" inside a longer word counts as well.
      if (size_t at = content.find("bad"); at != std::string_view::npos) {
        Diagnostic d;
        // Line and columns count from zero, the columns in bytes, with the end just past the word.
        // Turning them into the client's units is left to the server, so the tests can see that
        // conversion at work.
        d.where = {main_file, line, static_cast<int>(at), line, static_cast<int>(at + 3)};
        d.message = "Something bad";
        analysis.diagnostics.push_back(d);
      }
      ++line;
      start = end + 1;
    }
    return analysis;
  }
  // Grows over the life of the analyzer, also across several clients sharing it. Tests look at the
  // last entry or compare sizes before and after.
  std::vector<std::string> calls;
  std::vector<std::string> last_include_dirs;
};

// An error object that carries no code reads as 0.
ErrorCode error_code(const json& answer) {
  return static_cast<ErrorCode>(answer["error"].value("code", 0));
}
// The enum as a plain number, to compare with the number found in a JSON answer.
int code(ErrorCode code) {
  return static_cast<int>(code);
}

// The order of the calls is the test: the same hover request is refused with one code before
// initialize and with another after shutdown.
TEST(Server, AnswersTheLifeCycleAndRefusesWhatItCannotDo) {
  FakeAnalyzer analyzer;
  Client client(analyzer);
  EXPECT_EQ(error_code(client.request("textDocument/hover", Client::at("file:///x.mlx", 0, 0))),
            ErrorCode::kServerNotInitialized);
  json init = client.initialize();
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-16");
  EXPECT_EQ(error_code(client.request("initialize")), ErrorCode::kInvalidRequest);
  EXPECT_EQ(error_code(client.request("textDocument/noSuchFeature")), ErrorCode::kMethodNotFound);
  EXPECT_EQ(error_code(client.request("textDocument/hover", {{"textDocument", {{"uri", 5}}}})),
            ErrorCode::kInvalidParams);
  // A file that is neither open nor on disk is an error in the parameters, not an empty result.
  EXPECT_EQ(error_code(client.request("textDocument/definition",
                                      Client::at("file:///no/such/file.mlx", 0, 0))),
            ErrorCode::kInvalidParams);
  // Unknown notifications are dropped; malformed ones are logged, not answered.
  size_t before = client.sent().size();
  client.notify("$/cancelRequest", {{"id", 1}});
  client.notify("workspace/somethingNew");
  EXPECT_EQ(client.sent().size(), before);
  client.notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///not-open.mlx"}}},
                                           {"contentChanges", json::array()}});
  EXPECT_EQ(client.sent().back()["method"], "window/logMessage");
  // A body that is not JSON-RPC is answered without an id.
  client.raw("{\"not\": \"json-rpc\"");
  // The body is cut before its closing brace, so no id can be read from it, and the error goes out
  // with a null one.
  EXPECT_EQ(client.sent().back()["id"], nullptr);
  EXPECT_EQ(client.sent().back()["error"]["code"], code(ErrorCode::kParseError));

  EXPECT_EQ(client.request("shutdown")["result"], nullptr);
  EXPECT_EQ(error_code(client.request("textDocument/hover", Client::at("file:///x.mlx", 0, 0))),
            ErrorCode::kInvalidRequest);
  // Shutdown stops the server from taking further requests but does not end it; that waits for the
  // exit notification.
  EXPECT_FALSE(client.server().exited());
  client.notify("exit");
  EXPECT_TRUE(client.server().exited());
  EXPECT_EQ(client.server().exit_code(), 0);

  // An exit with no shutdown before it must give status 1, so this needs a session of its own.
  Client abrupt(analyzer);
  abrupt.initialize();
  abrupt.notify("exit");
  EXPECT_EQ(abrupt.server().exit_code(), 1);
}

TEST(Server, NegotiatesUtf8PositionsWhenOffered) {
  FakeAnalyzer analyzer;
  Client client(analyzer);
  // UTF-8 is taken although the client lists it second.
  json init = client.initialize({{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}});
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-8");
  client.open("untitled:1", "\xC3\xA9 bad");
  // Two bytes for the accented letter and one for the space put the word at 3; in UTF-16 units it
  // would be at 2.
  EXPECT_EQ(client.diagnostics("untitled:1")[0]["range"]["start"]["character"], 3);
}

TEST(Server, PublishesDiagnosticsOnOpenAndChangeAndClearsThemOnClose) {
  FakeAnalyzer analyzer;
  Client client(analyzer);
  client.initialize();
  fs::path dir = fs::temp_directory_path() / "morlix-lsp-diagnostics";
  fs::create_directories(dir);
  std::string uri = path_to_uri((dir / "game.mlx").string());
  // The game is never written to the folder: its text reaches the analyzer through the open
  // document.
  client.open(uri, "(adventure g 1)\n");
  EXPECT_EQ(client.diagnostics(uri), json::array());
  // "é" takes two bytes and one UTF-16 unit, "𝄞" four bytes and two units.
  client.change(uri, "(adventure g 1)\n; \xC3\xA9\xF0\x9D\x84\x9E bad\n", 2);
  json diagnostics = client.diagnostics(uri);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["message"], "Something bad");
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  // The analyzer reports bytes 9 to 12: 2 for the semicolon and space, 2 and 4 for the two
  // characters, 1 for the space after them. In UTF-16 units that is 2 + 1 + 2 + 1 = 6, and the end
  // is at 9.
  EXPECT_EQ(diagnostics[0]["range"], (json{{"start", {{"line", 1}, {"character", 6}}},
                                           {"end", {{"line", 1}, {"character", 9}}}}));
  // A burst of changes between two idle moments is one compilation.
  size_t calls = analyzer.calls.size();
  // These 47 changes go in raw, so that the one idle moment comes after the last of them. Each has
  // no range and so replaces the whole text.
  for (int version = 3; version < 50; ++version) {
    client.raw(dump(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didChange"},
         {"params",
          {{"textDocument", {{"uri", uri}, {"version", version}}},
           {"contentChanges", {{{"text", "(adventure g " + std::to_string(version) + ")"}}}}}}}));
  }
  client.server().idle();
  EXPECT_EQ(analyzer.calls.size(), calls + 1);
  EXPECT_EQ(client.diagnostics(uri), json::array());
  // Versions may skip numbers, here from 49 to 60. The change also leaves a diagnostic standing,
  // so that the close below has something to clear.
  client.change(uri, "bad", 60);
  EXPECT_EQ(client.diagnostics(uri).size(), 1u);
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(client.diagnostics(uri), json::array());
  fs::remove_all(dir);
}

TEST(Server, CompilesAnIncludedFileAsPartOfItsGame) {
  fs::path dir = fs::temp_directory_path() / "morlix-lsp-workspace";
  // Clears what an interrupted earlier run may have left, since the folder's name is fixed and a
  // stray project file would change which game is found.
  fs::remove_all(dir);
  fs::create_directories(dir / "rooms" / "deep");
  fs::create_directories(dir / "other");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the server looks for it.
  auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
  write(dir / "main.mlx", "(adventure g 1)\n@rooms/hall.mlx\n");
  write(dir / "rooms" / "hall.mlx", "@deep/cellar.mlx\n");  // beside the including file
  write(dir / "rooms" / "deep" / "cellar.mlx", "(object cellar)\n");
  write(dir / "other" / "alone.mlx", "(adventure alone 1)\n");
  // A file that includes itself: the search for the file that includes it must still end, and
  // settle on the file itself.
  write(dir / "other" / "loop.mlx", "@loop.mlx\n");

  FakeAnalyzer analyzer;
  Client client(analyzer);
  client.initialize({}, dir.string());
  client.open(path_to_uri((dir / "rooms" / "deep" / "cellar.mlx").string()), "(object cellar)\n");
  ASSERT_FALSE(analyzer.calls.empty());
  // Found through two steps of includes, from cellar.mlx to hall.mlx to main.mlx.
  EXPECT_EQ(analyzer.calls.back(), (dir / "main.mlx").string());
  client.open(path_to_uri((dir / "other" / "alone.mlx").string()), "(adventure alone 1)\n");
  EXPECT_EQ(analyzer.calls.back(), (dir / "other" / "alone.mlx").string());
  client.open(path_to_uri((dir / "other" / "loop.mlx").string()), "@loop.mlx\n");
  EXPECT_EQ(analyzer.calls.back(), (dir / "other" / "loop.mlx").string());

  // An editor opened on a folder below the game still finds its main file.
  Client below(analyzer);
  below.initialize({}, (dir / "rooms").string());
  below.open(path_to_uri((dir / "rooms" / "hall.mlx").string()), "@deep/cellar.mlx\n");
  EXPECT_EQ(analyzer.calls.back(), (dir / "main.mlx").string());

  // A project file names the main file and the include directories.
  write(dir / "other" / "morlix.json", R"({"main": "alone.mlx", "include": ["../rooms"]})");
  Client project(analyzer);
  project.initialize({}, dir.string());
  project.open(path_to_uri((dir / "other" / "loop.mlx").string()), "@loop.mlx\n");
  // The project file decides even though alone.mlx does not include loop.mlx.
  EXPECT_EQ(analyzer.calls.back(), (dir / "other" / "alone.mlx").string());
  // The include directory is taken from the project file's own folder, and "../rooms" arrives with
  // its dots resolved.
  EXPECT_EQ(analyzer.last_include_dirs, std::vector<std::string>{(dir / "rooms").string()});
  // A broken one is said, and not used.
  write(dir / "other" / "morlix.json", R"({"main": 3})");
  Client broken(analyzer);
  broken.initialize({}, dir.string());
  broken.open(path_to_uri((dir / "other" / "loop.mlx").string()), "@loop.mlx\n");
  EXPECT_EQ(analyzer.calls.back(), (dir / "other" / "loop.mlx").string());
  bool said = false;
  // Replies have no method, hence the default, and the message may stand anywhere among those
  // sent.
  for (const json& m : broken.sent())
    said = said || m.value("method", "") == "window/showMessage";
  EXPECT_TRUE(said);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace morlix::lsp::test

namespace morlix::lsp::test {
namespace {

// The whole loop over a byte stream: hostile frames in between are answered
// and the session goes on to its end.
TEST(RunServer, ReadsAHostileStreamToTheEndAndAnswersEveryFrame) {
  FakeAnalyzer analyzer;
  auto message = [](const json& m) { return frame(dump(m)); };
  // Four frames to answer: a good one, a bad length, a well-framed body of cut JSON, and a body
  // over the limit. The word "garbage" gets no answer of its own, as it is dropped while the
  // reader looks for the next header after the bad length.
  std::string start =
      message(
          {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}}) +
      "Content-Length: nope\r\n\r\n" + "garbage" + frame("{\"jsonrpc\":") +
      "Content-Length: 2000000\r\n\r\n" + std::string(2000000, 'x');
  std::string end = message({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}}) +
                    message({{"jsonrpc", "2.0"}, {"method", "exit"}});
  struct Run {
    std::string bytes;
    int status;
  };
  // The exit after shutdown is 0; an input that ends without exit is 1, and
  // so is one that ends inside a body too large to keep.
  for (const Run& run : {Run{start + end, 0}, Run{start, 1},
                         Run{start + "Content-Length: 99999999999\r\n\r\n" + end, 1}}) {
    FILE* out = std::tmpfile();
    ASSERT_TRUE(out);
    MemorySource source(run.bytes, 4096);
    ReaderLimits limits;
    limits.body = 1 << 20;
    // In the third run the shutdown and exit are swallowed as part of the unfinished body, so they
    // are never acted on.
    EXPECT_EQ(run_server(source, fileno(out), analyzer, limits), run.status);
    // The server wrote through the descriptor, which shares its file position with the stream, so
    // reading must first go back to the start.
    std::rewind(out);
    std::string output;
    for (int c; (c = std::fgetc(out)) != EOF;)
      output += static_cast<char>(c);
    std::fclose(out);
    MemorySource replies(output);
    MessageReader reader(replies);
    std::vector<json> answers;
    // Reading the output with the server's own reader checks its framing too: the loop stops at
    // the first frame that is not a message.
    for (Frame f = reader.next(); f.kind == Frame::Kind::kMessage; f = reader.next()) {
      answers.push_back(json::parse(f.body));
    }
    // initialize, the bad length, the cut JSON, the body over the limit.
    ASSERT_GE(answers.size(), 4u);
    EXPECT_EQ(answers[0]["id"], 1);
    EXPECT_EQ(answers[1]["error"]["message"], "invalid Content-Length");
    EXPECT_EQ(answers[2]["error"]["code"], code(ErrorCode::kParseError));
    EXPECT_EQ(answers[3]["error"]["message"],
              "message of 2000000 bytes is over the limit of 1048576");
    // Exit is a notification and gets no reply, so the answer to shutdown is the last one.
    if (run.status == 0) {
      EXPECT_EQ(answers.back()["id"], 2);
    }
  }
}

}  // namespace
}  // namespace morlix::lsp::test

namespace morlix::lsp::test {
namespace {

// Messages that never pause still leave room for the diagnostics.
TEST(RunServer, PublishesEvenWhenTheInputNeverPauses) {
  FakeAnalyzer analyzer;
  auto message = [](const json& m) { return frame(dump(m)); };
  std::string input =
      message(
          {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}}) +
      message(
          {{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params",
            {{"textDocument",
              {{"uri", "untitled:1"}, {"languageId", "mlx"}, {"version", 1}, {"text", "bad"}}}}}});
  // Unknown notifications are dropped without a reply, so these add nothing to the output but keep
  // the input busy after the document is opened.
  for (int i = 0; i < 100; ++i)
    input += message({{"jsonrpc", "2.0"}, {"method", "$/ping"}});
  FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  MemorySource source(input);  // always ready: never a pause
  run_server(source, fileno(out), analyzer);
  std::rewind(out);
  std::string output;
  for (int c; (c = std::fgetc(out)) != EOF;)
    output += static_cast<char>(c);
  std::fclose(out);
  EXPECT_NE(output.find("textDocument/publishDiagnostics"), std::string::npos);
  EXPECT_NE(output.find("Something bad"), std::string::npos);
}

}  // namespace
}  // namespace morlix::lsp::test
