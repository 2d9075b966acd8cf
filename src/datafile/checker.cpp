/*
 * Judges whether a compiled data file is sound and returns the findings as text; an empty list
 * means that nothing was found. The reader's errors come first, and unless the file was unusable a
 * Checker then holds its model against the layout, number ranges and code offsets that a compiled
 * file keeps to. Building the Checker sweeps the code once for instruction starts, which the later
 * offset and jump checks depend on. Findings gather in one shared list, which is cut down at the
 * end by shape and by total size.
 */
#include "datafile/checker.h"

#include <algorithm>
#include <map>

#include "datafile/disassembler.h"
#include "datafile/reader.h"

namespace morlix {

namespace {

// The further invariants of a sound file, over a model that read cleanly
// enough to have one. Every interpreter's load runs it, so a sound file
// costs no text: a finding's words are made only once it is found.
class Checker {
 public:
  Checker(std::span<const uint8_t> bytes, const DataFile& file, std::vector<std::string>& out)
      : bytes_(bytes), file_(file), out_(out), starts_(file.code.size(), 0) {
    // Where the instructions start, in the disassembler's linear sweep, and
    // those that check_code looks at again: a byte that is no opcode, an
    // operand cut short by the end of the code, a jump.
    const std::vector<uint8_t>& code = file_.code;
    // Offset 0 is skipped because it holds a zero byte and no instruction. Each step is at least
    // 1, also over a byte that is no opcode, so the sweep ends on any code.
    for (size_t off = 1; off < code.size(); off += kInstructionLengths[code[off]]) {
      starts_[off] = 1;
      const uint8_t op = code[off];
      // This test must come first: kInstructions has entries only for bytes below 64. Bytes from
      // 64 up carry their operand in themselves and cannot be cut short. A LOAD_LITERAL at offset
      // 10 in 12 bytes of code would need 10 + 3 = 13, so it is noted for check_code.
      if (op < LOAD_VARIABLE_SHORT &&
          (kInstructions[op].mnemonic.empty() || kInstructions[op].operand == OperandKind::kJump ||
           off + kInstructionLengths[op] > code.size()))
        looked_at_.push_back(static_cast<uint16_t>(off));
    }
  }

  // The checks only append and none needs another's outcome, so the order here just fixes the
  // order of the findings.
  void run() {
    check_layout();
    check_vocabulary();
    check_objects();
    check_actions();
    check_variables();
    check_code();
  }

 private:
  void violation(std::string message) { out_.push_back(std::move(message)); }

