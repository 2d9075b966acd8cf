// The JSON dump: the reader's model as one object, keys in a fixed order so
// that the output of one file never changes. Records (a word, an object, an
// instruction) are printed on one line each, which keeps the output diffable.
#include <cstdio>
#include <ostream>
#include <sstream>

#include "dump.h"
#include "sharing.h"

namespace morlix::dump {

namespace {

// The version of the JSON shape; raised when a key changes meaning or goes.
constexpr int kJsonVersion = 1;

// Copies stretches of plain bytes in one piece and breaks off only at a byte that needs an escape.
// For a"b the quote at index 1 writes the pending a, moves plain to 2 and writes \", and the last
// line writes the remaining b. Everything outside printable ASCII is escaped, so the output is
// pure ASCII whatever bytes the text holds.
void append_json_string(std::ostream& out, std::string_view text) {
  out << '"';
  size_t plain = 0;  // the start of the run of bytes that need no escape
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') continue;
    out << text.substr(plain, i - plain);
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out << '\\' << static_cast<char>(c);
    } else if (c == '\n') {
      out << "\\n";
    } else if (c == '\t') {
      out << "\\t";
    } else {
      // Bytes of the file are shown as the code points of the same value.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out << buffer;
    }
  }
  // plain is at most text.size() here, which substr accepts, so a text that ends in an escaped
  // byte adds an empty tail.
  out << text.substr(plain) << '"';
}

// A writer of nested objects and arrays. A container opened as `inline` puts
// everything inside it on one line.
class Json {
 public:
  explicit Json(std::ostream& out) : out_(out) {}

  // An object is filled by calling key() and then one value or container for each member; an array
  // takes the values directly. Each begin needs its matching end, since the brackets are not
  // checked against each other.
  void begin_object(bool inline_ = false) { open('{', inline_); }
  void end_object() { close('}'); }
  void begin_array(bool inline_ = false) { open('[', inline_); }
  void end_array() { close(']'); }

  // Keys are this program's own names and need no escapes.
  void key(std::string_view name) {
    // The comma and line break go before the key. after_key_ then tells the next separator() call
    // that the value belongs to this key and needs neither.
    separator();
    out_ << '"' << name << "\": ";
    after_key_ = true;
  }
  // Callers pass a real long: a plain int would convert equally well to long and to bool, and the
  // call would be ambiguous. They write long{x} where the type is known to fit, since braces
  // refuse a narrowing conversion, and static_cast for sizes.
  void value(long n) { scalar(std::to_string(n)); }
  void value(std::string_view text) {
    separator();
    append_json_string(out_, text);
  }
  void value(bool b) { scalar(b ? "true" : "false"); }
  void null() { scalar("null"); }

  template <typename T>
  void field(std::string_view name, T v) {
    key(name);
    value(v);
  }
  // Preferred over the template for a std::string, which the template would take by value and
  // copy.
  void field(std::string_view name, const std::string& v) {
    key(name);
    value(std::string_view(v));
  }
  // Without this overload a C string would reach value(bool), because pointer to bool is a
  // built-in conversion and wins over the one to string_view; every such field would print true.
  void field(std::string_view name, const char* v) {
    key(name);
    value(std::string_view(v));
  }

  void finish() { out_ << '\n'; }

 private:
  // One open container. empty stays true until the first element or key is written and decides
  // both about the comma and about the line break before the closing bracket.
  struct Level {
    bool inline_;
    bool empty = true;
  };

  bool in_line() const { return !levels_.empty() && levels_.back().inline_; }

