#include "frontend/symbol_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "frontend/analysis.h"
#include "frontend/pending_symbols.h"
#include "platform/utf8.h"
#include "symbols/name_hash.h"

namespace morlix::frontend {

using json = nlohmann::ordered_json;

// Cuts from the last dot, but only when it comes after the last slash: "out/game.dat" gives
// "out/game.sym", while "out.d/game" has no extension to cut and gives "out.d/game.sym".
std::string symbol_file_name(const std::string& data_file) {
  std::string name = data_file;
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + ".sym";
}

uint32_t data_file_hash(std::span<const uint8_t> bytes, int version) {
  constexpr uint32_t kBasis = 2166136261u, kPrime = 16777619u;
  if (version == 1) {
    uint32_t hash = kBasis;
    const auto step = [&hash](uint8_t b) { hash = (hash ^ b) * kPrime; };
    // Eight bytes a turn: the loop's own instructions were half of the hash's.
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      step(bytes[i]), step(bytes[i + 1]), step(bytes[i + 2]), step(bytes[i + 3]);
      step(bytes[i + 4]), step(bytes[i + 5]), step(bytes[i + 6]), step(bytes[i + 7]);
    }
    for (; i < bytes.size(); ++i)
      step(bytes[i]);
    return hash;
  }
  // Word i (four bytes, little-endian; the last one completed with zero
  // bytes) goes into lane i % 8.
  const auto word = [](const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  };
  uint32_t lanes[8];
  std::fill_n(lanes, 8, kBasis);
  size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32)
    for (int k = 0; k < 8; ++k)
      lanes[k] = (lanes[k] ^ word(&bytes[i + 4 * k])) * kPrime;
  if (i < bytes.size()) {
    uint8_t last[32] = {};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), last);
    const size_t words = (bytes.size() - i + 3) / 4;
    for (size_t k = 0; k < words; ++k)
      lanes[k] = (lanes[k] ^ word(&last[4 * k])) * kPrime;
  }
  uint32_t hash = kBasis;
  for (uint32_t lane : lanes)
    hash = (hash ^ lane) * kPrime;
  return hash;
}

namespace {

// The symbol file is written entry by entry into a buffer of its own, one
// entry a line, as the readers' JSON library would print each entry; each
// full buffer goes to the sink. A large game's file is as large as its
// source: neither a document tree of it nor the whole text is ever made.
// Each piece is copied to the end of what is buffered (`room` makes the
// space first), so that a number or a key costs a few instructions rather
// than a call to append.
class Writer {
 public:
  explicit Writer(const SymbolSink& sink)
      : sink_(sink), buffer_(new char[kPiece]), at_(buffer_.get()), end_(at_ + kPiece) {}
  // Hands over what is buffered: false when the sink refused a piece.
  bool finish() {
    flush();
    return ok_;
  }

