// Lines, carriage returns, Ctrl-Z, include files and the located diagnostics
// that echo the line being read, byte for byte. How includes nest and number
// their lines is in the cases of tests/cases/.
#include <gtest/gtest.h>

#include "support.h"

namespace morlix::test {
namespace {

const std::string kUnknown = "Unknown statement type";
const std::string kEof = "Expecting EOF";

TEST(SourceReader, LastLineWithoutNewlineIsEchoedWithoutEmptyLine) {
  Compiled c = compile("(adventure a 1)\n(bogus)");
  EXPECT_EQ(c.messages(), located(kUnknown, 2, "(bogus)\n", 7) + located(kEof, 2, "(bogus)\n", 7));
}

TEST(SourceReader, LineWithNewlineIsEchoedWithEmptyLine) {
  Compiled c = compile("(adventure a 1)\n(bogus)\n");
  EXPECT_EQ(c.messages(),
            located(kUnknown, 2, "(bogus)\n\n", 7) + located(kEof, 2, "(bogus)\n\n", 7));
}

TEST(SourceReader, CarriageReturnsAreDroppedEverywhere) {
  Compiled crlf = compile("(adventure ca\rstle 1)\r\n(bogus)\r\n");
  Compiled lf = compile("(adventure castle 1)\n(bogus)\n");
  EXPECT_EQ(crlf.console, lf.console);
  EXPECT_EQ(crlf.file().adventure_name(), "castle");
  EXPECT_EQ(crlf.outputs, lf.outputs);
}

TEST(SourceReader, CtrlZEndsTheSourceFile) {
  Compiled c = compile("(adventure a 1)\x1a(bogus)\n");
  EXPECT_EQ(c.messages(), "");
  EXPECT_EQ(statistic(c.console, "errors"), 0);
}

TEST(SourceReader, ErrorAtEndOfInputNamesTheLineAfterTheLast) {
  Compiled c = compile("(adventure a 1\n");
  EXPECT_EQ(c.messages(), ">>> Expecting ) <<<\n>>> in line 2 <<<\n\n ^\n");
}

TEST(SourceReader, AtSignMustBeTheFirstByte) {
  Compiled c = compile("(adventure a 1)\n(adjective\n @red)\n");
  EXPECT_EQ(c.messages(), "");
  EXPECT_EQ(c.file().words()[0].first, "@red");
}

TEST(SourceReader, DirectiveInsideAStringIsStillADirective) {
  Compiled c = compile("(adventure a 1)\n(define s \"abc\n@inc\ndef\")\n", {{"inc", "XYZ\n"}});
  EXPECT_EQ(c.messages(), "[ including inc ]\n[ end of inc ]\n");
  EXPECT_EQ(c.file().string_at(0), "abc XYZ def");
}

TEST(SourceReader, NumberingContinuesAfterTheDirective) {
  Compiled c = compile("(adventure a 1)\n@inc\n(bogus)\n", {{"inc", "(adjective red)\n"}});
  EXPECT_EQ(c.messages(), "[ including inc ]\n[ end of inc ]\n" +
                              located(kUnknown, 3, "(bogus)\n\n", 7) +
                              located(kEof, 3, "(bogus)\n\n", 7));
}

TEST(SourceReader, DirectiveOnTheLastLineTakesTheWholeRest) {
  Compiled c = compile("(adventure a 1)\n@my inc", {{"my inc", "(adjective red)\n"}});
  EXPECT_EQ(c.messages(), "[ including my inc ]\n[ end of my inc ]\n");
  EXPECT_EQ(statistic(c.console, "words"), 2);
}

TEST(SourceReader, MissingIncludeEndsTheRunAtOnce) {
  Compiled c = compile("(adventure a 1)\n@nope\n(bogus)\n");
  EXPECT_EQ(c.console, std::string(kBanner) + "Can't open include file: nope\n");
  EXPECT_EQ(c.status, 1);
}

TEST(SourceReader, IncludesNestedPastTheLimitAreFatal) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < 17; ++i)
    files["f" + std::to_string(i)] = "@f" + std::to_string(i + 1) + "\n";
  files["f17"] = "";
  Compiled c = compile("@f0\n", files);
  EXPECT_EQ(c.status, 1);
  std::string expected(kBanner);
  for (int i = 0; i < 16; ++i)
    expected += "[ including f" + std::to_string(i) + " ]\n";
  expected += "Include files nested too deeply\n";
  EXPECT_EQ(c.console, expected);
}

TEST(SourceReader, AFileIncludingItselfStops) {
  Compiled c = compile("@game.mlx\n");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.console.find("Include files nested too deeply\n"), std::string::npos);
}

TEST(SourceReader, ADirectiveEndingAnIncludeFileNestsInsideIt) {
  // Each directive is the last line of its file, without a newline: the file
  // has ended before the line is complete, yet the include it names is
  // nested inside it, so the nesting limit still stops the loop.
  struct Loop {
    std::string source;
    std::map<std::string, std::string> includes;
  };
  const Loop loops[] = {
      {"(adventure a 1)\n@game.mlx", {}},
      {"@i1\n", {{"i1", "(adjective a)\n@i1"}}},
      {"@a", {{"a", "@b"}, {"b", "@a"}}},
  };
  for (const Loop& k : loops) {
    Compiled c = compile(k.source, k.includes);
    EXPECT_EQ(c.status, 1) << k.source;
    size_t opened = 0;
    for (size_t at = 0; (at = c.console.find("[ including ", at)) != std::string::npos; ++at)
      ++opened;
    EXPECT_EQ(opened, 16u) << k.source;
    EXPECT_EQ(c.console.substr(c.console.size() - 32), "Include files nested too deeply\n");
  }
}

