// The editor's tokens (lsp/syntax.h) are the compiler's (source/tokenizer.h):
// the same atoms, strings and parentheses in the same order, on the tour
// game, which uses every statement, and on the corners of the lexical syntax.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "datafile/output_stream.h"
#include "datafile/text_area.h"
#include "lsp/syntax.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "source/diagnostics.h"
#include "source/source_reader.h"
#include "source/tokenizer.h"

namespace morlix::lsp::test {
namespace {

// The compiler's tokens of a source, as "kind:text" (strings by kind alone).
std::vector<std::string> compiler_tokens(const std::string& source) {
  std::string printed;
  Console console(&printed);
  MemoryFileSystem files;
  SourceReader reader(console, files);
  Diagnostics diagnostics(console, reader);
  OutputStream output(console);
  TextArea text(output);
  Tokenizer tokenizer(reader, diagnostics, output, text);
  reader.reset_reader();
  reader.set_input(std::make_unique<MemoryInputFile>(source));
  output.create_output(files, "out");
  std::vector<std::string> tokens;
  for (TokenKind kind; (kind = tokenizer.next_token()) != TOKEN_EOF;) {
    switch (kind) {
      case TOKEN_OPEN:
        tokens.push_back("(");
        break;
      case TOKEN_CLOSE:
        tokens.push_back(")");
        break;
      case TOKEN_STRING:
        tokens.push_back("string");
        break;
      default:
        tokens.push_back("atom:" + std::string(tokenizer.token_text()));
    }
  }
  return tokens;
}

std::vector<std::string> editor_tokens(const std::string& source) {
  std::vector<std::string> tokens;
  for (const Token& token : tokenize(source)) {
    std::string_view text = std::string_view(source).substr(token.offset, token.length);
    switch (token.kind) {
      case Token::Kind::kOpen:
        tokens.push_back("(");
        break;
      case Token::Kind::kClose:
        tokens.push_back(")");
        break;
      case Token::Kind::kString:
        tokens.push_back("string");
        break;
      case Token::Kind::kAtom:
        tokens.push_back("atom:" + lower_case(text.substr(0, kMaxAtom)));
        break;
      case Token::Kind::kComment:
      case Token::Kind::kInclude:
        break;
    }
  }
  return tokens;
}

TEST(Syntax, TheEditorSplitsTheTextAsTheCompilerDoes) {
  std::ifstream in(MORLIX_SOURCE_DIR "/tests/fixtures/tour.mlx");
  std::stringstream tour;
  tour << in.rdbuf();
  ASSERT_FALSE(tour.str().empty());
  const std::vector<std::string> sources = {
      tour.str(),
      "(print \"a \\\"quoted\\\" (paren\" x)",         // escapes, a parenthesis in a string
      "(a;comment (\n b) ; \"not a string\n)",         // comments where a token could start
      "abc;def ghi\"s\"jkl",                           // atoms end at a quote, not at ";"
      "(LAMP Lamp lamp) (+12 -3 1x)",                  // case, numbers and near-numbers
      std::string("(x") + std::string(60, 'y') + ")",  // an atom past 50 characters
      "(a\tb\r\nc\fd)",                                // every blank
      "(a \"unterminated",
  };
  for (const std::string& source : sources) {
    EXPECT_EQ(editor_tokens(source), compiler_tokens(source)) << source;
  }
}

}  // namespace
}  // namespace morlix::lsp::test
