// The editor features over the real frontend, through a scripted client, on
// a small game in two files: definitions across the include, references,
// hover, completion by position, the outline, and rename with its refusals.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "client.h"
#include "lsp/frontend_analyzer.h"

namespace morlix::lsp::test {
namespace {

namespace fs = std::filesystem;

const char* const kMain = R"((adventure test 1)
(property weight)
(variable score)
(define limit 10)
@things.mlx
(define (heavy? obj &aux w)
  (setq w (getp obj weight))
  (> w limit))
(action take
  (verb take (pick up))
  (direct-object)
  (code (if (heavy? $dobject) (print "Too heavy.") (setq score (+ score 1)))))
(init (send anvil describe) (print "hi"))
)";

const char* const kThings = R"((object thing
  (noun thing)
  (property weight 1)
  (method (describe) (print "A thing.")))
(thing anvil (noun anvil) (adjective heavy) (property weight 50))
)";

// Each test gets a fresh directory holding both game files and a server that has been initialized
// on it with main already open. The include file is on disk but not opened, so answers about it
// must come without a didOpen; tests that need it as an open document open it themselves. Tests
// then send changes and requests through client_ and compare the JSON that comes back.
class Features : public ::testing::Test {
 protected:
  // The files have to be written before initialize and open, since opening main makes the server
  // follow its include.
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory;
    // remove_all then clears what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("morlix-lsp-features-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the server can look at the file.
    std::ofstream(dir_ / "main.mlx") << kMain;
    std::ofstream(dir_ / "things.mlx") << kThings;
    main_ = path_to_uri((dir_ / "main.mlx").string());
    things_ = path_to_uri((dir_ / "things.mlx").string());
    client_.initialize({}, dir_.string());
    client_.open(main_, kMain);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The position of the `nth` occurrence of `word` in a text, as the client says it.
  static json at(const std::string& uri, const std::string& text, const std::string& word,
                 int nth = 1, int into = 1) {
    // npos + 1 wraps to 0, so the first search starts at the beginning of the text and each later
    // one starts just past the previous match. Callers pick an occurrence by its surroundings as
    // well as by nth: "weight))" skips the declaration "weight)" and lands in the getp call.
    size_t offset = std::string::npos;
    for (int i = 0; i < nth; ++i)
      offset = text.find(word, offset + 1);
    EXPECT_NE(offset, std::string::npos) << word;
    LineIndex lines(text);
    // UTF-16 is the unit LSP uses for characters when client and server have not agreed on
    // another. The argument into moves the cursor from the first letter of the match; with 0 it
    // stands right before the word.
    Position p = lines.position(offset + into, Encoding::kUtf16);
    return Client::at(uri, p.line, p.character);
  }
  static int line_of(const json& location) { return location["range"]["start"]["line"]; }

  // analyzer_ must stay declared before client_: the client's server is built with a reference to
  // it, and members are constructed in this order and destroyed in reverse, so the analyzer
  // outlives its user.
  FrontendAnalyzer analyzer_;
  Client client_{analyzer_};
  fs::path dir_;
  std::string main_, things_;
};

// Follows one misspelled keyword through its whole life: no error in the good game, one error with
// a quick fix in the broken one, and no fix once the word is right again.
TEST_F(Features, DiagnosticsOnlyWhereTheGameIsWrong) {
  // Severity 1 is Error in LSP; warnings and hints are allowed in the good game.
  for (const json& d : client_.diagnostics(main_))
    EXPECT_NE(d["severity"], 1) << d.dump();
  std::string broken = kMain;
  broken.replace(broken.find("(action take"), 12, "(actoin take");
  client_.change(main_, broken, 2);
  json errors = json::array();
  for (const json& d : client_.diagnostics(main_)) {
    if (d["severity"] == 1) errors.push_back(d);
  }
  ASSERT_EQ(errors.size(), 1u) << errors.dump(1);
  EXPECT_EQ(errors[0]["range"]["start"], (json{{"line", 8}, {"character", 1}}));
  EXPECT_NE(errors[0]["message"].get<std::string>().find("actoin"), std::string::npos);
  // Its quick fix: the suggestion in place of the word.
  json actions =
      client_.request("textDocument/codeAction", {{"textDocument", {{"uri", main_}}},
                                                  {"range", errors[0]["range"]},
                                                  {"context", {{"diagnostics", errors}}}});
  ASSERT_EQ(actions["result"].size(), 1u) << actions.dump();
  EXPECT_EQ(actions["result"][0]["title"], "Change \"actoin\" to \"action\"");
  EXPECT_EQ(actions["result"][0]["edit"]["changes"][main_][0]["newText"], "action");
  // Once the text under the diagnostic has changed, there is nothing to fix.
  client_.change(main_, kMain, 3);
  actions = client_.request("textDocument/codeAction", {{"textDocument", {{"uri", main_}}},
                                                        {"range", errors[0]["range"]},
                                                        {"context", {{"diagnostics", errors}}}});
  EXPECT_EQ(actions["result"], json::array());
}

