// Playing a game: the one interface through which the terminal program, the
// author's command, the browser playground and the tests run a loaded game.
//
// A session never blocks and never calls back for input. It runs until the
// game needs a line (a command, a yes-or-no answer, a file name for save or
// restore) and then returns; feed() gives it that line and it runs on. The
// text the game printed meanwhile waits in take_output(). So the same code
// drives a terminal loop, a Web Worker answering messages, and a test that
// checks the output of every command.
//
//   LoadResult loaded = load_game(bytes);      // refused files say why
//   Session session(loaded.game, {.seed = 7});
//   session.start();                           // runs init
//   while (session.waiting() != Waiting::kFinished) {
//     show(session.take_output());
//     session.feed(read_line());
//   }
//
// What each instruction and the turn cycle mean is written down in
// docs/runtime.md; this header says how to drive them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/command.h"
#include "runtime/dialogue.h"
#include "runtime/game.h"
#include "runtime/machine.h"
#include "runtime/output.h"
#include "runtime/parser.h"

namespace morlix::runtime {

// Where saved games go: bytes under a name the player typed. The terminal
// keeps them in files, the playground and the tests in memory.
class Storage {
 public:
  virtual ~Storage() = default;
  // False, with a message for the player in `error`, when the bytes could
  // not be kept.
  virtual bool write(const std::string& name, std::span<const uint8_t> bytes,
                     std::string& error) = 0;
  // The bytes kept under a name; nullopt, with a message, when there are none.
  virtual std::optional<std::vector<uint8_t>> read(const std::string& name, std::string& error) = 0;
};

class MemoryStorage : public Storage {
 public:
  bool write(const std::string& name, std::span<const uint8_t> bytes, std::string& error) override;
  std::optional<std::vector<uint8_t>> read(const std::string& name, std::string& error) override;
  std::map<std::string, std::vector<uint8_t>> files;
};

// Names the place of a run-time error for the author. The default names the
// routine as the data file knows it ("action 3", "init handler") and the code
// offset; a symbol file of the build can name the routine and source line.
class Symbols {
 public:
  virtual ~Symbols() = default;
  // `routine` is the code offset where the failing routine starts, `offset`
  // that of the failing instruction. Returns e.g.
  // "function leave (lighthouse.mlx:82)", or empty to fall back to the default.
  virtual std::string describe(uint16_t routine, uint16_t offset) const = 0;
};

struct SessionOptions {
  // Seeds rand; with a seed, (randomize) keeps the sequence reproducible.
  // Without one the sequence starts from the clock.
  std::optional<uint64_t> seed;
  // Instructions one input line may run (init, a line of commands, an
  // answer, a restart): a game that runs past it gets a run-time error and
  // the rest of the line is dropped.
  uint64_t instruction_budget = 50'000'000;
  // How many commands `undo` can take back.
  size_t undo_depth = 32;
  // Wraps output to this many columns; 0 leaves lines as printed.
  int width = 0;
  Storage* storage = nullptr;        // no storage: save and restore fail
  const Symbols* symbols = nullptr;  // optional names for run-time errors
  // When set, receives a line for every routine the game enters, indented
  // by call depth: "  function leave at lighthouse.mlx:80, code offset 312"
  // (named as run-time errors are). For `morlixrun --trace`.
  std::function<void(const std::string&)> trace;
};

// What the session waits for.
enum class Waiting {
  kCommand,      // a command
  kYesOrNo,      // an answer to (yes-or-no): "y" or "yes" is yes, anything else no
  kSaveName,     // the name to save the game under; empty cancels
  kRestoreName,  // the name of a saved game to restore; empty cancels
  kFinished,     // the game has ended ((exit)); only "undo" is still taken
};

// Saved games. A save file is the game's name and version, its build, the
// random state and the save area, with a checksum (docs/runtime.md, "Saved
// games"). Decoding refuses a file of another game or build, or a damaged one.
std::vector<uint8_t> encode_save(const Game& game, std::span<const uint8_t> state,
                                 uint64_t random_state);
struct DecodedSave {
  std::vector<uint8_t> state;
  uint64_t random_state = 0;
  std::string error;  // why the file was refused; empty when it was not
};
DecodedSave decode_save(const Game& game, std::span<const uint8_t> bytes);

class Session : private Tracer {
 public:
  // The interpreter's own command, taken before the game's parser sees the
  // line: the game cannot shadow it.
  static constexpr std::string_view kUndoCommand = "undo";

