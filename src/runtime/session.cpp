#include "runtime/session.h"

#include <algorithm>
#include <random>

#include "datafile/reader.h"
#include "runtime/parser.h"

namespace morlix::runtime {

namespace {

// The predefined variables, in the variable table's order.
enum : uint16_t {
  // These six run from 1 without a gap and end with kOcount. run() relies on that: it treats the
  // first kOcount variables as the interpreter's own when it looks for changes.
  kActor = 1,
  kAction = 2,
  kDobject = 3,
  kNdobjects = 4,
  kIobject = 5,
  kOcount = 6
};

// What the error handler leaves in $ocount to have a command whose unknown
// words make a noun phrase carried out, that phrase naming nothing.
constexpr int16_t kCarryOut = -4;

uint64_t mix_seed(uint64_t seed) {  // splitmix64: nearby seeds give unrelated sequences
  uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Blank text gives an empty string. Otherwise both searches find a character, so the length is at
// least 1: " a b " has b = 1 and e = 3, which makes three characters.
std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

// Writing under a name already in use replaces the bytes kept there.
bool MemoryStorage::write(const std::string& name, std::span<const uint8_t> bytes, std::string&) {
  files[name].assign(bytes.begin(), bytes.end());
  return true;
}

std::optional<std::vector<uint8_t>> MemoryStorage::read(const std::string& name,
                                                        std::string& error) {
  auto it = files.find(name);
  if (it == files.end()) {
    error = "there is no saved game of that name";
    return std::nullopt;
  }
  return it->second;
}

// The machine is built on *game_ and output_, so the class must declare both before machine_:
// members are initialised in the order of declaration, not in the order written here.
Session::Session(std::shared_ptr<const Game> game, SessionOptions options)
    : game_(std::move(game)), options_(options), output_(options.width), machine_(*game_, output_) {
  machine_.set_fixed_seed(options_.seed.has_value());
  if (options_.seed) {
    machine_.set_random_state(mix_seed(*options_.seed));
  } else {
    // Two draws of 32 bits fill the two halves of the 64-bit seed.
    std::random_device device;
    machine_.set_random_state(mix_seed((uint64_t(device()) << 32) | device()));
  }
  // The machine is given the address of command_, so later commands are assigned into this same
  // member.
  machine_.set_command(&command_);
  if (options_.trace) machine_.set_tracer(this);
}

// The tracer is set only when options_.trace holds a function, so it is called here unchecked. The
// depth must be at least 1, as the subtraction is unsigned: depth 1 gives no indent, depth 3 four
// spaces.
void Session::entered(uint16_t code, uint32_t depth) {
  options_.trace(std::string(2 * (depth - 1), ' ') + place(code, code));
}

void Session::start() {
  budget_ = options_.instruction_budget;
  run_init();
  output_.end_turn();
}

// Without an init handler the step list stays empty and run() goes straight on to waiting for a
// command. The callers set budget_ first.
void Session::run_init() {
  command_ = Command{};
  steps_.clear();
  if (game_->handlers[0]) steps_.push_back({StepKind::kHandler, game_->handlers[0], 0, -1});
  step_ = 0;
  group_ = -1;
  run();
}

std::string Session::take_output() {
  return output_.take();
}

std::optional<int16_t> Session::property(int object, int property) const {
  int16_t v = 0;
  if (!machine_.get_property(object, property, v)) return std::nullopt;
  return v;
}

void Session::feed(std::string_view text) {
  // One budget for the whole line, however many commands it holds.
  budget_ = options_.instruction_budget;
  output_.input_ended();
  std::string line = trim(cut_line(text));
  if (waiting_ == Waiting::kYesOrNo || waiting_ == Waiting::kSaveName ||
      waiting_ == Waiting::kRestoreName) {
    answer(line);
    run();
    if (waiting_ == Waiting::kCommand || waiting_ == Waiting::kFinished) output_.end_turn();
    return;
  }
  if (lower(line) == kUndoCommand) {
    undo();
    output_.end_turn();
    return;
  }
  if (waiting_ == Waiting::kFinished) {
    output_.print("[The game has ended. Type \"undo\" to take back the last command.]\n");
    output_.end_turn();
    return;
  }
  std::vector<std::string> words = split_words(line);
  if (std::none_of(words.begin(), words.end(), [](const std::string& w) { return w != ","; })) {
    question_ = Question{};
    interpreter_error(ParseError::kEmpty);
    output_.end_turn();
    return;
  }
  // A line that does not begin like a command answers the question asked.
  if (question_ && !starts_command(*game_, line)) line = answered(*game_, question_, line);
  question_ = Question{};
  // Several commands on one line run one after the other, each its own
  // turn and its own step for undo, until one cannot be carried out or the
  // game asks a question.
  bool first = true;
  for (const std::string& piece : split_commands(*game_, line)) {
    std::string command = trim(piece);
    // A command without words (blanks, commas, sentence marks) does nothing.
    std::vector<std::string> w = split_words(command);
    if (std::none_of(w.begin(), w.end(), [](const std::string& x) { return x != ","; })) continue;
    if (!first &&
        (waiting_ != Waiting::kCommand || command_.error != ParseError::kNone || question_))
      break;
    first = false;
    output_.input_ended();
    run_command(command);
  }
  // Words, but no command among them ("then", "then,,,"): as an empty line.
  if (first) interpreter_error(ParseError::kEmpty);
  output_.end_turn();
}

// One command of a line: the interpreter's own (undo, again, oops), or the
// game's.
void Session::run_command(std::string command) {
  if (lower(command) == kUndoCommand) {
    undo();
    return;
  }
  std::vector<std::string> words = split_words(command);
  if (words.size() == 1 && is_again(*game_, words[0])) {
    if (last_command_.empty()) return interpreter_error(ParseError::kNoAgain);
    command = last_command_;
  } else if (!words.empty() && is_oops(*game_, words[0])) {
    if (oops_command_.empty() || words.size() < 2) return interpreter_error(ParseError::kNoOops);
    std::string with;
    for (size_t k = 1; k < words.size(); ++k)
      if (words[k] != ",") with += (with.empty() ? "" : " ") + words[k];
    command = corrected(oops_command_, oops_position_, with);
  }
  last_command_ = command;
  push_undo(command);
  begin_command(command);
  run();
}

// A message of the interpreter's own kind (an empty line, nothing to repeat
// or correct): through the game's error handler, like a command the parser
// could not read.
void Session::interpreter_error(ParseError error) {
  command_ = Command{};
  command_.error = error;
  command_text_.clear();
  steps_.clear();
  step_ = 0;
  group_ = -1;
  in_command_ = true;
  begin_error();
  run();
}

// What a finished command leaves for the next line: the question it asked,
// the unknown word oops may correct, and what the pronouns stand for.
void Session::command_ended() {
  in_command_ = false;
  oops_command_.clear();
  // A command carried out with its unknown words may still be corrected.
  if (command_.error == ParseError::kUnknownWord || command_.unknown) {
    oops_command_ = command_text_;
    oops_position_ = command_.error_position;
  }
  if (command_.error == ParseError::kNoAction && command_.missing &&
      machine_.variable(kOcount) == -1) {
    question_ = missing_question(*game_, command_, command_text_);
  } else if (command_.error == ParseError::kNone) {
    int16_t asks = machine_.variable(kOcount);
    size_t in_hand = group_ >= 1 ? size_t(group_ - 1) : 0;
    if (asks == -1 && in_hand < command_.direct.size())
      question_ = which_question(command_.direct[in_hand], command_text_);
    else if (asks == -2 && command_.has_indirect)
      question_ = which_question(command_.indirect, command_text_);
    else if (asks == -3 && command_.has_actor)
      question_ = which_question(command_.actor, command_text_);
  }
  if (acted_.empty() && !acted_indirect_) return;
  // What the pronouns stand for: a person says which one fits by having it
  // among its nouns; `it` is the last other thing acted on, `them` all the
  // things of a command about several.
  auto has_noun = [&](uint16_t object, const char* spelling) {
    uint16_t w = game_->lookup(spelling);
    const GameObject* o = game_->object(object);
    return w && o && std::find(o->nouns.begin(), o->nouns.end(), w) != o->nouns.end();
  };
  std::vector<uint16_t> all = acted_;
  if (acted_indirect_) all.push_back(acted_indirect_);
  for (uint16_t o : all) {
    if (has_noun(o, "him"))
      pronouns_.him = o;
    else if (has_noun(o, "her"))
      pronouns_.her = o;
    else if (has_noun(o, "them"))
      pronouns_.them = {o};
    else
      pronouns_.it = o;
  }
  if (acted_.size() > 1) pronouns_.them = acted_;
}

// With a depth of 32 the list can hold 33 entries while a command runs. run() trims it at its end
// but not when it returns early at (exit), so the size is checked here as well.
void Session::push_undo(const std::string& command) {
  if (options_.undo_depth == 0) return;
  // One more than the depth while a command runs: the oldest goes only once
  // the new one is known to be kept.
  if (undo_.size() > options_.undo_depth) undo_.erase(undo_.begin());
  undo_.push_back({machine_.state(), machine_.random_state(), command});
}

bool Session::undo() {
  machine_.reset();
  steps_.clear();
  step_ = 0;
  if (undo_.empty()) {
    if (waiting_ != Waiting::kFinished) waiting_ = Waiting::kCommand;
    output_.print("[Nothing to undo.]\n");
    return false;
  }
  Snapshot s = std::move(undo_.back());
  undo_.pop_back();
  machine_.state() = std::move(s.state);
  machine_.set_random_state(s.random_state);
  waiting_ = Waiting::kCommand;
  command_ = Command{};
  in_command_ = false;
  question_ = Question{};
  output_.print("[Undone: " + s.command + "]\n");
  return true;
}

// The name "restart" matters: run() keeps a snapshot of that name even when the state ends up
// unchanged. With a seed the random sequence begins again; without one it runs on from where it
// was.
void Session::restart() {
  push_undo("restart");
  budget_ = options_.instruction_budget;
  machine_.reset();
  machine_.state() = game_->initial_state;
  if (options_.seed) machine_.set_random_state(mix_seed(*options_.seed));
  waiting_ = Waiting::kCommand;
  run_init();
}

void Session::begin_command(std::string_view line) {
  command_ = parse_command(*game_, line, pronouns_);
  command_text_ = std::string(line);
  in_command_ = true;
  acted_.clear();
  acted_indirect_ = 0;
  steps_.clear();
  step_ = 0;
  group_ = -1;
  if (command_.error != ParseError::kNone) {
    begin_error();
    return;
  }
  begin_steps();
}

// The turn cycle's steps for the command parsed, and the variables they see.
void Session::begin_steps() {
  steps_.clear();
  step_ = 0;
  group_ = -1;
  machine_.set_variable(kActor, int16_t(command_.has_actor ? command_.actor.object : 0));
  machine_.set_variable(kAction, int16_t(command_.action));
  machine_.set_variable(kDobject, int16_t(command_.direct.empty() ? 0 : command_.direct[0].object));
  machine_.set_variable(kNdobjects, int16_t(command_.direct.size()));
  machine_.set_variable(kIobject, int16_t(command_.has_indirect ? command_.indirect.object : 0));
  machine_.set_variable(kOcount, 0);
  const auto& h = game_->handlers;
  if (h[1]) steps_.push_back({StepKind::kHandler, h[1], 0, -1});
  int groups = std::max<int>(1, int(command_.direct.size()));
  for (int g = 0; g < groups; ++g) {
    int object = command_.direct.empty() ? -1 : g;
    if (h[2]) steps_.push_back({StepKind::kHandler, h[2], g + 1, object});
    steps_.push_back({StepKind::kAction, 0, g + 1, object});
    if (h[3]) steps_.push_back({StepKind::kHandler, h[3], g + 1, object});
  }
}

void Session::begin_error() {
  machine_.set_variable(kActor, int16_t(command_.has_actor ? command_.actor.object : 0));
  machine_.set_variable(kAction, int16_t(command_.action));
  machine_.set_variable(kDobject, int16_t(-command_.error_position));
  machine_.set_variable(kNdobjects, 0);
  // Unknown words that make the indirect object are told apart from those
  // of the direct one: the handler knows which part lacks a word.
  bool unknown_indirect =
      command_.error == ParseError::kUnknownWord && command_.unknown == PHRASE_IOBJECT;
  machine_.set_variable(kIobject, int16_t(unknown_indirect ? -command_.error_position : 0));
  machine_.set_variable(kOcount, int16_t(command_.error));
  // The handler's (chain) goes on to the interpreter's own message; its
  // return ends the command.
  if (game_->handlers[4]) steps_.push_back({StepKind::kHandler, game_->handlers[4], 0, -1});
  steps_.push_back({StepKind::kDefaultMessage, 0, 0, -1});
}

void Session::default_message() {
  const std::string* w = command_.word(command_.error_position);
  std::string word = w ? *w : std::string();
  std::string text;
  switch (command_.error) {
    case ParseError::kUnknownWord:
      if (carries_out_unknown()) return;
      text = "I don't know the word \"" + word + "\".";
      break;
    case ParseError::kNoVerb:
      text = "\"" + word + "\" is not a verb I know.";
      break;
    case ParseError::kNotUnderstood:
      text = w ? "I don't understand that sentence after \"" + word + "\"."
               : "I don't understand that sentence.";
      break;
    case ParseError::kNoAction:
      // A game that asks for the missing object gets the question.
      if (command_.missing && machine_.variable(kOcount) == -1)
        text = missing_question_text(*game_, command_);
      else
        text = "I don't know how to \"" + word + "\" like that.";
      break;
    case ParseError::kNoObject: {
      const NounPhrase* p = nullptr;
      if (command_.has_actor && command_.actor.position == command_.error_position)
        p = &command_.actor;
      for (const NounPhrase& d : command_.direct)
        if (d.position == command_.error_position) p = &d;
      if (command_.has_indirect && command_.indirect.position == command_.error_position)
        p = &command_.indirect;
      std::string phrase;
      for (int i = p ? p->start : command_.error_position; i <= command_.error_position; ++i) {
        const std::string* x = command_.word(i);
        if (!x) continue;
        uint8_t type = game_->word_type(game_->lookup(*x));
        if (type == WT_ARTICLE) continue;
        if (!phrase.empty()) phrase += ' ';
        phrase += *x;
      }
      const std::string* last = command_.word(command_.error_position);
      if (p && p->noun == 0 && p->pronoun < 0 && last && *last != "one" && *last != "ones")
        phrase += " thing";  // adjectives alone: "I don't see any green thing."
      text = "I don't see any " + phrase + ".";
      break;
    }
    case ParseError::kEmpty:
      text = "I beg your pardon?";
      break;
    case ParseError::kPronoun:
      text = "I'm not sure what \"" + word + "\" refers to.";
      break;
    case ParseError::kNoAgain:
      text = "You can hardly repeat that.";
      break;
    case ParseError::kNoOops:
      text = "Sorry, that can't be corrected.";
      break;
    case ParseError::kNone:
      return;
  }
  output_.fresh_line();
  output_.print(text + "\n");
}

// Turns the reply into the value the waiting routine receives: -1 for yes or success, 0 for no,
// failure or an empty name. The caller must call run() afterwards to go on.
bool Session::answer(std::string_view line) {
  Waiting was = waiting_;
  waiting_ = Waiting::kCommand;
  std::string text = trim(line);
  int16_t value = 0;
  if (was == Waiting::kYesOrNo) {
    std::string a = lower(text);
    value = (a == "y" || a == "yes") ? -1 : 0;
  } else if (text.empty()) {
    value = 0;
  } else {
    Storage* storage = options_.storage;
    std::string error;
    if (!storage) {
      output_.print("[This interpreter has nowhere to keep saved games.]\n");
    } else if (was == Waiting::kSaveName) {
      std::vector<uint8_t> bytes = encode_save(*game_, machine_.state(), machine_.random_state());
      if (storage->write(text, bytes, error))
        value = -1;
      else
        output_.print("[Can't save to " + text + ": " + error + ".]\n");
    } else {
      std::optional<std::vector<uint8_t>> bytes = storage->read(text, error);
      if (bytes) {
        // The state is replaced only once the whole file has been accepted, so a refused file
        // leaves the game as it was.
        DecodedSave d = decode_save(*game_, *bytes);
        if (d.error.empty()) {
          machine_.state() = std::move(d.state);
          machine_.set_random_state(d.random_state);
          value = -1;
        } else {
          error = d.error;
        }
      }
      if (!value) output_.print("[Can't restore " + text + ": " + error + ".]\n");
    }
  }
  machine_.resume_with(value);
  return true;
}

bool Session::carries_out_unknown() const {
  return command_.error == ParseError::kUnknownWord && command_.unknown &&
         machine_.variable(kOcount) == kCarryOut;
}

std::string Session::place(uint16_t routine, uint16_t offset) const {
  if (options_.symbols) {
    std::string s = options_.symbols->describe(routine, offset);
    if (!s.empty()) return s;
  }
  // With a routine of 0 the label is looked up by the offset instead.
  std::string label = game_->routine_at(routine ? routine : offset);
  return format("%s at code offset %u", label.c_str(), unsigned(offset));
}

void Session::report(const RuntimeError& e) {
  if (errors_.size() >= kMaxErrors) errors_.erase(errors_.begin());
  errors_.push_back(e);
  output_.fresh_line();
  output_.print_notice("[Run-time error in " + place(e.routine, e.offset) + ": " + e.message +
                       "]\n");
}

void Session::run() {
  int& group = group_;
  while (step_ < steps_.size()) {
    const Step step = steps_[step_];
    if (!machine_.running()) {
      if (step.group != group) {
        group = step.group;
        if (step.object >= 0) {
          machine_.set_variable(kDobject, int16_t(command_.direct[size_t(step.object)].object));
          machine_.set_variable(kOcount, int16_t(step.object + 1));
        }
      }
      uint16_t code = step.code;
      if (step.kind == StepKind::kDefaultMessage) {
        default_message();
        ++step_;
        continue;
      }
      if (step.kind == StepKind::kAction) {
        // The action named by $action when its step comes: before may
        // have changed it.
        const GameAction* a = game_->action(machine_.variable(kAction));
        code = a ? a->code : 0;
        if (int16_t d = machine_.variable(kDobject); d > 0 && game_->object(d))
          acted_.push_back(uint16_t(d));
        if (int16_t i = machine_.variable(kIobject); i > 0 && game_->object(i))
          acted_indirect_ = uint16_t(i);
      }
      if (code == 0 || code >= game_->code_size) {
        ++step_;
        continue;
      }
      machine_.start(code);
    }
    Stop stop = machine_.run(budget_);
    switch (stop) {
      case Stop::kReturned:
        // The error handler's return means it said all there is to say.
        if (step.kind == StepKind::kHandler && step_ + 1 < steps_.size() &&
            steps_[step_ + 1].kind == StepKind::kDefaultMessage)
          step_ = steps_.size();
        else
          ++step_;
        break;
      case Stop::kChain:
        machine_.reset();
        ++step_;
        break;
      case Stop::kFinish:
        machine_.reset();
        while (step_ < steps_.size() && steps_[step_].group == step.group)
          ++step_;
        break;
      case Stop::kAbort:
        machine_.reset();
        step_ = steps_.size();
        break;
      case Stop::kExit:
        in_command_ = false;
        machine_.reset();
        steps_.clear();
        step_ = 0;
        output_.fresh_line();
        waiting_ = Waiting::kFinished;
        return;
      case Stop::kRestart:
        machine_.reset();
        machine_.state() = game_->initial_state;
        if (options_.seed) machine_.set_random_state(mix_seed(*options_.seed));
        command_ = Command{};
        in_command_ = false;
        steps_.clear();
        if (game_->handlers[0]) steps_.push_back({StepKind::kHandler, game_->handlers[0], 0, -1});
        step_ = 0;
        group = -1;
        break;
      case Stop::kYesOrNo:
        waiting_ = Waiting::kYesOrNo;
        return;
      case Stop::kSave:
        waiting_ = Waiting::kSaveName;
        return;
      case Stop::kRestore:
        waiting_ = Waiting::kRestoreName;
        return;
      case Stop::kError:
        report(machine_.error());
        machine_.reset();
        step_ = steps_.size();
        break;
    }
  }
  if (in_command_ && carries_out_unknown()) {
    // The error handler had the command carried out: its turn starts now.
    command_.error = ParseError::kNone;
    begin_steps();
    run();
    return;
  }
  steps_.clear();
  step_ = 0;
  waiting_ = Waiting::kCommand;
  if (in_command_) command_ended();
  // A command that changed nothing but the variables the interpreter sets
  // for every command leaves nothing to undo.
  if (!undo_.empty() && undo_.back().command != "restart") {
    const std::vector<uint8_t>& before = undo_.back().state;
    const std::vector<uint8_t>& now = machine_.state();
    size_t own = std::min<size_t>(
        game_->variables_at + 2u * std::min<uint16_t>(kOcount, game_->variable_count), now.size());
    if (std::equal(before.begin() + long(own), before.end(), now.begin() + long(own)) &&
        std::equal(before.begin(), before.begin() + long(game_->variables_at), now.begin()))
      undo_.pop_back();
  }
  if (undo_.size() > options_.undo_depth) undo_.erase(undo_.begin());
}

}  // namespace morlix::runtime