  void check_layout() {
    const Header& h = file_.header;
    // An image at block 3 with 100 bytes must make a file of 3 * 512 + 100 = 1636 bytes.
    const size_t expected = size_t{h.image_block} * kBlockSize + h.image_size;
    if (bytes_.size() != expected)
      violation(format("file length: %zu bytes, but image_block * 512 + image_size = %zu",
                       bytes_.size(), expected));
    if (h.format_version != kFormatVersion)
      violation(format("header: format_version is %u, not %u", h.format_version, kFormatVersion));
    if (h.text_block != 1)
      violation(
          format("header: text_block is %u; the text area always begins at block 1", h.text_block));
    if (h.word_table_offset != 0)
      violation(format("header: word_table_offset is %u; the word table always begins the image",
                       h.word_table_offset));
    if (h.save_area_offset != h.variable_table_offset)
      violation(format("header: save_area_offset is %u, not the variable table's offset %u",
                       h.save_area_offset, h.variable_table_offset));
    // The lowest entry offset is where the records end; without dictionary entries the records
    // reach to the end of the data space.
    size_t records_end = file_.data.size();  // the dictionary entries follow the records
    for (const DictionaryEntry& entry : file_.dictionary)
      records_end = std::min<size_t>(records_end, entry.entry);
    // The save area runs from the variable table through the last record. With the table at 200,
    // the data space at 300 and the first dictionary entry at data offset 50, it takes 300 - 200 +
    // 50 = 150 bytes.
    const size_t save_size = size_t{h.data_space_offset} - h.variable_table_offset + records_end;
    if (h.save_area_size != save_size)
      violation(
          format("header: save_area_size is %u, but the variable table and the records "
                 "before the dictionary entries take %zu bytes",
                 h.save_area_size, save_size));
    // The first position is taken only while the count is still zero, so it means something only
    // when stray is not 0. The second bound in the loop covers a file shorter than one block.
    size_t stray = 0, first = 0;
    for (size_t i = header::kSize; i < kBlockSize && i < bytes_.size(); ++i)
      if (bytes_[i] != 0 && stray++ == 0) first = i;
    if (stray != 0)
      violation(format("block 0: %zu %s after the header %s, the first at file position %zu", stray,
                       stray == 1 ? "byte" : "bytes",
                       stray == 1 ? "is not a raw zero" : "are not raw zeros", first));
    // A full block of padding is already too much, since the text would have been at a boundary
    // before it.
    if (file_.pad_units >= kUnitsPerBlock)
      violation(format("text area: %u units of closing pad; a block boundary is at most %u away",
                       file_.pad_units, kUnitsPerBlock - 1));
    if (file_.data.empty() || file_.data[0] != 0)
      violation("data space: offset 0 must hold a zero byte");
    // Code offset 0 has to stay free of instructions: check_code_offset takes it to mean that
    // there is no routine, and check_code refuses it as a jump target.
    if (file_.code.empty() || file_.code[0] != 0)
      violation("code space: offset 0 must hold a zero byte");
    if (file_.data.size() > size_t{kDataSpaceSize})
      violation(format("data space: %zu bytes, more than the %zu a compilation can fill",
                       file_.data.size(), size_t{kDataSpaceSize}));
    if (file_.code.size() > size_t{kCodeSpaceSize})
      violation(format("code space: %zu bytes, more than the %zu a compilation can fill",
                       file_.code.size(), size_t{kCodeSpaceSize}));
    if (file_.word_count() > size_t{kMaxWords})
      violation(format("word-type table: %u words, more than %zu", file_.word_count(),
                       size_t{kMaxWords}));
    if (file_.objects.size() > size_t{kMaxObjects})
      violation(format("object table: %zu objects, more than %zu", file_.objects.size(),
                       size_t{kMaxObjects}));
    if (file_.actions.size() > size_t{kMaxActions})
      violation(format("action table: %zu actions, more than %zu", file_.actions.size(),
                       size_t{kMaxActions}));
  }

  // `owner()` names the word's holder, `list` which of its lists.
  template <typename Owner>
  void check_word(const Owner& owner, const char* list, uint16_t word) {
    if (word > file_.word_count())
      violation(format("%s%s: word %u is not a word number (1..%u)", owner().c_str(), list, word,
                       file_.word_count()));
  }

  void check_vocabulary() {
    // The order must be strict, so two equal spellings are a finding too. Entries are counted from
    // 1 in the message: at i = 4 it names entry 5 against entry 4.
    for (size_t i = 0; i < file_.dictionary.size(); ++i) {
      const DictionaryEntry& entry = file_.dictionary[i];
      auto what = [&] { return format("dictionary entry at data offset %u", entry.entry); };
      if (entry.spelling.empty() || entry.spelling.size() > kSignificantCharacters)
        violation(format("%s: its spelling has %zu characters, not 1..%zu", what().c_str(),
                         entry.spelling.size(), kSignificantCharacters));
      check_word(what, "", entry.word);
      // Keys compare as unsigned bytes, a prefix first: std::string's order
      // for char_traits<char> is that of unsigned char.
      if (i > 0 && !(file_.dictionary[i - 1].spelling < entry.spelling))
        violation(format("word table: \"%s\" (entry %zu) does not sort after \"%s\" (entry %zu)",
                         entry.spelling.c_str(), i + 1, file_.dictionary[i - 1].spelling.c_str(),
                         i));
    }
    // Word numbers start at 1, so word_types[0] belongs to word 1.
    for (size_t w = 0; w < file_.word_types.size(); ++w)
      if (file_.word_types[w] > kMaxWordType)
        violation(format("word-type table: word %zu has type %u, not 0..%u", w + 1,
                         file_.word_types[w], kMaxWordType));
  }