  Session(std::shared_ptr<const Game> game, SessionOptions options = {});

  // Runs the init handler. Call once, before anything else.
  void start();
  // Gives the session the line it waits for, and runs the game until it
  // waits again. While waiting for a command, "undo" takes back the last
  // command that changed the game.
  void feed(std::string_view line);
  // The text printed since the last call.
  std::string take_output();
  Waiting waiting() const { return waiting_; }
  bool finished() const { return waiting_ == Waiting::kFinished; }

  // Takes back the last command that changed the game, as typing "undo"
  // does (it also prints what it did). False when there is nothing to undo.
  bool undo();
  // Back to the state at start-up, then init runs again. Undo can take a
  // restart back.
  void restart();
  // Stops a running game at its next check, with a run-time error; safe to
  // call from a signal handler or another thread.
  void interrupt() { machine_.interrupt(); }
  // Wraps the text printed from now on to a new width (0: no wrapping).
  void set_width(int width) { output_.set_width(width); }

  // Every run-time error so far, the oldest first (at most kMaxErrors kept).
  const std::vector<RuntimeError>& errors() const { return errors_; }
  static constexpr size_t kMaxErrors = 100;
  // The last command parsed, as the game saw it.
  const Command& command() const { return command_; }
  // What the pronouns stand for now, and the question waiting for an answer.
  const Pronouns& pronouns() const { return pronouns_; }
  const Question& question() const { return question_; }

  const Game& game() const { return *game_; }
  // The game's state, for tests and tools: a variable (1-based), a property
  // as getp reads it (nullopt when the object has none).
  int16_t variable(uint16_t n) const { return machine_.variable(n); }
  std::optional<int16_t> property(int object, int property) const;
  std::span<const uint8_t> state() const { return machine_.state(); }

 private:
  enum class StepKind : uint8_t { kHandler, kAction, kDefaultMessage };
  struct Step {
    StepKind kind;
    uint16_t code;  // for handlers
    int group;      // steps of one direct object share a group; finish skips to the next
    int object;     // index into command_.direct, -1 for none
  };

  void run_command(std::string command);
  void begin_command(std::string_view line);
  void begin_steps();
  void begin_error();
  bool carries_out_unknown() const;
  void interpreter_error(ParseError error);
  void command_ended();
  void run();
  void run_init();
  void report(const RuntimeError& e);
  void default_message();
  bool answer(
      std::string_view line);  // a yes/no or file-name answer; false when not waiting for one
  void push_undo(const std::string& command);
  std::string place(uint16_t routine, uint16_t offset) const;
  void entered(uint16_t code, uint32_t depth) override;

  struct Snapshot {
    std::vector<uint8_t> state;
    uint64_t random_state;
    std::string command;
  };

  std::shared_ptr<const Game> game_;
  SessionOptions options_;
  Output output_;
  Machine machine_;
  Command command_;
  std::vector<Step> steps_;
  size_t step_ = 0;
  int group_ = -1;  // the group whose direct object is in $dobject
  Waiting waiting_ = Waiting::kCommand;
  uint64_t budget_ = 0;
  std::vector<Snapshot> undo_;
  std::vector<RuntimeError> errors_;
  MemoryStorage no_storage_;

  // What the next line may refer to: the command `again` repeats, the one
  // `oops` corrects (with its unknown word), the question it may answer,
  // and the objects the pronouns stand for.
  bool in_command_ = false;  // a command's steps are under way
  std::string command_text_;
  std::string last_command_;
  std::string oops_command_;
  int oops_position_ = 0;
  Question question_;
  Pronouns pronouns_;
  std::vector<uint16_t> acted_;  // $dobject as each action step of the command began
  uint16_t acted_indirect_ = 0;
};

}  // namespace morlix::runtime
