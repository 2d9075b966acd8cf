#include "runtime_checks.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "datafile/checker.h"
#include "driver/compilation.h"
#include "runtime/dialogue.h"
#include "runtime/parser.h"
#include "runtime/session.h"

namespace morlix::fuzz {

namespace {

using namespace runtime;

// Small enough that a runaway loop costs little, large enough for the
// handlers of a real game.
constexpr uint64_t kBudget = 20'000;
// Caps both the commands made up for a loaded game and the lines read from parser input; input
// past the cap is ignored.
constexpr size_t kMaxLines = 24;

// The fixed seed lets a failing input be replayed with the same result. The options hold only a
// pointer to the storage, so callers declare the storage before the session and it is destroyed
// after it.
SessionOptions fuzz_options(Storage* storage) {
  SessionOptions o;
  o.seed = 1;
  o.instruction_budget = kBudget;
  o.undo_depth = 4;
  o.width = 40;
  o.storage = storage;
  return o;
}

// What must hold after every line a session was fed.
std::string check_session(Session& session, size_t state_size) {
  // Taking the output here also clears it, so what the next check sees comes from the next line
  // alone.
  std::string out = session.take_output();
  if (out.size() > Output::kLimit + 4096)
    return "a line printed " + std::to_string(out.size()) + " bytes, past the output limit";
  if (session.state().size() != state_size) return "the save area changed its size";
  if (session.errors().size() > Session::kMaxErrors) return "the error list grew past its bound";
  return "";
}

// Feeds a line, or the answer the session waits for.
std::string feed(Session& session, const std::string& command, size_t state_size) {
  switch (session.waiting()) {
    case Waiting::kSaveName:
    case Waiting::kRestoreName:
      // One constant name lets a later restore ask for the slot an earlier save wrote.
      session.feed("slot");
      break;
    case Waiting::kYesOrNo:
      // The length's parity picks the answer, so it repeats from run to run: "north" has five
      // letters and gives yes, "look" has four and gives no.
      session.feed(command.size() % 2 ? "yes" : "no");
      break;
    default:
      session.feed(command);
  }
  return check_session(session, state_size);
}

// A saved game decodes to what was saved, and a save with a byte changed or
// cut short is refused.
std::string check_saves(const Game& game, const Session& session) {
  // The 7 is an arbitrary random state that has to come back from decoding.
  std::vector<uint8_t> save = encode_save(game, session.state(), 7);
  DecodedSave back = decode_save(game, save);
  if (!back.error.empty()) return "a fresh saved game is refused: " + back.error;
  if (back.state != std::vector<uint8_t>(session.state().begin(), session.state().end()) ||
      back.random_state != 7)
    return "a saved game does not restore what was saved";
  for (size_t at : {size_t{0}, save.size() / 2, save.size() - 1}) {
    std::vector<uint8_t> damaged = save;
    // XOR with a nonzero value is sure to alter the byte. For a save of 100 bytes the loop damages
    // bytes 0, 50 and 99, each in a fresh copy.
    damaged[at] ^= 0x41;
    if (decode_save(game, damaged).error.empty())
      return "a saved game with byte " + std::to_string(at) + " changed is accepted";
  }
  save.pop_back();
  if (decode_save(game, save).error.empty()) return "a truncated saved game is accepted";
  return "";
}

// Commands from the game's own words, chosen by the input's bytes, so that
// verbs, nouns and prepositions of the file meet its actions.
std::vector<std::string> commands_for(const Game& game, const uint8_t* data, size_t size) {
  std::vector<std::string> words;
  for (const auto& [spelling, number] : game.dictionary)
    words.push_back(spelling);
  std::vector<std::string> lines;
  // FNV-1a folds all input bytes into one starting number, so the same input yields the same
  // commands.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i)
    h = (h ^ data[i]) * 16777619u;
  for (size_t n = 0; n < kMaxLines; ++n) {
    h = h * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat quickly, so picks use the higher ones.
    uint32_t pick = h >> 8;
    // With 24 lines this holds for n = 5, 12 and 19, giving "undo", the unknown words, and "undo"
    // again.
    if (n % 7 == 5) {
      lines.push_back(n % 2 ? "undo" : "no such word here");
      continue;
    }
    std::string line;
    int count = 1 + int(pick % 4);
    // The test for an empty list also guards the modulo below against dividing by zero; such a
    // game gets blank lines.
    for (int k = 0; k < count && !words.empty(); ++k) {
      h = h * 1103515245u + 12345u;
      if (!line.empty()) line += (h >> 30) == 0 ? " and " : " ";
      line += words[(h >> 8) % words.size()];
    }
    lines.push_back(line);
  }
  return lines;
}

// What must hold of one command as the parser reads it.
std::string check_command(const Game& game, const std::string& command, const Pronouns& pronouns) {
  Command c = parse_command(game, command, pronouns);
  if (c.words.size() > runtime::kMaxWords) return "a command kept more than the most words";
  if (c.words.empty()) return "";  // no command, or an answer to a question
  if (c.error != ParseError::kNone) {
    if (c.error_position < 0 || c.error_position > int(c.words.size()))
      return "an error is about a word the command lacks";
    return "";
  }
  if (!game.action(c.action)) return "a parsed command names no action";
  auto real = [&](const NounPhrase& p) { return game.object(p.object) != nullptr; };
  for (const NounPhrase& d : c.direct)
    if (!real(d)) return "a direct object is no object";
  if (c.has_indirect && !real(c.indirect)) return "the indirect object is no object";
  if (c.has_actor && !real(c.actor)) return "the actor is no object";
  return "";
}

// The standalone tour game (tests/fixtures/tour.mlx), compiled once.
std::shared_ptr<const Game> example_game() {
  // A static local is initialised once, so a null game from a failed load is kept too, and the
  // caller has to test for it.
  static std::shared_ptr<const Game> game = [] {
    std::ifstream in(MORLIX_EXAMPLE_SOURCE);
    std::stringstream source;
    source << in.rdbuf();
    MemoryRun run = compile_in_memory({{"lighthouse.mlx", source.str()}}, {"lighthouse"});
    return load_game(run.outputs["lighthouse.dat"]).game;
  }();
  return game;
}

}  // namespace

std::string check_game_input(const uint8_t* data, size_t size) {
  LoadResult loaded = load_game(std::span(data, size));
  // The load checks the model it has read, not the bytes anew: it must
  // refuse exactly what morlixdump --check finds fault with, in its words.
  const std::vector<std::string> findings = check_data_file(std::span(data, size));
  if ((loaded.game != nullptr) != findings.empty())
    return loaded.game ? "a file the check finds fault with loads"
                       : "a file the check passes is refused";
  if (!loaded.game) {
    if (loaded.errors.empty()) return "a data file is refused without a reason";
    if (loaded.errors != findings) return "the load's reasons are not the check's findings";
    return "";
  }
  const Game& game = *loaded.game;
  size_t state_size = game.initial_state.size();
  MemoryStorage storage;
  Session session(loaded.game, fuzz_options(&storage));
  session.start();
  if (std::string e = check_session(session, state_size); !e.empty()) return "init: " + e;
  for (const std::string& line : commands_for(game, data, size)) {
    if (std::string e = feed(session, line, state_size); !e.empty()) return "> " + line + ": " + e;
    if (session.finished()) {
      session.restart();
      if (std::string e = check_session(session, state_size); !e.empty()) return "restart: " + e;
    }
  }
  return check_saves(game, session);
}

std::string check_parser_input(const uint8_t* data, size_t size) {
  std::shared_ptr<const Game> game = example_game();
  if (!game) return "the tour game does not load";
  std::string_view text(reinterpret_cast<const char*>(data), size);
  MemoryStorage storage;
  Session session(game, fuzz_options(&storage));
  session.start();
  size_t state_size = game->initial_state.size();
  if (std::string e = check_session(session, state_size); !e.empty()) return "init: " + e;
  size_t lines = 0;
  while (!text.empty() && lines++ < kMaxLines) {
    size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    // The session cuts the line to its limits, takes it as the answer to a
    // question it asked unless it reads as a command, and runs every command
    // of it (cut at ".", "then", and "and" or "," before a verb): the line is
    // judged command by command, as the session reads it.
    std::string read(cut_line(line));
    if (session.waiting() == Waiting::kCommand && session.question() &&
        !starts_command(*game, read))
      read = answered(*game, session.question(), read);
    bool has_words = false;
    size_t words_in_line = 0;
    for (const std::string& piece : split_commands(*game, read)) {
      std::vector<std::string> words = split_words(piece);
      words_in_line += words.size();
      if (std::any_of(words.begin(), words.end(), [](const std::string& w) { return w != ","; }))
        has_words = true;
      if (std::string e = check_command(*game, piece, session.pronouns()); !e.empty())
        return e + ": " + line;
    }
    if (words_in_line > runtime::kMaxWords) return "a line kept more than the most words: " + line;
    if (!has_words && session.waiting() == Waiting::kCommand) {
      // A line without words is no turn: the interpreter begs the player's
      // pardon (the tour's error handler lets it), and nothing but the
      // variables the error handler is given changes.
      std::vector<uint8_t> before(session.state().begin(), session.state().end());
      session.feed(line);
      size_t own = game->variables_at + 2u * std::min<size_t>(6, game->variable_count);
      if (session.take_output() != "I beg your pardon?\n\n" ||
          !std::equal(before.begin(), before.begin() + long(game->variables_at),
                      session.state().begin()) ||
          !std::equal(before.begin() + long(own), before.end(),
                      session.state().begin() + long(own)))
        return "a line without words ran the game: " + line;
      continue;
    }
    if (std::string e = feed(session, line, state_size); !e.empty()) return "> " + line + ": " + e;
    if (session.finished()) {
      session.restart();
      if (std::string e = check_session(session, state_size); !e.empty()) return "restart: " + e;
    }
  }
  return "";
}

}  // namespace morlix::fuzz
