// Every message the compiler can give, by what it is: a kind and its
// arguments. The console text is made from it here and nowhere else, so a
// watcher (observer.h) is told the identity and never has to read the text
// back; `message_text` gives exactly what `morlixc` prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morlix {

enum TokenKind : uint8_t;

enum class MessageKind : uint8_t {
  // Counted errors, located at the token being read.
  kExpectingToken,       // "Expecting %s", `token` the kind wanted ("Expecting EOF" included)
  kExpectingExpression,  // "Expecting expression"
  kExpectingVerb,        // "Expecting verb"
  kExpectingOperand,     // "Expecting identifier, number or string"
  kExpectingMode,        // "Expecting: REQUIRED, FORBIDDEN or OPTIONAL"
  kUnknownStatement,     // "Unknown statement type"
  kUnknownObjectClause,  // "Unknown object definition statement type"
  kUnknownActionClause,
  kUnknownDefaultClause,
  kNotAnObject,
  kNotAnAction,
  kNotAVariable,
  kNotAProperty,
  kAlreadyDefined,
  kAmbiguousWordType,  // `had` and `wanted`: the word types in conflict
  kTokenTooLong,
  kTooManyWords,
  kTooManyObjects,
  kTooManyActions,
  kTooMuchText,
  kInsufficientCodeSpace,
  kTooManyArguments,
  kTooManyTemporaries,
  kSendSuperOutsideMethod,
  // Counted errors found at the end, with no line.
  kNoAdventure,      // "no adventure identification information"
  kObjectUndefined,  // "Object %s is undefined", `name` the object
  // Fatal errors: the compilation ends with them.
  kUsage,                    // "usage: morlixc <file> [ <ofile> ]"
  kCannotOpenInput,          // "can't open input file"
  kErrorReadingInput,        // "error reading input file"
  kInputIsStandardOutput,    // `name` the source file, without its ".mlx"
  kOutputIsInput,            // `name` the data file, without its ".dat"
  kOutputIsStandardOutput,   // `name` the data file, without its ".dat"
  kCannotOpenInclude,        // "Can't open include file: %s", `name` as the directive gives it
  kIncludeIsOutput,          // `name` the include file
  kIncludeIsStandardOutput,  // `name` the include file
  kIncludesTooDeep,          // "Include files nested too deeply"
  kExpressionTooDeep,        // "Expression nested too deeply"
  kCannotCreateOutput,       // "can't create output file"
  kErrorWritingOutput,
  kErrorPositioningOutput,
  kOutOfDataSpace,          // "out of data space"
  kTooMuchTextForDataFile,  // "too much text for the data file"
  kTooManyVariables,        // "too many variables", in the image's 16-bit size
  kOutOfMemory,             // "out of memory": the machine's, not a limit of the game
};

struct Message {
  explicit Message(MessageKind k, std::string_view n = {}) : kind(k), name(n) {}
  Message(MessageKind k, TokenKind t) : kind(k), token(t) {}

  MessageKind kind;
  TokenKind token{};            // kExpectingToken: the kind of token wanted
  std::string_view name;        // the name the message gives, for the kinds that give one
  uint8_t had = 0, wanted = 0;  // kAmbiguousWordType: the word types
};

// What `morlixc` prints for it.
std::string message_text(const Message& message);

}  // namespace morlix
