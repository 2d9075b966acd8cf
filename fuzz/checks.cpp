/*
 * Runs the compiler in memory and checks what it leaves behind: exit status, console text and data
 * file. Console output passes through a summarizer that keeps only a head, a tail, a length and a
 * count of diagnostics, so a very long console costs little memory. The statistics are parsed from
 * the tail, and the data file is then checked against them, region by region. Each check returns
 * an empty string when all is well and otherwise the first problem found, which require turns into
 * an abort. The entry points near the end differ only in how they turn raw input bytes into source
 * files.
 */
#include "checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "codegen/opcodes.h"
#include "datafile/format.h"
#include "datafile/reader.h"
#include "platform/file_system.h"
#include "program_generator.h"

namespace morlix::fuzz {

namespace {

// Each label is padded to 12 characters, as printed. The order is that of the printed lines and
// must match the fields array in parse_statistics, which pairs the two by index.
constexpr std::string_view kLabels[] = {
    "words:      ", "word types: ", "objects:    ", "actions:    ", "variables:  ", "data:       ",
    "code:       ", "dictionary: ", "text:       ", "save area:  ", "errors:     "};

// The messages after which a run may end with status 1.
constexpr std::string_view kFatalMessages[] = {
    "Expression nested too deeply", "Include files nested too deeply", "out of data space",
    "too many variables",           "too much text for the data file",
};
// Only the start of the message: the file name follows it, so it is searched for within the last
// line instead of being compared with the line's end.
constexpr std::string_view kMissingInclude = "Can't open include file: ";

// No walk through a list in a space can take more steps than it has bytes.
constexpr size_t kMaxSteps = kDataSpaceSize;

std::string at(const char* what, long offset) {
  return std::string(what) + " at " + std::to_string(offset);
}

// The descrambled image with bounds-checked reads: a bad offset in the file
// is a finding, never a crash of the checker.
class Image {
 public:
  explicit Image(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t size() const { return bytes_.size(); }
  // Subtracts instead of adding, because offset + length could wrap around for a huge offset and
  // pass. The first test keeps the subtraction from going below zero. A length of 0 at the very
  // end is accepted.
  bool has(size_t offset, size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  // Outside the image this gives 0, which is also the value that ends a list or marks an empty
  // table slot. Where the difference matters, the caller checks the range first.
  uint8_t byte(size_t offset) const { return has(offset, 1) ? bytes_[offset] : 0; }
  uint16_t word(size_t offset) const {
    return has(offset, 2) ? get_le16(&bytes_[offset]) : uint16_t{0};
  }

 private:
  std::vector<uint8_t> bytes_;
};

// A region of the image: the data space or the code space.
struct Region {
  // Held by reference, so the image must outlive its regions.
  const Image& image;
  size_t start;
  size_t size;
  bool has(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
  // Reads are bounded by the whole image and not by this region's size: an offset past the region
  // gives the bytes of whatever follows it. Range checks against the region are therefore made by
  // the caller.
  uint8_t byte(size_t offset) const { return image.byte(start + offset); }
  uint16_t word(size_t offset) const { return image.word(start + offset); }
};

// A chain of word list nodes inside the records part of the data space.
std::string check_word_list(const Region& data, size_t records_end, uint16_t node, long word_types,
                            const char* what) {
  // Node 0 ends the chain, so an empty list passes at once. Nodes may start at any byte, hence the
  // step limit is the number of bytes: a longer walk must have come back to a node it has already
  // visited.
  for (size_t steps = 0; node != 0; ++steps) {
    if (steps > kMaxSteps) return std::string(what) + " list does not end";
    // The records are followed by the dictionary in the same data space, so the bound is
    // records_end and not the size of the region.
    if (size_t{node} + list_node::kSize > records_end)
      return at(what, node) + ": list node outside the records";
    // Word numbers count from 1, so the highest valid one equals word_types. A value of 0 passes
    // too.
    if (data.word(node + list_node::kValue) > word_types)
      return at(what, node) + ": word number out of range";
    node = data.word(node + list_node::kNext);
  }
  return "";
}

// A routine's first instruction: RESERVE_TEMPORARIES or PUSH.
bool starts_routine(const Region& code, size_t offset) {
  uint8_t first = code.byte(offset);
  return first == PUSH || first == RESERVE_TEMPORARIES;
}

// The head has to hold the banner, and the tail either the eleven statistics lines or the last
// line of a fatal run.
constexpr size_t kHeadBytes = 4096;
constexpr size_t kTailBytes = 65536;
constexpr std::string_view kMarker = ">>> ";
// Begins with kMarker as well, so a location line also matches the marker; count tells them apart
// by comparing the longer text.
constexpr std::string_view kLocation = ">>> in line ";

// Builds a ConsoleSummary from the console as it is printed, in pieces, in
// bounded memory.
class ConsoleSummarizer {
 public:
  // May be called with pieces of any size, in printing order; finish must follow the last one.
  void feed(const char* data, size_t size) {
    summary_.size += size;
    if (summary_.head.size() < kHeadBytes)
      summary_.head.append(data, std::min(size, kHeadBytes - summary_.head.size()));
    // The tail may grow to twice its final size before it is cut. Each cut then moves 65536 bytes
    // only after more than 65536 new ones have arrived, instead of on every small piece.
    summary_.tail.append(data, size);
    if (summary_.tail.size() > 2 * kTailBytes)
      summary_.tail.erase(0, summary_.tail.size() - kTailBytes);
    // A marker may be split between pieces: the bytes too close to the end to
    // tell ">>> " from ">>> in line " are looked at again with the next piece.
    carry_.append(data, size);
    // A start is decided once all 12 bytes of kLocation can be compared from there. With 20 bytes
    // carried, decided is 20 - 12 + 1 = 9: starts 0 to 8 are settled, since 8 + 12 = 20, and 11
    // bytes stay for the next piece.
    size_t decided = carry_.size() > kLocation.size() ? carry_.size() - kLocation.size() + 1 : 0;
    count(decided);
    // A marker counted just before this cut may leave its last bytes in the carry. They cannot be
    // counted again, because no proper ending of ">>> " can begin another marker.
    carry_.erase(0, decided);
  }
  ConsoleSummary finish() {
    // No more bytes will come, so every remaining start is decided. A marker with fewer than 12
    // bytes from its start to the end differs from kLocation and counts as a diagnostic.
    count(carry_.size());
    if (summary_.tail.size() > kTailBytes)
      summary_.tail.erase(0, summary_.tail.size() - kTailBytes);
    // Moves the summary out, so finish may be called only once and nothing may be fed afterwards.
    return std::move(summary_);
  }

 private:
  // Counts the markers that start before `end` in the carried bytes.
  void count(size_t end) {
    // The limit applies to where a marker starts; its text may run past end. Starts at or after
    // end are left for a later call, which keeps each marker from being counted twice.
    for (size_t p = 0; (p = carry_.find(kMarker, p)) != std::string::npos && p < end;
         p += kMarker.size())
      if (carry_.compare(p, kLocation.size(), kLocation) != 0) ++summary_.diagnostics;
  }

  ConsoleSummary summary_;
  std::string carry_;
};

}  // namespace

// Feeds the text as one piece, so a console already held as a string is judged by the same
// counting rules as one summarized during the run.
ConsoleSummary summarize_console(const std::string& console) {
  ConsoleSummarizer summarizer;
  summarizer.feed(console.data(), console.size());
  return summarizer.finish();
}

// The console writes to a stdio stream whose write callback is the summarizer, so the full text is
// never stored. Only the summary, the status and the output files are returned.
SummarizedRun compile_summarized(const std::map<std::string, std::string>& inputs,
                                 const std::vector<std::string>& args) {
  ConsoleSummarizer summarizer;
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
    static_cast<ConsoleSummarizer*>(cookie)->feed(data, size);
    // Reports the whole piece as taken; a smaller number would make stdio treat the write as
    // failed.
    return static_cast<ssize_t>(size);
  };
  std::FILE* sink = fopencookie(&summarizer, "w", io);
  if (!sink) std::abort();
  // Gathers the compiler's many small prints into pieces of up to 64 KiB before the callback sees
  // them.
  std::setvbuf(sink, nullptr, _IOFBF, 1 << 16);
  MemoryFileSystem files;
  files.inputs = inputs;
  SummarizedRun run;
  {
    // The inner scope ends the console's life before the stream it prints to is closed.
    Console console(sink);
    run.status = run_compiler(args, console, files);
  }
  // Closing flushes what stdio still buffers into the summarizer. It must come before finish, or
  // the end of the console, where the statistics are, would be lost.
  std::fclose(sink);
  run.console = summarizer.finish();
  run.outputs = std::move(files.outputs);
  return run;
}

// Reads the last eleven lines, so a tail of the console is enough. Any departure from the exact
// format gives nullopt, which also serves to show that no statistics were printed.
std::optional<Statistics> parse_statistics(const std::string& console) {
  constexpr size_t kLines = std::size(kLabels);
  std::string_view rest(console);
  if (rest.empty() || rest.back() != '\n') return std::nullopt;
  rest.remove_suffix(1);
  std::string_view lines[kLines];
  // Takes lines from the end backwards. Only the first of them may lack a newline before it, which
  // happens when the text consists of the statistics alone.
  for (size_t i = kLines; i-- > 0;) {
    size_t nl = rest.rfind('\n');
    if (nl == std::string_view::npos) {
      if (i != 0) return std::nullopt;
      lines[i] = rest;
      rest = {};
    } else {
      lines[i] = rest.substr(nl + 1);
      rest = rest.substr(0, nl);
    }
  }
  long values[kLines];
  for (size_t i = 0; i < kLines; ++i) {
    std::string_view line = lines[i];
    std::string prefix = "[ " + std::string(kLabels[i]);
    // The 3 stands for at least one character of number and the closing " ]". This also keeps the
    // length computed for the number from being zero or wrapping around.
    if (line.size() < prefix.size() + 3 || line.substr(0, prefix.size()) != prefix ||
        line.substr(line.size() - 2) != " ]")
      return std::nullopt;
    std::string number(line.substr(prefix.size(), line.size() - prefix.size() - 2));
    char* rest_of_number = nullptr;
    values[i] = std::strtol(number.c_str(), &rest_of_number, 10);
    // Rejects trailing characters and text with no digits, where strtol stops at the start. A
    // minus sign is accepted here; check_layout rejects negative values.
    if (*rest_of_number != '\0') return std::nullopt;
  }
  Statistics s;
  // Must stay in the order of kLabels.
  long* fields[] = {&s.words, &s.word_types, &s.objects, &s.actions,   &s.variables, &s.data,
                    &s.code,  &s.dictionary, &s.text,    &s.save_area, &s.errors};
  for (size_t i = 0; i < kLines; ++i)
    *fields[i] = values[i];
  return s;
}

// The order of the checks matters: the statistics are bounded first, then the header and file
// length are checked against them, and only then are the tables and records read at offsets
// derived from both. The flag behind zero_in_spelling may be null; it is set to true when a
// spelling holds a zero byte and is otherwise left alone, so the caller clears it beforehand.
std::string check_layout(const std::vector<uint8_t>& file, const Statistics& s,
                         bool* zero_in_spelling) {
  // The statistics themselves, against the limits.
  if (s.words < 1 || s.word_types < 1 || s.word_types > kMaxWords)
    return "word statistics out of range";
  if (s.objects < 0 || s.objects > kMaxObjects) return "object count out of range";
  if (s.actions < 0 || s.actions > kMaxActions) return "action count out of range";
  if (s.variables < static_cast<long>(kPredefinedVariables.size()))
    return "fewer than the six predefined variables";
  // Offset 0 of the data space is reserved, so even a space without records has one byte. Five
  // dictionary bytes are one entry with a two-character spelling: 2 for the word number, 2 for the
  // letters, 1 for the zero.
  if (s.data < 1 || s.dictionary < 5 || s.data + s.dictionary > kDataSpaceSize)
    return "data space statistics out of range";
  if (s.code < 1 || s.code > kCodeSpaceSize) return "code statistic out of range";
  if (s.text < 0 || s.text % kBlockSize != 0) return "text area does not end on a block boundary";
  if (s.errors < 0) return "negative error count";

  // Block 0: the header, then raw zeros.
  if (file.size() < kBlockSize) return "data file shorter than its header block";
  // Only the header proper is unscrambled; the padding after it is compared as stored.
  std::vector<uint8_t> header(file.begin(), file.begin() + header::kSize);
  for (uint8_t& b : header)
    b = data_unscramble(b);
  for (size_t i = header::kSize; i < kBlockSize; ++i)
    if (file[i] != 0) return at("non-zero byte in the header block", static_cast<long>(i));
  auto field = [&](uint32_t position) { return long{get_le16(&header[position])}; };
  if (std::string_view(reinterpret_cast<const char*>(&header[header::kMagic]), kMagic.size()) !=
      kMagic)
    return "bad magic";
  if (field(header::kFormatVersion) != kFormatVersion) return "bad format version";
  if (field(header::kWordTableOffset) != 0) return "word table not first";
  if (field(header::kTextBlock) != 1) return "text block is not 1";
  // The text starts at block 1, and the image follows it. With 1024 bytes of text in blocks of
  // 512, image_block must be 3. Since the text size is not negative, this also guarantees
  // image_block is at least 1 before it is used as a file position.
  const long image_block = field(header::kImageBlock);
  if ((image_block - 1) * long{kBlockSize} != s.text)
    return "image does not start right after the text area";
  const long image_size = field(header::kImageSize);
  if (static_cast<long>(file.size()) != image_block * long{kBlockSize} + image_size)
    return "file length is not image_block * 512 + image_size";

  // The layout follows from the statistics alone.
  const ImageLayout regions = image_layout({s.words, s.word_types, s.objects, s.actions,
                                            s.variables, s.data, s.data + s.dictionary, s.code});
  if (regions.image_size > 0xFFFF)
    return "an image of " + std::to_string(regions.image_size) +
           " bytes does not fit its 16-bit size field, yet the run succeeded";
  const long objects_at = regions.object_table;
  const long actions_at = regions.action_table;
  const long variables_at = regions.variable_table;
  const long word_types_at = regions.word_type_table;
  const long data_at = regions.data_space;
  const long code_at = regions.code_space;
  // Two fields expect variables_at: the save area begins where the variable table does.
  const std::pair<uint32_t, long> layout[] = {
      {header::kWordTypeTableOffset, word_types_at},
      {header::kObjectTableOffset, objects_at},
      {header::kActionTableOffset, actions_at},
      {header::kVariableTableOffset, variables_at},
      {header::kDataSpaceOffset, data_at},
      {header::kCodeSpaceOffset, code_at},
      {header::kImageSize, regions.image_size},
      {header::kSaveAreaOffset, variables_at},
      {header::kSaveAreaSize, regions.save_area_size},
  };
  for (const auto& [position, expected] : layout)
    if (field(position) != expected)
      return at("header field disagrees with the statistics", position);

  // The length check above ensures that the file reaches this position.
  std::vector<uint8_t> bytes(file.begin() + image_block * kBlockSize, file.end());
  for (uint8_t& b : bytes)
    b = data_unscramble(b);
  Image image(std::move(bytes));
  // Covers the records and the dictionary behind them; records_end is the border between the two.
  const Region data{image, static_cast<size_t>(data_at),
                    static_cast<size_t>(s.data + s.dictionary)};
  const Region code{image, static_cast<size_t>(code_at), static_cast<size_t>(s.code)};
  const size_t records_end = static_cast<size_t>(s.data);
  // Once the code space has overflowed, offsets handed out no longer name
  // the bytes asked for; the run has counted errors for it.
  const bool code_full = s.code == kCodeSpaceSize;

  // Word table: the dictionary entries, in ascending key order, one after
  // another, filling the dictionary part of the data space exactly. Each
  // runs to the next (a spelling may hold a zero byte) and ends with a zero.
  if (image.word(0) != s.words) return "word table count disagrees";
  std::string previous;
  for (long i = 0; i < s.words; ++i) {
    size_t entry = image.word(2 + 2 * static_cast<size_t>(i));
    // An entry has no length field, so it ends where the next begins, and the last ends with the
    // data space. Entry i has its offset at 2 + 2i, after the count, and the next one at 4 + 2i.
    size_t end = i + 1 < s.words ? image.word(4 + 2 * static_cast<size_t>(i)) : data.size;
    if (i == 0 && entry != records_end) return "the first dictionary entry is not first";
    // An entry is a 2-byte word number, 1 to 6 characters and a zero, so 4 to 9 bytes. For "to" at
    // 100, the number is at 100, the letters at 102 and 103, the zero at 104, and end is 105.
    // Offsets that go backwards fail here too.
    if (end < entry + 4 || end > entry + 9 || end > data.size || data.byte(end - 1) != 0)
      return at("bad dictionary entry", static_cast<long>(entry));
    std::string spelling;
    for (size_t p = entry + 2; p + 1 < end; ++p)
      spelling.push_back(static_cast<char>(data.byte(p)));
    if (zero_in_spelling && spelling.find('\0') != std::string::npos) *zero_in_spelling = true;
    // Strictly ascending, so a duplicate spelling is also an error. The comparison treats
    // characters as unsigned and puts a prefix before the longer word.
    if (i > 0 && !(previous < spelling))
      return at("dictionary entries out of key order", static_cast<long>(entry));
    if (data.word(entry) > s.word_types)
      return at("word number out of range in entry", static_cast<long>(entry));
    previous = std::move(spelling);
  }
  // Word number 1 is at index 0 of this table, which has no count in front; the message therefore
  // reports w + 1.
  for (long w = 0; w < s.word_types; ++w)
    if (image.byte(static_cast<size_t>(word_types_at + w)) > WT_ARTICLE)
      return at("bad word type", w + 1);

  // Object table and object records.
  if (image.word(static_cast<size_t>(objects_at)) != s.objects) return "object count disagrees";
  for (long i = 1; i <= s.objects; ++i) {
    // Slot 0 holds the count, so object i has its offset at 2 * i: object 3 is 6 bytes into the
    // table.
    uint16_t r = image.word(static_cast<size_t>(objects_at + 2 * i));
    // A number may have no record; its slot is then 0.
    if (r == 0) continue;
    // The fixed part must fit before its fields are read; the property pairs are bounded below,
    // once their number is known.
    if (size_t{r} + object_record::kPairs > records_end)
      return at("object record outside the records", r);
    if (data.word(r + object_record::kClass) > s.objects)
      return at("class out of range in object record", r);
    uint16_t pairs = data.word(r + object_record::kPropertyCount);
    if (pairs > object_record::kMaxProperties ||
        size_t{r} + object_record::kPairs + object_record::kPairSize * pairs > records_end)
      return at("object record property count", r);
    if (std::string p = check_word_list(data, records_end, data.word(r + object_record::kNouns),
                                        s.word_types, "noun");
        !p.empty())
      return p;
    if (std::string p =
            check_word_list(data, records_end, data.word(r + object_record::kAdjectives),
                            s.word_types, "adjective");
        !p.empty())
      return p;
  }

  // Action table and action records.
  if (image.word(static_cast<size_t>(actions_at)) != s.actions) return "action count disagrees";
  for (long i = 1; i <= s.actions; ++i) {
    uint16_t r = image.word(static_cast<size_t>(actions_at + 2 * i));
    if (r == 0) continue;
    if (size_t{r} + action_record::kSize > records_end)
      return at("action record outside the records", r);
    // A list of lists: each outer node's value is the head of one phrase's word list, and its link
    // leads to the next phrase. The outer walk has its own step limit and range check, made before
    // the node is read.
    uint16_t phrase = data.word(r + action_record::kVerbPhrases);
    for (size_t steps = 0; phrase != 0; ++steps) {
      if (steps > kMaxSteps || size_t{phrase} + list_node::kSize > records_end)
        return at("bad verb phrase list", r);
      if (std::string p = check_word_list(data, records_end, data.word(phrase + list_node::kValue),
                                          s.word_types, "verb phrase");
          !p.empty())
        return p;
      phrase = data.word(phrase + list_node::kNext);
    }
    if (std::string p =
            check_word_list(data, records_end, data.word(r + action_record::kPrepositions),
                            s.word_types, "preposition");
        !p.empty())
      return p;
    // Any bit outside kPhraseBits is an error, in either flag byte.
    if ((data.byte(r + action_record::kRequiredFlags) & ~kPhraseBits) != 0 ||
        (data.byte(r + action_record::kOptionalFlags) & ~kPhraseBits) != 0)
      return at("bad phrase flags", r);
    uint16_t start = data.word(r + action_record::kCode);
    if (start != 0) {
      // Normally a routine starts below the end: with 100 bytes of code, 99 passes and 100 does
      // not. Once the space is full, an offset equal to the size is accepted as well, and the
      // first instruction is not examined.
      if (code_full ? start > code.size : start >= code.size)
        return at("routine code outside the code space", r);
      if (!code_full && !starts_routine(code, start)) return at("routine does not begin", start);
    }
  }

  // Variable table: every initial value 0.
  if (image.word(static_cast<size_t>(variables_at)) != s.variables)
    return "variable count disagrees";
  for (long i = 1; i <= s.variables; ++i)
    if (image.word(static_cast<size_t>(variables_at + 2 * i)) != 0)
      return "non-zero initial variable";

  // Since 0 means none in lists, table slots, routine offsets and handler fields, nothing real may
  // lie at offset 0 of either space.
  if (data.byte(0) != 0 || code.byte(0) != 0) return "offset 0 of a space is not zero";
  for (size_t i = 0; i < kHandlerCount; ++i) {
    const uint32_t h = handler_field(i);
    long start = field(h);
    // Handler offsets come from the header. Unlike an action's routine, a handler must lie below
    // the end even when the code space is full, and PUSH is the only first instruction accepted.
    if (start == 0) continue;
    if (start >= s.code) return at("handler outside the code space", static_cast<long>(h));
    if (!code_full && code.byte(static_cast<size_t>(start)) != PUSH)
      return at("handler does not begin with PUSH", static_cast<long>(h));
  }
  return "";
}

// Reduces a run with a complete console to the summarized form, so both kinds of run follow the
// same checks.
std::string check_compilation(const MemoryRun& run, const Expectations& expect) {
  return check_compilation(SummarizedRun{run.status, summarize_console(run.console), run.outputs},
                           expect);
}

// Status 1 must end in a known fatal message and no statistics; status 0 must end in statistics
// that agree with the data file; any other status is a problem. Expectations that are not set are
// skipped.
std::string check_compilation(const SummarizedRun& run, const Expectations& expect) {
  const ConsoleSummary& console = run.console;
  if (console.head.compare(0, kBanner.size(), kBanner) != 0) return "no banner";
  if (expect.status && run.status != *expect.status)
    return "exit status " + std::to_string(run.status) + ", expected " +
           std::to_string(*expect.status);
  auto file = run.outputs.find("game.dat");

  if (run.status == 1) {
    const std::string& tail = console.tail;
    if (tail.size() < 2 || tail.back() != '\n') return "fatal run without a last line";
    // Searches from before the final newline. In "a\nbad\n" it finds index 1, and the line is
    // "bad". When there is no earlier newline, start is npos, start + 1 wraps to 0 and the whole
    // text is the line.
    size_t start = tail.rfind('\n', tail.size() - 2);
    std::string_view last(tail);
    last = last.substr(start + 1, last.size() - start - 2);
    // The message may follow the start of an object's progress line, "[ %s: ",
    // when reading the object's name met it.
    auto ends_line = [&](std::string_view message) {
      if (last.size() < message.size()) return false;
      size_t at = last.size() - message.size();
      // The "[ " test must stay before the substr at - 2. No message begins with a space, so a
      // line that passes it has its message at index 2 or later, and the subtraction cannot wrap.
      return last.substr(at) == message &&
             (at == 0 || (last.substr(0, 2) == "[ " && last.substr(at - 2, 2) == ": "));
    };
    size_t include = last.find(kMissingInclude);
    bool known = include == 0 || (include != std::string_view::npos && last.substr(0, 2) == "[ " &&
                                  last.substr(include - 2, 2) == ": ");
    for (std::string_view message : kFatalMessages)
      known = known || ends_line(message);
    if (!known) return "status 1 after an unexpected last line: " + std::string(last.substr(0, 80));
    if (parse_statistics(tail)) return "statistics printed after a fatal error";
    // The file may be absent or empty after a fatal error; both are accepted.
    if (file != run.outputs.end()) {
      // Only whole buffers reach the file before a fatal error; the header
      // block is never written over.
      const std::vector<uint8_t>& bytes = file->second;
      if (bytes.size() % 8192 != 0) return "a fatal error flushed a partial buffer";
      for (size_t i = 0; i < bytes.size() && i < kBlockSize; ++i)
        if (bytes[i] != 0) return "header written before a fatal error";
    }
    return "";
  }
  if (run.status != 0) return "exit status " + std::to_string(run.status);

  std::optional<Statistics> stats = parse_statistics(console.tail);
  if (!stats) return "the console does not end with the statistics";
  if (file == run.outputs.end()) return "no data file";
  bool zero_in_spelling = false;
  if (std::string problem = check_layout(file->second, *stats, &zero_in_spelling); !problem.empty())
    return problem;
  // The reader of morlixdump, written apart from the compiler, agrees about a
  // file without errors. A zero byte is an ordinary character of a word, but
  // the reader takes a spelling to end at its first zero, so a file with such
  // a spelling is not compared (docs/reliability.md).
  if (stats->errors == 0 && !zero_in_spelling) {
    std::vector<std::string> violations = ::morlix::check_data_file(file->second);
    if (!violations.empty()) return "the data file reader finds: " + violations.front();
  }

  // Compared only when the caller says that markers can be counted, since source text echoed or
  // printed to the console could contain the marker itself.
  if (expect.diagnostics_countable && console.diagnostics != stats->errors)
    return std::to_string(console.diagnostics) + " diagnostics printed, " +
           std::to_string(stats->errors) + " errors counted";
  const std::pair<const std::optional<long>&, std::pair<long, const char*>> counts[] = {
      {expect.errors, {stats->errors, "errors"}},
      {expect.objects, {stats->objects, "objects"}},
      {expect.actions, {stats->actions, "actions"}},
      {expect.variables, {stats->variables, "variables"}},
  };
  for (const auto& [wanted, got] : counts)
    if (wanted && *wanted != got.first)
      return std::to_string(got.first) + " " + got.second + ", expected " + std::to_string(*wanted);
  return "";
}

// Splits at the first three separators; later ones stay in i3 as ordinary bytes. Writing | for the
// separator, "A|B||C" gives game.mlx "A", i1 "B", an empty i2 and i3 "C". Names beyond the last
// part get no entry, so including them meets a missing file, while empty input still yields an
// empty game.mlx.
std::map<std::string, std::string> split_include_input(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"game.mlx", "i1", "i2", "i3"};
  std::map<std::string, std::string> files;
  size_t part = 0;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == kIncludeSeparator && part + 1 < std::size(kNames)) {
      files[kNames[part++]] = std::move(current);
      // A moved-from string has unspecified contents, so it is emptied before the next part is
      // collected.
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  files[kNames[part]] = std::move(current);
  return files;
}

std::string check_source_input(const uint8_t* data, size_t size) {
  std::map<std::string, std::string> files{
      {"game.mlx", std::string(reinterpret_cast<const char*>(data), size)}};
  return check_compilation(compile_summarized(files, {"game"}));
}

std::string check_include_input(const uint8_t* data, size_t size) {
  return check_compilation(compile_summarized(split_include_input(data, size), {"game"}));
}

// The bytes steer a generator, which also returns what the compilation must produce. Those
// expectations are checked first; then a second run is compared with the first to show that the
// result depends on the source alone.
std::string check_program_input(const uint8_t* data, size_t size) {
  ByteChoices choices(data, size);
  GeneratedProgram program = generate_program(choices);
  // Setting this variable prints the generated sources, which helps in reading a failing input.
  if (std::getenv("MORLIX_SHOW_PROGRAM")) {
    for (const auto& [name, text] : program.files)
      std::fprintf(stderr, "==== %s\n%s\n", name.c_str(), text.c_str());
  }
  SummarizedRun run = compile_summarized(program.files, {"game"});
  if (std::string problem = check_compilation(run, program.expect); !problem.empty())
    return problem;
  // The same source gives the same data file and the same console output.
  SummarizedRun again = compile_summarized(program.files, {"game"});
  if (again.console != run.console || again.outputs != run.outputs || again.status != run.status)
    return "two compilations of the same source differ";
  return "";
}

// Aborting is how a problem reaches the fuzzer, which treats the signal as a crash and keeps the
// input; an empty string returns quietly.
void require(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "\n*** compilation check failed: %s\n", problem.c_str());
  std::abort();
}

}  // namespace morlix::fuzz
