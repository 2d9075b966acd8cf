// The text dump: one section after another, each headed "== name ==", with
// columns a person can scan. Offsets and numbers are decimal, as the
// compiler's statistics print them; instruction bytes are hexadecimal.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "dump.h"
#include "sharing.h"

namespace morlix::dump {

namespace {

// Only 1 takes the singular, so zero reads as "0 entries".
std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string or_none(const std::string& text) {
  return text.empty() ? "none" : text;
}

// Writes the sections straight to the stream, line by line. Sharing lives as long as the dump and
// remembers what earlier sections showed, so an instance renders once. The symbol names are
// optional: names_ may be null, and each use checks for it or goes through named(), which does.
class TextDump {
 public:
  TextDump(const DataFile& file, std::ostream& out, const Names* names)
      : f_(file), h_(file.header), out_(out), sharing_(file), names_(names) {}

  // The fixed order decides which list is printed in full and which refers back: nodes shared by
  // an object and an action are shown with the object if both sections are chosen.
  void render(SectionSet sections) {
    using S = Section;
    if (sections.has(S::kHeader)) header();
    if (sections.has(S::kVocabulary)) vocabulary();
    if (sections.has(S::kObjects)) objects();
    if (sections.has(S::kActions)) actions();
    if (sections.has(S::kVariables)) variables();
    if (sections.has(S::kHandlers)) handlers();
    if (sections.has(S::kStrings)) strings();
    if (sections.has(S::kCode)) code();
  }

 private:
  // Drops trailing spaces, which padded columns with an empty last field leave behind. For an
  // empty or blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so an empty line is
  // printed.
  void line(std::string_view text) {
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    out_ << text << '\n';
  }
  void heading(const std::string& title) {
    // The blank line goes between sections, so whichever section is printed first starts without
    // one.
    if (started_) out_ << '\n';
    started_ = true;
    line("== " + title + " ==");
  }

  // " lamp" when the symbol file names the number, else nothing.
  template <typename Key>
  std::string named(const std::map<Key, std::string> Names::*table, Key number) const {
    // The result carries its own leading space, so callers can append it without asking whether a
    // name was found.
    if (!names_) return {};
    const auto& map = names_->*table;
    auto it = map.find(number);
    return it == map.end() ? std::string() : " " + it->second;
  }

  // Gives 0 for a word that does not lie wholly inside the data space, which claim_list takes as a
  // list without nodes to claim.
  uint16_t data_word(uint32_t offset) const {
    return offset + 2 <= f_.data.size() ? get_le16(&f_.data[offset]) : uint16_t{0};
  }

  // A list of words, "lantern, lamp"; one that runs into a list shown before
  // ends with where it joins it.
  std::string word_list(std::string name, uint16_t head, const std::vector<uint16_t>& words,
                        const char* separator = ", ", bool* joins = nullptr) {
    // Claims first, then prints only the new values. A list of three whose second node is node 1
    // of "object 2 nouns" reads "lamp, then as object 2 nouns from its word 2 (3 in all)".
    const Sharing::Claim claim = sharing_.claim_list(std::move(name), head, words.size());
    // Tells verb_phrases() that the text holds a reference and not just words.
    if (joins) *joins = claim.join.has_value();
    std::string text;
    for (size_t i = 0; i < claim.own; ++i)
      text += (i ? separator : "") + sharing_.word_name(words[i]);
    if (claim.join)
      text += (claim.own ? std::string(separator) + "then " : "") +
              joined(*claim.join, "word", words.size());
    return text;
  }

  // Positions are stored from 0 and printed from 1. The number in parentheses is the length of the
  // list being printed, including the values before the join.
  static std::string joined(const Sharing::Join& join, const char* item, size_t length) {
    return format("as %s from its %s %zu (%zu in all)", join.list.c_str(), item, join.at + 1,
                  length);
  }

