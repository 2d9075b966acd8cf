#include "program_generator.h"

#include <set>
#include <string_view>
#include <vector>

#include "source/language.h"

namespace morlix::fuzz {

namespace {

constexpr const char* kWordLists[] = {"adjective", "preposition", "conjunction", "article"};
constexpr const char* kPhrases[] = {"actor", "direct-object", "indirect-object"};

// Literals at every boundary of their encodings, and the odd spellings.
constexpr const char* kNumbers[] = {"0",     "1",      "7",     "63",    "64",     "-1",
                                    "-63",   "-64",    "255",   "256",   "-255",   "-256",
                                    "32767", "-32768", "40000", "65535", "65536",  "-0",
                                    "+7",    "007",    "1000",  "-1000", "123456", "16384"};

// Every word that means something somewhere, for names in the wrong place.
constexpr const char* kMeaningful[] = {"adventure",
                                       "adjective",
                                       "preposition",
                                       "conjunction",
                                       "article",
                                       "synonym",
                                       "define",
                                       "variable",
                                       "default",
                                       "property",
                                       "init",
                                       "update",
                                       "before",
                                       "after",
                                       "error",
                                       "action",
                                       "object",
                                       "noun",
                                       "method",
                                       "verb",
                                       "code",
                                       "actor",
                                       "required",
                                       "forbidden",
                                       "optional",
                                       "&aux",
                                       "self",
                                       "t",
                                       "nil",
                                       "cond",
                                       "if",
                                       "while",
                                       "setq",
                                       "send-super",
                                       "print",
                                       "$actor",
                                       "$dobject",
                                       "o1",
                                       "a1",
                                       "f1",
                                       "g1",
                                       "p1",
                                       "k1",
                                       "x1",
                                       "n1",
                                       "class-property",
                                       "direct-object",
                                       "dummy"};

// Whitespace between tokens, chosen without spending choices: the raw
// source target covers the lexical syntax, this one spends its input on
// structure. None of these can join two tokens or start a line with "@".
constexpr const char* kSeparators[] = {" ",  " ", " ",     " ",     " ",   " ",  "\n", "\n  ",
                                       "\t", " ", "\r\n ", " ;c\n", "\f ", "\v", "  ", "\n\n"};

constexpr int kMaxStatements = 48;
constexpr int kMaxDepth = 6;
constexpr int kCleanBudget = 1000;  // expression nodes: the code stays well inside its space
constexpr size_t kCleanSourceLimit = 24000;
constexpr int kCleanObjects = 450;
constexpr int kCleanActionNumbers = 180;
constexpr int kCleanWords = 450;

enum WordKind { kUntyped, kVerb, kNoun, kAdjective, kPreposition, kConjunction, kArticle };
constexpr char kWordLetters[] = {'u', 'v', 'n', 'j', 'r', 'c', 'e'};

class Generator {
 public:
  Generator(Choices& choices, bool hostile) : c_(choices), hostile_(hostile) {}

  GeneratedProgram program();
  std::string lone_statement();
  std::string lone_expression();

 private:
  // Output.
  void separate();
  void raw(std::string_view text) { out_->append(text); }
  void atom(std::string_view text);
  void name(const std::string& text) { atom(spelled(text)); }
  void keyword(std::string_view text) { atom(spelled(std::string(text))); }
  void open();
  void close();
  void end_line() { raw("\n"); }
  void fault_token();
  std::string spelled(std::string text) const;
  uint32_t hash() const { return static_cast<uint32_t>(out_->size() * 2654435761u) >> 24; }

  // Names: an existing one of the pool or, where allowed, a fresh one.
  std::string pick(std::vector<std::string>& pool, const std::string& prefix, bool fresh);
  std::string pick_object(bool fresh);
  // A global variable name never used before; it becomes readable once its
  // declaration or first assignment has been compiled.
  std::string fresh_variable() { return "g" + std::to_string(++variable_names_); }
  std::string word(int kind);
  bool action_numbers_left() const;

  // Statements.
  void statement();
  void adventure();
  void word_list();
  void synonym();
  void define_constants();
  void constant_value();
  void declarations(const char* keyword, bool variables);
  void defaults();
  void mode();
  void handler();
  void action();
  void verbs();
  void object();
  void property_clause(const char* keyword);
  void method();
  void function();
  void routine_head();
  void body(int depth);
  void define_missing_objects();

  // Hostile statements.
  void limit();
  void wrong_names();
  void odd_bytes();
  void include_directive();
  void long_tokens();
  void broken_clauses();

