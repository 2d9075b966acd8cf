// The lexical syntax: atoms, numbers, comments and string literals, and the
// one token of push-back.
#include "source/tokenizer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/file_system.h"
#include "support.h"

namespace morlix::test {
namespace {

// A tokenizer over a source in memory, writing its text area to memory.
struct TokenizerRig {
  // Console, reader, diagnostics, output and text area are built first because the tokenizer takes
  // references to them. The body then attaches the source and creates the output named "out",
  // which text_area reads back.
  explicit TokenizerRig(const std::string& source)
      : console(&printed),
        reader(console, files),
        diagnostics(console, reader),
        output(console),
        text(output),
        tokenizer(reader, diagnostics, output, text) {
    reader.reset_reader();
    reader.set_input(std::make_unique<MemoryInputFile>(source));
    output.create_output(files, "out");
  }

  struct Token {
    TokenKind kind;
    std::string text;
    int value;
    // The defaulted comparison covers all three fields, so an expected token must state a value
    // even when its kind carries no number.
    bool operator==(const Token&) const = default;
  };
  Token next() {
    TokenKind kind = tokenizer.next_token();
    // The text is copied into a string, so a returned token stays valid for comparison after the
    // tokenizer has moved on.
    return {kind, std::string(tokenizer.token_text()), tokenizer.token_value()};
  }
  // The text area as written so far, unscrambled.
  std::string text_area() {
    // Flushing first brings bytes still held by the output stream into the memory file before it
    // is read.
    output.flush_output();
    std::string bytes;
    for (uint8_t b : files.outputs["out"])
      bytes.push_back(static_cast<char>(text_unscramble(b)));
    return bytes;
  }