  void header() {
    heading("header");
    auto field = [&](const char* name, const std::string& value) {
      line(format("%-24s%s", name, value.c_str()));
    };
    auto number = [&](const char* name, long value) { field(name, std::to_string(value)); };
    // For the code offsets 0 means that there is no such code, so it is marked as none.
    auto code = [&](const char* name, uint16_t value) {
      field(name, value == 0 ? "0 (none)" : std::to_string(value));
    };
    number("image_size", h_.image_size);
    field("magic", h_.magic);
    number("format_version", h_.format_version);
    field("adventure_name", "\"" + escape_text(h_.adventure_name) + "\"");
    number("adventure_version", h_.adventure_version);
    number("word_table_offset", h_.word_table_offset);
    number("word_type_table_offset", h_.word_type_table_offset);
    number("object_table_offset", h_.object_table_offset);
    number("action_table_offset", h_.action_table_offset);
    number("variable_table_offset", h_.variable_table_offset);
    number("data_space_offset", h_.data_space_offset);
    number("code_space_offset", h_.code_space_offset);
    // The header counts in blocks; the position in bytes is the block number times kBlockSize.
    field("image_block", format("%u (file position %u)", h_.image_block,
                                h_.image_block * static_cast<unsigned>(kBlockSize)));
    field("text_block", format("%u (file position %u)", h_.text_block,
                               h_.text_block * static_cast<unsigned>(kBlockSize)));
    code("init_code", h_.init_code);
    code("update_code", h_.update_code);
    code("before_code", h_.before_code);
    code("after_code", h_.after_code);
    code("error_code", h_.error_code);
    number("save_area_offset", h_.save_area_offset);
    number("save_area_size", h_.save_area_size);

    line("");
    line(format("file layout (%zu bytes; file positions)", f_.file_size));
    const size_t image_start = size_t{h_.image_block} * kBlockSize;
    // Prints one row of the layout tables. Start and size are in bytes, from the start of the file
    // in the first table and from the start of the image in the second.
    auto region = [&](const char* name, size_t start, size_t size, const std::string& what) {
      line(format("  %-16s at %6zu, %6zu bytes%s%s", name, start, size, what.empty() ? "" : ": ",
                  what.c_str()));
    };
    region("header block", 0, kBlockSize, "the header's 62 bytes, then zeros");
    // The text area is taken to fill all the space between the header block and the image.
    region("text area", kBlockSize, image_start - kBlockSize,
           plural(f_.strings.size(), "string", "strings") + " in " +
               plural(f_.text_units - f_.pad_units, "unit", "units") + ", " +
               plural(f_.pad_units, "unit", "units") + " of closing pad");
    region("image", image_start, h_.image_size, "");
    line("image regions (offsets within the image)");
    // The dictionary entries are taken to follow the records, so the lowest entry offset is where
    // the records end. With 100 bytes of data and entries at 80 and 90, the line reads records up
    // to offset 79, then 20 bytes of entries. Without a dictionary the records take all the data.
    size_t records_end = f_.data.size();
    for (const DictionaryEntry& entry : f_.dictionary)
      records_end = std::min<size_t>(records_end, entry.entry);
    // The size is the distance to the next table's offset, so this relies on the tables lying in
    // this order. The word-type table is the exception and is measured by the number of its types.
    region("word table", h_.word_table_offset, h_.word_type_table_offset - h_.word_table_offset,
           plural(f_.dictionary.size(), "entry", "entries"));
    region("word-type table", h_.word_type_table_offset, f_.word_types.size(),
           plural(f_.word_types.size(), "word", "words"));
    region("object table", h_.object_table_offset, h_.action_table_offset - h_.object_table_offset,
           plural(f_.objects.size(), "object", "objects"));
    region("action table", h_.action_table_offset,
           h_.variable_table_offset - h_.action_table_offset,
           plural(f_.actions.size(), "action", "actions"));
    region("variable table", h_.variable_table_offset,
           h_.data_space_offset - h_.variable_table_offset,
           plural(f_.variables.size(), "variable", "variables"));
    region("data space", h_.data_space_offset, f_.data.size(),
           format("records up to offset %zu, then %zu bytes of dictionary entries",
                  records_end == 0 ? 0 : records_end - 1, f_.data.size() - records_end));
    // Code starts at offset 1, so a code space of one byte holds none, and one of ten bytes has
    // code at 1..9.
    region("code space", h_.code_space_offset, f_.code.size(),
           f_.code.size() <= 1 ? std::string("no code")
                               : format("code at offsets 1..%zu", f_.code.size() - 1));
  }