  // Expressions.
  void expression(int depth);
  void leaf();
  void string_literal();
  void builtin(int depth);
  void special_form(int depth);
  void call(int depth);
  void operands(int count, int depth);

  Choices& c_;
  const bool hostile_;
  std::string* out_ = nullptr;
  static inline const std::string kNoMain;  // for lone statements
  const std::string* main_ = &kNoMain;      // the main file being generated
  std::map<std::string, std::string> files_;

  std::vector<std::string> objects_;  // every object name, defined or only used
  std::set<std::string> defined_objects_;
  std::vector<std::string> actions_, functions_, variables_, properties_, constants_;
  std::vector<std::string> words_[7];
  int word_count_ = 1;  // "to"
  int synonyms_ = 0;
  int variable_names_ = 0;
  int methods_ = 0;
  int budget_ = kCleanBudget;
  std::vector<std::string> arguments_, temporaries_;
  bool in_method_ = false;
  bool included_ = false;
};

std::string Generator::spelled(std::string text) const {
  // Identifiers are lowered by the tokenizer: any letter case must do.
  if (hash() % 8 == 0)
    for (char& ch : text)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

void Generator::separate() {
  if (out_->empty()) return;
  char last = out_->back();
  if (last == '(' || last == ' ' || last == '\n' || last == '\t') return;
  raw(kSeparators[hash() % std::size(kSeparators)]);
}

void Generator::atom(std::string_view text) {
  if (hostile_ && c_.one_in(128)) {
    fault_token();
    if (c_.below(2) == 0) return;  // the fault took the atom's place
  }
  separate();
  raw(text);
}

void Generator::open() {
  if (hostile_ && c_.one_in(128)) {
    if (c_.below(2) == 0) return;  // dropped
    separate();
    raw("(");
  }
  separate();
  raw("(");
}

void Generator::close() {
  if (hostile_ && c_.one_in(96)) {
    // A missing parenthesis merges what follows into the form; a surplus one
    // usually ends the program at "Expecting EOF", so it comes rarely.
    if (c_.below(4) != 0) return;
    raw(")");
  }
  raw(")");
}

// A token where another was due.
void Generator::fault_token() {
  separate();
  switch (c_.below(8)) {
    case 0:
      raw(kNumbers[c_.below(std::size(kNumbers))]);
      break;
    case 1:
      raw("\"fault\"");
      break;
    case 2:
      raw(c_.below(4) == 0 ? ")" : "(");
      break;
    case 3:
      raw("(");
      break;
    case 4:
      raw(kMeaningful[c_.below(std::size(kMeaningful))]);
      break;
    case 5:
      raw(std::string(51 + c_.below(30), 'z'));
      break;
    case 6:
      raw(std::string("a\0b\x80\xff", 5));
      break;
    default:
      raw("\"\\");  // a string that swallows what follows
      break;
  }
}

std::string Generator::pick(std::vector<std::string>& pool, const std::string& prefix, bool fresh) {
  if (hostile_ && c_.one_in(24)) return kMeaningful[c_.below(std::size(kMeaningful))];
  uint32_t choice = c_.below(static_cast<uint32_t>(pool.size()) + (fresh ? 1 : 0));
  if (choice < pool.size()) return pool[choice];
  if (!fresh) return prefix + "1";  // an empty pool: only hostile programs get here
  pool.push_back(prefix + std::to_string(pool.size() + 1));
  return pool.back();
}

std::string Generator::pick_object(bool fresh) {
  std::string object =
      pick(objects_, "o", fresh && static_cast<int>(objects_.size()) < kCleanObjects);
  return object;
}

bool Generator::action_numbers_left() const {
  return hostile_ ||
         static_cast<int>(actions_.size() + functions_.size()) + methods_ < kCleanActionNumbers;
}

// A word of the kind: an existing one or a fresh spelling of at most six
// characters, so that its key is the whole word.
std::string Generator::word(int kind) {
  if (hostile_ && c_.one_in(4)) kind = static_cast<int>(c_.below(7));  // "Ambiguous word type"
  std::vector<std::string>& pool = words_[kind];
  bool fresh = word_count_ < kCleanWords || hostile_ || pool.empty();
  uint32_t choice = c_.below(static_cast<uint32_t>(pool.size()) + (fresh ? 1 : 0));
  if (choice < pool.size()) return pool[choice];
  ++word_count_;
  pool.push_back(kWordLetters[kind] + std::to_string(word_count_));
  return pool.back();
}

GeneratedProgram Generator::program() {
  std::string main;
  std::string part;
  out_ = &main;
  main_ = &main;
  if (!hostile_ || !c_.one_in(8)) adventure();
  int in_include = 0;  // statements still to go into the include file
  for (int i = 0; i < kMaxStatements && (i == 0 || c_.below(12) != 0); ++i) {
    if (!hostile_ && main.size() + part.size() > kCleanSourceLimit) break;
    if (!included_ && out_ == &main && c_.one_in(10)) {
      // The statements that follow go into an include file, read in place of
      // the directive.
      included_ = true;
      if (!main.empty() && main.back() != '\n') end_line();
      raw("@part.mlx\n");
      out_ = &part;
      in_include = 1 + static_cast<int>(c_.below(6));
    }
    statement();
    if (out_ == &part && --in_include == 0) {
      if (!hostile_ || c_.below(4) != 0) end_line();
      out_ = &main;
    }
  }
  if (out_ == &part) end_line();
  out_ = &main;
  if (!hostile_) define_missing_objects();

  if (hostile_ && c_.one_in(4)) {
    // End of input anywhere: inside a statement, a clause, a form, a string.
    std::string& cut = part.empty() || c_.below(2) == 0 ? main : part;
    cut.resize(c_.below(static_cast<uint32_t>(cut.size()) + 1));
  }

  GeneratedProgram result;
  result.files["game.mlx"] = std::move(main);
  if (included_) result.files["part.mlx"] = std::move(part);
  for (auto& [name, text] : files_)
    result.files[name] = std::move(text);
  result.expect.diagnostics_countable = true;
  if (!hostile_) {
    result.expect.status = 0;
    result.expect.errors = 0;
    result.expect.objects = static_cast<long>(objects_.size());
    result.expect.actions = static_cast<long>(actions_.size() + functions_.size()) + methods_;
    result.expect.variables = 6 + static_cast<long>(variables_.size());
  }
  return result;
}

std::string Generator::lone_statement() {
  std::string text;
  out_ = &text;
  statement();
  end_line();
  return text;
}

std::string Generator::lone_expression() {
  std::string text;
  out_ = &text;
  expression(0);
  return text;
}

void Generator::statement() {
  // Hostile statements are a minority: after most faults nothing more is
  // compiled (the statement level ends at "Expecting EOF"), so they come
  // seldom enough for the statements around them to reach deep.
  uint32_t kind = c_.below(12);
  if (hostile_ && c_.one_in(4)) kind = 12 + c_.below(8);
  switch (kind) {
    case 0:
      handler();
      break;
    case 1:
      word_list();
      break;
    case 2:
      synonym();
      break;
    case 3:
      define_constants();
      break;
    case 4:
      declarations("variable", true);
      break;
    case 5:
      declarations("property", false);
      break;
    case 6:
      defaults();
      break;
    case 7:
    case 8:
      action();
      break;
    case 9:
    case 10:
      object();
      break;
    case 11:
      function();
      break;
    case 12:
    case 13:
    case 14:
      limit();
      break;
    case 15:
      wrong_names();
      break;
    case 16:
      odd_bytes();
      break;
    case 17:
      include_directive();
      break;
    case 18:
      long_tokens();
      break;
    default:
      broken_clauses();
      break;
  }
  end_line();
}

// (adventure NAME VERSION)
void Generator::adventure() {
  open();
  keyword("adventure");
  name(c_.below(2) == 0 ? "lighthouse" : "the-lighthouse-at-the-end-of-the-world");
  atom(kNumbers[c_.below(std::size(kNumbers))]);
  close();
  end_line();
}

// (adjective WORD...) and the other word lists
void Generator::word_list() {
  uint32_t which = c_.below(4);
  open();
  keyword(kWordLists[which]);
  const int kinds[] = {kAdjective, kPreposition, kConjunction, kArticle};
  for (uint32_t n = c_.below(5); n > 0; --n)
    name(word(kinds[which]));
  close();
}

// (synonym WORD SYNONYM...)
void Generator::synonym() {
  open();
  keyword("synonym");
  int kind = static_cast<int>(c_.below(7));
  name(word(kind));
  for (uint32_t n = c_.below(4); n > 0; --n) {
    if (hostile_ && c_.one_in(4)) {
      name(word(kNoun));  // already a word: keeps its own number
    } else {
      name("s" + std::to_string(++synonyms_));
    }
  }
  close();
}

// (define NAME VALUE ...)
void Generator::define_constants() {
  open();
  keyword("define");
  for (uint32_t n = c_.below(4); n > 0; --n) {
    // The value is read before the name is looked up, so the name must not
    // be one that the value creates.
    std::string constant = hostile_ && c_.one_in(6) ? pick(constants_, "k", false)
                                                    : "k" + std::to_string(constants_.size() + 1);
    name(constant);
    constant_value();
    if (constant == "k" + std::to_string(constants_.size() + 1)) constants_.push_back(constant);
  }
  close();
}

// A compile-time operand: a number, a string, any symbol's value, or an
// object that is defined later.
void Generator::constant_value() {
  switch (c_.below(8)) {
    case 0:
    case 1:
      atom(kNumbers[c_.below(std::size(kNumbers))]);
      break;
    case 2:
      string_literal();
      break;
    case 3:
      if (!constants_.empty()) {
        name(pick(constants_, "k", false));
        break;
      }
      [[fallthrough]];
    case 4:
      if (!properties_.empty()) {
        name(pick(properties_, "p", false));
        break;
      }
      [[fallthrough]];
    case 5:
      if (!variables_.empty()) {
        name(pick(variables_, "g", false));
        break;
      }
      [[fallthrough]];
    case 6:
      if (!functions_.empty() || !actions_.empty()) {
        name(!functions_.empty() ? pick(functions_, "f", false) : pick(actions_, "a", false));
        break;
      }
      [[fallthrough]];
    default:
      name(pick_object(true));
      break;
  }
}

// (variable NAME...) and (property NAME...)
void Generator::declarations(const char* keyword_text, bool variables) {
  open();
  keyword(keyword_text);
  for (uint32_t n = c_.below(4); n > 0; --n) {
    if (!variables) {
      name(pick(properties_, "p", true));
    } else if (c_.one_in(16)) {
      // Enough variables for every encoding: numbers past 31 and past 255.
      for (uint32_t more = 20 + c_.below(300); more > 0; --more) {
        variables_.push_back(fresh_variable());
        name(variables_.back());
      }
    } else if (uint32_t choice = c_.below(static_cast<uint32_t>(variables_.size()) + 1);
               choice < variables_.size()) {
      name(variables_[choice]);
    } else {
      variables_.push_back(fresh_variable());
      name(variables_.back());
    }
  }
  close();
}

// (default (actor MODE) (direct-object MODE) (indirect-object MODE)...)
void Generator::defaults() {
  open();
  keyword("default");
  for (uint32_t n = c_.below(4); n > 0; --n) {
    open();
    keyword(kPhrases[c_.below(3)]);
    mode();
    close();
  }
  close();
}

void Generator::mode() {
  // One choice in four leaves the mode out.
  if (hostile_ && c_.one_in(8)) {
    keyword("sometimes");
  } else if (const size_t m = c_.below(language::kModes.size() + 1); m != 0) {
    keyword(language::kModes[m - 1]);
  }
}

// (init EXPR...) and the other handlers
void Generator::handler() {
  open();
  keyword(language::kHandlers[c_.below(language::kHandlers.size())]);
  body(0);
  close();
}

// (action NAME CLAUSE...)
void Generator::action() {
  if (!action_numbers_left()) return handler();
  open();
  keyword("action");
  name(pick(actions_, "a", true));
  for (uint32_t n = c_.below(6); n > 0; --n) {
    open();
    switch (c_.below(4)) {
      case 0:
        keyword(kPhrases[c_.below(3)]);
        mode();
        break;
      case 1:
        keyword("verb");
        verbs();
        break;
      case 2:
        keyword("preposition");
        for (uint32_t w = c_.below(3); w > 0; --w)
          name(word(kPreposition));
        break;
      default:
        keyword("code");
        body(0);
        break;
    }
    close();
  }
  close();
}

// PHRASE... where PHRASE is a verb or (VERB WORD...)
void Generator::verbs() {
  for (uint32_t n = c_.below(4); n > 0; --n) {
    if (c_.below(2) == 0) {
      name(word(kVerb));
      continue;
    }
    open();
    if (hostile_ && c_.one_in(8)) atom("5");  // "Expecting verb"
    name(word(kVerb));
    // The later words of a phrase take whatever type they get elsewhere.
    for (uint32_t w = c_.below(3); w > 0; --w)
      name(word(static_cast<int>(c_.below(7))));
    close();
  }
}

// (object NAME CLAUSE...) or (CLASS NAME CLAUSE...)
void Generator::object() {
  open();
  if (!objects_.empty() && c_.below(3) == 1) {
    name(pick_object(false));  // a class: any object, defined yet or not
  } else {
    keyword("object");
  }
  std::string object = pick_object(true);
  name(object);
  defined_objects_.insert(object);
  for (uint32_t n = c_.below(6); n > 0; --n) {
    switch (c_.below(5)) {
      case 0:
        open();
        keyword("noun");
        for (uint32_t w = c_.below(4); w > 0; --w)
          name(word(kNoun));
        close();
        break;
      case 1:
        open();
        keyword("adjective");
        for (uint32_t w = c_.below(3); w > 0; --w)
          name(word(kAdjective));
        close();
        break;
      case 2:
        property_clause("property");
        break;
      case 3:
        property_clause("class-property");
        break;
      default:
        method();
        break;
    }
  }
  close();
}

// (property PROPERTY VALUE ...), PROPERTY a name or a number
void Generator::property_clause(const char* keyword_text) {
  open();
  keyword(keyword_text);
  for (uint32_t n = c_.below(5); n > 0; --n) {
    if (c_.one_in(6)) {
      atom(std::to_string(1 + c_.below(60)));
    } else {
      name(pick(properties_, "p", true));
    }
    constant_value();
  }
  close();
}

// (method (NAME ARG... [&aux TEMP...]) EXPR...)
void Generator::method() {
  if (!action_numbers_left()) return;
  ++methods_;
  open();
  keyword("method");
  open();
  name(pick(properties_, "p", true));
  in_method_ = true;
  routine_head();
  body(0);
  in_method_ = false;
  arguments_.clear();
  temporaries_.clear();
  close();
}

// (define (NAME ARG... [&aux TEMP...]) EXPR...)
void Generator::function() {
  if (!action_numbers_left()) return handler();
  open();
  keyword("define");
  open();
  // A function is named before its body, so the body may call it.
  name(pick(functions_, "f", true));
  routine_head();
  body(0);
  arguments_.clear();
  temporaries_.clear();
  close();
}

// ARG... [&aux TEMP...] ), after the routine's name
void Generator::routine_head() {
  for (uint32_t n = c_.below(4); n > 0; --n) {
    std::string argument = "x" + std::to_string(1 + c_.below(4));
    name(argument);
    arguments_.push_back(argument);
  }
  if (c_.below(3) == 1) {
    keyword("&aux");
    for (uint32_t n = c_.below(4); n > 0; --n) {
      std::string temporary = "y" + std::to_string(1 + c_.below(4));
      name(temporary);
      temporaries_.push_back(temporary);
    }
  }
  close();
}

void Generator::body(int depth) {
  for (uint32_t n = c_.below(5); n > 0; --n)
    expression(depth);
}

// Every object that was only used is defined at the end, so a clean program
// has no undefined objects.
void Generator::define_missing_objects() {
  for (const std::string& object : objects_) {
    if (defined_objects_.count(object)) continue;
    raw("(object " + object + ")\n");
  }
}

// ---- hostile statements -------------------------------------------------

// Every limit reached and passed.
void Generator::limit() {
  auto line_break = [&](int i) {
    if (i % 12 == 11) end_line();
  };
  switch (c_.below(10)) {
    case 9: {  // variables: more than the image's 16-bit offsets can reach
      int n = 32740 + static_cast<int>(c_.below(24));
      raw("(variable");
      for (int i = 0; i < n; ++i) {
        raw(" lv" + std::to_string(i));
        line_break(i);
      }
      raw(")\n");
      break;
    }
    case 0: {  // objects: 500 numbers
      int n = 490 + static_cast<int>(c_.below(16));
      for (int i = 0; i < n; ++i)
        raw("(object q" + std::to_string(i) + ")\n");
      break;
    }
    case 1: {  // action numbers: actions, functions and methods share 200
      int n = 190 + static_cast<int>(c_.below(16));
      uint32_t kind = c_.below(3);
      if (kind == 2) raw("(object methods");
      for (int i = 0; i < n; ++i) {
        std::string number = std::to_string(i);
        raw(kind == 0   ? "(action b" + number + ")\n"
            : kind == 1 ? "(define (h" + number + "))\n"
                        : " (method (mm" + number + "))\n");
      }
      if (kind == 2) raw(")\n");
      break;
    }
    case 2: {  // words: 500 numbers, then synonyms only
      int n = 490 + static_cast<int>(c_.below(16));
      raw("(object words (noun");
      for (int i = 0; i < n; ++i) {
        raw(" w" + std::to_string(i));
        line_break(i);
      }
      raw(")) (synonym w1 syn1 syn2)\n");
      break;
    }
    case 3: {  // properties: 50 pairs per object, inherited ones included
      int inherited = 20 + static_cast<int>(c_.below(20));
      int own = 20 + static_cast<int>(c_.below(20));
      raw("(object base (property");
      for (int i = 0; i < inherited; ++i)
        raw(" ip" + std::to_string(i) + " " + std::to_string(i));
      raw("))\n(base derived (property");
      for (int i = 0; i < own; ++i)
        raw(" op" + std::to_string(i) + " " + std::to_string(i));
      raw(") (class-property kp 1) (method (mp) 1))\n");
      break;
    }
    case 4: {  // code space: "insufficient code space" for every byte past the end
      int n = 16360 + static_cast<int>(c_.below(48));
      raw("(init");
      for (int i = 0; i < n; ++i) {
        raw(" 1");
        if (i % 40 == 39) end_line();
      }
      raw("\n (if 1 2 3) (cond (1 2) (3)) (and 1 2) (or 1 2) (while 1 2))\n(define (late) 1)\n");
      break;
    }
    case 5: {  // data space: 208 bytes per object of 50 properties
      int n = 74 + static_cast<int>(c_.below(8));
      for (int i = 0; i < n; ++i) {
        raw("(object d" + std::to_string(i) + " (property");
        for (int p = 0; p < 50; ++p)
          raw(" dp" + std::to_string(p) + " 1");
        raw("))\n");
      }
      raw("(object tail (noun");
      for (int i = 0; i < 40; ++i)
        raw(" tn" + std::to_string(i));
      raw("))\n");
      break;
    }
    case 6: {  // text: past 65535 units
      if (c_.below(2) == 0) {
        int n = 65530 + static_cast<int>(c_.below(12));
        raw("(object texts (property");
        for (int i = 0; i < n; ++i) {
          raw(" 1 \"\"");
          line_break(i);
        }
        raw("))\n");
      } else {
        raw("(define long \"");
        int lines = 4090 + static_cast<int>(c_.below(12));
        for (int i = 0; i < lines; ++i)
          raw(std::string(63, 'x') + "\n");
        raw("\")\n");
      }
      break;
    }
    case 7: {  // nesting: "Expression nested too deeply" at the 1001st level
      int depth = 990 + static_cast<int>(c_.below(20));
      const char* forms[] = {"(not ", "(progn ", "(if ", "(", "(cond (", "(setq v "};
      const char* form = forms[c_.below(std::size(forms))];
      raw("(init ");
      for (int i = 0; i < depth; ++i) {
        raw(form);
        if (i % 30 == 29) end_line();
      }
      raw("1");
      for (int i = 0; i < depth; ++i) {
        raw(std::string_view(form) == "(cond (" ? "))" : ")");
        if (i % 60 == 59) end_line();
      }
      raw(")\n");
      break;
    }
    default: {  // counts and indexes above 255
      int n = 250 + static_cast<int>(c_.below(10));
      std::string names;
      for (int i = 0; i < n; ++i) {
        names += " z" + std::to_string(i);
        if (i % 20 == 19) names += "\n";
      }
      raw("(define (many" + names + " &aux" + names + ") z0 (send z0 z1" + names + "))\n");
      raw("(init (many" + names + "))\n");
      break;
    }
  }
}

// Names of the wrong kind, and keywords as names.
void Generator::wrong_names() {
  static const char* const kCases[] = {
      "(object init (noun init))",
      "(define t 1 nil 2)",
      "(variable t nil $actor)",
      "(action print (code (print 1)))",
      "(property $actor print)",
      "(define (o1) 1) (object o1)",
      "(object f2) (define (f2) f2)",
      "(variable g9) (object g9 (method (g9 x) (send-super g9 x)))",
      "(object self (method (m self) (send-super m self)))",
      "(init (setq q1 q1) (setq t 1) (setq nil 2) (setq 5 6) (setq))",
      "(init (send-super m 1) (send) (send 1))",
      "(define x x) (define x 1)",
      "(object c1 (property p 1)) (c1 c2 (property p 2)) (c2 c3) (c9 c4)",
      "(define (f a a &aux a b &aux) a b &aux)",
      "(action object (verb object) (code (object)))",
      "(adventure) (adventure 5 5) (adventure x y)",
      "(define (f3 &aux) (setq f3 1))",
      "(object o5 (method (m) (send-super m)) (method (m) (send-super m 1 2)))",
  };
  raw(kCases[c_.below(std::size(kCases))]);
}

// NUL, lone carriage returns, Ctrl-Z, bytes from 128 up, inside atoms,
// strings and comments.
void Generator::odd_bytes() {
  static const std::string_view kCases[] = {
      std::string_view("(adjective a\0b \0)", 17),
      "(adjective \x80\xff \xfe\x81)",
      "(define s \"\x80\xff\x01\x1f\")",
      "(adjective red\rblue)",
      "(init 1 \r 2)\r\r",
      "(adjective x\x1a y)",
      "(define s \"abc\x1a def\")",
      "; comment \x1a (bogus)",
      "(init \"\\\x1a\")",
      "(adjective \x7f \x1b \x01)",
  };
  raw(kCases[c_.below(std::size(kCases))]);
}

// Include directives that loop, are missing, end a file, or sit in a string.
void Generator::include_directive() {
  if (!out_->empty() && out_->back() != '\n') end_line();
  switch (c_.below(6)) {
    case 0:
      // The file includes itself: what comes before the directive is read
      // sixteen times, so only a short start is worth it.
      raw(main_->size() < 4000 ? "@game.mlx\n" : "@missing.mlx\n");
      break;
    case 1:
      raw("@missing.mlx\n");
      break;
    case 2:
      raw("@loop1\n");
      files_["loop1"] = "(adjective l1)\n@loop2\n";
      files_["loop2"] = "@loop1\n";
      break;
    case 3:
      raw("@nested\n");
      files_["nested"] = "(adjective n0)\n@nested-2\n(adjective n1";  // no final newline
      files_["nested-2"] = "(init (print \"inner\"))";
      break;
    case 4:
      raw("(define s \"before\n@strings\nafter\")");
      files_["strings"] = "inside \" the string";
      break;
    default:
      raw("@empty");  // the last line has no newline: the whole rest is the name
      files_["empty"] = "";
      break;
  }
}

// Atoms and strings longer than anything else has.
void Generator::long_tokens() {
  uint32_t length = 40 + c_.below(200);
  switch (c_.below(3)) {
    case 0:
      raw("(adjective " + std::string(length, 'l') + " " + std::string(length, 'm') + ")");
      break;
    case 1:
      raw("(init " + std::string(length, '9') + " -" + std::string(length, '0') + "5)");
      break;
    default:
      raw("(define s \"" + std::string(length * 10, 's') + "\")");
      break;
  }
}

// Clauses and statements that are not there: unknown keywords, bad modes,
// missing names, stray tokens at the top level.
void Generator::broken_clauses() {
  static const char* const kCases[] = {
      "(action x (bogus 1) (actor maybe) (verb (5 x)) (direct-object required extra))",
      "(default (verb required) (actor sometimes) 5)",
      "(object y (colour red) (noun 5) (property 5) (method m))",
      "(bogus 1 2)",
      "(5)",
      "()",
      "(init (cond 1 (2)) (if) (if 1) (if 1 2 3 4) (return 1 2) (while) (progn 1 2 3))",
      "(init () (()) ((1)) (+) (+ 1) (+ 1 2 3) (terpri 1) (not))",
      "(action (verb x))",
      "(define (5 6) 7)",
      "(object)",
      "(synonym) (synonym 5) (adjective 5)",
  };
  raw(kCases[c_.below(std::size(kCases))]);
  if (c_.one_in(16)) raw("\n) \"stray\" (adjective after-the-end)");  // "Expecting EOF"
}

// ---- expressions ----------------------------------------------------------

void Generator::expression(int depth) {
  // Leaves count too: a clean program's code must stay inside its space.
  if (!hostile_) --budget_;
  if (budget_ <= 0 || depth >= kMaxDepth) return leaf();
  switch (c_.below(8)) {
    case 0:
    case 1:
    case 2:
      leaf();
      break;
    case 3:
    case 4:
      builtin(depth);
      break;
    case 5:
    case 6:
      special_form(depth);
      break;
    default:
      call(depth);
      break;
  }
}

void Generator::leaf() {
  switch (c_.below(12)) {
    case 0:
    case 1:
      atom(kNumbers[c_.below(std::size(kNumbers))]);
      return;
    case 2:
      return string_literal();
    case 3:
      return keyword(c_.below(2) == 0 ? "t" : "nil");
    case 4:
      if (!arguments_.empty()) return name(arguments_[c_.below(arguments_.size())]);
      break;
    case 5:
      if (!temporaries_.empty()) return name(temporaries_[c_.below(temporaries_.size())]);
      break;
    case 6: {
      const auto& predefined = language::kPredefinedVariables;
      if (variables_.empty() || c_.below(2) == 0)
        return name(std::string(predefined[c_.below(predefined.size())]));
      return name(pick(variables_, "g", false));
    }
    case 7:
      if (!constants_.empty()) return name(pick(constants_, "k", false));
      break;
    case 8:
      return name(pick_object(true));
    case 9:
      if (!properties_.empty()) return name(pick(properties_, "p", false));
      break;
    case 10:
      if (!functions_.empty()) return name(pick(functions_, "f", false));
      if (!actions_.empty()) return name(pick(actions_, "a", false));
      break;
    default:
      if (in_method_) return name("self");
      break;
  }
  atom(kNumbers[c_.below(std::size(kNumbers))]);
}

// Text with runs of whitespace, line breaks, escapes and punctuation.
void Generator::string_literal() {
  static const char* const kPieces[] = {"word", "  ", "\n   ", "\\n", "\\t", "\\\"",
                                        "\\\\", ";",  "()",    "\\q", "\t",  "It's"};
  separate();
  raw("\"");
  for (uint32_t n = c_.below(6); n > 0; --n)
    raw(kPieces[c_.below(std::size(kPieces))]);
  raw("\"");
}

void Generator::operands(int count, int depth) {
  if (hostile_ && c_.one_in(12)) count += c_.below(2) == 0 ? -1 : 1;  // too few, too many
  for (int i = 0; i < count; ++i)
    expression(depth + 1);
}

// (BUILTIN OPERAND...)
void Generator::builtin(int depth) {
  const language::BuiltIn& b = language::kBuiltIns[c_.below(language::kBuiltIns.size())];
  open();
  keyword(b.name);
  operands(b.operand_count, depth);
  close();
}

void Generator::special_form(int depth) {
  open();
  switch (c_.below(10)) {
    case 0:  // (cond (TEST EXPR...) ...)
      keyword("cond");
      for (uint32_t n = c_.below(4); n > 0; --n) {
        open();
        expression(depth + 1);
        body(depth + 1);
        close();
      }
      break;
    case 1:
    case 2:  // (and EXPR...) (or EXPR...)
      keyword(c_.below(2) == 0 ? "and" : "or");
      body(depth + 1);
      break;
    case 3:  // (if TEST THEN [ELSE])
      keyword("if");
      operands(c_.below(2) == 0 ? 2 : 3, depth);
      break;
    case 4:  // (while TEST EXPR...)
      keyword("while");
      expression(depth + 1);
      body(depth + 1);
      break;
    case 5:  // (progn EXPR...)
      keyword("progn");
      body(depth + 1);
      break;
    case 6: {  // (setq NAME VALUE)
      keyword("setq");
      std::string target;
      bool fresh = false;
      switch (c_.below(4)) {
        case 1:
          target = "$dobject";
          break;
        case 2:
          if (!arguments_.empty()) {
            target = arguments_[c_.below(arguments_.size())];
            break;
          }
          [[fallthrough]];
        case 3:
          if (!temporaries_.empty()) {
            target = temporaries_[c_.below(temporaries_.size())];
            break;
          }
          [[fallthrough]];
        default:
          // A global named for the first time becomes a new variable; the
          // value is compiled before the target, so it cannot use the name.
          fresh = variables_.empty() || c_.below(2) == 0;
          target = fresh ? fresh_variable() : pick(variables_, "g", false);
          break;
      }
      name(target);
      expression(depth + 1);
      if (fresh) variables_.push_back(target);
      break;
    }
    case 7:  // (return [VALUE])
      keyword("return");
      if (c_.below(2) == 1) expression(depth + 1);
      break;
    case 8:  // (send OBJECT MESSAGE ARG...)
      keyword("send");
      expression(depth + 1);
      if (!properties_.empty() && c_.below(2) == 0) {
        name(pick(properties_, "p", false));
      } else {
        expression(depth + 1);
      }
      body(depth + 1);
      break;
    default:  // (send-super MESSAGE ARG...), in methods only
      if (!in_method_ && !hostile_) {
        keyword("progn");
        break;
      }
      keyword("send-super");
      expression(depth + 1);
      body(depth + 1);
      break;
  }
  close();
}

// (FUNCTION ARG...): a function, or any expression in its place.
void Generator::call(int depth) {
  open();
  switch (c_.below(4)) {
    case 0:
    case 1:
      if (!functions_.empty()) {
        name(pick(functions_, "f", false));
        break;
      }
      [[fallthrough]];
    case 2:
      expression(depth + 1);
      break;
    default:
      open();
      keyword("getp");
      operands(2, depth + 1);
      close();
      break;
  }
  body(depth + 1);
  close();
}

}  // namespace

GeneratedProgram generate_program(Choices& choices) {
  bool hostile = choices.below(2) == 1;
  return Generator(choices, hostile).program();
}

std::string generate_statement(Choices& choices) {
  return Generator(choices, true).lone_statement();
}

std::string generate_expression(Choices& choices) {
  return Generator(choices, true).lone_expression();
}

}  // namespace morlix::fuzz