// Each case puts the cursor on a use and names the file and line of the declaration it must lead
// to. The word carries some following text to single out the use: "heavy? $" matches the call in
// take, not the function's own line.
TEST_F(Features, DefinitionsAcrossTheIncludeAndOfLocals) {
  struct Case {
    const char* word;
    int nth;
    std::string uri;
    int line;
  };
  const std::vector<Case> cases = {
      {"weight))", 1, "main", 1},  // the use in getp: the property statement
      {"heavy? $", 1, "main", 5},  // a call: the function
      {"limit))", 1, "main", 3},   // a constant
      {"anvil describe", 1, "things", 4}, {"describe)", 1, "things", 3},  // a message: the method
      {"w (getp", 1, "main", 5},  // a temporary: its declaration
      {"score (+", 1, "main", 2},
  };
  for (const Case& c : cases) {
    json answer = client_.request("textDocument/definition", at(main_, kMain, c.word, c.nth, 0));
    json result = answer["result"];
    // LSP lets a definition be one location or an array of them, so the first is taken from an
    // array. An empty array is caught too: indexing a non-const json array past its end fills it
    // with null, and null fails the is_object check.
    if (result.is_array()) result = result[0];
    ASSERT_TRUE(result.is_object()) << c.word << ": " << answer.dump();
    EXPECT_EQ(result["uri"], c.uri == "main" ? main_ : things_) << c.word;
    EXPECT_EQ(line_of(result), c.line) << c.word;
  }
  // The class of an object statement in the include file.
  client_.open(things_, kThings);
  json thing =
      client_.request("textDocument/definition", at(things_, kThings, "thing anvil", 1, 0));
  EXPECT_EQ(line_of(thing["result"].is_array() ? thing["result"][0] : thing["result"]), 0);
  // A built-in, a number, a string: nothing to go to.
  for (const char* word : {"getp", "10", "Too"}) {
    EXPECT_EQ(client_.request("textDocument/definition", at(main_, kMain, word, 1, 0))["result"],
              nullptr)
        << word;
  }
}

// The request does not send the protocol's includeDeclaration flag, and the declaration is still
// expected among the results.
TEST_F(Features, ReferencesInEveryFileOfTheGame) {
  json refs = client_.request("textDocument/references", at(main_, kMain, "weight))", 1, 0));
  // A multiset keeps duplicates, so the number of places per file is compared, while their order
  // is left free.
  std::multiset<std::string> files;
  for (const json& r : refs["result"])
    files.insert(r["uri"] == main_ ? "main" : "things");
  // Declared in main, used in getp, given by both objects.
  EXPECT_EQ(files, (std::multiset<std::string>{"main", "main", "things", "things"}));
  json locals = client_.request("textDocument/references", at(main_, kMain, "w (getp", 1, 0));
  EXPECT_EQ(locals["result"].size(), 3u);  // &aux w, (setq w, (> w
}

TEST_F(Features, HoverSaysWhatANameIsOrWhatTheGuideSays) {
  // A null result becomes an empty string, so a missing hover fails the searches below with a
  // plain mismatch instead of an exception from reading its contents. It is also what the last
  // check, on the number 10, expects.
  auto hover = [&](const std::string& word, int nth = 1) {
    json answer = client_.request("textDocument/hover", at(main_, kMain, word, nth, 0));
    return answer["result"].is_null() ? std::string()
                                      : answer["result"]["contents"]["value"].get<std::string>();
  };
  std::string anvil = hover("anvil describe");
  EXPECT_NE(anvil.find("**object** `anvil`"), std::string::npos) << anvil;
  EXPECT_NE(anvil.find("class: `thing`"), std::string::npos) << anvil;
  EXPECT_NE(anvil.find("`weight`"), std::string::npos) << anvil;
  EXPECT_NE(hover("limit))").find("= 10"), std::string::npos);
  EXPECT_NE(hover("getp").find("the value of a property of an object"), std::string::npos);
  EXPECT_NE(hover("setq").find("assigns VALUE to NAME"), std::string::npos);
  EXPECT_NE(hover("direct-object)").find("whether it may have a direct object"), std::string::npos);
  EXPECT_NE(hover("$dobject").find("the direct object"), std::string::npos);
  EXPECT_NE(hover("w (getp").find("temporary"), std::string::npos);
  EXPECT_EQ(hover("10"), "");
}