  void vocabulary() {
    heading("vocabulary: " + plural(f_.dictionary.size(), "spelling", "spellings") + " of " +
            plural(f_.word_count(), "word", "words"));
    int width = 8;  // escapes can make a six-byte spelling wider
    // Measured on the escaped text, since that is what is printed: a byte such as 0x01 takes the
    // four columns of \x01.
    for (const DictionaryEntry& entry : f_.dictionary)
      width = std::max(width, static_cast<int>(escape_text(entry.spelling).size()));
    line(format("%-*s  word  type         synonyms", width, "spelling"));
    // A word of more spellings than a reference names lists them once, at
    // its first entry.
    std::vector<bool> listed;
    for (size_t i = 0; i < f_.dictionary.size(); ++i) {
      const DictionaryEntry& entry = f_.dictionary[i];
      const std::vector<std::string>& all = sharing_.spellings(entry.word);
      std::string synonyms;
      // An entry that repeats an earlier one is settled first and prints no synonyms at all. Its
      // index is stored from 0 and shown from 1.
      if (const int earlier = sharing_.earlier_entry(i); earlier >= 0) {
        synonyms = format("(the same entry as entry %d)", earlier + 1);
      } else if (all.size() > kNamedSpellings && entry.word < listed.size() && listed[entry.word]) {
        synonyms = "(listed under \"" + escape_text(all.front()) + "\")";
      } else {
        // Up to the limit the synonyms are repeated at each of the word's entries, always without
        // the entry's own spelling.
        for (const std::string& other : all)
          if (other != entry.spelling)
            synonyms += (synonyms.empty() ? "" : ", ") + escape_text(other);
        if (all.size() > kNamedSpellings) {
          // Grown only when a word goes over the limit, which is why the test above checks the
          // size before it reads the flag.
          listed.resize(std::max<size_t>(listed.size(), entry.word + 1u));
          listed[entry.word] = true;
        }
      }
      line(format("%-*s  %4u  %-11s  %s", width, escape_text(entry.spelling).c_str(), entry.word,
                  type_of(entry.word).c_str(), synonyms.c_str()));
    }
    // The table above goes by dictionary entry, so a word that no entry names would be missing
    // without these lines.
    for (uint16_t w = 1; w <= f_.word_count(); ++w)
      if (sharing_.spellings(w).empty())
        line(format("(word %u, %s, has no spelling)", w, type_of(w).c_str()));
  }

  // Unlike the JSON dump, which gives the type number in a field of its own, this puts an unknown
  // type's number into the name. A word number outside the type table gives a dash.
  std::string type_of(uint16_t word) const {
    if (word == 0 || word > f_.word_count()) return "-";
    const uint8_t type = f_.word_types[word - 1];
    std::string name(word_type_name(type));
    return type <= WT_ARTICLE ? name : format("invalid %u", type);
  }

