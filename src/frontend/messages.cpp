/*
 * Turns the errors a compilation recorded in c_ into diagnostics worded for the author of the
 * game. report_compiler_errors takes them in recorded order, drops those that merely follow from
 * an earlier mistake, and passes the rest to rewrite, which leaves clashing and undefined names to
 * report_clash and report_undefined. A fatal error comes last, through report_fatal. The steps
 * share state: sync_ marks the token past which errors no longer count, clashed_ the names already
 * explained, relocated_ the place found for an error that had none. The lists for spelling
 * suggestions are gathered on first need.
 */
#include <algorithm>
#include <map>

#include "codegen/expression_compiler.h"
#include "codegen/opcodes.h"
#include "datafile/format.h"
#include "frontend/analysis_internal.h"
#include "frontend/source_files.h"
#include "source/language.h"
#include "symbols/dictionary.h"
#include "symbols/symbol_table.h"

namespace morlix::frontend {

// The words a statement, a clause or a mode may begin with: what "did you
// mean" chooses from (source/language.h).
namespace {
// Copies the views into strings of their own, since the suggestion lists are vectors of
// std::string that rewrite also extends with names from the game.
template <size_t N>
std::vector<std::string> words_of(const std::array<std::string_view, N>& words) {
  return {words.begin(), words.end()};
}
}  // namespace

// These vectors are filled during static initialisation, so another file's static initialisers
// cannot count on finding them ready.
const std::vector<std::string> kStatementKeywords = words_of(language::kStatements);
const std::vector<std::string> kObjectClauses = words_of(language::kObjectClauses);
const std::vector<std::string> kActionClauses = words_of(language::kActionClauses);
const std::vector<std::string> kDefaultClauses = words_of(language::kDefaultClauses);
const std::vector<std::string> kModes = words_of(language::kModes);
const std::vector<std::string> kSpecialForms = words_of(language::kSpecialForms);

namespace {

// "a", "a and b", "a, b and c", each quoted.
std::string folder_list(const std::vector<std::string>& folders) {
  std::string list;
  for (size_t i = 0; i < folders.size(); ++i) {
    // The last separator differs: of three folders, i = 1 is preceded by a comma and i = 2 by
    // "and"; of two, i = 1 is already the last and gets "and".
    if (i > 0) list += i + 1 == folders.size() ? " and " : ", ";
    list += "\"" + folders[i] + "\"";
  }
  // Words that still fit after "looked in" when no folder was searched.
  return list.empty() ? "no folder" : list;
}

// The errors of a reading that went off the grammar: the rest of their
// statement is read out of step.
bool is_parse_error(MessageKind kind) {
  // A kind not listed, such as a name clash, leaves the reading in step with the grammar. It can
  // therefore be reported beside another error of the same statement, unless that statement's
  // keyword was itself unknown.
  switch (kind) {
    case MessageKind::kExpectingToken:
    case MessageKind::kExpectingExpression:
    case MessageKind::kExpectingVerb:
    case MessageKind::kExpectingOperand:
    case MessageKind::kExpectingMode:
    case MessageKind::kUnknownStatement:
    case MessageKind::kUnknownObjectClause:
    case MessageKind::kUnknownActionClause:
    case MessageKind::kUnknownDefaultClause:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Index in c_.definitions of the first definition of the name marked own, or -1. Methods and
// handlers are passed over, so one that shares the name is not blamed for a clash.
int Analysis::first_definition(const std::string& name) const {
  for (size_t i = 0; i < c_.definitions.size(); ++i)
    if (c_.definitions[i].name == name && c_.definitions[i].own &&
        c_.definitions[i].kind != NameKind::kMethod && c_.definitions[i].kind != NameKind::kHandler)
      return static_cast<int>(i);
  return -1;
}

// Index in c_.uses of the use that brought the name into being before any declaration, or -1.
// Later uses of the name do not have `created` set by that first one, so the flag has to be tested
// along with the name.
int Analysis::creating_use(const std::string& name) const {
  for (size_t i = 0; i < c_.uses.size(); ++i)
    if (c_.uses[i].name == name && c_.uses[i].created) return static_cast<int>(i);
  return -1;
}

// The candidates when an undefined name is not being called. Methods are included here, unlike in
// first_definition; handlers are not.
std::vector<std::string> Analysis::known_names() const {
  std::vector<std::string> names;
  for (const RawDefinition& d : c_.definitions)
    if (d.own && d.kind != NameKind::kHandler) names.emplace_back(d.name);
  return names;
}

// The candidates when an undefined name is being called: the game's functions and actions, then
// the built-ins and special forms, which a call may have misspelt just as well.
std::vector<std::string> Analysis::routine_names() const {
  std::vector<std::string> names;
  for (const RawDefinition& d : c_.definitions)
    if (d.own && (d.kind == NameKind::kFunction || d.kind == NameKind::kAction))
      names.emplace_back(d.name);
  for (const BuiltIn& b : kBuiltIns)
    names.emplace_back(b.name);
  names.insert(names.end(), kSpecialForms.begin(), kSpecialForms.end());
  return names;
}

// "Not an action" and its kind: the name is already something else, from a
// definition or from a use before any declaration.
void Analysis::report_clash(const RawError& e, std::string_view wanted, Diagnostic& d) {
  const std::string name = e.token >= 0 ? std::string(c_.text(e.token)) : std::string();
  // Remembered so that report_compiler_errors can drop a later "undefined object" error about the
  // same name, which would be a second report of one mistake.
  clashed_.insert(name);
  const int def = first_definition(name);
  const int use = creating_use(name);
  // Whichever came first in the token order gave the name its meaning. With a use at token 40 and
  // a definition at token 90 the use is blamed; with the definition at 30, the definition is.
  const bool use_first = use >= 0 && (def < 0 || c_.uses[use].token < c_.definitions[def].token);
  if (def >= 0 && !use_first) {
    const RawDefinition& first = c_.definitions[def];
    // The same kind twice is a duplicate, not a conflict, and "already a function, so it cannot be
    // a function" would make no sense.
    if (name_kind_name(first.kind) == wanted)
      d.message = std::string(wanted) + " " + quoted(name) + " is defined twice";
    else
      d.message = quoted(name) + " is already " + with_article(name_kind_name(first.kind)) +
                  ", so it cannot be " + with_article(wanted);
    d.notes.push_back(note(first.token, quoted(name) + " is defined here"));
  } else if (use >= 0) {
    const RawUse& u = c_.uses[use];
    d.message = quoted(name) + " was used before it was declared, which made it " +
                with_article(name_kind_name(u.kind)) + ", so it cannot be " + with_article(wanted);
    d.notes.push_back(note(u.token, "first used here; declare it before this use"));
  } else {
    // Reached when neither search found the name, for instance when it is defined only as a method
    // or a handler. There is no place to point a note at.
    d.message =
        quoted(name) + " already names something else, so it cannot be " + with_article(wanted);
  }
}

void Analysis::report_undefined(const std::string& name, Diagnostic& d) {
  const int use = creating_use(name);
  // Without a creating use there is no place to show: relocated_ stays -1 and the caller files the
  // diagnostic after those that have a token.
  if (use < 0) {
    d.message = "object " + quoted(name) + " is used but never defined";
    return;
  }
  const int token = c_.uses[use].token;
  d.where = at(token);
  // Tells report_compiler_errors which token to file the diagnostic under; changing d.where alone
  // would show the right place but leave it sorted last.
  relocated_ = token;
  // A name directly after an opening parenthesis in an expression is being called: in (foo 1) the
  // token before foo is the parenthesis.
  const bool call = c_.uses[use].context == UseContext::kExpression && token > 0 &&
                    c_.tokens.kind(token - 1) == TOKEN_OPEN;
  if (call) {
    d.message = "undefined function " + quoted(name);
    // Built at the first undefined call and kept, since gathering the names walks every
    // definition.
    if (!routines_) routines_.emplace(routine_names());
    if (std::string s = routines_->closest(name); !s.empty())
      d.message += "; did you mean " + quoted(s) + "?";
    else
      d.message += ": it is called here but never defined, so it is taken for an object";
    return;
  }
  d.message = "undefined object " + quoted(name) + ": it is used here but never defined";
  // Where a property is wanted (getp, setp, the message of a send), the name
  // was probably meant as one.
  auto word_at = [&](int i) {
    // The index may be negative for a name near the start of the input, so it is tested before the
    // token is looked at.
    return i >= 0 && c_.tokens.kind(i) == TOKEN_IDENTIFIER ? std::string(c_.text(i))
                                                           : std::string();
  };
  // In (getp lamp weight), with weight at token 13, getp is token 11 and the parenthesis token 10.
  // The pattern needs the object to be a single token: with a nested expression in its place,
  // token - 2 is not the head and the ordinary suggestion follows.
  const std::string head = word_at(token - 2);
  if (token >= 3 && c_.tokens.kind(token - 3) == TOKEN_OPEN &&
      (head == "getp" || head == "setp" || head == "send")) {
    d.message += "; if it is a property, declare it first: (property " + name + ")";
    return;
  }
  // Kept apart from routines_, because here objects, properties and other names are candidates as
  // well.
  if (!known_) known_.emplace(known_names());
  if (std::string s = known_->closest(name); !s.empty())
    d.message += "; did you mean " + quoted(s) + "?";
}

// The compiler's message made specific: true when `d` now says it all.
bool Analysis::rewrite(const RawError& e, Diagnostic& d) {
  // Both are guarded for errors without a token; `word` is then empty and no spelling is
  // suggested.
  const std::string word = e.token >= 0 ? std::string(c_.text(e.token)) : std::string();
  const bool identifier = e.token >= 0 && c_.tokens.kind(e.token) == TOKEN_IDENTIFIER;
  auto unknown = [&](std::string_view what, const std::vector<std::string>& choices) {
    // A number or a parenthesis cannot be a misspelt keyword, so the message says what was found
    // instead of guessing.
    if (!identifier) {
      d.message = "expected " + std::string(what) + ", found " + describe(e.token);
      return;
    }
    d.message = "unknown " + std::string(what) + " " + quoted(word);
    if (std::string s = suggest(word, choices); !s.empty())
      d.message += "; did you mean " + quoted(s) + "?";
  };
  auto expected = [&](std::string_view what) {
    d.message = "expected " + std::string(what) + ", found " + describe(e.token);
  };
  switch (e.kind) {
    case MessageKind::kUnknownStatement: {
      // A copy, because the objects of this game are added to it for this one error.
      std::vector<std::string> choices = kStatementKeywords;
      // Only objects defined before the offending token are offered.
      for (const RawDefinition& def : c_.definitions)
        if (def.kind == NameKind::kObject && def.own && def.token < e.token)
          choices.emplace_back(def.name);
      unknown("statement", choices);
      // A clause written as a statement of its own: it belongs inside one.
      auto is_one_of = [&](const std::vector<std::string>& list) {
        return identifier && std::find(list.begin(), list.end(), word) != list.end();
      };
      // A message ending in "?" already carries a suggestion, and a second hint would compete with
      // it. A word that is a clause of both objects and actions gets the object wording, as that
      // list is tested first.
      if (is_one_of(kObjectClauses) && !d.message.ends_with("?"))
        d.message +=
            "; (" + word + " ...) is a clause of an object: (object NAME (" + word + " ...))";
      else if (is_one_of(kActionClauses) && !d.message.ends_with("?"))
        d.message +=
            "; (" + word + " ...) is a clause of an action: (action NAME (" + word + " ...))";
      break;
    }
    case MessageKind::kUnknownObjectClause:
      unknown("object clause", kObjectClauses);
      break;
    case MessageKind::kUnknownActionClause:
      unknown("action clause", kActionClauses);
      break;
    case MessageKind::kUnknownDefaultClause:
      unknown("default clause", kDefaultClauses);
      break;
    case MessageKind::kExpectingMode:
      expected("\"required\", \"forbidden\" or \"optional\"");
      // Only a name can be a misspelt mode; for any other token the list of the three modes is all
      // there is to say.
      if (identifier) {
        if (std::string s = suggest(word, kModes); !s.empty())
          d.message += "; did you mean " + quoted(s) + "?";
      }
      break;
    case MessageKind::kExpectingToken:
      switch (e.wanted_token) {
        // Wanting the end of the input means that the compiler found no further statement to read,
        // so what the author should have written there is a statement.
        case TOKEN_EOF:
          expected("a statement, '(' and a keyword");
          break;
        case TOKEN_OPEN:
          expected("'('");
          break;
        case TOKEN_CLOSE:
          expected("')'");
          break;
        case TOKEN_IDENTIFIER:
          expected("a name");
          break;
        case TOKEN_NUMBER:
          expected("a number");
          break;
        case TOKEN_STRING:
          expected("a string");
          break;
        default:
          // False leaves in `d` the compiler's own text, which the caller put there before
          // calling.
          return false;
      }
      break;
    case MessageKind::kExpectingExpression:
      expected("an expression");
      break;
    case MessageKind::kExpectingOperand:
      expected("a name, a number or a string");
      break;
    case MessageKind::kExpectingVerb:
      expected("a verb");
      break;
    case MessageKind::kNotAnObject:
      report_clash(e, "object", d);
      break;
    case MessageKind::kNotAnAction: {
      // The same error kind serves functions. A function defined at this very token changes the
      // wanted kind, so that report_clash can recognise a second definition of a function as a
      // duplicate.
      std::string_view wanted = "action";
      for (const RawDefinition& def : c_.definitions)
        if (def.token == e.token && def.kind == NameKind::kFunction) wanted = "function";
      report_clash(e, wanted, d);
      break;
    }
    case MessageKind::kNotAVariable:
      report_clash(e, "variable", d);
      break;
    case MessageKind::kNotAProperty:
      report_clash(e, "property", d);
      break;
    case MessageKind::kAlreadyDefined:
      report_clash(e, "constant", d);
      break;
    case MessageKind::kAmbiguousWordType:
      d.message = "the word " + quoted(word) + " is already " +
                  with_article(word_type_name(e.had_type)) + ", so it cannot also be " +
                  with_article(word_type_name(e.wanted_type));
      break;
    case MessageKind::kTokenTooLong:
      d.message = "this word is longer than " + std::to_string(kMaxTokenLength) +
                  " characters; only the first " + std::to_string(kMaxTokenLength) + " count";
      break;
    case MessageKind::kTooManyWords:
      d.message = "too many words: the vocabulary holds at most " + std::to_string(kMaxWords);
      break;
    case MessageKind::kTooManyObjects:
      d.message = "too many objects: a game holds at most " + std::to_string(kMaxObjects);
      break;
    case MessageKind::kTooManyActions:
      d.message = "too many actions: a game holds at most " + std::to_string(kMaxActions) +
                  " actions, functions and methods together";
      break;
    case MessageKind::kTooMuchText:
      d.message =
          "too much text: the strings take more than the text area's 65535 units of 4 bytes";
      break;
    case MessageKind::kInsufficientCodeSpace:
      d.message = "the code does not fit: the code space holds 16384 bytes";
      break;
    case MessageKind::kTooManyArguments:
      d.message = "too many arguments: a call or a routine takes at most 255";
      break;
    case MessageKind::kTooManyTemporaries:
      d.message = "too many temporaries: a routine takes at most 255";
      break;
    case MessageKind::kSendSuperOutsideMethod:
      d.message = "send-super outside a method: there is no self to send to";
      break;
    case MessageKind::kNoAdventure:
      d.message = "the game has no (adventure NAME VERSION) statement";
      break;
    case MessageKind::kObjectUndefined:
      // The name comes from the error itself, not from a token, since this error may have no
      // location until report_undefined finds one.
      report_undefined(e.name, d);
      break;
    default:
      return false;
  }
  return true;
}

void Analysis::report_compiler_errors() {
  int last_token = -1;
  int last_statement = -2;
  bool statement_spoilt = false;  // its first error leaves the rest of it unreadable
  // A limit of the game reached is one mistake, however many names or
  // bytes go past it: its first error, and how many more there were.
  struct Limit {
    // An index into entries_, which keeps its meaning while further entries are appended.
    size_t entry;
    int more = 0;
  };
  std::map<MessageKind, Limit> limits;
  for (const RawError& e : c_.errors) {
    // INT_MAX in sync_ means that the thread was never lost. Once it is, names whose definitions
    // were not compiled would be reported as undefined, so errors without a location are dropped.
    if (!e.located && sync_ != INT_MAX) continue;  // found at the end, after a lost thread
    // The stopping token itself counts as past the end, so further errors at it are dropped too.
    if (e.located && e.token >= sync_) continue;
    // These kinds can recur for each name or byte past the limit; other limits go through the
    // ordinary path below.
    const bool limit =
        e.kind == MessageKind::kTooManyWords || e.kind == MessageKind::kTooManyObjects ||
        e.kind == MessageKind::kTooManyActions || e.kind == MessageKind::kInsufficientCodeSpace;
    if (limit) {
      if (auto it = limits.find(e.kind); it != limits.end()) {
        ++it->second.more;
        continue;
      }
      // The size before the entry is added is the index the next added entry will have.
      limits[e.kind] = Limit{entries_.size()};
    }
    // The compiler's own wording is the starting point and stays wherever rewrite has nothing
    // better.
    Diagnostic d = error(e.located ? e.token : -1, e.text());
    if (e.kind == MessageKind::kExpectingToken && e.wanted_token == TOKEN_EOF) {
      // The compiler reads no statement after this one: say so with the
      // mistake that ended the statement before, or with this one.
      sync_ = std::min(sync_, e.token);
      const Note stop = note(e.token, "the compiler stops here: nothing after this is compiled");
      // The token before the stray one belongs to the statement that ended too early. If the
      // newest entry is an error in that statement, as with an error at token 15 and a stop at 21
      // just after its end, it is the likely cause and gets the note instead of a second
      // diagnostic.
      const int before = statement_of(e.token - 1);
      if (!entries_.empty() && before >= 0 && statement_of(entries_.back().order) == before &&
          entries_.back().diagnostic.severity == Severity::kError) {
        entries_.back().diagnostic.notes.push_back(stop);
        continue;
      }
      if (e.token == last_token) continue;
      rewrite(e, d);
      d.notes.push_back(stop);
      add(e.token, std::move(d));
      continue;
    }
    if (e.located) {
      // Several errors at one token are one mistake seen more than once; the first is kept.
      if (e.token == last_token) continue;
      const int statement = statement_of(e.token);
      const bool parse_error = is_parse_error(e.kind);
      // After a reported error in the same statement, a further parse error is dropped as a
      // consequence. A clash is still kept, as it is a mistake of its own, unless the statement's
      // keyword was unknown: then nothing more from it can be relied on.
      if (statement == last_statement && statement >= 0 && (statement_spoilt || parse_error))
        continue;
      if (statement != last_statement) statement_spoilt = false;
      last_statement = statement;
      last_token = e.token;
      if (e.kind == MessageKind::kUnknownStatement) statement_spoilt = true;
    }
    // A clash reported already says why the name became an object.
    if (e.kind == MessageKind::kObjectUndefined && clashed_.count(e.name)) continue;
    // Cleared for each error, or a place found for an earlier undefined name would be used for
    // this one.
    relocated_ = -1;
    rewrite(e, d);
    // The first argument is the token the entry is filed under: the error's own, else the one
    // report_undefined found, else INT_MAX, which comes after every real token.
    add(e.located ? e.token : relocated_ >= 0 ? relocated_ : INT_MAX, std::move(d));
  }
  // Added only now, when the counts are final: five errors for one limit give one diagnostic that
  // mentions 4 more, and a limit passed once gets no addition.
  for (const auto& [kind, limit] : limits)
    if (limit.more > 0 && limit.entry < entries_.size())
      entries_[limit.entry].diagnostic.message +=
          " (the compiler counted " + std::to_string(limit.more) + " more errors past it)";
  // A fatal error at or past the stopping token is dropped by the same rule as the others.
  if (c_.fatal_seen && c_.fatal_error.token < sync_) report_fatal(c_.fatal_error);
}

// A fatal error, with its own message, at its own place: the directive of an
// include, the statement that ran out of a space, the token nested too deep.
void Analysis::report_fatal(const RawError& e) {
  Diagnostic d = error(e.token, e.text());
  const SourceFiles& files = c_.source();
  // Directives are placed by file and line, not by token. For a name of 5 characters the callers
  // pass a width of 6, one more than the name, and the span runs from column 1 to end column 7.
  auto at_directive = [&](int width) {
    d.where.file = c_.files[e.file];
    d.where.line = e.line;
    d.where.column = 1;
    d.where.end_line = e.line;
    d.where.end_column = 1 + width;
  };
  auto whole_file = [&](int file) { d.where = Location{c_.files[file]}; };
  // The end of the input, or before any token: no line to show.
  const bool at_end = e.token < 0 || c_.tokens.kind(e.token) == TOKEN_EOF;
  switch (e.kind) {
    case MessageKind::kCannotOpenInput:
      d.message = "cannot open the source file";
      if (const std::string why = files.problem(c_.files[0]); !why.empty()) d.message += ": " + why;
      whole_file(0);
      break;
    case MessageKind::kErrorReadingInput:
      d.message = files.read_failure().empty()
                      ? "error reading this file: it could not be read to its end"
                      : files.read_failure();
      whole_file(e.file);
      // At the directive that named the file, when it is an include.
      if (!c_.includes.empty() && e.file > 0 && c_.files[e.file] == c_.includes.back().file) {
        const RawInclude& include = c_.includes.back();
        d.where = Location{c_.files[include.from_file], include.line, 1, include.line,
                           static_cast<int>(include.name.size()) + 2};
      }
      break;
    case MessageKind::kCannotOpenInclude:
      // A file that was found but could not be read has a known problem; one that was not found
      // has none, and the folders searched are the useful thing to show.
      if (const std::string why = files.problem(e.name); !why.empty())
        d.message = "cannot read include file " + quoted(e.name) + ": " + why;
      else
        d.message = "cannot find include file " + quoted(e.name) + ": looked in " +
                    folder_list(files.searched(e.name));
      at_directive(static_cast<int>(e.name.size()) + 1);
      break;
    case MessageKind::kIncludeIsOutput:
    case MessageKind::kIncludeIsStandardOutput:
      // Only the place is set here; the compiler's own text stays as the message.
      at_directive(static_cast<int>(e.name.size()) + 1);
      break;
    case MessageKind::kIncludesTooDeep:
      d.message =
          "include files nested too deeply: at most 16 may be open at once "
          "(does a file include itself?)";
      // Width 0 gives an empty span at column 1, which marks the line without underlining a name.
      at_directive(0);
      break;
    case MessageKind::kExpressionTooDeep:
      d.message = "expression nested too deeply: at most " + std::to_string(kMaxExpressionDepth) +
                  " levels of parentheses";
      break;
    case MessageKind::kOutOfDataSpace: {
      d.message =
          "out of data space: the vocabulary does not fit in the 16384 bytes it shares with the "
          "objects and actions";
      // At the statement whose records did not fit; after the last one, the
      // vocabulary's.
      const int statement = at_end ? -1 : statement_of(e.token);
      if (statement >= 0) {
        d.where = at(statement);
        d.message = "out of data space: this " + head_of(statement) +
                    " statement does not fit in the 16384 bytes that objects, actions and the "
                    "vocabulary share";
      } else {
        whole_file(0);
      }
      break;
    }
    case MessageKind::kTooMuchTextForDataFile:
      d.message =
          "too much text for the data file: its strings reach past the 65535 blocks it can "
          "address";
      whole_file(0);
      break;
    case MessageKind::kTooManyVariables:
      d.message = "too many variables: with them the data file's image passes its 65535 bytes";
      whole_file(0);
      break;
    case MessageKind::kOutOfMemory:
      d.message = "out of memory: the compilation needed more memory than there is";
      whole_file(0);
      break;
    default:
      // Other fatal errors keep the compiler's text and the location of their token, unless there
      // is no line to show.
      if (at_end) whole_file(0);
      break;
  }
  // Filed under the error's token even where d.where was moved to a directive or a whole file.
  add(e.token, std::move(d));
}

}  // namespace morlix::frontend