TEST(SourceReader, IncludesOneAfterAnotherDoNotNest) {
  // Each directive's line comes from the source file, after the include
  // before it has ended: any number of them may follow one another.
  std::string source = "(adventure a 1)\n";
  for (int i = 0; i < 40; ++i)
    source += "@inc\n";
  Compiled c = compile(source + "(bogus)\n", {{"inc", "(adjective red)\n"}});
  EXPECT_EQ(c.status, 0);
  EXPECT_NE(c.messages().find(located(kUnknown, 42, "(bogus)\n\n", 7)), std::string::npos);
}

TEST(SourceReader, TabsBeforeTheCaretAreEchoedAsTabs) {
  Compiled c = compile("(adventure a 1)\n\t(bogus)\n");
  EXPECT_EQ(c.messages(),
            located(kUnknown, 2, "\t(bogus)\n\n", 8) + located(kEof, 2, "\t(bogus)\n\n", 8));
  EXPECT_NE(c.messages().find("\n\t       ^\n"), std::string::npos);
}

TEST(SourceReader, HighBytesAreOrdinaryCharacters) {
  Compiled c = compile("(adventure a 1)\n(adjective \xff\x80z)\n(adjective blue)\n");
  EXPECT_EQ(c.messages(), "");
  EXPECT_EQ(statistic(c.console, "words"), 3);
}

TEST(SourceReader, ZeroByteIsAnOrdinaryCharacter) {
  std::string line = std::string("(adjective a\0b 5)\n", 18);
  Compiled c = compile("(adventure a 1)\n" + line);
  EXPECT_EQ(c.messages(),
            located("Expecting )", 2, line + "\n", 17) + located(kEof, 2, line + "\n", 17));
}

TEST(SourceReader, LongLinesAreAcceptedWhole) {
  std::string line = "(adjective " + std::string(300, ' ') + "5)";
  Compiled c = compile("(adventure a 1)\n" + line + "\n");
  EXPECT_EQ(c.messages(),
            located("Expecting )", 2, line + "\n\n", 313) + located(kEof, 2, line + "\n\n", 313));
}

// The line reader looks for line ends, carriage returns, Ctrl-Z and the end
// of the indentation many bytes at a time; each must be found wherever it
// falls in a long line.
TEST(SourceReader, LineStopsAreFoundAtEveryPositionOfALongLine) {
  for (size_t k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    const std::string run(k, 'q');
    Compiled cr = compile("(adventure a 1)\n(adjective " + run + "\rz w" + run + ")\n");
    EXPECT_EQ(cr.messages(), "");
    EXPECT_EQ(cr.file().words().size(), 3u);
    Compiled z = compile("(adventure a 1)\n(adjective " + run + "z)\x1a" + run + "(bogus)\n");
    EXPECT_EQ(z.messages(), "");
    EXPECT_EQ(statistic(z.console, "words"), 2);
    Compiled nl = compile("(adventure a 1)\n(adjective " + run + "\n(bogus)" + run + "\n");
    EXPECT_EQ(nl.messages().substr(0, 45), ">>> Expecting ) <<<\n>>> in line 3 <<<\n(bogus)");
    // The same scan measures the indentation, and finds blank lines.
    const std::string blanks(k, ' ');
    Compiled indented = compile("(adventure a 1)\n" + blanks + "\t(bogus)\n");
    EXPECT_EQ(indented.messages(), located(kUnknown, 2, blanks + "\t(bogus)\n\n", k + 8) +
                                       located(kEof, 2, blanks + "\t(bogus)\n\n", k + 8));
    Compiled blank_then_z = compile("(adventure a 1)\n" + blanks + "\x1a(bogus)\n");
    EXPECT_EQ(blank_then_z.messages(), "");
  }
}

}  // namespace
// Lines of whitespace alone are passed over as the reader reads them; they
// still count, and change nothing else.
TEST(SourceReader, BlankLinesCountAndChangeNothingElse) {
  Compiled c = compile("(adventure a 1)\n\n   \n\t \v\n(bogus)\n");
  EXPECT_EQ(c.messages(),
            located(kUnknown, 5, "(bogus)\n\n", 7) + located(kEof, 5, "(bogus)\n\n", 7));

  Compiled end = compile("(adventure a 1\n  \n\n");
  EXPECT_EQ(end.messages(), ">>> Expecting ) <<<\n>>> in line 4 <<<\n\n ^\n");

  Compiled text = compile("(adventure a 1)\n(define s \"a\n\n   \n b\\\n\n c\")\n");
  EXPECT_EQ(text.messages(), "");
  EXPECT_EQ(text.file().string_at(0), "a b\n c");

  Compiled inc = compile("(adventure a 1)\n@inc\n\n(bogus)\n", {{"inc", "\n  \n(oops)\n\n"}});
  EXPECT_EQ(inc.messages(), "[ including inc ]\n" + located(kUnknown, 3, "(oops)\n\n", 6) +
                                located(kEof, 3, "(oops)\n\n", 6));
}

}  // namespace morlix::test