  void objects() {
    heading("objects: " + std::to_string(f_.objects.size()));
    for (const Object& object : f_.objects) {
      if (!object.defined()) {
        line(format("object %u  never defined", object.number));
        continue;
      }
      line(format("object %u", object.number) + named(&Names::objects, object.number) +
           format("  record %u", object.record));
      // The record is claimed before its lists, so an object that shares one gets this single
      // line, and its nouns, adjectives and properties are not looked at again.
      if (const uint16_t first = sharing_.claim_record(object.record, object.number)) {
        line(format("  the same record as object %u", first));
        continue;
      }
      line("  class       " + (object.class_number == 0
                                   ? std::string("none")
                                   : format("object %u", object.class_number) +
                                         named(&Names::objects, object.class_number)));
      const std::string name = format("object %u", object.number);
      // The list heads are read again from the record, because claiming goes by node offsets and
      // the model has only the words.
      line("  nouns       " +
           or_none(word_list(name + " nouns", data_word(object.record + object_record::kNouns),
                             object.nouns)));
      line("  adjectives  " +
           or_none(word_list(name + " adjectives",
                             data_word(object.record + object_record::kAdjectives),
                             object.adjectives)));
      if (object.properties.empty()) line("  properties  none");
      // Even a new record can overlap the pairs of another, so the pairs come in runs that are
      // either all new or all shown before.
      for (const Sharing::PairRun& run :
           sharing_.claim_pairs(object.record, object.properties.size())) {
        if (run.shown) {
          const size_t at =
              object.record + object_record::kPairs + object_record::kPairSize * run.first;
          // Pair numbers count from 1 and both ranges include their ends: first 2 and count 3
          // print as pairs 3..5, and the last data offset is the final byte of the fifth pair.
          line(format("  pairs %zu..%zu at data offsets %zu..%zu, shown before", run.first + 1,
                      run.first + run.count, at, at + object_record::kPairSize * run.count - 1));
          continue;
        }
        for (size_t i = run.first; i < run.first + run.count; ++i) {
          const Property& p = object.properties[i];
          // A method shows the action it runs in place of the raw value, and the test comes before
          // the class bit.
          if (p.is_method())
            line(format("  method          %5u", p.number) + named(&Names::properties, p.number) +
                 format(" = action %u", p.method_action) + named(&Names::actions, p.method_action));
          else
            line(format("  %-15s %5u", p.class_bit ? "class-property" : "property", p.number) +
                 named(&Names::properties, p.number) + format(" = %d", p.value));
        }
      }
    }
  }

  void actions() {
    heading("actions: " + std::to_string(f_.actions.size()));
    for (const Action& action : f_.actions) {
      const std::string kind(action_kind_name(action.kind));
      // Without a record there is nothing to read the lists from, so the action ends here.
      if (action.record == 0) {
        line(format("action %u  no record", action.number));
        continue;
      }
      std::string title = format("%s %u", kind.c_str(), action.number) +
                          named(&Names::actions, action.number) +
                          format("  record %u  code %s", action.record,
                                 action.code == 0 ? "none" : std::to_string(action.code).c_str());
      // A method is identified by its object and property, which the title therefore includes.
      if (action.kind == ActionKind::kMethod)
        title += format("  (object %u, property %u)", action.method_object, action.method_property);
      line(title);
      // The verbs, prepositions, phrase modes and flags are printed only for the kind kAction. The
      // JSON dump prints them for every action.
      if (action.kind != ActionKind::kAction) continue;
      const std::string name = format("action %u", action.number);
      line("  verbs            " + or_none(verb_phrases(name, action)));
      line("  prepositions     " +
           or_none(word_list(name + " prepositions",
                             data_word(action.record + action_record::kPrepositions),
                             action.prepositions)));
      line("  actor            " + std::string(phrase_mode_name(action.mode(PHRASE_ACTOR))));
      line("  direct-object    " + std::string(phrase_mode_name(action.mode(PHRASE_DOBJECT))));
      line("  indirect-object  " + std::string(phrase_mode_name(action.mode(PHRASE_IOBJECT))));
      line(format("  flags            required 0x%02x, optional 0x%02x", action.required_flags,
                  action.optional_flags));
    }
  }

  // "take, (pick up)": each phrase its verb first, several words in
  // parentheses.
  std::string verb_phrases(const std::string& name, const Action& action) {
    const uint16_t head = data_word(action.record + action_record::kVerbPhrases);
    // Claims the nodes of the outer list; the words of each phrase are claimed one by one in the
    // loop, under the phrase's own name.
    const Sharing::Claim claim =
        sharing_.claim_list(name + " verb phrases", head, action.verb_phrases.size());
    std::string text;
    // Follows the outer list in step with i, since each node's value word is the head of the
    // phrase's word list.
    uint16_t node = head;
    for (size_t i = 0; i < claim.own; ++i) {
      const std::vector<uint16_t>& phrase = action.verb_phrases[i];
      bool joins = false;
      const std::string words = word_list(format("%s verb phrase %zu", name.c_str(), i + 1),
                                          data_word(node + list_node::kValue), phrase, " ", &joins);
      // A phrase that joins another list is put in parentheses even if it has one word, because
      // its text is then a whole reference such as "as action 2 verb phrase 1 from its word 1 (1
      // in all)".
      const bool single = phrase.size() == 1 && !joins;
      text += (i ? ", " : "") + (single ? words : "(" + words + ")");
      node = data_word(node + list_node::kNext);
    }
    if (claim.join)
      text +=
          (claim.own ? ", then " : "") + joined(*claim.join, "phrase", action.verb_phrases.size());
    return text;
  }

