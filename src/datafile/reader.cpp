/*
 * Turns the bytes of a data file into the DataFile model, then answers lookups by number and gives
 * printable names on that model. read_data_file builds one Reader, and its run() takes the header
 * first, then the image, then the tables, the records they point to and the text area. The header
 * and image steps set up the descrambled regions that the later steps index, so a failure there
 * ends the read. Later faults go into the error list, and reading carries on with what still fits.
 */
#include "datafile/reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace morlix {

namespace {

// A hostile file can make its records share one long list or one long
// property run many times over; this bounds the nodes and pairs read in all,
// far above what a compiled file can hold (its data space is 16384 bytes).
constexpr size_t kItemBudget = size_t{1} << 20;

// Makes no bounds check of its own: both offset and offset + 1 must lie inside the vector, which
// callers establish first.
uint16_t word_at(const std::vector<uint8_t>& bytes, size_t offset) {
  return get_le16(&bytes[offset]);
}

// Holds the state of one read. It writes straight into the caller's ReadResult, and file_ is only
// a second name for the model inside it, so both the result and the input bytes must outlive the
// Reader.
class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, ReadResult& result, ReadModel model)
      : bytes_(bytes), result_(result), file_(result.file), whole_(model == ReadModel::kWhole) {}

  void run() {
    file_.file_size = bytes_.size();
    // The order matters: read_image works from the header fields that read_header fills in, and
    // the short circuit skips it when they were not obtained.
    if (!read_header() || !read_image()) {
      result_.unusable = true;
      return;
    }
    read_dictionary();
    read_objects();
    read_actions();
    read_variables();
    read_text_area();
    // Has to run last, since it matches object properties against actions and so needs both lists
    // complete.
    infer_routine_kinds();
  }

 private:
  void error(std::string message) { result_.errors.push_back(std::move(message)); }

  bool read_header() {
    // This test comes before the descrambling loop, which reads header::kSize bytes without
    // looking at the length again.
    if (bytes_.size() < header::kSize) {
      error(format("not a data file: too short (%zu bytes; the header alone takes %u)",
                   bytes_.size(), header::kSize));
      return false;
    }
    if (bytes_.size() > kMaxFileSize) {
      error(format("not a data file: too long (%zu bytes; the format allows at most %zu)",
                   bytes_.size(), kMaxFileSize));
      return false;
    }
    for (uint32_t i = 0; i < header::kSize; ++i)
      header_[i] = data_unscramble(bytes_[i]);
    Header& h = file_.header;
    h.magic.assign(reinterpret_cast<const char*>(&header_[header::kMagic]), kMagic.size());
    if (h.magic != kMagic) {
      error("not a data file: no \"MORLIX\" magic at byte 2");
      return false;
    }
    h.image_size = field(header::kImageSize);
    h.format_version = field(header::kFormatVersion);
    const char* name = reinterpret_cast<const char*>(&header_[header::kAdventureName]);
    h.adventure_name.assign(name, kAdventureNameLength);
    // A name that fills its field has no zero, so find gives npos and the minimum keeps the full
    // length. A shorter one is cut at its first zero byte.
    h.adventure_name.resize(std::min(h.adventure_name.find('\0'), h.adventure_name.size()));
    h.adventure_version = static_cast<int16_t>(field(header::kAdventureVersion));
    h.word_table_offset = field(header::kWordTableOffset);
    h.word_type_table_offset = field(header::kWordTypeTableOffset);
    h.object_table_offset = field(header::kObjectTableOffset);
    h.action_table_offset = field(header::kActionTableOffset);
    h.variable_table_offset = field(header::kVariableTableOffset);
    h.data_space_offset = field(header::kDataSpaceOffset);
    h.code_space_offset = field(header::kCodeSpaceOffset);
    h.image_block = field(header::kImageBlock);
    h.text_block = field(header::kTextBlock);
    h.init_code = field(header::kInitCode);
    h.update_code = field(header::kUpdateCode);
    h.before_code = field(header::kBeforeCode);
    h.after_code = field(header::kAfterCode);
    h.error_code = field(header::kErrorCode);
    h.save_area_offset = field(header::kSaveAreaOffset);
    h.save_area_size = field(header::kSaveAreaSize);
    return true;
  }

  // Reads from the descrambled copy in header_, so it gives meaningful values only after the loop
  // in read_header has filled that copy.
  uint16_t field(uint32_t position) const { return get_le16(&header_[position]); }

  // The image, and the regions the header cuts it into.
  bool read_image() {
    const Header& h = file_.header;
    if (h.image_block == 0) {
      error("header: image_block is 0, which would put the image over the header");
      return false;
    }
    // Widened to size_t before multiplying, so a large block number is compared with the file
    // length at its full value.
    const size_t start = size_t{h.image_block} * kBlockSize;
    const size_t end = start + h.image_size;
    if (end > bytes_.size()) {
      error(
          format("truncated: the header puts an image of %u bytes at file position %zu, "
                 "but the file has %zu bytes",
                 h.image_size, start, bytes_.size()));
      return false;
    }
    // Listed in the order the regions must follow in the image. The image size stands last, so one
    // sort test also proves that no offset passes the end. Equal neighbours are accepted and mean
    // an empty region. Later code subtracts neighbouring offsets and builds iterator ranges from
    // them without checking again, and depends on this order.
    const uint16_t offsets[] = {h.word_table_offset,     h.word_type_table_offset,
                                h.object_table_offset,   h.action_table_offset,
                                h.variable_table_offset, h.data_space_offset,
                                h.code_space_offset,     h.image_size};
    if (!std::is_sorted(std::begin(offsets), std::end(offsets))) {
      error(
          format("header: the table offsets are out of order or past the image's end "
                 "(word table %u, word types %u, objects %u, actions %u, variables %u, "
                 "data %u, code %u, image size %u)",
                 offsets[0], offsets[1], offsets[2], offsets[3], offsets[4], offsets[5], offsets[6],
                 offsets[7]));
      return false;
    }
    // The tables, which the reader walks, and the data and code spaces,
    // each descrambled once into its place.
    const std::span<const uint8_t> image = bytes_.subspan(start, h.image_size);
    auto descramble = [&](uint16_t from, uint16_t to, std::vector<uint8_t>& into) {
      into.assign(image.begin() + from, image.begin() + to);
      std::transform(into.begin(), into.end(), into.begin(), data_unscramble);
    };
    // Table offsets count from the start of the image, so image_ begins at 0. Data and code get
    // vectors of their own, and offsets into those count from the start of their space.
    descramble(0, h.data_space_offset, image_);
    file_.word_types.assign(image_.begin() + h.word_type_table_offset,
                            image_.begin() + h.object_table_offset);
    descramble(h.data_space_offset, h.code_space_offset, file_.data);
    descramble(h.code_space_offset, h.image_size, file_.code);
    // One mark per data offset, all 0. Walk numbers start at 1, so 0 means never visited.
    seen_.assign(file_.data.size(), 0);
    return true;
  }

  // A table of a count and that many words, between the offsets `start` and
  // `end` of the image; gives the entries that fit.
  std::vector<uint16_t> read_table(const char* name, uint16_t start, uint16_t end) {
    const size_t room = end - start;
    // The count alone takes two bytes, so a smaller region cannot be read at all. The subtraction
    // above cannot go negative because read_image has put the offsets in order.
    if (room < 2) {
      error(format("%s: the header leaves it %zu bytes at image offset %u, no room for its count",
                   name, room, start));
      return {};
    }
    size_t count = word_at(image_, start);
    // The count must account for the region exactly. With 10 bytes of room a count of 4 fits, as 2
    // + 2 * 4 = 10. A count of 9 is reported and cut to (10 - 2) / 2 = 4, while a count of 3 is
    // reported but kept, and the bytes left over are ignored.
    if (2 + 2 * count != room) {
      error(
          format("%s: its count %zu needs %zu bytes, but the header gives it %zu "
                 "(image offsets %u..%zu)",
                 name, count, 2 + 2 * count, room, start, end - size_t{1}));
      count = std::min(count, (room - 2) / 2);
    }
    std::vector<uint16_t> entries(count);
    for (size_t i = 0; i < count; ++i)
      entries[i] = word_at(image_, start + 2 + 2 * i);
    return entries;
  }

  // Offset 0 serves as the null reference, so it never fits, whatever the size. The sum is done in
  // 32 bits, so a 16-bit offset near the top of its range does not wrap round to a small one.
  bool fits(uint32_t offset, uint32_t size) const {
    return offset != 0 && offset + size <= file_.data.size();
  }
  // Callers check the enclosing record or node with fits first; nothing is checked here.
  uint16_t data_word(uint32_t offset) const { return word_at(file_.data, offset); }

  std::string outside(const char* what, uint32_t offset) const {
    return format("%s at data offset %u lies outside the data space (offsets 1..%zu)", what, offset,
                  file_.data.size() - (file_.data.empty() ? 0 : 1));
  }

  // Takes items from the budget shared by the whole read, all or none. With 3 left, a request for
  // 5 is refused and takes nothing. From then on even smaller requests fail, which ends later
  // walks at their first node, and the flag keeps the message from being repeated.
  bool spend(size_t items) {
    if (budget_exhausted_) return false;
    if (items > budget_) {
      budget_exhausted_ = true;
      error(
          format("the records hold more than %zu list nodes and property pairs in all; "
                 "reading stopped there",
                 kItemBudget));
      return false;
    }
    budget_ -= items;
    return true;
  }

  // The values of a list of 4-byte nodes (value, next), stopping at a node
  // outside the data space or one already visited in this walk. `what`
  // names the list for a message; it is called only when one is needed.
  template <typename What>
  std::vector<uint16_t> walk(uint16_t head, const What& what) {
    std::vector<uint16_t> values;
    // A fresh number for each walk makes the marks of earlier walks stale without clearing seen_.
    // Two lists may therefore share nodes without being taken for a loop.
    const uint32_t walk_id = ++walks_;
    for (uint16_t node = head; node != 0;) {
      if (!fits(node, list_node::kSize)) {
        error(what() + ": " + outside("node", node));
        break;
      }
      // For a list that goes 8, 12, 8 the values of nodes 8 and 12 are kept and the loop is
      // reported at 8. The test stands before spend, so a revisited node costs no budget.
      if (seen_[node] == walk_id) {
        error(what() + format(": the list loops back to its node at data offset %u", node));
        break;
      }
      if (!spend(1)) break;
      seen_[node] = walk_id;
      if (values.empty()) values.reserve(4);  // most lists are short: one allocation
      values.push_back(data_word(node + list_node::kValue));
      node = data_word(node + list_node::kNext);
    }
    return values;
  }

  void read_dictionary() {
    const Header& h = file_.header;
    std::vector<uint16_t> entries =
        read_table("word table", h.word_table_offset, h.word_type_table_offset);
    for (size_t i = 0; i < entries.size(); ++i) {
      const uint16_t e = entries[i];
      // Asks for one byte past the fixed part, so that the spelling has at least a first byte to
      // look at, even if that is only its terminating zero.
      if (!fits(e, dictionary_entry::kSpelling + 1)) {
        error(format("word table entry %zu: ", i + 1) + outside("dictionary entry", e));
        continue;
      }
      DictionaryEntry entry{e, data_word(e + dictionary_entry::kWordNumber), {}};
      size_t p = e + dictionary_entry::kSpelling;
      while (p < file_.data.size() && file_.data[p] != 0)
        entry.spelling.push_back(static_cast<char>(file_.data[p++]));
      // The scan stops either on a zero or at the end of the space. Reaching the end means no
      // terminator was found, and the entry is dropped rather than kept with a doubtful spelling.
      if (p == file_.data.size()) {
        error(
            format("dictionary entry at data offset %u: its spelling runs to the end of the "
                   "data space without a terminating zero",
                   e));
        continue;
      }
      // Copies the spelling while entry still owns it; the move on the next line takes it away.
      if (whole_) file_.spellings_by_word[entry.word].push_back(entry.spelling);
      file_.dictionary.push_back(std::move(entry));
    }
  }

  void read_objects() {
    const Header& h = file_.header;
    std::vector<uint16_t> records =
        read_table("object table", h.object_table_offset, h.action_table_offset);
    for (size_t i = 0; i < records.size(); ++i) {
      Object object;
      // Numbers are the table position plus one. The object is added even when its record is
      // missing or unreadable, because DataFile::object and infer_routine_kinds find object n at
      // index n - 1.
      object.number = static_cast<uint16_t>(i + 1);
      object.record = records[i];
      read_object(object);
      file_.objects.push_back(std::move(object));
    }
  }

  void read_object(Object& object) {
    const uint16_t r = object.record;
    // A zero in the table is a number without a record, not a fault, so nothing is reported.
    if (r == 0) return;
    auto name = [&] { return format("object %u", object.number); };
    if (!fits(r, object_record::kPairs)) {
      error(name() + ": " + outside("record", r));
      return;
    }
    object.class_number = data_word(r + object_record::kClass);
    object.nouns = walk(data_word(r + object_record::kNouns), [&] { return name() + " nouns"; });
    object.adjectives =
        walk(data_word(r + object_record::kAdjectives), [&] { return name() + " adjectives"; });
    size_t count = data_word(r + object_record::kPropertyCount);
    // Cannot wrap below zero: the fits test above has shown that the part before the pairs lies
    // inside the data space.
    const size_t room = (file_.data.size() - r - object_record::kPairs) / object_record::kPairSize;
    if (count > room) {
      error(
          format("%s: its record at data offset %u has %zu property pairs, which run past the "
                 "end of the data space (offset %zu)",
                 name().c_str(), r, count, file_.data.size()));
      count = room;
    }
    // Charged after the count is cut to what fits, so a wild count in one record does not use up
    // the budget. If the charge is refused, the object keeps its lists but gets no properties.
    if (!spend(count)) return;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t pair = r + object_record::kPairs + object_record::kPairSize * i;
      const uint16_t word = data_word(pair);
      Property property;
      // One word carries both the property number and the class bit, so the bit is masked off here
      // and kept in its own field.
      property.number = word & ~CLASS_PROPERTY_BIT;
      property.class_bit = (word & CLASS_PROPERTY_BIT) != 0;
      property.value = static_cast<int16_t>(data_word(pair + 2));
      object.properties.push_back(property);
    }
  }

  void read_actions() {
    const Header& h = file_.header;
    std::vector<uint16_t> records =
        read_table("action table", h.action_table_offset, h.variable_table_offset);
    for (size_t i = 0; i < records.size(); ++i) {
      Action action;
      action.number = static_cast<uint16_t>(i + 1);
      action.record = records[i];
      read_action(action);
      file_.actions.push_back(std::move(action));
    }
  }

  void read_action(Action& action) {
    const uint16_t r = action.record;
    if (r == 0) return;
    // Set before the record is checked, so an action with an unreadable record stays a kAction and
    // is never taken for a routine.
    action.kind = ActionKind::kAction;
    auto name = [&] { return format("action %u", action.number); };
    if (!fits(r, action_record::kSize)) {
      error(name() + ": " + outside("record", r));
      return;
    }
    // A list of lists: each value in the outer list is the head of another list, which holds the
    // words of one phrase. A head of 0 gives an empty phrase, which keeps its place.
    const std::vector<uint16_t> phrases =
        walk(data_word(r + action_record::kVerbPhrases), [&] { return name() + " verb phrases"; });
    for (size_t i = 0; i < phrases.size(); ++i)
      action.verb_phrases.push_back(
          walk(phrases[i], [&] { return name() + format(" verb phrase %zu words", i + 1); }));
    action.prepositions =
        walk(data_word(r + action_record::kPrepositions), [&] { return name() + " prepositions"; });
    action.required_flags = file_.data[r + action_record::kRequiredFlags];
    action.optional_flags = file_.data[r + action_record::kOptionalFlags];
    action.code = data_word(r + action_record::kCode);
    // Tests the stored list heads, not the vectors read from them. A damaged list can come back
    // empty, and going by the vectors would turn such an action into a function.
    if (data_word(r + action_record::kVerbPhrases) == 0 &&
        data_word(r + action_record::kPrepositions) == 0 && action.required_flags == 0 &&
        action.optional_flags == 0)
      action.kind = ActionKind::kFunction;  // a routine record; a method if an object names it
  }

  void read_variables() {
    const Header& h = file_.header;
    for (uint16_t value :
         read_table("variable table", h.variable_table_offset, h.data_space_offset))
      file_.variables.push_back(static_cast<int16_t>(value));
  }

  // The text area runs from block 1 to the image. Each string fills whole
  // units: its bytes, then text-scrambled zeros to the end of a unit (one at
  // least). The area closes with raw zero units. A string ends at the first
  // zero byte after which its unit holds only zeros, so a zero byte inside a
  // string's text does not cut it short.
  void read_text_area() {
    const size_t begin = kBlockSize;
    const size_t end = size_t{file_.header.image_block} * kBlockSize;
    // An image at block 1 follows the header block directly and leaves no text area. The upper end
    // needs no check, as read_image has shown that the image itself lies inside the file.
    if (end <= begin) return;
    const std::span<const uint8_t> area = bytes_.subspan(begin, end - begin);
    file_.text_units = static_cast<uint32_t>(area.size() / kTextUnit);
    // The value area.size() stands for an area with nothing but raw zeros, which the loop below
    // treats as all pad.
    size_t last_nonzero = area.size();  // the last byte not stored as a raw zero
    for (size_t i = area.size(); i-- > 0;)
      if (area[i] != 0) {
        last_nonzero = i;
        break;
      }
    size_t pos = 0;
    while (pos < area.size()) {
      // Once pos is beyond the last byte that is not a raw zero, only pad is left. Before that
      // point there is either a string or a pad with a stray byte in it, and the failure branch
      // below tells the two apart.
      if (last_nonzero == area.size() || pos > last_nonzero) break;  // the closing pad
      // Find the string's end first, then unscramble its text in one go:
      // the largest games hold hundreds of kilobytes of text.
      // A zero is stored as one byte value: memchr finds the candidates.
      constexpr uint8_t kStoredZero = text_scramble(0);
      size_t i = pos;
      bool ended = false;
      // Each turn jumps to the next stored zero and tests whether it ends the string. If a zero at
      // offset 3 has text after it in the same unit, the search resumes at offset 4.
      for (; i < area.size(); ++i) {
        const void* zero = std::memchr(area.data() + i, kStoredZero, area.size() - i);
        if (zero == nullptr) {
          i = area.size();
          break;
        }
        i = static_cast<size_t>(static_cast<const uint8_t*>(zero) - area.data());
        // The unit's end is counted from the start of the area, where units are aligned. Reading
        // up to it stays inside the area only while kBlockSize is a whole number of text units.
        const size_t unit_end = (i / kTextUnit + 1) * kTextUnit;
        size_t j = i + 1;
        while (j < unit_end && text_unscramble(area[j]) == 0)
          ++j;
        // Also true when the zero is the unit's last byte, since j then starts out equal to
        // unit_end.
        if (j == unit_end) {
          ended = true;
          break;
        }
      }
      if (!ended) {
        // The first byte decides which message is given: a unit that opens with a raw zero is
        // taken as pad. Either way reading stops here and pad_units is not set.
        if (area[pos] == 0)
          error(
              format("text area: the closing pad from unit %zu holds a byte that is not a raw "
                     "zero, at file position %zu",
                     pos / kTextUnit, begin + last_nonzero));
        else
          error(
              format("text area: the string at unit %zu runs to the end of the text area "
                     "without its terminating zero",
                     pos / kTextUnit));
        return;
      }
      // Only the copying of text depends on the model asked for. The search for the end runs in
      // both cases, so the errors and pad_units come out the same.
      if (whole_) {
        TextString string{static_cast<uint32_t>(pos / kTextUnit), std::string(i - pos, '\0')};
        std::transform(area.begin() + pos, area.begin() + i, string.text.begin(),
                       [](uint8_t b) { return static_cast<char>(text_unscramble(b)); });
        file_.strings.push_back(std::move(string));
      }
      // The next string starts at the unit after the one holding the terminator: a string that
      // ends in unit 4 is followed by one at unit 5.
      pos = (i / kTextUnit + 1) * kTextUnit;
    }
    file_.pad_units = static_cast<uint32_t>((area.size() - pos) / kTextUnit);
  }

  // Methods have routine records built while their object's statement was
  // compiled: after the previous object record, before their own object's.
  void infer_routine_kinds() {
    // These pointers stay valid because the objects vector does not grow here. Objects whose
    // record is absent or does not fit are left out, as they have no place in the record order.
    std::vector<const Object*> by_record;
    for (const Object& object : file_.objects)
      if (object.defined() && fits(object.record, object_record::kPairs))
        by_record.push_back(&object);
    std::sort(by_record.begin(), by_record.end(),
              [](const Object* a, const Object* b) { return a->record < b->record; });
    uint32_t window_start = 0;
    for (size_t i = 0; i < by_record.size(); ++i) {
      Object& object = file_.objects[by_record[i]->number - 1];
      for (Property& property : object.properties) {
        // Only a class property with a positive value can name a method. The value is an action
        // number counted from 1, so it must not exceed the number of actions.
        if (!property.class_bit || property.value <= 0 ||
            static_cast<size_t>(property.value) > file_.actions.size())
          continue;
        Action& action = file_.actions[property.value - 1];
        // Suppose the previous object record ends at 120 and this one starts at 180: a routine
        // record at 150 becomes a method, while those at 100 or 200 stay functions. Since the kind
        // must still be kFunction, the first property to claim a routine keeps it.
        if (action.kind != ActionKind::kFunction || action.record < window_start ||
            action.record >= object.record)
          continue;
        action.kind = ActionKind::kMethod;
        action.method_object = object.number;
        action.method_property = property.number;
        property.method_action = action.number;
      }
      // Moves past this record and its pairs. An object sharing the same record then finds an
      // empty window and claims nothing.
      window_start = object.record + object_record::kPairs +
                     object_record::kPairSize * static_cast<uint32_t>(object.properties.size());
    }
  }

  std::span<const uint8_t> bytes_;
  ReadResult& result_;
  DataFile& file_;
  uint8_t header_[header::kSize] = {};
  std::vector<uint8_t> image_;  // the image up to the data space, descrambled
  std::vector<uint32_t> seen_;  // per data offset: the walk that last visited it
  uint32_t walks_ = 0;
  // Shared by all list walks and property reads, and never refilled during a read.
  size_t budget_ = kItemBudget;
  bool budget_exhausted_ = false;
  bool whole_;  // the strings' texts and the spellings by word too
};

}  // namespace

