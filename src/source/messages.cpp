/*
 * Builds the console wording of a compiler message from its kind, with one switch that holds no
 * state and reports nothing itself. Most kinds map to a fixed string; the rest add the token
 * kind's name or the message's `name`. The source reader, for one, hands its observer the Message
 * first and then passes the text made here to fatal_error.
 */
#include "source/messages.h"

#include "source/tokenizer.h"

namespace morlix {

// The result owns its characters, but `m.name` is only a view, so the characters it points to must
// still be alive when this is called.
std::string message_text(const Message& m) {
  const std::string name(m.name);
  switch (m.kind) {
    case MessageKind::kExpectingToken:
      // Only this kind reads `token`, which indexes the name table directly; a message built from
      // a name leaves it zero.
      return "Expecting " + std::string(token_kind_names[m.token]);
    case MessageKind::kExpectingExpression:
      return "Expecting expression";
    case MessageKind::kExpectingVerb:
      return "Expecting verb";
    case MessageKind::kExpectingOperand:
      return "Expecting identifier, number or string";
    case MessageKind::kExpectingMode:
      // The words are spelled out here, not taken from language.h's kModes, so a change to that
      // list does not reach this text.
      return "Expecting: REQUIRED, FORBIDDEN or OPTIONAL";
    case MessageKind::kUnknownStatement:
      return "Unknown statement type";
    case MessageKind::kUnknownObjectClause:
      return "Unknown object definition statement type";
    case MessageKind::kUnknownActionClause:
      return "Unknown action definition statement type";
    case MessageKind::kUnknownDefaultClause:
      return "Unknown default definition statement type";
    case MessageKind::kNotAnObject:
      return "Not an object";
    case MessageKind::kNotAnAction:
      return "Not an action";
    case MessageKind::kNotAVariable:
      return "Not a variable";
    case MessageKind::kNotAProperty:
      return "Not a property";
    case MessageKind::kAlreadyDefined:
      return "Already defined";
    case MessageKind::kAmbiguousWordType:
      // `had` and `wanted` are left out of the text; only code that receives the Message itself
      // can see them.
      return "Ambiguous word type";
    case MessageKind::kTokenTooLong:
      return "Token too long";
    case MessageKind::kTooManyWords:
      return "too many words";
    case MessageKind::kTooManyObjects:
      return "too many objects";
    case MessageKind::kTooManyActions:
      return "too many actions";
    case MessageKind::kTooMuchText:
      return "Too much text";
    case MessageKind::kInsufficientCodeSpace:
      return "insufficient code space";
    case MessageKind::kTooManyArguments:
      return "Too many arguments";
    case MessageKind::kTooManyTemporaries:
      return "Too many temporaries";
    case MessageKind::kSendSuperOutsideMethod:
      return "send-super outside a method";
    case MessageKind::kNoAdventure:
      return "no adventure identification information";
    case MessageKind::kObjectUndefined:
      return "Object " + name + " is undefined";
    case MessageKind::kUsage:
      return "usage: morlixc <file> [ <ofile> ]";
    case MessageKind::kCannotOpenInput:
      return "can't open input file";
    case MessageKind::kErrorReadingInput:
      return "error reading input file";
    case MessageKind::kInputIsStandardOutput:
      // The suffix is added here, so `name` must come without it: "cave" prints as "cave.mlx".
      return "input file is the standard output: " + name + ".mlx";
    case MessageKind::kOutputIsInput:
      return "output file is the input file: " + name + ".dat";
    case MessageKind::kOutputIsStandardOutput:
      return "output file is the standard output: " + name + ".dat";
    case MessageKind::kCannotOpenInclude:
      // No suffix is added: the reader passes everything after the "@", blanks included, so "@
      // rooms" prints two spaces after the colon.
      return "Can't open include file: " + name;
    case MessageKind::kIncludeIsOutput:
      return "include file is the output file: " + name;
    case MessageKind::kIncludeIsStandardOutput:
      return "include file is the standard output: " + name;
    case MessageKind::kIncludesTooDeep:
      // The source file has depth 0 and the limit is 16, so a directive in a file at depth 15
      // still opens and one at depth 16 ends here.
      return "Include files nested too deeply";
    case MessageKind::kExpressionTooDeep:
      return "Expression nested too deeply";
    case MessageKind::kCannotCreateOutput:
      return "can't create output file";
    case MessageKind::kErrorWritingOutput:
      return "error writing to output file";
    case MessageKind::kErrorPositioningOutput:
      return "error positioning output file";
    case MessageKind::kOutOfDataSpace:
      return "out of data space";
    case MessageKind::kTooMuchTextForDataFile:
      return "too much text for the data file";
    case MessageKind::kTooManyVariables:
      return "too many variables";
    case MessageKind::kOutOfMemory:
      return "out of memory";
  }
  // Reached only by a value outside the enumeration's names. With no `default` above, compilers
  // can warn when a new kind lacks its case.
  return {};
}

}  // namespace morlix