  // A JSON string: quotes, backslashes and control characters escaped;
  // UTF-8 as it is, and a byte that is no part of valid UTF-8 (a source may
  // hold any) as U+FFFD.
  Writer& string(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    // Six bytes at most for each byte of s (\u00XX), and the quotes.
    char* at = room(6 * s.size() + 2);
    *at++ = '"';
    for (size_t i = 0; i < s.size();) {
      // Eight bytes at a time while none needs a second look.
      if (i + 8 <= s.size()) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (plain(word)) {
          std::memcpy(at, &word, 8);
          at += 8;
          i += 8;
          continue;
        }
      }
      const unsigned char b = static_cast<unsigned char>(s[i]);
      // Printable ASCII goes in as it is.
      if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
        *at++ = static_cast<char>(b);
        ++i;
        continue;
      }
      if (b >= 0x80) {
        const size_t n = utf8_sequence_length(s, i);
        if (n == 0) {
          at = put(at, "\xEF\xBF\xBD");
          ++i;
        } else {
          at = std::copy_n(s.data() + i, n, at);
          i += n;
        }
        continue;
      }
      switch (b) {
        case '"':
          at = put(at, "\\\"");
          break;
        case '\\':
          at = put(at, "\\\\");
          break;
        case '\b':
          at = put(at, "\\b");
          break;
        case '\f':
          at = put(at, "\\f");
          break;
        case '\n':
          at = put(at, "\\n");
          break;
        case '\r':
          at = put(at, "\\r");
          break;
        case '\t':
          at = put(at, "\\t");
          break;
        default:
          if (b < 0x20) {
            at = put(at, "\\u00");
            *at++ = kHex[b >> 4];
            *at++ = kHex[b & 15];
          } else {
            *at++ = static_cast<char>(b);  // DEL
          }
      }
      ++i;
    }
    *at++ = '"';
    at_ = at;
    return *this;
  }
  [[gnu::always_inline]] Writer& number(long long n) {
    char* at = room(24);
    if (n >= 0 && n < 10) {  // a file index, a short column: most numbers here
      *at = static_cast<char>('0' + n);
      at_ = at + 1;
      return *this;
    }
    if (n < 0 || n > 0xFFFFFFFFll) {
      at = std::to_chars(at, at + 24, n).ptr;
    } else {
      // Lines, columns, offsets: small and never negative. The digits go
      // in two at a time from the last, once their count is known (from
      // the bit length: 1233 / 4096 is just under log10(2)).
      static constexpr char kPairs[] =
          "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
          "8081828384858687888990919293949596979899";
      static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
      uint32_t u = static_cast<uint32_t>(n);
      const int guess = std::bit_width(u | 1) * 1233 >> 12;
      at += guess + ((u | 1) >= kPowers[guess] ? 1 : 0);
      char* d = at;
      for (; u >= 100; u /= 100) {
        const char* pair = kPairs + 2 * (u % 100);
        *--d = pair[1];
        *--d = pair[0];
      }
      if (u >= 10) {
        *--d = kPairs[2 * u + 1];
        *--d = kPairs[2 * u];
      } else {
        *--d = static_cast<char>('0' + u);
      }
    }
    at_ = at;
    return *this;
  }
  [[gnu::always_inline]] Writer& raw(std::string_view text) {
    at_ = std::copy_n(text.data(), text.size(), room(text.size()));
    return *this;
  }
  // "key": as the first (`first`) or a later member of an object.
  [[gnu::always_inline]] Writer& key(std::string_view name, bool first = false) {
    char* at = room(name.size() + 4);
    if (!first) *at++ = ',';
    *at++ = '"';
    at = std::copy_n(name.data(), name.size(), at);
    *at++ = '"';
    *at++ = ':';
    at_ = at;
    return *this;
  }
  template <typename Text>
  Writer& strings(const std::vector<Text>& list) {
    raw("[");
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) raw(",");
      string(list[i]);
    }
    return raw("]");
  }

 private:
  // Whether each of the eight bytes is printable ASCII other than '"' and
  // '\\': no byte below 0x20 or above 0x7E, none equal to either.
  static bool plain(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    // A byte's high bit in each test is set where that byte fails it (and
    // now and then, by a borrow or carry from its neighbour, where it does
    // not: that byte then takes the slow way).
    const uint64_t below_space = word - 0x20 * kOnes;
    const uint64_t above_tilde = word + (0x80 - 0x7F) * kOnes;
    const uint64_t quote = (word ^ ('"' * kOnes)) - kOnes;
    const uint64_t backslash = (word ^ ('\\' * kOnes)) - kOnes;
    return ((below_space | above_tilde | quote | backslash | word) & kHigh) == 0;
  }

  // Some 64 KB at a time: few writes, and little memory.
  static constexpr size_t kPiece = 64 * 1024;

  // Where `n` more bytes go: the end of what is buffered, with room for them.
  // (What is written there is then handed back as at_.)
  char* room(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) [[unlikely]]
      make_room(n);
    return at_;
  }
  [[gnu::noinline]] void make_room(size_t n) {
    flush();
    // Only a string longer than a piece (a file's name, say) needs more.
    if (n > static_cast<size_t>(end_ - at_)) {
      buffer_.reset(new char[n]);  // not zeroed
      at_ = buffer_.get();
      end_ = at_ + n;
    }
  }
  void flush() {
    const size_t used = static_cast<size_t>(at_ - buffer_.get());
    if (used > 0 && ok_) ok_ = sink_(std::string_view(buffer_.get(), used));
    at_ = buffer_.get();
  }
  template <size_t N>
  static char* put(char* at, const char (&text)[N]) {
    return std::copy_n(text, N - 1, at);
  }

  const SymbolSink& sink_;
  std::unique_ptr<char[]> buffer_;  // not zeroed
  char* at_;                        // where the next byte goes: before it, what is not handed over
  char* end_;                       // of buffer_
  bool ok_ = true;
};

}  // namespace