// Each phrase bit is looked up in both flag words, which gives four cases. With required flags 3
// and optional flags 1, bit 1 is required and optional, bit 2 is only required, and bit 4 is
// forbidden.
PhraseMode Action::mode(uint16_t phrase_bit) const {
  const bool required = (required_flags & phrase_bit) != 0;
  const bool optional = (optional_flags & phrase_bit) != 0;
  if (required) return optional ? PhraseMode::kRequiredAndOptional : PhraseMode::kRequired;
  return optional ? PhraseMode::kOptional : PhraseMode::kForbidden;
}

// Numbers count from 1, so 0 and anything past the end give null. The pointer goes into the vector
// and lasts only until that vector changes.
const Object* DataFile::object(uint16_t number) const {
  return number >= 1 && number <= objects.size() ? &objects[number - 1] : nullptr;
}

const Action* DataFile::action(uint16_t number) const {
  return number >= 1 && number <= actions.size() ? &actions[number - 1] : nullptr;
}

std::array<uint16_t, kHandlerCount> DataFile::handlers() const {
  return {header.init_code, header.update_code, header.before_code, header.after_code,
          header.error_code};
}

// Gives a copy, empty for an unknown word. A model read with kForLoading has no spellings by word,
// so there the result is empty unless they were added afterwards.
std::vector<std::string> DataFile::spellings(uint16_t word) const {
  auto it = spellings_by_word.find(word);
  return it == spellings_by_word.end() ? std::vector<std::string>{} : it->second;
}