// Each fragment is appended to the good game and completion is asked for at its cursor. All but
// the comment case leave a form unclosed, so the server has to find the context in text that does
// not compile. Labels are checked for presence and absence, not as a full list, so new built-ins
// do not break the cases.
TEST_F(Features, CompletionFitsThePosition) {
  struct Case {
    const char* name;
    std::string text;  // "|" is the cursor
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"statement", "(obj|", {"object"}, {"getp", "noun"}},
      {"class statement", "(th|", {"thing"}, {"anvil-x"}},
      {"object clause", "(object box (|", {"noun", "property", "method"}, {"verb", "getp"}},
      {"action clause", "(action go (|", {"verb", "code", "direct-object"}, {"noun"}},
      {"mode", "(action go (actor |", {"required", "optional", "forbidden"}, {"thing"}},
      {"head in code", "(init (pr|", {"print", "print-number", "progn"}, {"property"}},
      {"function in code", "(init (he|", {"heavy?"}, {}},
      {"operand in code",
       "(init (print |",
       {"anvil", "limit", "score", "$dobject", "nil"},
       {"describe"}},
      {"property of getp", "(init (getp anvil w|", {"weight"}, {"thing"}},
      {"message of send", "(init (send anvil |", {"describe", "weight"}, {"anvil"}},
      {"local", "(define (f apple &aux pear) (print p|", {"pear"}, {}},
      {"noun words", "(object box (noun |", {"anvil", "take"}, {"getp"}},
      {"in a string", "(init (print \"pr|", {}, {"print"}},
      {"in a comment", "; (pr|", {}, {"print"}},
  };
  // The document was opened as version 1; versions have to grow with every change, so the counter
  // starts above that and is raised before each use.
  int version = 10;
  for (const Case& c : cases) {
    size_t cursor = c.text.find('|');
    std::string text = std::string(kMain) + c.text.substr(0, cursor) + c.text.substr(cursor + 1);
    client_.change(main_, text, ++version);
    LineIndex lines(text);
    Position p = lines.position(std::string(kMain).size() + cursor, Encoding::kUtf16);
    json answer =
        client_.request("textDocument/completion", Client::at(main_, p.line, p.character));
    std::set<std::string> labels;
    // The result is read as a completion list, an object with its entries under "items", not as
    // the bare array that LSP also permits.
    for (const json& item : answer["result"]["items"])
      labels.insert(item["label"]);
    for (const std::string& label : c.present)
      EXPECT_TRUE(labels.count(label)) << c.name << ": " << label;
    for (const std::string& label : c.absent)
      EXPECT_FALSE(labels.count(label)) << c.name << ": " << label;
  }
}

// The capital letters must match anvil regardless of case, and the hit is in the include file,
// which this test never opens.
TEST_F(Features, WorkspaceSymbolsAcrossTheGame) {
  json symbols = client_.request("workspace/symbol", {{"query", "ANV"}});
  ASSERT_EQ(symbols["result"].size(), 1u) << symbols.dump();
  EXPECT_EQ(symbols["result"][0]["name"], "anvil");
  EXPECT_EQ(symbols["result"][0]["location"]["uri"], things_);
  symbols = client_.request("workspace/symbol", {{"query", "describe"}});
  ASSERT_EQ(symbols["result"].size(), 1u);
  // For a method, the container is the class that defines it.
  EXPECT_EQ(symbols["result"][0]["containerName"], "thing");
}