  // Runs before every key, scalar, string and opening bracket. A value after its key gets nothing,
  // the outermost value gets nothing, and any other element gets a comma unless it is the first,
  // then a new line unless its container is inline.
  void separator() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    const bool first = level.empty;
    level.empty = false;
    if (!first) out_ << (level.inline_ ? ", " : ",");
    if (!level.inline_) newline();
  }

  void newline() {
    out_ << '\n';
    for (size_t i = 0; i < levels_.size(); ++i)
      out_ << "  ";
  }

  // separator() has to run before the new level is pushed, because the comma and indentation
  // belong to the enclosing container.
  void open(char bracket, bool inline_) {
    separator();
    out_ << bracket;
    // Inline is inherited: once a record is opened with true, the arrays and objects inside it
    // stay on its line even when they are opened without the flag.
    levels_.push_back({inline_ || in_line()});
  }

  // Needs an open container. The level is copied and popped before newline(), so that the closing
  // bracket is indented like the line that opened it. An empty container closes at once, as [] or
  // {}.
  void close(char bracket) {
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.inline_ && !level.empty) newline();
    out_ << bracket;
  }

  void scalar(std::string_view text) {
    separator();
    out_ << text;
  }

  std::ostream& out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// Walks the model section by section and writes through one Json. What was already shown is
// tracked in one Sharing for the whole dump, so an instance is good for a single render: a second
// one would find its lists and records claimed by the first.
class JsonDump {
 public:
  JsonDump(const DataFile& file, std::ostream& out) : f_(file), j_(out), sharing_(file) {}

  // The order of the calls fixes the order of the keys and also which list is shown in full:
  // objects claim their nodes before actions do. A section left out claims nothing, so no
  // reference points to something that was not printed.
  void render(SectionSet sections) {
    using S = Section;
    j_.begin_object();
    j_.field("morlixdump", long{kJsonVersion});
    j_.field("file_size", static_cast<long>(f_.file_size));
    if (sections.has(S::kHeader)) header();
    if (sections.has(S::kVocabulary)) vocabulary();
    if (sections.has(S::kObjects)) objects();
    if (sections.has(S::kActions)) actions();
    if (sections.has(S::kVariables)) variables();
    if (sections.has(S::kHandlers)) handlers();
    if (sections.has(S::kStrings)) strings();
    if (sections.has(S::kCode)) code();
    j_.end_object();
    j_.finish();
  }

 private:
  void header() {
    const Header& h = f_.header;
    j_.key("header");
    j_.begin_object();
    j_.field("image_size", long{h.image_size});
    j_.field("magic", h.magic);
    j_.field("format_version", long{h.format_version});
    j_.field("adventure_name", h.adventure_name);
    j_.field("adventure_version", long{h.adventure_version});
    j_.field("word_table_offset", long{h.word_table_offset});
    j_.field("word_type_table_offset", long{h.word_type_table_offset});
    j_.field("object_table_offset", long{h.object_table_offset});
    j_.field("action_table_offset", long{h.action_table_offset});
    j_.field("variable_table_offset", long{h.variable_table_offset});
    j_.field("data_space_offset", long{h.data_space_offset});
    j_.field("code_space_offset", long{h.code_space_offset});
    j_.field("image_block", long{h.image_block});
    j_.field("text_block", long{h.text_block});
    j_.field("init_code", long{h.init_code});
    j_.field("update_code", long{h.update_code});
    j_.field("before_code", long{h.before_code});
    j_.field("after_code", long{h.after_code});
    j_.field("error_code", long{h.error_code});
    j_.field("save_area_offset", long{h.save_area_offset});
    j_.field("save_area_size", long{h.save_area_size});
    j_.end_object();
  }

  // Reads a word of the data space, or gives 0 when its two bytes do not both lie inside. As a
  // list head, 0 makes claim_list stop without claiming, and the values the reader collected are
  // then all printed.
  uint16_t data_word(uint32_t offset) const {
    return offset + 2 <= f_.data.size() ? get_le16(&f_.data[offset]) : uint16_t{0};
  }