// Joins synonyms with a slash: the spellings "take" and "get" give "take/get". A word 7 without a
// spelling gives "#7", so the result is still usable in a listing.
std::string DataFile::word_name(uint16_t word) const {
  if (word == 0) return "(no word)";
  auto it = spellings_by_word.find(word);
  if (it == spellings_by_word.end()) return "#" + std::to_string(word);
  std::string name;
  for (const std::string& spelling : it->second)
    name.append(name.empty() ? "" : "/").append(spelling);
  return name;
}

std::string DataFile::word_names(const std::vector<uint16_t>& words) const {
  std::string names;
  for (uint16_t word : words)
    names.append(names.empty() ? "" : ", ").append(word_name(word));
  return names;
}

// A single word is shown bare and several go in parentheses, which keeps a phrase apart from a
// list of words. An empty phrase gives "()".
std::string DataFile::phrase_name(const std::vector<uint16_t>& phrase) const {
  if (phrase.size() == 1) return word_name(phrase[0]);
  std::string name = "(";
  for (size_t i = 0; i < phrase.size(); ++i)
    name.append(i ? " " : "").append(word_name(phrase[i]));
  return name + ")";
}

ReadResult read_data_file(std::span<const uint8_t> bytes, ReadModel model) {
  ReadResult result;
  // The Reader is a temporary that fills result through a reference and is gone before result is
  // returned.
  Reader(bytes, result, model).run();
  return result;
}

