// Which game each document belongs to as files come and go, and files the
// server must never block on or read without bound: over the real frontend,
// with a scripted client, on games written to a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "client.h"
#include "lsp/frontend_analyzer.h"

namespace morlix::lsp::test {
namespace {

namespace fs = std::filesystem;

class Games : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("morlix-lsp-games-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    client_.initialize({}, dir_.string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return uri(name);
  }
  std::string uri(const std::string& name) { return path_to_uri((dir_ / name).string()); }
  std::vector<std::string> messages(const std::string& uri) {
    std::vector<std::string> found;
    json diagnostics = client_.diagnostics(uri);
    if (diagnostics.is_array()) {
      for (const json& d : diagnostics)
        found.push_back(d["message"]);
    }
    return found;
  }
  static bool holds(const std::vector<std::string>& messages, const std::string& part) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
  }

  FrontendAnalyzer analyzer_;
  Client client_{analyzer_};
  fs::path dir_;
};

// rooms.mlx uses a constant the main file defines: alone it is wrong.
const char* const kRooms = "(object hall (noun hall) (property size big))\n";
const char* const kMain = "(adventure g 1)\n(define big 3)\n(property size)\n";

TEST_F(Games, AFileMovesToTheGameThatComesToIncludeIt) {
  std::string rooms = write("rooms.mlx", kRooms);
  std::string main = write("main.mlx", kMain);  // not including rooms.mlx yet
  client_.open(rooms, kRooms);
  EXPECT_FALSE(messages(rooms).empty()) << "alone, rooms.mlx is a game without its names";
  // Opened with an include of it (unsaved): rooms.mlx is part of main's game now.
  client_.open(main, std::string(kMain) + "@rooms.mlx\n");
  EXPECT_EQ(messages(rooms), std::vector<std::string>{}) << client_.diagnostics(rooms).dump();
  // Saved without it and closed: rooms.mlx is a game of its own again.
  client_.change(main, kMain, 2);
  client_.notify("textDocument/didSave", {{"textDocument", {{"uri", main}}}});
  client_.notify("textDocument/didClose", {{"textDocument", {{"uri", main}}}});
  EXPECT_FALSE(messages(rooms).empty());
  // A file written on disk that includes it, told by a watched-file event.
  write("other.mlx", std::string(kMain) + "@rooms.mlx\n");
  client_.notify("workspace/didChangeWatchedFiles",
                 {{"changes", {{{"uri", uri("other.mlx")}, {"type", 1}}}}});
  EXPECT_EQ(messages(rooms), std::vector<std::string>{});
}

TEST_F(Games, AWorkspaceFolderAddedChecksAgain) {
  fs::create_directories(dir_ / "a" / "b" / "c");
  std::string rooms = write("a/b/c/rooms.mlx", kRooms);
  client_.open(rooms, kRooms);
  EXPECT_FALSE(messages(rooms).empty());
  write("top.mlx", std::string(kMain) + "@a/b/c/rooms.mlx\n");
  // Two folders up and outside the roots' search before: a folder added finds it.
  Client client(analyzer_);
  client.initialize({}, (dir_ / "a" / "b").string());
  client.open(rooms, kRooms);
  json before = client.diagnostics(rooms);
  EXPECT_FALSE(before.empty());
  client.notify("workspace/didChangeWorkspaceFolders",
                {{"event",
                  {{"added", {{{"uri", path_to_uri(dir_.string())}, {"name", "all"}}}},
                   {"removed", json::array()}}}});
  EXPECT_EQ(client.diagnostics(rooms), json::array());
}

TEST_F(Games, DocumentsOfOtherSchemesAreLeftAlone) {
  size_t before = client_.sent().size();
  client_.open("git:/x/main.mlx?ref=HEAD", "(adventure g 1)\n(object x (noun y) (bad))\n");
  EXPECT_EQ(client_.sent().size(), before) << client_.sent().back().dump();
  // The text is still there for the features that need no game.
  json symbols = client_.request("textDocument/documentSymbol",
                                 {{"textDocument", {{"uri", "git:/x/main.mlx?ref=HEAD"}}}});
  EXPECT_EQ(symbols["result"].size(), 2u) << symbols.dump();
  EXPECT_EQ(
      client_.request("textDocument/hover", Client::at("git:/x/main.mlx?ref=HEAD", 1, 9))["result"],
      nullptr);
}