// The outline covers one document at a time: main lists its own seven statements in text order,
// with nothing from the included file and no entry for the include line. Statements without a name
// of their own, such as init, appear under their keyword.
TEST_F(Features, TheOutlineListsEachStatement) {
  json symbols =
      client_.request("textDocument/documentSymbol", {{"textDocument", {{"uri", main_}}}});
  std::vector<std::string> names;
  for (const json& s : symbols["result"])
    names.push_back(s["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"test", "weight", "score", "limit", "heavy?", "take",
                                             "init"}));
  client_.open(things_, kThings);
  symbols = client_.request("textDocument/documentSymbol", {{"textDocument", {{"uri", things_}}}});
  ASSERT_EQ(symbols["result"].size(), 2u);
  EXPECT_EQ(symbols["result"][0]["name"], "thing");
  EXPECT_EQ(symbols["result"][0]["kind"], 5);  // a class: anvil is one of it
  EXPECT_EQ(symbols["result"][0]["children"][0]["name"], "describe");
  EXPECT_EQ(symbols["result"][1]["detail"], "of class thing");
}

// A rename is either a complete set of edits over both files or an error that says why; the
// refusals cover bad new names, a clash, a changed meaning and a name that is not the game's own.
TEST_F(Features, RenameWhenSafeAndOnlyThen) {
  auto rename = [&](const std::string& word, const std::string& to) {
    json params = at(main_, kMain, word, 1, 0);
    params["newName"] = to;
    return client_.request("textDocument/rename", params);
  };
  json renamed = rename("weight))", "mass");
  ASSERT_TRUE(renamed.contains("result")) << renamed.dump();
  EXPECT_EQ(renamed["result"]["changes"][main_].size(), 2u);
  EXPECT_EQ(renamed["result"]["changes"][things_].size(), 2u);
  EXPECT_EQ(renamed["result"]["changes"][things_][0]["newText"], "mass");

  struct Refusal {
    const char* word;
    const char* to;
    const char* why;
  };
  // The reason is matched as a part of the message, so its wording around that part may vary. In
  // the case of limit to w, the last line of heavy? would become (> w w), comparing the local with
  // itself.
  for (const Refusal& r : std::vector<Refusal>{
           {"weight))", "score", "already the name of a variable"},
           {"weight))", "getp", "a word of the language"},
           {"weight))", "two words", "cannot hold blanks"},
           {"weight))", "12", "a number"},
           {"limit))", "w", "would change what the game means"},  // captured by the local w
           {"getp", "fetch", "not a name declared in this game"},
       }) {
    json answer = rename(r.word, r.to);
    ASSERT_TRUE(answer.contains("error")) << r.word << " to " << r.to << ": " << answer.dump();
    EXPECT_NE(answer["error"]["message"].get<std::string>().find(r.why), std::string::npos)
        << answer["error"]["message"];
  }
  // prepareRename lets an editor ask before it prompts for a name. It answers null for a built-in,
  // where rename itself gives an error, and otherwise offers the current name as the text to edit.
  EXPECT_EQ(client_.request("textDocument/prepareRename", at(main_, kMain, "getp", 1, 0))["result"],
            nullptr);
  EXPECT_EQ(client_.request("textDocument/prepareRename",
                            at(main_, kMain, "limit))", 1, 0))["result"]["placeholder"],
            "limit");
}

// A stray ")" stops the compiler where it stands: what it had not read yet
// is answered from the last text that compiled, where that text is now.
TEST_F(Features, AStrayParenthesisBlanksNothing) {
  std::string broken = kMain;
  broken.insert(broken.find("(property weight)"), ")\n");
  client_.change(main_, broken, 2);
  bool error = false;
  for (const json& d : client_.diagnostics(main_))
    error = error || d["severity"] == 1;
  ASSERT_TRUE(error) << "the stray parenthesis is an error";
  json hover = client_.request("textDocument/hover", at(main_, broken, "anvil describe", 1, 0));
  ASSERT_TRUE(hover["result"].is_object()) << hover.dump();
  std::string text = hover["result"]["contents"]["value"];
  EXPECT_NE(text.find("**object** `anvil`"), std::string::npos) << text;
  // An answer taken from the older text has to say so to the reader.
  EXPECT_NE(text.find("last compiled without errors"), std::string::npos) << text;
  // The definition moved down a line with its text.
  json definition = client_.request("textDocument/definition", at(main_, broken, "heavy? $", 1, 0));
  ASSERT_TRUE(definition["result"].is_object()) << definition.dump();
  EXPECT_EQ(line_of(definition["result"]), 6);
  EXPECT_GE(
      client_.request("textDocument/references", at(main_, broken, "score (+", 1, 0))["result"]
          .size(),
      2u);
  // A half-typed form: completion and the outline still answer.
  std::string typing = broken + "(init (getp anvil w";
  client_.change(main_, typing, 3);
  LineIndex lines(typing);
  Position end = lines.position(typing.size(), Encoding::kUtf16);
  json completion =
      client_.request("textDocument/completion", Client::at(main_, end.line, end.character));
  std::set<std::string> labels;
  for (const json& item : completion["result"]["items"])
    labels.insert(item["label"]);
  EXPECT_TRUE(labels.count("weight")) << completion.dump();
  std::string unclosed = kMain;
  // The object statement lacks its last parenthesis, so by strict nesting everything after it
  // would belong to box. The outline must still list box and each later statement side by side.
  // This text starts from kMain again and no longer has the stray parenthesis.
  unclosed.insert(unclosed.find("(variable score)"), "(object box (noun box)\n");
  client_.change(main_, unclosed, 4);
  json symbols =
      client_.request("textDocument/documentSymbol", {{"textDocument", {{"uri", main_}}}});
  std::vector<std::string> names;
  for (const json& symbol : symbols["result"])
    names.push_back(symbol["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"test", "weight", "box", "score", "limit", "heavy?",
                                             "take", "init"}));
}