std::string_view word_type_name(uint8_t type) {
  static constexpr std::string_view kNames[] = {"unknown",     "verb",        "noun",   "adjective",
                                                "preposition", "conjunction", "article"};
  // The bound is kMaxWordType, not the length of kNames, so raising that constant requires a new
  // name in the table as well.
  return type <= kMaxWordType ? kNames[type] : "invalid";
}

std::string_view phrase_mode_name(PhraseMode mode) {
  switch (mode) {
    case PhraseMode::kForbidden:
      return "forbidden";
    case PhraseMode::kOptional:
      return "optional";
    case PhraseMode::kRequired:
      return "required";
    case PhraseMode::kRequiredAndOptional:
      return "required+optional";
  }
  // Reached only by a value outside the enumeration. The switch has no default, which lets a
  // compiler warn when a new mode lacks a case.
  return "";
}

std::string_view action_kind_name(ActionKind kind) {
  switch (kind) {
    case ActionKind::kNone:
      return "none";
    case ActionKind::kAction:
      return "action";
    case ActionKind::kFunction:
      return "function";
    case ActionKind::kMethod:
      return "method";
  }
  return "";
}

// Variable numbers count from 1, and a number outside the predefined range gives an empty view,
// which callers can test for.
std::string_view predefined_variable_name(uint16_t number) {
  return number >= 1 && number <= kPredefinedVariables.size() ? kPredefinedVariables[number - 1]
                                                              : std::string_view{};
}

}  // namespace morlix