  // A word reference names at most kNamedSpellings spellings; the
  // vocabulary's words list has them all.
  void word(uint16_t number) {
    // A number without a spelling still gets its record, with an empty spellings array.
    j_.begin_object(true);
    j_.field("word", long{number});
    j_.key("spellings");
    j_.begin_array();
    const std::vector<std::string>& all = sharing_.spellings(number);
    for (size_t i = 0; i < all.size() && i < kNamedSpellings; ++i)
      j_.value(all[i]);
    j_.end_array();
    j_.end_object();
  }

  // Where a list runs into one shown before: its last element.
  void join(const Sharing::Join& join, size_t length) {
    // The position is counted from 0, where the text dump counts from 1, and length is that of the
    // whole list, including the values printed before the join.
    j_.begin_object(true);
    j_.field("joins", join.list);
    j_.field("at", static_cast<long>(join.at));
    j_.field("length", static_cast<long>(length));
    j_.end_object();
  }

  void word_list(std::string name, uint16_t head, const std::vector<uint16_t>& list) {
    // The claim comes before any output and says how many values are new. If the third node of a
    // list of five is node 1 of "object 2 nouns", own is 2: two words are printed, then a join
    // with at 1 and length 5.
    const Sharing::Claim claim = sharing_.claim_list(std::move(name), head, list.size());
    j_.begin_array(true);
    for (size_t i = 0; i < claim.own; ++i)
      word(list[i]);
    if (claim.join) join(*claim.join, list.size());
    j_.end_array();
  }

  void words(std::string_view key, std::string name, uint16_t head,
             const std::vector<uint16_t>& list) {
    j_.key(key);
    word_list(std::move(name), head, list);
  }

  // Word numbers start at 1 and the type table at index 0. A dictionary entry may carry a number
  // beyond the table, so the range is checked before indexing.
  std::string type_of(uint16_t word) const {
    if (word == 0 || word > f_.word_count()) return "none";
    return std::string(word_type_name(f_.word_types[word - 1]));
  }

  // Gives the vocabulary twice: by dictionary entry in table order, and by word number with the
  // spellings gathered. The second list also has the words that no entry names.
  void vocabulary() {
    j_.key("vocabulary");
    j_.begin_object();
    j_.key("entries");
    j_.begin_array();
    for (const DictionaryEntry& e : f_.dictionary) {
      j_.begin_object(true);
      j_.field("spelling", e.spelling);
      j_.field("word", long{e.word});
      j_.field("type", type_of(e.word));
      j_.field("entry", long{e.entry});
      j_.end_object();
    }
    j_.end_array();
    j_.key("words");
    j_.begin_array();
    for (uint16_t w = 1; w <= f_.word_count(); ++w) {
      j_.begin_object(true);
      j_.field("word", long{w});
      j_.field("type", type_of(w));
      j_.field("type_number", long{f_.word_types[w - 1]});
      j_.key("spellings");
      j_.begin_array();
      // This list is not cut at kNamedSpellings, since the shortened references made by word()
      // rely on it for the rest.
      for (const std::string& s : sharing_.spellings(w))
        j_.value(s);
      j_.end_array();
      j_.end_object();
    }
    j_.end_array();
    j_.end_object();
  }