namespace {

// Where an entry stands: its file by name, its line and column.
struct Spot {
  const std::string* file;
  int line;
  int column;
};
struct StringEntry {
  uint16_t offset, code;
  Spot where;
};
struct LineSpot {
  uint16_t code_offset;
  Spot where;
};

// The file for the definitions (Definitions or DefinitionRecords, placed
// by def_at), the words, and the strings and lines that string_at and
// line_at give: from Symbols, or straight from a compilation's records.
template <typename Def, typename DefAt, typename StringAt, typename LineAt>
bool write_file(const Result& result, const std::vector<Def>& definitions, DefAt def_at,
                const std::vector<Word>& words, size_t strings, StringAt string_at, size_t lines,
                LineAt line_at, const SymbolSink& sink) {
  std::vector<std::string> files;
  std::map<std::string, int, std::less<>> index;
  // Entries come in runs from one file: the last answer is kept, and found
  // by the name's address when the entries share one string.
  const std::string* last_asked = nullptr;
  const std::string* last_name = nullptr;
  int last_index = 0;
  auto file_index = [&](const std::string& name) {
    if (&name == last_asked || (last_name && same_name(*last_name, name))) [[likely]]
      return last_index;
    auto [it, added] = index.emplace(name, static_cast<int>(files.size()));
    if (added) files.push_back(name);
    last_asked = &name;
    last_name = &it->first;
    last_index = it->second;
    return last_index;
  };
  for (const auto& [name, text] : result.sources)
    (void)text, file_index(name);
  // Every file is named before the lists: a position's file is always one
  // of the sources read, or the empty name of a position that has none.
  for (const Def& d : definitions)
    file_index(*def_at(d).file);
  for (size_t i = 0; i < strings; ++i)
    file_index(*string_at(i).where.file);
  for (size_t i = 0; i < lines; ++i)
    file_index(*line_at(i).where.file);

  Writer w(sink);
  w.raw("{\n\"format\": ").string(kSymbolFormat);
  w.raw(",\n\"version\": ").number(kSymbolVersion);
  w.raw(",\n\"data_size\": ").number(static_cast<long long>(result.data_file.size()));
  w.raw(",\n\"data_hash\": ").number(data_file_hash(result.data_file));
  w.raw(",\n\"files\": ").strings(files);
  auto position = [&](const Spot& where) {
    w.key("file").number(file_index(*where.file));
    w.key("line").number(where.line);
    w.key("column").number(where.column);
  };
  // "key": [ then each entry on a line of its own.
  auto list = [&](const char* key, size_t count, auto&& entry) {
    w.raw(",\n\"").raw(key).raw("\": [");
    for (size_t i = 0; i < count; ++i) {
      w.raw(i == 0 ? "\n " : ",\n ");
      entry(i);
    }
    w.raw(count == 0 ? "]" : "\n]");
  };

  list("definitions", definitions.size(), [&](size_t i) {
    const Def& d = definitions[i];
    w.raw("{").key("kind", true).string(name_kind_name(d.kind));
    w.key("name").string(d.name);
    w.key("number").number(d.number);
    position(def_at(d));
    if (!d.class_name.empty()) w.key("class").string(d.class_name);
    if (d.kind == SymbolKind::kObject || d.kind == SymbolKind::kClass)
      w.key("properties").strings(d.properties);
    if (d.kind == SymbolKind::kMethod) {
      w.key("object").string(d.object);
      w.key("property").number(d.property);
    }
    if (d.code_end > d.code_start) {
      w.key("code_start").number(d.code_start);
      w.key("code_end").number(d.code_end);
    }
    w.raw("}");
  });
  std::vector<const Def*> routines;
  for (const Def& d : definitions)
    if (d.code_end > d.code_start) routines.push_back(&d);
  std::sort(routines.begin(), routines.end(),
            [](const Def* a, const Def* b) { return a->code_start < b->code_start; });
  list("routines", routines.size(), [&](size_t i) {
    const Def& d = *routines[i];
    w.raw("{").key("start", true).number(d.code_start);
    w.key("end").number(d.code_end);
    w.key("kind").string(name_kind_name(d.kind));
    if (d.kind == SymbolKind::kMethod && !d.object.empty())
      w.key("name").string(std::string(d.object).append(".").append(d.name));
    else
      w.key("name").string(d.name);
    w.key("number").number(d.number);
    position(def_at(d));
    w.raw("}");
  });
  list("strings", strings, [&](size_t i) {
    const StringEntry s = string_at(i);
    w.raw("{").key("offset", true).number(s.offset);
    position(s.where);
    if (s.code != 0) w.key("code").number(s.code);
    w.raw("}");
  });
  list("lines", lines, [&](size_t i) {
    const LineSpot l = line_at(i);
    w.raw("[").number(l.code_offset).raw(",").number(file_index(*l.where.file));
    w.raw(",").number(l.where.line).raw(",").number(l.where.column).raw("]");
  });
  list("words", words.size(), [&](size_t i) {
    const Word& word = words[i];
    w.raw("{").key("spelling", true).string(word.spelling);
    w.key("number").number(word.number);
    w.key("type").string(word.type);
    w.raw("}");
  });
  w.raw("\n}\n");
  return w.finish();
}

}  // namespace