// A word of the vocabulary is not the name of the same spelling.
TEST_F(Features, VocabularyWordsAreWordsNotNames) {
  std::string game = std::string(kMain) +
                     "(property north)\n"
                     "(object to-north (noun north) (property north 1))\n"
                     "(action north (verb north (go north)))\n";
  client_.change(main_, game, 2);
  // The text after the word selects the one inside the noun clause of to-north; the same position
  // serves hover, references and rename below.
  json noun = at(main_, game, "north) (property", 1, 0);
  json hover = client_.request("textDocument/hover", noun);
  std::string text = hover["result"]["contents"]["value"];
  EXPECT_NE(text.find("**noun** `north`"), std::string::npos) << text;
  EXPECT_NE(text.find("noun of `to-north`"), std::string::npos) << text;
  EXPECT_NE(text.find("verb of `north`"), std::string::npos) << text;
  EXPECT_EQ(text.find("property"), std::string::npos) << text;
  std::string verb = client_.request(
      "textDocument/hover", at(main_, game, "north (go", 1, 0))["result"]["contents"]["value"];
  EXPECT_NE(verb.find("**verb** `north`"), std::string::npos) << verb;
  // Its uses as a word, and only those: the noun, the verb, the phrase's word.
  json references = client_.request("textDocument/references", noun);
  // "north" occurs seven times in the appended lines, counting the two inside and beside to-north.
  // Three are uses as a word: in the noun clause, after verb, and in the phrase (go north).
  EXPECT_EQ(references["result"].size(), 3u) << references.dump();
  // Rename renames the word alone; the property and the action keep their names.
  json params = noun;
  params["newName"] = "northward";
  json renamed = client_.request("textDocument/rename", params);
  ASSERT_TRUE(renamed.contains("result")) << renamed.dump();
  EXPECT_EQ(renamed["result"]["changes"][main_].size(), 3u) << renamed.dump();
  // Rename only returns edits and the test does not apply them, so the document still has its old
  // text and this position is still valid.
  std::string property = client_.request(
      "textDocument/hover", at(main_, game, "north 1", 1, 0))["result"]["contents"]["value"];
  EXPECT_NE(property.find("**property** `north`"), std::string::npos) << property;
}

// Edits applied to a text, from the last back (each a whole-line range).
std::string apply_edits(std::string text, const json& edits) {
  // All offsets are worked out against the unchanged text before the first replacement, because
  // the edits of one LSP answer all refer to the document as it was.
  LineIndex lines(text);
  std::vector<std::tuple<size_t, size_t, std::string>> spans;
  for (const json& edit : edits) {
    Position start{edit["range"]["start"]["line"].get<int>(),
                   edit["range"]["start"]["character"].get<int>()};
    Position end{edit["range"]["end"]["line"].get<int>(),
                 edit["range"]["end"]["character"].get<int>()};
    spans.emplace_back(lines.offset(start, Encoding::kUtf16), lines.offset(end, Encoding::kUtf16),
                       edit["newText"].get<std::string>());
  }
  // Sorting through reverse iterators puts the largest offset first. Each replacement then changes
  // the length only behind the spans still to come, whose offsets stay right. This holds as long
  // as the edits do not overlap.
  std::sort(spans.rbegin(), spans.rend());
  for (const auto& [from, to, with] : spans)
    text.replace(from, to - from, with);
  return text;
}