  // A word list that several objects hold (a hostile file can point every
  // object at one list) is checked once, at its first holder, and the
  // finding says how many objects share it.
  void check_object_lists() {
    // Most files hold no word past the last: nothing to find, or to count.
    auto sound = [&](const std::vector<uint16_t>& list) {
      // This must accept just what check_word accepts: a list passed here by mistake would let the
      // early return below hide its finding.
      return std::all_of(list.begin(), list.end(),
                         [&](uint16_t w) { return w <= file_.word_count(); });
    };
    if (std::all_of(file_.objects.begin(), file_.objects.end(), [&](const Object& o) {
          return !o.defined() || (sound(o.nouns) && sound(o.adjectives));
        }))
      return;
    // Nouns are counted in the first map and adjectives in the second. The key is the content of a
    // list, so equal lists count as shared wherever they were stored.
    std::map<std::vector<uint16_t>, size_t> holders[2];
    for (const Object& object : file_.objects) {
      if (!object.defined()) continue;
      ++holders[0][object.nouns];
      ++holders[1][object.adjectives];
    }
    for (const Object& object : file_.objects) {
      if (!object.defined()) continue;
      const std::vector<uint16_t>* lists[2] = {&object.nouns, &object.adjectives};
      const char* names[2] = {" nouns", " adjectives"};
      for (int k = 0; k < 2; ++k) {
        // Objects are visited in the same order as before, so the first holder finds the entry and
        // names the finding. If objects 3, 7 and 9 all hold a noun list with word 500 in a file of
        // 400 words, only object 3 is reported, with a note that 3 objects hold the list.
        auto found = holders[k].find(*lists[k]);
        if (found == holders[k].end()) continue;  // checked at an earlier holder
        std::string owner = format("object %u", object.number);
        std::string list = names[k];
        if (found->second > 1) list += format(" (a list that %zu objects hold)", found->second);
        for (uint16_t w : *lists[k])
          check_word([&] { return owner; }, list.c_str(), w);
        // Erasing the entry is what makes later holders pass over the list. It must come after the
        // last use of found.
        holders[k].erase(found);
      }
    }
  }

  void check_objects() {
    check_object_lists();
    for (const Object& object : file_.objects) {
      if (!object.defined()) continue;
      // A callable and not a string, so that the name is formatted only for a finding.
      auto name = [&] { return format("object %u", object.number); };
      if (object.class_number > file_.objects.size())
        violation(format("%s: its class %u is not an object number (1..%zu)", name().c_str(),
                         object.class_number, file_.objects.size()));
      if (object.properties.size() > object_record::kMaxProperties)
        violation(format("%s: %zu property pairs, more than %zu", name().c_str(),
                         object.properties.size(), object_record::kMaxProperties));
    }
  }

  // False past the end of the code and also for offset 0, which the sweep never marks.
  bool starts_instruction(uint32_t offset) const {
    return offset < starts_.size() && starts_[offset] != 0;
  }

  template <typename What>
  void check_code_offset(const What& what, uint16_t offset) {
    // Zero means that the action or handler has no code, which is allowed.
    if (offset == 0) return;
    if (offset >= file_.code.size())
      violation(format("%s: code offset %u lies outside the code space (offsets 1..%zu)",
                       what().c_str(), offset, file_.code.size() - 1));
    else if (!starts_instruction(offset))
      violation(
          format("%s: code offset %u is not the start of an instruction", what().c_str(), offset));
  }