bool write_symbol_file(const Result& result, const SymbolSink& sink) {
  if (const PendingSymbols* pending = result.pending_symbols.get()) {
    // The strings and the line table, most of the places, go from the
    // records to the file without a Location each.
    const Collector& c = pending->collector;
    const std::vector<DefinitionRecord> definitions = definition_records(c);
    const std::vector<StringRecord> strings =
        pending->code ? string_records(c) : std::vector<StringRecord>();
    const std::vector<Collector::Line> lines =
        pending->code ? line_records(c) : std::vector<Collector::Line>();
    static const std::string kNoFile;
    auto at = [&](int token) {
      if (token < 0 || token >= static_cast<int>(c.tokens.size()))
        return Spot{c.files.empty() ? &kNoFile : &c.files[0], 0, 0};
      const TokenLog::Start t = c.tokens.start(token);
      return Spot{&c.files[t.file], t.line, t.column};
    };
    return write_file(
        result, definitions, [&](const DefinitionRecord& d) { return at(d.token); },
        words_of(pending->data ? &*pending->data : nullptr), strings.size(),
        [&](size_t i) {
          return StringEntry{strings[i].offset, strings[i].code, at(strings[i].token)};
        },
        lines.size(),
        [&](size_t i) {
          return LineSpot{lines[i].code_offset, at(lines[i].token)};
        },
        sink);
  }
  const Symbols& symbols = result.symbols;
  return write_file(
      result, symbols.definitions,
      [](const Definition& d) {
        return Spot{&d.where.file, d.where.line, d.where.column};
      },
      symbols.words, symbols.strings.size(),
      [&](size_t i) {
        const StringLiteral& s = symbols.strings[i];
        return StringEntry{s.offset, s.code, Spot{&s.where.file, s.where.line, s.where.column}};
      },
      symbols.lines.size(),
      [&](size_t i) {
        const LineEntry& l = symbols.lines[i];
        return LineSpot{l.code_offset, Spot{&l.where.file, l.where.line, l.where.column}};
      },
      sink);
}