TEST_F(Games, AFileNoCompilationReachesIsToldWhy) {
  // a.mlx and b.mlx include each other: the error is at b's directive, and
  // a.mlx is told why it gets nothing else.
  std::string a = write("a.mlx", "(adventure g 1)\n@b.mlx\n");
  write("b.mlx", "(property p)\n@a.mlx\n");
  client_.open(a, "(adventure g 1)\n@b.mlx\n");
  EXPECT_TRUE(holds(messages(uri("b.mlx")), "nested too deeply"));
  EXPECT_TRUE(holds(messages(a), "include each other")) << client_.diagnostics(a).dump();
  // Never reached: the game stops at a fatal error before the include.
  write("main.mlx", "(adventure g 1)\n@/no/such/file.mlx\n@late.mlx\n");
  std::string late = write("late.mlx", "(property p)\n");
  client_.open(late, "(property p)\n");
  EXPECT_TRUE(holds(messages(late), "never reaches it")) << client_.diagnostics(late).dump();
}

// Include directives and project files that name what is no regular file:
// the server answers at once, and grows by nothing.
TEST_F(Games, SpecialFilesAreRefusedNotRead) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // A pipe of the test's own behind /proc/self/fd: the test's standard
  // output may be a regular file (valgrind's log), which is readable.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::vector<std::string> names = {"/dev/zero", "fifo",
                                    "/proc/self/fd/" + std::to_string(pipe_ends[1])};
  // Standard input, unless it was redirected from a regular file.
  struct stat in {};
  if (::fstat(0, &in) != 0 || !S_ISREG(in.st_mode)) names.push_back("/dev/stdin");
  for (const std::string& name : names) {
    std::string text = "(adventure g 1)\n@" + name + "\n";
    std::string main = write("special.mlx", text);
    client_.open(main, text);
    EXPECT_TRUE(holds(messages(main), name)) << name << ": " << client_.diagnostics(main).dump();
    client_.notify("textDocument/didClose", {{"textDocument", {{"uri", main}}}});
  }
  fs::create_directories(dir_ / "project");
  std::ofstream(dir_ / "project" / "morlix.json") << R"({ "main": "../fifo" })";
  std::string room = path_to_uri((dir_ / "project" / "room.mlx").string());
  std::ofstream(dir_ / "project" / "room.mlx") << "(property p)\n";
  client_.open(room, "(property p)\n");
  EXPECT_TRUE(holds(messages(path_to_uri((dir_ / "fifo").string())), "cannot open"))
      << client_.sent().back().dump();
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

TEST_F(Games, ALoneSurrogateIsTakenAsAReplacementCharacter) {
  std::string main = uri("main.mlx");
  // "\ud800" alone is no character: JSON parsers refuse the message for it.
  client_.raw(
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
      main +
      R"(","languageId":"mlx","version":1,"text":"(adventure g 1)\n; \ud800 and \udc00\n"}}})");
  client_.server().idle();
  json symbols =
      client_.request("textDocument/documentSymbol", {{"textDocument", {{"uri", main}}}});
  ASSERT_EQ(symbols["result"].size(), 1u) << symbols.dump();
  json hover = client_.request("textDocument/hover", Client::at(main, 0, 1));
  EXPECT_TRUE(hover.contains("result")) << hover.dump();
}

}  // namespace
}  // namespace morlix::lsp::test

namespace morlix::lsp::test {
namespace {

// Every feature at positions all over the tour game, and over texts cut off
// part way (a form half typed): each answers, none fails inside.
TEST_F(Games, EveryFeatureAnswersEverywhereEvenInHalfTypedText) {
  std::ifstream in(MORLIX_SOURCE_DIR "/tests/fixtures/tour.mlx");
  std::stringstream read;
  read << in.rdbuf();
  const std::string tour = read.str();
  ASSERT_FALSE(tour.empty());
  std::string uri = write("tour.mlx", tour);
  client_.open(uri, tour);
  int version = 1;
  for (size_t cut : {tour.size(), tour.size() * 2 / 3, tour.size() / 3 + 7, size_t{200}}) {
    std::string text = tour.substr(0, cut);
    client_.change(uri, text, ++version);
    for (const char* method :
         {"textDocument/documentSymbol", "textDocument/semanticTokens/full",
          "textDocument/foldingRange", "textDocument/formatting", "textDocument/documentLink"}) {
      json answer = client_.request(method, {{"textDocument", {{"uri", uri}}}});
      EXPECT_TRUE(answer.contains("result")) << method << ": " << answer.dump();
    }
    LineIndex lines(text);
    for (size_t offset = 0; offset < text.size(); offset += 71) {
      Position p = lines.position(offset, Encoding::kUtf16);
      json at = Client::at(uri, p.line, p.character);
      for (const char* method :
           {"textDocument/hover", "textDocument/definition", "textDocument/references",
            "textDocument/completion", "textDocument/signatureHelp",
            "textDocument/documentHighlight", "textDocument/prepareRename"}) {
        json answer = client_.request(method, at);
        ASSERT_TRUE(answer.contains("result"))
            << method << " at " << p.line << ":" << p.character << ": " << answer.dump();
      }
    }
  }
}

}  // namespace
}  // namespace morlix::lsp::test