// Decodes the token stream back into words of the source and checks the type and modifiers given
// to each. One spelling may have several kinds, as w does when declared and when used, so a set is
// kept per word.
TEST_F(Features, SemanticTokensTellPropertiesFromBuiltInsAndWordsFromNames) {
  json answer =
      client_.request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", main_}}}});
  const json& data = answer["result"]["data"];
  // LSP packs each token into five integers: line step, character step, length, type and modifier
  // bits.
  ASSERT_EQ(data.size() % 5, 0u);
  // Each token's text with its type and modifiers.
  std::map<std::string, std::set<std::pair<int, int>>> kinds;
  LineIndex lines(kMain);
  int line = 0, character = 0;
  for (size_t i = 0; i < data.size(); i += 5) {
    line += data[i].get<int>();
    character =
        data[i].get<int>() == 0 ? character + data[i + 1].get<int>() : data[i + 1].get<int>();
    size_t offset = lines.offset({line, character}, Encoding::kUtf16);
    // Lengths are in UTF-16 units but are used here as bytes; the two agree because kMain is plain
    // ASCII.
    kinds[std::string(kMain).substr(offset, data[i + 2].get<size_t>())].insert(
        {data[i + 3].get<int>(), data[i + 4].get<int>()});
  }
  // The wire carries types as indexes into the legend the server announces, so this order must
  // match that legend from kKeyword at 0 to kWord at 9. The second number in the checks below is a
  // bit set, compared as a whole: 2 means read-only and no other modifier.
  enum {
    kKeyword,
    kFunction,
    kMethod,
    kProperty,
    kClass,
    kVariable,
    kParameter,
    kConstant,
    kEvent,
    kWord
  };
  EXPECT_TRUE(kinds["weight"].count({kProperty, 0})) << json(kinds["weight"]).dump();
  EXPECT_TRUE(kinds["getp"].count({kFunction, 1}));  // a built-in: the default library
  EXPECT_TRUE(kinds["heavy?"].count({kFunction, 0}));
  EXPECT_TRUE(kinds["obj"].count({kParameter, 0}));
  EXPECT_TRUE(kinds["w"].count({kParameter, 4}));  // its declaration
  EXPECT_TRUE(kinds["limit"].count({kConstant, 2}));
  EXPECT_TRUE(kinds["score"].count({kVariable, 0}));
  EXPECT_TRUE(kinds["pick"].count({kWord, 0}));
  EXPECT_TRUE(kinds["define"].count({kKeyword, 0}));
  EXPECT_TRUE(kinds["anvil"].count({kVariable, 2}));  // an object: read-only
  EXPECT_TRUE(kinds["describe"].count({kMethod, 0}));
}

TEST_F(Features, SignatureHelpHighlightsFoldingAndLinks) {
  // Replaces the whole document with the given text and asks for help at a byte offset in it, so
  // the document stays changed after the call.
  auto signature = [&](const std::string& text, size_t cursor) {
    client_.change(main_, text, 20);
    LineIndex lines(text);
    Position p = lines.position(cursor, Encoding::kUtf16);
    return client_.request("textDocument/signatureHelp",
                           Client::at(main_, p.line, p.character))["result"];
  };
  std::string text = std::string(kMain) + "(init (heavy? ";
  json help = signature(text, text.size());
  ASSERT_TRUE(help.is_object());
  // The temporary w after &aux is left out of the label, since a caller does not pass it.
  EXPECT_EQ(help["signatures"][0]["label"], "(heavy? obj)");
  EXPECT_EQ(help["activeParameter"], 0);
  text = std::string(kMain) + "(init (getp anvil we";
  help = signature(text, text.size());
  ASSERT_TRUE(help.is_object());
  EXPECT_EQ(help["signatures"][0]["label"], "(getp object property)");
  // Parameters count from 0: anvil is argument 0 and the half-typed "we" is argument 1, the
  // property.
  EXPECT_EQ(help["activeParameter"], 1);
  text = std::string(kMain) + "(init (send anvil describe ";
  help = signature(text, text.size());
  ASSERT_TRUE(help.is_object());
  EXPECT_EQ(help["signatures"][0]["label"], "(send object message)");
  // The requests below use positions and line numbers of the complete game, so the unfinished text
  // has to go first.
  client_.change(main_, kMain, 21);

  json highlights =
      client_.request("textDocument/documentHighlight", at(main_, kMain, "w (getp", 1, 0));
  // The same three places as the references to w: its declaration, the setq and the comparison.
  EXPECT_EQ(highlights["result"].size(), 3u);

  json folds = client_.request("textDocument/foldingRange", {{"textDocument", {{"uri", main_}}}});
  // Folds are looked up by start and end line, so other folds may be present as well.
  std::set<std::pair<int, int>> ranges;
  for (const json& fold : folds["result"])
    ranges.insert({fold["startLine"].get<int>(), fold["endLine"].get<int>()});
  EXPECT_TRUE(ranges.count({5, 7})) << folds.dump();   // the function
  EXPECT_TRUE(ranges.count({8, 11})) << folds.dump();  // the action

  // The include line: a link, and the way to its file.
  json links = client_.request("textDocument/documentLink", {{"textDocument", {{"uri", main_}}}});
  ASSERT_EQ(links["result"].size(), 1u);
  EXPECT_EQ(links["result"][0]["target"], things_);
  json definition =
      client_.request("textDocument/definition", at(main_, kMain, "things.mlx", 1, 0));
  EXPECT_EQ(definition["result"]["uri"], things_);

  // Fuzzy workspace symbols: the letters in order.
  json symbols = client_.request("workspace/symbol", {{"query", "hvy"}});
  ASSERT_FALSE(symbols["result"].empty());
  EXPECT_EQ(symbols["result"][0]["name"], "heavy?");
}