  void objects() {
    j_.key("objects");
    j_.begin_array();
    for (const Object& o : f_.objects) {
      j_.begin_object(true);
      j_.field("object", long{o.number});
      j_.field("defined", o.defined());
      j_.field("record", long{o.record});
      j_.field("class", long{o.class_number});
      const std::string name = format("object %u", o.number);
      // The model holds the words of a list but claim_list works on node offsets, so the head of
      // the list is read again from the object's record.
      words("nouns", name + " nouns", data_word(o.record + object_record::kNouns), o.nouns);
      words("adjectives", name + " adjectives", data_word(o.record + object_record::kAdjectives),
            o.adjectives);
      j_.key("properties");
      j_.begin_array();
      // Comes after the two word lists, so an object that shares its record first prints joins for
      // its nouns and adjectives if it has any, then one join for the properties. An undefined
      // object claims nothing and gets an empty properties array.
      const uint16_t first = o.defined() ? sharing_.claim_record(o.record, o.number) : 0;
      if (first != 0) join({format("object %u properties", first), 0}, o.properties.size());
      // A record not seen before may still overlap the pairs of another one, so its pairs are
      // claimed one by one and come back in runs.
      if (first == 0 && o.defined())
        for (const Sharing::PairRun& run : sharing_.claim_pairs(o.record, o.properties.size())) {
          if (run.shown) {
            j_.begin_object(true);
            // The reference is the data offset of the run's first pair: the record, its kPairs
            // offset, and one kPairSize for each pair before the run.
            j_.field("shown_at", static_cast<long>(o.record + object_record::kPairs +
                                                   object_record::kPairSize * run.first));
            j_.field("pairs", static_cast<long>(run.count));
            j_.end_object();
            continue;
          }
          for (size_t i = run.first; i < run.first + run.count; ++i) {
            const Property& p = o.properties[i];
            j_.begin_object();
            j_.field("property", long{p.number});
            // The method test comes first, so a method is called one whatever its class bit says.
            j_.field("kind", p.is_method() ? "method"
                             : p.class_bit ? "class-property"
                                           : "property");
            j_.field("value", long{p.value});
            j_.end_object();
          }
        }
      j_.end_array();
      j_.end_object();
    }
    j_.end_array();
  }

  void actions() {
    j_.key("actions");
    j_.begin_array();
    for (const Action& a : f_.actions) {
      j_.begin_object(true);
      j_.field("action", long{a.number});
      j_.field("kind", action_kind_name(a.kind));
      j_.field("record", long{a.record});
      j_.field("code", long{a.code});
      const std::string name = format("action %u", a.number);
      j_.key("verb_phrases");
      const uint16_t head = data_word(a.record + action_record::kVerbPhrases);
      // Verb phrases are a list of lists. This claims the outer nodes, and word_list below claims
      // the words of each phrase under a name of its own.
      const Sharing::Claim claim =
          sharing_.claim_list(name + " verb phrases", head, a.verb_phrases.size());
      j_.begin_array();
      // node moves in step with i, because the value word of each outer node is the head of that
      // phrase's own word list.
      uint16_t node = head;
      for (size_t i = 0; i < claim.own; ++i) {
        word_list(format("%s verb phrase %zu", name.c_str(), i + 1),
                  data_word(node + list_node::kValue), a.verb_phrases[i]);
        node = data_word(node + list_node::kNext);
      }
      // Phrases from the join on were printed with the list that owns their nodes, so their word
      // lists are not claimed again.
      if (claim.join) join(*claim.join, a.verb_phrases.size());
      j_.end_array();
      words("prepositions", name + " prepositions",
            data_word(a.record + action_record::kPrepositions), a.prepositions);
      j_.field("required_flags", long{a.required_flags});
      j_.field("optional_flags", long{a.optional_flags});
      j_.field("actor", phrase_mode_name(a.mode(PHRASE_ACTOR)));
      j_.field("direct_object", phrase_mode_name(a.mode(PHRASE_DOBJECT)));
      j_.field("indirect_object", phrase_mode_name(a.mode(PHRASE_IOBJECT)));
      j_.field("method_object", long{a.method_object});
      j_.field("method_property", long{a.method_property});
      j_.end_object();
    }
    j_.end_array();
  }

  void variables() {
    j_.key("variables");
    j_.begin_array();
    for (size_t i = 0; i < f_.variables.size(); ++i) {
      j_.begin_object(true);
      // Variables are numbered from 1. One without a predefined name has an empty string as its
      // name here.
      j_.field("variable", static_cast<long>(i + 1));
      j_.field("name", predefined_variable_name(static_cast<uint16_t>(i + 1)));
      j_.field("value", long{f_.variables[i]});
      j_.end_object();
    }
    j_.end_array();
  }