  void check_actions() {
    for (const Action& action : file_.actions) {
      // An action without a record has no phrases, flags or code to check.
      if (action.record == 0) continue;
      auto name = [&] { return format("action %u", action.number); };
      for (const auto& phrase : action.verb_phrases)
        for (uint16_t w : phrase)
          check_word(name, " verb phrases", w);
      for (uint16_t w : action.prepositions)
        check_word(name, " prepositions", w);
      // Joining the two bytes lets one mask test cover both; the message then shows each by
      // itself.
      if ((action.required_flags | action.optional_flags) & ~kPhraseBits)
        violation(
            format("%s: flag bytes 0x%02x, 0x%02x set bits other than actor, "
                   "direct-object and indirect-object",
                   name().c_str(), action.required_flags, action.optional_flags));
      check_code_offset(name, action.code);
    }
    // The names are matched to the handlers by position, so both must keep the same order. They go
    // to %s through data(), so each must end in a zero byte.
    const auto handlers = file_.handlers();
    for (size_t i = 0; i < handlers.size(); ++i)
      check_code_offset([&] { return format("%s handler", kHandlerNames[i].data()); }, handlers[i]);
  }

  void check_variables() {
    for (size_t i = 0; i < file_.variables.size(); ++i)
      if (file_.variables[i] != 0)
        violation(
            format("variable %zu: initial value %d; a compiled file starts every variable "
                   "at 0",
                   i + 1, file_.variables[i]));
  }

  // Visits only the offsets the constructor noted, all with opcode bytes below 64, so indexing
  // kInstructions by them stays in range.
  void check_code() {
    for (uint16_t off : looked_at_) {
      // A jump to the start of an instruction, the usual case, needs no
      // decoding.
      const std::vector<uint8_t>& code = file_.code;
      // The target may be read only when both operand bytes exist. The word has its low byte
      // first: 3, 10, 0 is a JUMP to offset 10. Whatever fails here goes on to the full decoding,
      // which finds the words for the message.
      if (kInstructions[code[off]].operand == OperandKind::kJump && off + 3u <= code.size()) {
        const uint16_t target = get_le16(&code[off + 1u]);
        if (target != 0 && target < code.size() && starts_instruction(target)) continue;
      }
      const Instruction ins = decode_instruction(file_.code, off);
      // The order of the cases matters: a byte that is no opcode has no operand to judge, and a
      // jump cut short has no complete target, so both are settled before the jump case.
      if (ins.mnemonic.empty()) {
        violation(
            format("code offset %u: byte %u is not an opcode", ins.offset, file_.code[ins.offset]));
      } else if (ins.truncated) {
        // The mnemonic is a string_view, which need not end in a zero byte, so its length is
        // passed along for %.*s.
        violation(
            format("code offset %u: %.*s needs %d operand bytes, but the code space ends "
                   "at offset %zu",
                   ins.offset, static_cast<int>(ins.mnemonic.size()), ins.mnemonic.data(),
                   operand_size(ins.operand), file_.code.size() - 1));
      } else if (ins.is_jump()) {
        if (ins.value == 0 || static_cast<size_t>(ins.value) >= file_.code.size())
          violation(format("code offset %u: %.*s to %d, outside the code space (offsets 1..%zu)",
                           ins.offset, static_cast<int>(ins.mnemonic.size()), ins.mnemonic.data(),
                           ins.value, file_.code.size() - 1));
        else if (!starts_instruction(static_cast<uint32_t>(ins.value)))
          violation(format("code offset %u: %.*s to %d, which is not the start of an instruction",
                           ins.offset, static_cast<int>(ins.mnemonic.size()), ins.mnemonic.data(),
                           ins.value));
      }
    }
  }