// Strips all indentation from the game and expects formatting to restore it exactly, so the layout
// of kMain is itself the expected result.
TEST_F(Features, FormattingIndentsAsTheVimIndentFile) {
  std::string flat;
  for (size_t start = 0; start < std::string(kMain).size();) {
    size_t end = std::string(kMain).find('\n', start);
    std::string line = std::string(kMain).substr(start, end - start);
    // A line with nothing but blanks has no first non-blank character; the find then gives npos,
    // and the line's size is used so that substr yields an empty string instead of throwing.
    flat += line.substr(line.find_first_not_of(' ') == std::string::npos
                            ? line.size()
                            : line.find_first_not_of(' ')) +
            "\n";
    start = end + 1;
  }
  client_.change(main_, flat, 2);
  json edits = client_.request("textDocument/formatting",
                               {{"textDocument", {{"uri", main_}}}, {"options", {{"tabSize", 2}}}});
  EXPECT_EQ(apply_edits(flat, edits["result"]), kMain);
  // A range: only its lines change.
  json range = client_.request(
      "textDocument/rangeFormatting",
      {{"textDocument", {{"uri", main_}}},
       {"range",
        {{"start", {{"line", 6}, {"character", 0}}}, {"end", {{"line", 6}, {"character", 3}}}}},
       {"options", {{"tabSize", 2}}}});
  ASSERT_EQ(range["result"].size(), 1u) << range.dump();
  EXPECT_EQ(range["result"][0]["range"]["start"]["line"], 6);
  // The new text is the indentation alone, without the words of the line.
  EXPECT_EQ(range["result"][0]["newText"], "  ");
}

// Locals are renamed within their function, and the new name must not be one that the function
// already has: mass is free, while obj is its argument.
TEST_F(Features, RenameOfArgumentsAndTemporariesAndFadedUnusedNames) {
  json params = at(main_, kMain, "w (getp", 1, 0);
  params["newName"] = "mass";
  json renamed = client_.request("textDocument/rename", params);
  ASSERT_TRUE(renamed.contains("result")) << renamed.dump();
  EXPECT_EQ(renamed["result"]["changes"][main_].size(), 3u);
  params["newName"] = "obj";
  json refused = client_.request("textDocument/rename", params);
  ASSERT_TRUE(refused.contains("error")) << refused.dump();
  EXPECT_NE(refused["error"]["message"].get<std::string>().find("already used"), std::string::npos);

  // Nothing calls spare, whereas heavy? is called from take, so the new function is the one to be
  // reported.
  client_.change(main_, std::string(kMain) + "(define (spare) 1)\n", 2);
  bool faded = false;
  for (const json& d : client_.diagnostics(main_)) {
    if (d.value("code", "") == "unused-function")
      faded = d.contains("tags") && d["tags"] == json{1};
  }
  EXPECT_TRUE(faded) << client_.diagnostics(main_).dump();
}

}  // namespace
}  // namespace morlix::lsp::test