  void handlers() {
    j_.key("handlers");
    j_.begin_object();
    const auto slots = f_.handlers();
    // Names and slots are paired by index, so kHandlerNames must keep the order of f_.handlers()
    // and have a name for each slot.
    for (size_t i = 0; i < slots.size(); ++i)
      j_.field(kHandlerNames[i], long{slots[i]});
    j_.end_object();
  }

  void strings() {
    j_.key("strings");
    j_.begin_object();
    // This total includes the closing pad; subtract pad_units to get the units the text itself
    // takes.
    j_.field("units", static_cast<long>(f_.text_units));
    j_.field("pad_units", static_cast<long>(f_.pad_units));
    j_.key("list");
    j_.begin_array();
    for (const TextString& s : f_.strings) {
      j_.begin_object(true);
      j_.field("unit", static_cast<long>(s.unit));
      j_.field("text", s.text);
      j_.end_object();
    }
    j_.end_array();
    j_.end_object();
  }

  void code() {
    const Disassembly d = disassemble(f_);
    j_.key("code");
    j_.begin_object();
    j_.field("size", static_cast<long>(f_.code.size()));
    j_.key("routines");
    j_.begin_array();
    for (const Routine& r : d.routines) {
      j_.begin_object(true);
      j_.field("start", long{r.start});
      j_.field("label", r.label);
      j_.end_object();
    }
    j_.end_array();
    j_.key("instructions");
    j_.begin_array();
    for (size_t i = 0; i < d.instructions.size(); ++i) {
      const Instruction& ins = d.instructions[i];
      j_.begin_object(true);
      j_.field("offset", long{ins.offset});
      j_.key("bytes");
      j_.begin_array();
      // The bytes are read without a bounds check, so length must count only bytes that exist in
      // the code space, for a truncated instruction too.
      for (size_t b = 0; b < ins.length; ++b)
        j_.value(long{f_.code[ins.offset + b]});
      j_.end_array();
      j_.key("mnemonic");
      // A byte that is no opcode has an empty mnemonic and is given as null, so that the key is
      // present in each instruction record.
      if (ins.mnemonic.empty())
        j_.null();
      else
        j_.value(ins.mnemonic);
      j_.key("operand");
      if (ins.has_value)
        j_.value(long{ins.value});
      else
        j_.null();
      j_.field("jump", ins.is_jump());
      // jump_target is indexed by the instruction's position in the list, not by its offset in the
      // code.
      j_.field("jump_target", static_cast<bool>(d.jump_target[i]));
      j_.field("truncated", ins.truncated);
      j_.key("routine");
      // A negative index marks code that belongs to no routine; it must be caught before it is
      // used as an index.
      if (ins.routine < 0)
        j_.null();
      else
        // The first record naming the routine: a start shared by thousands
        // of records is named in full once, in "routines".
        j_.value(d.routines[ins.routine].name);
      j_.end_object();
    }
    j_.end_array();
    j_.end_object();
  }

  // Held by reference, so the file has to outlive the dump.
  const DataFile& f_;
  Json j_;
  Sharing sharing_;
};

}  // namespace

// An empty set of sections stands for all of them.
void render_json(const DataFile& file, SectionSet sections, std::ostream& out) {
  JsonDump(file, out).render(sections.empty() ? SectionSet::all() : sections);
}

std::string render_json(const DataFile& file, SectionSet sections) {
  std::ostringstream out;
  render_json(file, sections, out);
  return std::move(out).str();
}

// Uses the same writer and version key as the dump. sound is true exactly when the list of
// violations is empty.
std::string render_check_json(const std::vector<std::string>& violations) {
  std::ostringstream out;
  Json j(out);
  j.begin_object();
  j.field("morlixdump", long{kJsonVersion});
  j.field("sound", violations.empty());
  j.key("violations");
  j.begin_array();
  for (const std::string& v : violations)
    j.value(v);
  j.end_array();
  j.end_object();
  j.finish();
  return std::move(out).str();
}

}  // namespace morlix::dump
