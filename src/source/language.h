// The language's words, listed once: the statements and their clauses, the
// modes, the special forms, the handlers, the predefined names and the
// built-in forms. The compiler dispatches on these lists, and the author's
// frontend, the language server and the fuzzers' program generator read them
// from here; the test `docs.language_words` holds the editors' grammars and
// docs/language.md to them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "datafile/bytecode.h"
#include "datafile/format.h"

namespace morlix::language {

// The index of `word` in `words` as the enumeration E, or nothing.
template <class E, size_t N>
constexpr std::optional<E> find_word(std::string_view word,
                                     const std::array<std::string_view, N>& words) {
  for (size_t i = 0; i < N; ++i)
    if (words[i] == word) return static_cast<E>(i);
  return std::nullopt;
}

// The clauses of an object (and of a class used as a statement).
enum class ObjectClause { kNoun, kAdjective, kProperty, kClassProperty, kMethod };
inline constexpr std::array<std::string_view, 5> kObjectClauses = {"noun", "adjective", "property",
                                                                   "class-property", "method"};

// The clauses of an action.
enum class ActionClause { kActor, kVerb, kDirectObject, kPreposition, kIndirectObject, kCode };
inline constexpr std::array<std::string_view, 6> kActionClauses = {
    "actor", "verb", "direct-object", "preposition", "indirect-object", "code"};

// The clauses of `default`.
enum class DefaultClause { kActor, kDirectObject, kIndirectObject };
inline constexpr std::array<std::string_view, 3> kDefaultClauses = {"actor", "direct-object",
                                                                    "indirect-object"};

// How an action or `default` takes a part of the command.
enum class Mode { kRequired, kForbidden, kOptional };
inline constexpr std::array<std::string_view, 3> kModes = {"required", "forbidden", "optional"};

// The statements, in the order the compiler tests them, before any class
// name (so an object named like a keyword cannot be a class at the top
// level). The five handlers are statements too.
enum class Statement {
  kAdventure,
  kAdjective,
  kPreposition,
  kConjunction,
  kArticle,
  kSynonym,
  kDefine,
  kVariable,
  kDefault,
  kProperty,
  kInit,
  kUpdate,
  kBefore,
  kAfter,
  kError,
  kAction,
  kObject,
};
inline constexpr std::array<std::string_view, 17> kStatements = {
    "adventure", "adjective", "preposition", "conjunction", "article", "synonym",
    "define",    "variable",  "default",     "property",    "init",    "update",
    "before",    "after",     "error",       "action",      "object"};

// The clauses a statement's parenthesised parts begin with (none for most).
constexpr std::span<const std::string_view> clauses_of(Statement s) {
  switch (s) {
    case Statement::kObject:
      return kObjectClauses;
    case Statement::kAction:
      return kActionClauses;
    case Statement::kDefault:
      return kDefaultClauses;
    default:
      return {};
  }
}

// The handlers, in the order of the data file's handler slots.
inline constexpr const std::array<std::string_view, kHandlerCount>& kHandlers = kHandlerNames;

// The special forms: control structures, assignment, return and messages.
enum class SpecialForm { kCond, kAnd, kOr, kIf, kWhile, kProgn, kSetq, kReturn, kSend, kSendSuper };
inline constexpr std::array<std::string_view, 10> kSpecialForms = {
    "cond", "and", "or", "if", "while", "progn", "setq", "return", "send", "send-super"};

// The predefined names: the two constants, the variables every game has (in
// the data file's order), the object a method runs for, and the marker that
// begins a routine's temporaries.
inline constexpr std::string_view kTrue = "t";
inline constexpr std::string_view kNil = "nil";
inline constexpr std::array<std::string_view, 2> kConstants = {kTrue, kNil};
inline constexpr const std::array<std::string_view, 6>& kPredefinedVariables =
    morlix::kPredefinedVariables;
inline constexpr std::string_view kSelf = "self";
inline constexpr std::string_view kTemporaries = "&aux";

// The built-in forms: a parenthesised form headed by one of these names
// compiles to its operands, PUSH between them, then the one instruction.
// Searched in this order, before the special forms and before any symbol.
struct BuiltIn {
  std::string_view name;
  Opcode instruction;
  int operand_count;
};

inline constexpr std::array<BuiltIn, 31> kBuiltIns = {{
    {"not", NOT, 1},
    {"+", ADD, 2},
    {"-", SUBTRACT, 2},
    {"*", MULTIPLY, 2},
    {"/", DIVIDE, 2},
    {"%", REMAINDER, 2},
    {"&", BIT_AND, 2},
    {"|", BIT_OR, 2},
    {"~", BIT_NOT, 1},
    {"<", LESS, 2},
    {"=", EQUAL, 2},
    {">", GREATER, 2},
    {"getp", GETP, 2},
    {"setp", SETP, 3},
    {"class", CLASS, 1},
    {"match", MATCH, 2},
    {"print", PRINT, 1},
    {"print-number", PRINT_NUMBER, 1},
    {"print-noun", PRINT_NOUN, 1},
    {"terpri", TERPRI, 0},
    {"finish", FINISH, 0},
    {"chain", CHAIN, 0},
    {"abort", ABORT, 0},
    {"exit", EXIT, 0},
    {"save", SAVE, 0},
    {"restore", RESTORE, 0},
    {"restart", RESTART, 0},
    {"yes-or-no", YES_OR_NO, 0},
    {"rand", RAND, 1},
    {"randomize", RANDOMIZE, 0},
    {"vowel", VOWEL, 1},
}};

constexpr const BuiltIn* find_builtin(std::string_view name) {
  for (const BuiltIn& b : kBuiltIns)
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace morlix::language