  void variables() {
    heading("variables: " + std::to_string(f_.variables.size()));
    for (size_t i = 0; i < f_.variables.size(); ++i) {
      std::string name(predefined_variable_name(static_cast<uint16_t>(i + 1)));
      // The predefined name wins, and the symbol file is asked only when there is none.
      if (name.empty()) {
        name = named(&Names::variables, static_cast<uint16_t>(i + 1));
        // Takes off the leading space that named() adds, which would shift the column.
        if (!name.empty()) name.erase(0, 1);
      }
      line(format("%5zu  %-10s  %d", i + 1, name.c_str(), f_.variables[i]));
    }
  }

  void handlers() {
    heading("handlers");
    const auto slots = f_.handlers();
    // The names are matched to the slots by index and passed to %s through data(), so each must
    // end in a null character.
    for (size_t i = 0; i < slots.size(); ++i)
      line(format("%-7s %s", kHandlerNames[i].data(),
                  slots[i] == 0 ? "none" : ("code " + std::to_string(slots[i])).c_str()));
  }

  void strings() {
    heading("strings: " + std::to_string(f_.strings.size()));
    line("unit  text");
    for (const TextString& s : f_.strings) {
      std::string text = format("%4u  \"", s.unit) + escape_text(s.text) + "\"";
      // With symbols, a string also shows the place recorded for its unit.
      if (names_)
        if (auto it = names_->string_places.find(s.unit); it != names_->string_places.end())
          text += "  ; " + it->second;
      line(text);
    }
  }

  void code() {
    const Disassembly d = disassemble(f_);
    heading("code: " + plural(f_.code.size(), "byte", "bytes"));
    line("   offset  bytes     instruction");
    // Negative numbers stand for unreferenced code, and -2 is meant to match none of them, so that
    // the first instruction prints a heading as well.
    int routine = -2;
    std::string source_line;
    for (size_t i = 0; i < d.instructions.size(); ++i) {
      const Instruction& ins = d.instructions[i];
      // A heading is printed whenever the routine changes, so a routine whose code is not in one
      // stretch gets its heading again at each part.
      if (ins.routine != routine) {
        routine = ins.routine;
        line(routine < 0 ? "(unreferenced code):"
                         : d.routines[routine].label +
                               named(&Names::routines, d.routines[routine].start) + ":");
      }
      if (names_) {
        // The source line each stretch of code was compiled from.
        auto it = names_->lines.find(static_cast<uint16_t>(ins.offset));
        // Instructions from the same source line follow one another, so the line is printed only
        // when it differs from the last one shown.
        if (it != names_->lines.end() && it->second != source_line) {
          source_line = it->second;
          line("           ; " + source_line);
        }
      }
      std::string bytes;
      // Three bytes with their spaces fill the eight columns exactly; a longer instruction shows
      // its first three and then "..".
      for (size_t b = 0; b < ins.length && b < 3; ++b)
        bytes += format("%s%02x", b ? " " : "", f_.code[ins.offset + b]);
      if (ins.length > 3) bytes += " ..";
      // The ">" marks an instruction that some jump leads to; jump_target goes by instruction
      // index, not by offset.
      line(format("%s %6u  %-8s  ", d.jump_target[i] ? ">" : " ", ins.offset, bytes.c_str()) +
           instruction_text(d, ins));
    }
  }

