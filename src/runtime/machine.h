// The machine: runs one routine of a game's code at a time over the game's
// save area, with explicit frames on bounded stacks and no recursion in C++,
// so that it can stop in the middle of a routine (to wait for a line of
// input, or because its instruction budget ran out) and be resumed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runtime/command.h"
#include "runtime/game.h"
#include "runtime/lookup_cache.h"
#include "runtime/output.h"
#include "runtime/random.h"

namespace morlix::runtime {

// Why the machine stopped running.
enum class Stop : uint8_t {
  kReturned,  // the routine it was started on returned
  kChain,     // (chain): the routine's step ends, the turn goes on
  kFinish,    // (finish): the rest of the steps for this direct object are skipped
  kAbort,     // (abort): the rest of the command is abandoned
  kExit,      // (exit): the game is over
  kRestart,   // (restart)
  kYesOrNo,   // (yes-or-no) waits for an answer: resume with t or nil
  kSave,      // (save) waits for a file name: resume with t or nil
  kRestore,   // (restore) waits for a file name: resume with nil, or restore
  kError,     // a run-time error: see error()
};

struct RuntimeError {
  uint16_t offset = 0;   // code offset of the instruction that failed
  uint16_t routine = 0;  // code offset of the routine it belongs to (0 if not known)
  std::string message;
};

// Told of every routine the machine enters, for a trace of a game's run.
class Tracer {
 public:
  virtual ~Tracer() = default;
  // `code` is where the routine starts; `depth` is 1 for a routine the turn
  // cycle runs, 2 for one it calls, and so on.
  virtual void entered(uint16_t code, uint32_t depth) = 0;
};

class Machine {
 public:
  // The machine's limits. Each is far above what a game written by hand
  // needs and keeps a runaway one to a fixed amount of memory.
  static constexpr uint32_t kStackSize = 8192;      // values
  static constexpr uint32_t kTemporarySize = 8192;  // temporaries of all active calls
  static constexpr uint32_t kMaxCallDepth = 1000;   // nested calls and sends

  Machine(const Game& game, Output& output);

  // The save area the machine works on: variables and object records.
  std::vector<uint8_t>& state() { return state_; }
  const std::vector<uint8_t>& state() const { return state_; }
  uint64_t random_state() const { return random_.state(); }
  void set_random_state(uint64_t s) { random_.set_state(s); }
  // With a fixed seed (--seed), (randomize) leaves the sequence alone.
  void set_fixed_seed(bool fixed) { fixed_seed_ = fixed; }

  int16_t variable(uint16_t n) const;
  void set_variable(uint16_t n, int16_t value);

  // The command being carried out, read by match, print-noun and vowel;
  // null outside a command.
  void set_command(const Command* command) { command_ = command; }
  // Null (the default) traces nothing and costs nothing per instruction.
  void set_tracer(Tracer* tracer) { tracer_ = tracer; }

  // Starts a routine at a code offset with an empty stack; then run().
  void start(uint16_t code);
  // Runs until the machine stops, for at most `budget` instructions (the
  // budget left is updated): running out is a run-time error.
  Stop run(uint64_t& budget);
  // After kYesOrNo, kSave or kRestore: the value of that expression.
  void resume_with(int16_t value) { acc_ = value; }
  bool running() const { return depth_ > 0; }
  void reset() {
    depth_ = 0;
    sp_ = 0;
    tsp_ = 0;
  }

  // Asks a running machine to stop with a run-time error at its next check
  // (every few thousand instructions). Safe from a signal handler.
  void interrupt() { interrupted_.store(true, std::memory_order_relaxed); }

  const RuntimeError& error() const { return error_; }

  // Property access as getp and setp do it, for the session and the tests.
  // False when there is no such property (or object).
  bool get_property(int object, int property, int16_t& value) const;

 private:
  struct Frame {
    uint32_t return_pc = 0;
    uint32_t low = 0;    // stack height before the call's operands
    uint32_t base = 0;   // stack slot of argument depth 0
    uint32_t count = 0;  // deepest argument depth
    uint32_t temps = 0;  // first temporary
    uint32_t temp_count = 0;
    // Where temporary 0 is: the handlers index down from here, one
    // subtraction per access (set with temp_count).
    uint32_t temp_top = 0;
    uint16_t routine = 0;  // code offset where the routine starts
  };

  Stop fail(uint32_t pc, std::string message);
  bool print_string(uint16_t unit);

  const Game& game_;
  Output& output_;
  const Command* command_ = nullptr;
  Tracer* tracer_ = nullptr;
  std::vector<uint8_t> state_;
  // Room for the largest code space a data file can hold (its image is at
  // most 65535 bytes) and the padding after it.
  static constexpr uint32_t kCodeRoom = 0x10000 + Game::kCodePadding;
  // What run() works on, in one block at fixed places, which saves run()
  // a register for each further base pointer: the dispatch values, one for
  // each byte of the code (the opcode, or one of the machine's own fused
  // forms, fused.h); from kCodeRoom values on, a copy of the code's bytes,
  // where the operands are read; from kValuesAt on, the value stack, then
  // (kStackSize values later) the temporaries; after them the call frames.
  static constexpr uint32_t kValuesAt = kCodeRoom + kCodeRoom / 2 + 2;
  static constexpr uint32_t kBlockSize = kValuesAt + kStackSize + kTemporarySize;
  static constexpr size_t kFramesAt = size_t{kBlockSize} * sizeof(uint16_t);  // in bytes
  static_assert(kFramesAt % alignof(Frame) == 0);
  // Zeroed by calloc, which hands a block this large fresh from the system:
  // a game's start touches only the pages its code and its calls need
  // (every value past the code is kNoInstruction, 0, already, and every
  // frame an empty one).
  struct FreeBlock {
    void operator()(uint16_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint16_t[], FreeBlock> block_;
  Frame* frames_ = nullptr;  // kMaxCallDepth of them, in the block
  uint32_t depth_ = 0;       // active frames
  uint32_t sp_ = 0;
  uint32_t tsp_ = 0;
  uint32_t pc_ = 0;
  int16_t acc_ = 0;
  Random random_;
  bool fixed_seed_ = false;
  std::atomic<bool> interrupted_{false};
  RuntimeError error_;

  PropertyLookup lookups_{game_};
};

}  // namespace morlix::runtime