  std::span<const uint8_t> bytes_;
  // Held by reference, as is the list of findings: both must outlive the Checker.
  const DataFile& file_;
  std::vector<std::string>& out_;
  std::vector<uint8_t> starts_;      // by code offset: 1 where an instruction starts
  std::vector<uint16_t> looked_at_;  // the offsets check_code decodes
};

}  // namespace

// Limits the findings in two steps: first to a fixed number of each shape, in their original
// order, then by the total length of the text. Each step leaves a line that tells how many were
// dropped.
std::vector<std::string> bound_findings(std::vector<std::string> findings, size_t file_size) {
  // Findings of one shape (the same words, other numbers or quoted text):
  // how many, and where the last one kept stands.
  struct Shape {
    // Counts every finding of the shape, the dropped ones included.
    size_t count = 0;
    // A position in kept, valid only until the first "more" line is inserted.
    size_t last_kept = 0;
  };
  std::map<std::string, Shape> shapes;
  std::vector<std::string> kept;
  for (std::string& f : findings) {
    // Numbers become # and quoted text becomes three dots, so "word 12 has type 9" and "word 300
    // has type 11" share the shape "word # has type #".
    std::string shape;
    bool quoted = false;
    for (size_t i = 0; i < f.size(); ++i) {
      char c = f[i];
      if (c == '"') {
        quoted = !quoted;
        shape += quoted ? "\"..." : "\"";
      } else if (quoted) {
        continue;
      } else if (c >= '0' && c <= '9') {
        // A run of digits adds a single #, so numbers of different lengths still match. The test
        // for an empty shape guards back().
        if (shape.empty() || shape.back() != '#') shape += '#';
      } else {
        shape += c;
      }
    }
    Shape& s = shapes[shape];
    // The old count is compared and then raised in any case, so the surplus is known later. The
    // finding is moved only after its shape has been built from it.
    if (s.count++ < kFindingsOfOneShape) {
      s.last_kept = kept.size();
      kept.push_back(std::move(f));
    }
  }
  // "… and N more" after the last finding kept of each shape, from the back so
  // that the positions still hold.
  std::vector<std::pair<size_t, size_t>> more;  // after which kept finding, how many
  // If the limit were 3, ten findings of one shape would leave a line for 7 more.
  for (const auto& [shape, s] : shapes)
    if (s.count > kFindingsOfOneShape)
      more.emplace_back(s.last_kept, s.count - kFindingsOfOneShape);
  // The map yields shapes in the order of their text, so they must be sorted by position before
  // the walk from the back.
  std::sort(more.begin(), more.end());
  for (auto it = more.rbegin(); it != more.rend(); ++it)
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(it->first) + 1,
                format("… and %zu more like the one before", it->second));
  // Whatever the shapes, the verdict stays in proportion to the file.
  const size_t bound = check_output_bound(file_size);
  // The lines added above count towards the total as well, and each line costs one byte more than
  // its text.
  size_t total = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    total += kept[i].size() + 1;
    if (total > bound) {
      // Taken before the resize, while the size still includes the lines to be dropped. With 10
      // lines and the bound passed at i = 6, six stay and 4 are reported; if the very first is too
      // long, only the closing note remains.
      size_t left = kept.size() - i;
      kept.resize(i);
      kept.push_back(format("… and %zu more findings, not shown", left));
      // Needed because the note now stands at position i: the loop would otherwise go on to
      // measure it.
      break;
    }
  }
  return kept;
}

// The temporary read result lives until the inner call has returned, so passing it by reference is
// enough.
std::vector<std::string> check_data_file(std::span<const uint8_t> bytes) {
  return check_data_file(bytes, read_data_file(bytes));
}

// For a caller that has already read the file; read must come from these same bytes, since the
// layout checks compare the two. An unusable file has no model to check, but its reader errors are
// still bounded and returned.
std::vector<std::string> check_data_file(std::span<const uint8_t> bytes, const ReadResult& read) {
  std::vector<std::string> violations = read.errors;
  if (!read.unusable) Checker(bytes, read.file, violations).run();
  return bound_findings(std::move(violations), bytes.size());
}

}  // namespace morlix
