// Rename: a global name everywhere it is used, a routine's argument or
// temporary within its routine, a vocabulary word in every clause and
// statement that gives it. Each is checked by compiling the renamed game:
// a name or a local must compile to the same data file (nothing captured,
// nothing lost), a word must bring no new error.
#include <algorithm>

#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

namespace {

// What one rename changes: byte ranges of each file.
using Edits = std::map<std::string, std::set<std::pair<size_t, size_t>>>;

// A multiset keeps repeated texts, so two diagnostics with the same message count twice. Severity
// and position are left out.
std::multiset<std::string> messages(const Analysis& analysis) {
  std::multiset<std::string> found;
  for (const Diagnostic& d : analysis.diagnostics)
    found.insert(d.message);
  return found;
}

// Counts only diagnostics of error severity, so a renamed word that brings nothing but a warning
// still passes the check in rename.
size_t error_count(const Analysis& analysis) {
  return static_cast<size_t>(
      std::count_if(analysis.diagnostics.begin(), analysis.diagnostics.end(),
                    [](const Diagnostic& d) { return d.severity == Severity::kError; }));
}

// Why a spelling cannot be a word of the vocabulary, or "".
std::string unfit_word(const std::string& word) {
  // unfit_name judges names, and a vocabulary word is held to the same rules but one: it may be
  // spelled like a word of the language. That objection is recognised by its wording, so the
  // phrase searched for here must stay in step with the text unfit_name gives.
  std::string why = unfit_name(word);
  if (why.find("word of the language") != std::string::npos) return "";
  return why;
}

}  // namespace

// Tells the editor whether the atom under the cursor can be renamed: its range and present
// spelling if so, null if not. Locals, vocabulary words and declared names are tried in the same
// order as in rename, so both see the same thing at one place.
json Server::prepare_rename(const json& params) {
  Place at = place(params);
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) return nullptr;
  json answer = {
      {"range", range_of(*at.text, atom->offset, atom->offset + atom->length)},
      {"placeholder", std::string_view(at.text->text).substr(atom->offset, atom->length)}};
  // Locals come before the game is asked for, so an argument or temporary is answered without one.
  if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
    for (const Local& local : scope->locals) {
      // An offset of SIZE_MAX marks self, which has no declaration in the text to change.
      if (local.name == *name) return local.offset == SIZE_MAX ? json(nullptr) : answer;
    }
  }
  GameState* state = game_of(at.uri);
  if (!state) return nullptr;
  if (word_at(at, &names(*state))) return answer;
  bool declared =
      std::any_of(state->analysis.definitions.begin(), state->analysis.definitions.end(),
                  [&](const Definition& d) { return d.name == *name; });
  return declared ? answer : json(nullptr);
}