std::string symbol_file_json(const Result& result) {
  std::string out;
  write_symbol_file(result, [&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

namespace {

// A missing key or a value of another type, such as "12" in quotes or 1.5, gives the fallback
// instead of an exception.
int get_int(const json& j, const char* key, int otherwise = 0) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : otherwise;
}

std::string get_string(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Clamps where a plain cast would wrap: 70000 becomes 65535, not 4464, and -5 becomes 0.
uint16_t offset_of(int value) {
  return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
}

}  // namespace

std::optional<SymbolFile> read_symbol_file(std::string_view text, SymbolParts parts) {
  // The places need the header, the files, the routines and the lines; the
  // other lists, most of a large file, are dropped as they are read.
  const json::parser_callback_t only_places = [](int depth, json::parse_event_t event,
                                                 json& parsed) {
    if (depth != 1 || event != json::parse_event_t::key) return true;
    const std::string& key = parsed.get_ref<const std::string&>();
    return key != "definitions" && key != "strings" && key != "words";
  };
  json root = json::parse(text, parts == SymbolParts::kPlaces ? only_places : nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const int version = get_int(root, "version");
  if (get_string(root, "format") != kSymbolFormat || version < 1 || version > kSymbolVersion)
    return std::nullopt;
  std::vector<std::string> files;
  if (auto it = root.find("files"); it != root.end() && it->is_array())
    for (const json& f : *it)
      files.push_back(f.is_string() ? f.get<std::string>() : std::string());
  auto position = [&](const json& j) {
    SymbolFile::Position p;
    const int file = get_int(j, "file", -1);
    if (file >= 0 && file < static_cast<int>(files.size())) p.file = files[file];
    p.line = get_int(j, "line");
    p.column = get_int(j, "column");
    return p;
  };
  auto array = [&](const char* key) -> const json& {
    static const json empty = json::array();
    auto it = root.find(key);
    return it != root.end() && it->is_array() ? *it : empty;
  };

  SymbolFile out;
  out.version = version;
  if (auto it = root.find("data_size"); it != root.end() && it->is_number_unsigned())
    out.data_size = it->get<size_t>();
  if (auto it = root.find("data_hash"); it != root.end() && it->is_number_unsigned())
    out.data_hash = static_cast<uint32_t>(it->get<uint64_t>());
  for (const json& d : array("definitions")) {
    if (!d.is_object()) continue;
    out.names.push_back(SymbolFile::Name{get_string(d, "kind"), get_string(d, "name"),
                                         get_int(d, "number"), position(d),
                                         get_int(d, "property")});
  }
  for (const json& r : array("routines")) {
    if (!r.is_object()) continue;
    out.routines.push_back(SymbolFile::Routine{
        offset_of(get_int(r, "start")), offset_of(get_int(r, "end")), get_string(r, "kind"),
        get_string(r, "name"), position(r), get_int(r, "number")});
  }
  std::sort(out.routines.begin(), out.routines.end(),
            [](const auto& a, const auto& b) { return a.start < b.start; });
  for (const json& s : array("strings")) {
    if (!s.is_object()) continue;
    const uint16_t offset = offset_of(get_int(s, "offset"));
    out.strings.emplace(offset, position(s));
    if (const int code = get_int(s, "code"); code > 0)
      out.string_loads.emplace(offset_of(code), offset);
  }
  for (const json& l : array("lines")) {
    if (!l.is_array() || l.size() != 4 || !l[0].is_number_integer() || !l[1].is_number_integer() ||
        !l[2].is_number_integer() || !l[3].is_number_integer())
      continue;
    SymbolFile::Line line;
    line.code_offset = offset_of(l[0].get<int>());
    const int file = l[1].get<int>();
    if (file >= 0 && file < static_cast<int>(files.size())) line.where.file = files[file];
    line.where.line = l[2].get<int>();
    line.where.column = l[3].get<int>();
    out.lines.push_back(std::move(line));
  }
  std::sort(out.lines.begin(), out.lines.end(),
            [](const auto& a, const auto& b) { return a.code_offset < b.code_offset; });
  return out;
}

// The kind is compared along with the number, so equal numbers of different kinds stay apart. A
// class is an object that others name as their class, so a search for "object" accepts both. The
// first match in file order wins.
std::string SymbolFile::find(std::string_view kind, int number) const {
  for (const Name& n : names)
    if (n.number == number && (n.kind == kind || (kind == "object" && n.kind == "class")))
      return n.name;
  return {};
}

std::string SymbolFile::action_name(int number) const {
  for (const Name& n : names)
    if (n.number == number && (n.kind == "action" || n.kind == "function" || n.kind == "method"))
      return n.name;
  return {};
}

// Goes on after a match, so where ranges overlap the routine that starts last wins: with [10, 90)
// and [40, 60), offset 50 gives the second and 60 the first. The pointer leads into routines and
// lasts only while that vector is unchanged.
const SymbolFile::Routine* SymbolFile::routine_at(uint16_t code_offset) const {
  const Routine* found = nullptr;
  for (const Routine& r : routines)
    if (r.start <= code_offset && code_offset < r.end) found = &r;
  return found;
}

const SymbolFile::Line* SymbolFile::line_at(uint16_t code_offset) const {
  const Routine* routine = routine_at(code_offset);
  const Line* found = nullptr;
  for (const Line& l : lines) {
    // Lines are sorted by code offset, so none after this one can qualify.
    if (l.code_offset > code_offset) break;
    // A line before the routine belongs to other code. For a routine [40, 60) with lines at 30 and
    // 45, offset 50 finds 45, but 42 finds null, and the caller can fall back on the routine's own
    // position.
    if (routine && l.code_offset < routine->start) continue;
    found = &l;
  }
  return found;
}

}  // namespace morlix::frontend