  std::string instruction_text(const Disassembly& d, const Instruction& ins) const {
    // The tests run from least to most known: no opcode, an operand cut off, no operand, a jump
    // target, and last a plain operand. The value is not used before it is known to exist.
    if (ins.mnemonic.empty()) return "(not an opcode)";
    std::string text(ins.mnemonic);
    if (ins.truncated) return text + " (its operand runs past the end of the code space)";
    if (!ins.has_value) return text;
    if (ins.is_jump()) {
      text += " -> " + std::to_string(ins.value);
      // Offset 0 holds no code. The cast turns a negative value into a huge one, so it also counts
      // as outside and does not reach instruction_at().
      if (ins.value == 0 || static_cast<size_t>(ins.value) >= f_.code.size())
        text += " (outside the code space)";
      else if (d.instruction_at(static_cast<uint32_t>(ins.value)) < 0)
        text += " (not an instruction start)";
      return text;
    }
    text += " " + std::to_string(ins.value);
    const uint8_t op = f_.code[ins.offset];
    // The operand is shown as it is stored, without its sign, and the note gives the number that
    // is meant: 5 reads "5  ; -5".
    if (op == LOAD_NEGATIVE_BYTE) text += "  ; -" + std::to_string(ins.value);
    // Besides the four opcodes with a separate operand, the whole range from LOAD_VARIABLE_SHORT
    // up to but not including LOAD_SMALL refers to variables. Only for these is the value a
    // variable number that can be named.
    const bool variable = op == LOAD_VARIABLE || op == STORE_VARIABLE || op == LOAD_VARIABLE_BYTE ||
                          op == STORE_VARIABLE_BYTE ||
                          (op >= LOAD_VARIABLE_SHORT && op < LOAD_SMALL);
    const std::string_view name = predefined_variable_name(static_cast<uint16_t>(ins.value));
    if (variable && !name.empty()) text += "  ; " + std::string(name);
    if (variable && name.empty() && names_) {
      const std::string user = named(&Names::variables, static_cast<uint16_t>(ins.value));
      // No space after the semicolon here, since the name brings its own.
      if (!user.empty()) text += "  ;" + user;
    }
    // The same number can be a plain value or a string unit. The symbol file settles it by the
    // offset of the loading instruction, so without symbols no text is shown.
    if (!variable && names_) {
      // A string literal loaded here: its text in place of the bare unit.
      auto load = names_->string_loads.find(static_cast<uint16_t>(ins.offset));
      if (load != names_->string_loads.end()) {
        // The binary search needs f_.strings sorted by unit. It finds the first string at or after
        // the unit, hence the test for an exact match below.
        auto s = std::lower_bound(
            f_.strings.begin(), f_.strings.end(), load->second,
            [](const TextString& string, uint32_t unit) { return string.unit < unit; });
        if (s != f_.strings.end() && s->unit == load->second)
          text += "  ; \"" + escape_text(s->text) + "\"";
      }
    }
    return text;
  }

  const DataFile& f_;
  const Header& h_;
  std::ostream& out_;
  Sharing sharing_;
  // Not owned, and null when there is no symbol file.
  const Names* names_;
  bool started_ = false;
};

}  // namespace

// Makes any bytes printable on one line. The backslash is escaped too, so that a \n in the output
// can only be a line break and not the two characters. Other bytes outside printable ASCII become
// two hex digits: 0x7f gives \x7f and 0xe9 gives \xe9.
std::string escape_text(std::string_view text) {
  std::string out;
  // Taken as unsigned, so that bytes from 0x80 up compare as large values and do not print with a
  // sign extension.
  for (unsigned char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c >= 0x7f)
          out += format("\\x%02x", c);
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

// An empty set of sections selects all of them. names may be null, which leaves out everything
// that comes from the symbol file.
void render_text(const DataFile& file, SectionSet sections, std::ostream& out, const Names* names) {
  TextDump(file, out, names).render(sections.empty() ? SectionSet::all() : sections);
}

void render_text(const DataFile& file, SectionSet sections, std::ostream& out) {
  render_text(file, sections, out, nullptr);
}

// Builds the whole dump in memory, without symbol names.
std::string render_text(const DataFile& file, SectionSet sections) {
  std::ostringstream out;
  render_text(file, sections, out);
  return std::move(out).str();
}

}  // namespace morlix::dump