// Collects the places to change, applies them to a copy of the overlay, compiles that copy and
// compares the result with the last analysis. The server's own documents stay as they are: the
// edits go back to the client, and each refusal is a RequestError whose message the user can read.
json Server::rename(const json& params) {
  Place at = place(params);
  std::string new_spelling = string_member(params, "newName");
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) throw RequestError{ErrorCode::kRequestFailed, "there is no name here to rename"};
  GameState* state = game_of(at.uri);
  if (!state) throw RequestError{ErrorCode::kRequestFailed, "this document is not part of a game"};
  const Analysis& analysis = state->analysis;
  // Names are compared in lower case, but the edits insert the spelling as typed: "Lamp" is
  // checked as "lamp" and written as "Lamp".
  std::string new_name = lower_case(new_spelling);
  // The checks at the end compare against this analysis, so without a compiled game there is
  // nothing to measure the rename by.
  if (!analysis.compiled) {
    throw RequestError{ErrorCode::kRequestFailed, "the game does not compile: fix it first"};
  }

  enum class What { kName, kLocal, kWord } what = What::kName;
  Edits edits;
  std::optional<RoutineScope> scope = routine_at(at.text->text, at.text->tokens(), at.offset);
  // Without a scope the iterator is only a placeholder. It must not be compared or dereferenced,
  // which is why the test below asks for scope first.
  auto local = scope ? std::find_if(scope->locals.begin(), scope->locals.end(),
                                    [&](const Local& l) { return l.name == *name; })
                     : std::vector<Local>::iterator();
  std::optional<WordUse> word;
  if (scope && local != scope->locals.end()) {
    what = What::kLocal;
    if (local->offset == SIZE_MAX) {
      throw RequestError{ErrorCode::kRequestFailed, "self is the object the message was sent to"};
    }
    if (std::string why = unfit_name(new_name); !why.empty())
      throw RequestError{ErrorCode::kRequestFailed, why};
    // A new name that differs only in case ends here with no edits, as "lamp" to "LAMP" is the
    // same name.
    if (new_name == *name) return json{{"changes", json::object()}};
    // If the new name already occurs in the routine, the two would become one, so this is refused
    // before any edit is made.
    if (!local_uses(at.text->text, at.text->tokens(), *scope, new_name).empty()) {
      throw RequestError{ErrorCode::kRequestFailed,
                         "\"" + new_name + "\" is already used in " + scope->name};
    }
    for (const Token* use : local_uses(at.text->text, at.text->tokens(), *scope, *name))
      edits[at.path].insert({use->offset, use->length});
  } else if ((word = word_at(at, &names(*state)))) {
    what = What::kWord;
    if (std::string why = unfit_word(new_name); !why.empty())
      throw RequestError{ErrorCode::kRequestFailed, why};
    if (new_name == word->word) return json{{"changes", json::object()}};
    // The uses are looked up by key in all the game's files, so one word can give edits in several
    // of them. The set keeps a place reported twice from being edited twice.
    for (const PlacedWord& placed : word_uses_in(*state, word_key(word->word)))
      edits[placed.path].insert({placed.use.offset, placed.use.length});
  } else {
    if (std::none_of(analysis.definitions.begin(), analysis.definitions.end(),
                     [&](const Definition& d) { return d.name == *name; })) {
      throw RequestError{ErrorCode::kRequestFailed,
                         "\"" + *name + "\" is not a name declared in this game"};
    }
    if (std::string why = unfit_name(new_name); !why.empty()) {
      throw RequestError{ErrorCode::kRequestFailed, why};
    }
    if (new_name == *name) return json{{"changes", json::object()}};
    // Catches a clash between two global names early, where the message can still say what kind of
    // thing holds the name.
    for (const Definition& d : analysis.definitions) {
      if (d.name == new_name) {
        throw RequestError{
            ErrorCode::kRequestFailed,
            "\"" + new_name + "\" is already the name of a " + std::string(name_kind_name(d.kind))};
      }
    }
    // Every occurrence, by file.
    for (const Definition& d : analysis.definitions) {
      if (d.name != *name) continue;
      if (const Text* text = text_of_path(d.where.file)) {
        // Positions in the analysis are turned into offsets as UTF-8 columns, whatever encoding
        // the client chose. The length stays 0 because the loop that builds the edits takes it
        // from the atom found at the offset.
        size_t offset = text->lines->offset({d.where.line, d.where.column}, Encoding::kUtf8);
        edits[d.where.file].insert({offset, 0});
      }
    }
    for (const Reference& r : analysis.references) {
      if (r.name != *name) continue;
      if (const Text* text = text_of_path(r.where.file)) {
        size_t offset = text->lines->offset({r.where.line, r.where.column}, Encoding::kUtf8);
        edits[r.where.file].insert({offset, 0});
      }
    }
  }

  // The edits, from the last one back so offsets hold.
  Overlay renamed = overlay_;
  json changes = json::object();
  for (const auto& [file, places] : edits) {
    const Text* text = text_of_path(file);
    if (!text) throw RequestError{ErrorCode::kRequestFailed, "cannot read " + file};
    std::string edited = text->text;
    json list = json::array();
    // With "box" renamed to "crate" at offsets 10 and 50, the edit at 50 goes first. Done the
    // other way round, the edit at 10 would push the second place to 52.
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      // The atom is looked up in the unedited tokens and must start exactly at the recorded
      // offset. Global names are also compared by spelling, since their offsets were worked out
      // from lines and columns of the analysis, which the text may no longer match.
      const Token* found = atom_at(text->tokens(), it->first);
      if (!found || found->offset != it->first ||
          (what == What::kName &&
           lower_case(std::string_view(text->text).substr(found->offset, found->length)) !=
               *name)) {
        throw RequestError{ErrorCode::kRequestFailed,
                           "the game changed under the rename: try again"};
      }
      edited.replace(found->offset, found->length, new_spelling);
      // The range refers to the text before any edit, as the protocol expects of all edits sent
      // together for a document.
      list.push_back({{"range", range_of(*text, found->offset, found->offset + found->length)},
                      {"newText", new_spelling}});
    }
    // Puts the edited text in the overlay even for a file that is not open, so the trial
    // compilation reads every changed file in its new form.
    renamed[file] = std::move(edited);
    changes[uri_of(file)] = list;
  }

  Analysis after = analyzer_.analyse(state->game.main_file, renamed, state->game.include_dirs);
  if (what == What::kWord) {
    // For a word the data file is not compared, only the errors are counted: none before and one
    // after is a refusal.
    if (!after.compiled || error_count(after) > error_count(analysis)) {
      throw RequestError{ErrorCode::kRequestFailed,
                         "renaming the word \"" + word->word + "\" to \"" + new_name +
                             "\" would bring an error: is it a word of another kind?"};
    }
    return json{{"changes", changes}};
  }
  if (what == What::kLocal) {
    if (!after.compiled || after.data != analysis.data ||
        messages(after).size() != messages(analysis).size()) {
      throw RequestError{ErrorCode::kRequestFailed, "renaming \"" + *name + "\" to \"" + new_name +
                                                        "\" would change what the game means"};
    }
    return json{{"changes", changes}};
  }
  // Safe only if the game means the same afterwards: the renamed game must
  // compile to the same data file with the same diagnostics (a local of the
  // same name would capture the new name, for one).
  size_t references_before = 0, references_after = 0;
  // Each use of the old name must turn up as a use of the new one. Seven before and eight after
  // would mean that some other atom already had the new spelling, and six that one use now means
  // something else.
  for (const Reference& r : analysis.references)
    references_before += r.name == *name;
  for (const Reference& r : after.references)
    references_after += r.name == new_name;
  if (!after.compiled || after.data != analysis.data ||
      after.diagnostics.size() != analysis.diagnostics.size() ||
      references_before != references_after ||
      (messages(after).size() != messages(analysis).size())) {
    throw RequestError{ErrorCode::kRequestFailed, "renaming \"" + *name + "\" to \"" + new_name +
                                                      "\" would change what the game means"};
  }
  return json{{"changes", changes}};
}

}  // namespace morlix::lsp