  // Members are initialised in declaration order, whatever the constructor's list says. Each one
  // here must stay below those it is built from, and this string above the console that prints
  // into it.
  std::string printed;
  Console console;
  MemoryFileSystem files;
  SourceReader reader;
  Diagnostics diagnostics;
  OutputStream output;
  TextArea text;
  Tokenizer tokenizer;
};

// Lets a failed EXPECT_EQ print the token's fields; the kind appears as its enum number.
std::ostream& operator<<(std::ostream& os, const TokenizerRig::Token& t) {
  return os << "{" << int(t.kind) << ", \"" << t.text << "\", " << t.value << "}";
}

using Tok = TokenizerRig::Token;

TEST(Tokenizer, ParenthesesAndIdentifiers) {
  TokenizerRig rig("(FoO)");
  EXPECT_EQ(rig.next(), (Tok{TOKEN_OPEN, "(", 0}));
  EXPECT_EQ(rig.next(), (Tok{TOKEN_IDENTIFIER, "foo", 0}));
  EXPECT_EQ(rig.next(), (Tok{TOKEN_CLOSE, ")", 0}));
  // At the end of input the previous token's text remains, and asking again gives the same end
  // token.
  EXPECT_EQ(rig.next(), (Tok{TOKEN_EOF, ")", 0}));
  EXPECT_EQ(rig.next(), (Tok{TOKEN_EOF, ")", 0}));
}

TEST(Tokenizer, AtomsEndAtStringsAndStringsAtAtoms) {
  TokenizerRig rig("x\"ab\"y");
  EXPECT_EQ(rig.next(), (Tok{TOKEN_IDENTIFIER, "x", 0}));
  // The text of a string token is a fixed marker. Its characters go to the text area, and its
  // value is the offset where they start, 0 for the first string.
  EXPECT_EQ(rig.next(), (Tok{TOKEN_STRING, "{string}", 0}));
  EXPECT_EQ(rig.next(), (Tok{TOKEN_IDENTIFIER, "y", 0}));
}

// A semicolon opens a comment only where a token could start: "foo;bar" is one atom, while ";bar
// baz" is skipped up to the newline.
TEST(Tokenizer, SemicolonInsideAnAtomIsOrdinary) {
  TokenizerRig rig("foo;bar foo ;bar baz\nqux");
  EXPECT_EQ(rig.next().text, "foo;bar");
  EXPECT_EQ(rig.next().text, "foo");
  EXPECT_EQ(rig.next().text, "qux");
  EXPECT_EQ(rig.next().kind, TOKEN_EOF);
}

TEST(Tokenizer, CommentAtEndOfInput) {
  TokenizerRig rig("a ; no newline");
  EXPECT_EQ(rig.next().text, "a");
  EXPECT_EQ(rig.next().kind, TOKEN_EOF);
}

TEST(Tokenizer, KeywordsMatchInAnyCase) {
  TokenizerRig rig("DEFINE Define");
  rig.next();
  EXPECT_TRUE(rig.tokenizer.match_keyword("define"));
  rig.next();
  EXPECT_TRUE(rig.tokenizer.match_keyword("define"));
  // The whole token has to match; a mere prefix of it does not.
  EXPECT_FALSE(rig.tokenizer.match_keyword("defin"));
}

TEST(Tokenizer, Numbers) {
  struct Case {
    const char* atom;
    TokenKind kind;
    int value;
  };
  // Values wrap to signed 16 bits: 40000 - 65536 = -25536, 65535 gives -1 and 65536 gives 0. A
  // sign counts as part of a number only when nothing but digits follow it, at least one.
  const Case cases[] = {
      {"42", TOKEN_NUMBER, 42},        {"+42", TOKEN_NUMBER, 42},
      {"-0", TOKEN_NUMBER, 0},         {"007", TOKEN_NUMBER, 7},
      {"40000", TOKEN_NUMBER, -25536}, {"65535", TOKEN_NUMBER, -1},
      {"65536", TOKEN_NUMBER, 0},      {"-32768", TOKEN_NUMBER, -32768},
      {"-1", TOKEN_NUMBER, -1},        {"+", TOKEN_IDENTIFIER, 0},
      {"-", TOKEN_IDENTIFIER, 0},      {"--5", TOKEN_IDENTIFIER, 0},
      {"+-5", TOKEN_IDENTIFIER, 0},    {"1.5", TOKEN_IDENTIFIER, 0},
      {"4a", TOKEN_IDENTIFIER, 0},     {"$actor", TOKEN_IDENTIFIER, 0},
      {"&aux", TOKEN_IDENTIFIER, 0},
  };
  for (const Case& c : cases) {
    TokenizerRig rig(c.atom);
    Tok t = rig.next();
    EXPECT_EQ(t.kind, c.kind) << c.atom;
    // The token keeps its spelling as written, so "+42" and "007" are not normalised.
    EXPECT_EQ(t.text, c.atom) << c.atom;
    if (c.kind == TOKEN_NUMBER) {
      EXPECT_EQ(t.value, c.value) << c.atom;
    }
  }
}

// The value is left over from the last token that set one, here 12, so it means nothing for an
// identifier.
TEST(Tokenizer, IdentifierLeavesTheValueAlone) {
  TokenizerRig rig("12 abc");
  rig.next();
  EXPECT_EQ(rig.next(), (Tok{TOKEN_IDENTIFIER, "abc", 12}));
}

TEST(Tokenizer, StringsFoldWhitespaceAndTakeEscapes) {
  struct Case {
    std::string source;
    std::string stored;
  };
  // Unescaped runs of whitespace, newlines included, become one space, but each escaped blank or
  // newline is kept. After a backslash and newline, the three spaces still fold to one. An unknown
  // escape such as \y yields the character itself, and a string cut off by the end of input is
  // still a string.
  const Case cases[] = {
      {"\"  Hello,   world  \"", " Hello, world "},
      {"\"one\n     two\"", "one two"},
      {"\"a;b(c)d\"", "a;b(c)d"},
      {"\"tab\\tnl\\nq\\\"b\\\\x\\y\"", "tab\tnl\nq\"b\\xy"},
      {"\"a\\\n   b\"", "a\n b"},
      {"\"a\\ \\ b\"", "a  b"},
      {"\"\"", ""},
      {"\"unterminated   ", "unterminated "},
  };
  for (const Case& c : cases) {
    TokenizerRig rig(c.source);
    EXPECT_EQ(rig.next().kind, TOKEN_STRING);
    std::string area = rig.text_area();
    EXPECT_EQ(area.substr(0, area.find('\0')), c.stored) << c.source;
  }
}

TEST(Tokenizer, StringsTakeWholeUnitsWithOneToFourZeros) {
  TokenizerRig rig("\"\" \"abc\" \"abcd\" \"abcde\" \"x\"");
  // Offsets count units of four bytes, and at least one zero ends each string. "abc" fits one
  // unit, "abcd" needs a second for its zero and "abcde" also takes two, so the starts are 0, 1,
  // 2, 4 and 6.
  const int expected_values[] = {0, 1, 2, 4, 6};
  for (int value : expected_values)
    EXPECT_EQ(rig.next().value, value);
  EXPECT_EQ(rig.text.text_offset(), 7u);
  std::string area = rig.text_area();
  // The length is given because the text holds zero bytes: 7 units of 4 bytes make 28.
  EXPECT_EQ(area, std::string("\0\0\0\0abc\0abcd\0\0\0\0abcde\0\0\0x\0\0\0", 28));
}

TEST(Tokenizer, PushBackGivesTheSameTokenWithoutRewritingStrings) {
  TokenizerRig rig("\"abc\" next");
  Tok first = rig.next();
  rig.tokenizer.push_back_token(first.kind);
  EXPECT_EQ(rig.next(), first);
  // One unit in use shows that the string was stored once, although its token was delivered twice.
  EXPECT_EQ(rig.text.text_offset(), 1u);
  EXPECT_EQ(rig.next().text, "next");
  EXPECT_EQ(rig.text_area().size(), 4u);
}

TEST(Tokenizer, CheckTokenReportsWithLineAndCaret) {
  TokenizerRig rig("(42 x)\n");
  rig.tokenizer.next_token();
  rig.tokenizer.check_token(rig.tokenizer.next_token(), TOKEN_IDENTIFIER);
  // The caret column counts the characters read so far, including the blank that ended the atom:
  // "(42 " makes 4.
  EXPECT_EQ(rig.printed, located("Expecting IDENTIFIER", 1, "(42 x)\n\n", 4));
  EXPECT_EQ(rig.diagnostics.error_count(), 1);
}

TEST(Tokenizer, LongAtomsAreCutAndReported) {
  std::string atom(60, 'a');
  TokenizerRig rig(atom + " b");
  Tok t = rig.next();
  EXPECT_EQ(t.text, std::string(50, 'a'));
  EXPECT_EQ(rig.printed, located("Token too long", 1, atom + " b\n", 61));
  // The ten characters past the limit of 50 are discarded with the atom; they do not come back as
  // a token of their own.
  EXPECT_EQ(rig.next().text, "b");

  // The number is computed from the cut atom: 49 zeros and the first digit, 1, fill the 50
  // characters, so "2345" has no effect.
  TokenizerRig digits(std::string(49, '0') + "12345");
  EXPECT_EQ(digits.next(), (Tok{TOKEN_NUMBER, std::string(49, '0') + "1", 1}));
}

}  // namespace
// Runs of whitespace, of string text and of atoms are scanned many bytes at a
// time; folding, escapes, capitals and token boundaries must come out the
// same wherever they fall in the run.
TEST(Tokenizer, ScanningHoldsAtEveryPositionOfALongRun) {
  struct Case {
    std::string body;
    std::string stored;
  };
  const Case cases[] = {
      {"a  b", "a b"},      {"a\tb", "a b"},      {"a \tb", "a b"},   {"a b c", "a b c"},
      {"a \\\"b", "a \"b"}, {"a\\\\ b", "a\\ b"}, {"a \n  b", "a b"}, {"a b ", "a b "},
      {" a", " a"},         {"a\\ \\ b", "a  b"}, {"a\\nb", "a\nb"},
  };
  // Each step moves the body one byte further into the run, while k % 7 varies the length of the
  // text after it from 0 to 6.
  for (size_t k = 0; k < 36; ++k) {
    SCOPED_TRACE(k);
    const std::string before(k, 'p');
    const std::string after(k % 7, 'q');
    for (const Case& c : cases) {
      TokenizerRig rig("\"" + before + c.body + after + "\" next");
      EXPECT_EQ(rig.next().kind, TOKEN_STRING);
      // Reading the following atom shows that the string ended at its own closing quote.
      EXPECT_EQ(rig.next().text, "next");
      std::string area = rig.text_area();
      EXPECT_EQ(area.substr(0, area.find('\0')), before + c.stored + after) << c.body;
    }
    const std::string blanks(k, ' ');
    TokenizerRig rig("(" + blanks + "one" + blanks + "\t" + blanks + "\"s\"" + blanks + "two\v" +
                     blanks + ")");
    // The same tokens are expected for every k. With no blanks at all, the tab, the quotes and the
    // vertical tab still separate them.
    const Tok expected[] = {{TOKEN_OPEN, "(", 0},          {TOKEN_IDENTIFIER, "one", 0},
                            {TOKEN_STRING, "{string}", 0}, {TOKEN_IDENTIFIER, "two", 0},
                            {TOKEN_CLOSE, ")", 0},         {TOKEN_EOF, ")", 0}};
    for (const Tok& t : expected)
      EXPECT_EQ(rig.next(), t);

    // Puts one capital right after k small letters and another further on, so that lowering is
    // checked at each distance from the atom's start.
    TokenizerRig upper(before + "Q" + after + "Z " + before + "q");
    EXPECT_EQ(upper.next().text, before + "q" + after + "z");
    EXPECT_EQ(upper.next().text, before + "q");
  }
}

}  // namespace morlix::test
