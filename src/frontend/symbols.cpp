// The symbols of a compilation, from the definitions and uses the compiler
// reported, the vocabulary of its data file and the tokens it read.
#include <algorithm>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "frontend/analysis.h"
#include "symbols/name_table.h"

namespace morlix::frontend {

namespace {

// Sets `where` to the token's place, in place: the symbols of a large game
// hold some ten thousand places.
void place(const Collector& c, int token, Location& where) {
  if (token < 0 || token >= static_cast<int>(c.tokens.size())) {
    if (!c.files.empty()) where.file = c.files[0];
    return;
  }
  const RawToken t = c.tokens[token];
  where.file = c.files[t.file];
  where.line = t.line;
  where.column = t.column;
  where.end_line = t.end_line;
  where.end_column = t.end_column;
}

}  // namespace

std::vector<StringRecord> string_records(const Collector& c) {
  // The expressions, in the order compiled: a string token compiled as an
  // expression is loaded by the code of its first one.
  struct Load {
    int token;
    uint16_t code_offset;
  };
  std::vector<Load> loads;
  for (const Collector::Line& line : c.lines)
    if (line.token >= 0 && c.tokens.kind(line.token) == TOKEN_STRING)
      loads.push_back({line.token, line.code_offset});
  const auto load_order = [](const Load& a, const Load& b) { return a.token < b.token; };
  if (!std::is_sorted(loads.begin(), loads.end(), load_order))
    std::stable_sort(loads.begin(), loads.end(), load_order);
  std::vector<StringRecord> strings;
  strings.reserve(c.tokens.count(TOKEN_STRING));
  auto load = loads.begin();
  for (size_t i = 0; i < c.tokens.size(); ++i) {
    if (c.tokens.kind(i) != TOKEN_STRING) continue;
    const int token = static_cast<int>(i);
    while (load != loads.end() && load->token < token)
      ++load;
    const uint16_t loaded_at = load != loads.end() && load->token == token ? load->code_offset : 0;
    strings.push_back({token, static_cast<uint16_t>(c.tokens.value(i)), loaded_at});
  }
  return strings;
}

std::vector<Collector::Line> line_records(const Collector& c) {
  // By code offset, the outermost expression (the first compiled) at each.
  const auto by_offset = [](const Collector::Line& a, const Collector::Line& b) {
    return a.code_offset < b.code_offset;
  };
  std::vector<Collector::Line> lines(c.lines);
  if (!std::is_sorted(lines.begin(), lines.end(), by_offset))
    std::stable_sort(lines.begin(), lines.end(), by_offset);
  const auto same_offset = [](const Collector::Line& a, const Collector::Line& b) {
    return a.code_offset == b.code_offset;
  };
  lines.erase(std::unique(lines.begin(), lines.end(), same_offset), lines.end());
  return lines;
}

namespace {

// The definitions in source order, as Definitions or as DefinitionRecords
// (Def); with `first_by_name`, the first of each name is entered there.
template <typename Def>
std::vector<Def> definitions_of(const Collector& c, NameTable<int>* first_by_name) {
  // Names are looked up by view into the collector's records, which outlive
  // this: a large game has thousands of names and uses, and a tree of
  // copied strings cost more than the rest of the work.
  std::vector<Def> definitions;
  NameTable<bool> classes;
  for (const RawUse& u : c.uses)
    if (u.context == UseContext::kClass) classes.insert(u.name, true);
  std::unordered_map<int, std::string_view> object_names;  // by number: the first
  for (const RawDefinition& d : c.definitions)
    if (d.kind == NameKind::kObject && d.own) object_names.try_emplace(d.number, d.name);

  // What defines a name: a definition of its own, or a use that created a
  // property (a property's first use in an object's clause declares it).
  // In source order: by token, and in this order among those of one token.
  struct Source {
    int token;
    int index;  // >= 0: into c.definitions; < 0: -1 - index into c.uses
  };
  std::vector<Source> order;
  order.reserve(c.definitions.size() + c.uses.size() / 4);
  for (size_t i = 0; i < c.definitions.size(); ++i)
    if (c.definitions[i].own) order.push_back({c.definitions[i].token, static_cast<int>(i)});
  const auto uses_from = static_cast<std::ptrdiff_t>(order.size());
  for (size_t i = 0; i < c.uses.size(); ++i)
    if (c.uses[i].created && c.uses[i].kind == NameKind::kProperty)
      order.push_back({c.uses[i].token, -1 - static_cast<int>(i)});
  // Each kind is nearly always in source order already: then the two are
  // merged, equal tokens keeping this order.
  const auto by_token = [](const Source& a, const Source& b) { return a.token < b.token; };
  const auto middle = order.begin() + uses_from;
  if (std::is_sorted(order.begin(), middle, by_token) &&
      std::is_sorted(middle, order.end(), by_token))
    std::inplace_merge(order.begin(), middle, order.end(), by_token);
  else
    std::stable_sort(order.begin(), order.end(), by_token);

  std::vector<int> placed(c.definitions.size(), -1);  // c.definitions -> definitions
  definitions.reserve(order.size());
  for (const Source& source : order) {
    Def& def = definitions.emplace_back();
    if (source.index < 0) {
      const RawUse& u = c.uses[-1 - source.index];
      def.kind = SymbolKind::kProperty;
      def.name = u.name;
      def.number = u.number;
    } else {
      const RawDefinition& d = c.definitions[source.index];
      placed[source.index] = static_cast<int>(definitions.size()) - 1;
      def.kind = d.kind;
      if (def.kind == SymbolKind::kObject && classes.find(d.name)) def.kind = SymbolKind::kClass;
      def.name = d.name;
      def.number = d.kind == NameKind::kConstant  ? d.value
                   : d.kind == NameKind::kHandler ? d.detail
                                                  : d.number;
      if (d.kind == NameKind::kObject && d.detail != 0) {
        if (auto it = object_names.find(d.detail); it != object_names.end())
          def.class_name = it->second;
      }
      for (int use : c.properties(d))
        if (std::find(def.properties.begin(), def.properties.end(), c.uses[use].name) ==
            def.properties.end())
          def.properties.emplace_back(c.uses[use].name);
      if (d.kind == NameKind::kMethod) {
        if (d.owner >= 0) def.object = c.definitions[d.owner].name;
        def.property = d.detail;
      }
      def.code_start = d.code_start;
      def.code_end = d.code_end;
    }
    if constexpr (std::is_same_v<Def, Definition>)
      place(c, source.token, def.where);
    else
      def.token = source.token;
    if (first_by_name) first_by_name->insert(def.name, static_cast<int>(definitions.size()) - 1);
  }
  // Methods are properties of their object too, added in the order the
  // methods were defined. (Objects are found by name through an index: a
  // large game has hundreds of objects and methods.)
  NameTable<std::vector<int>> objects_by_name;
  for (size_t i = 0; i < definitions.size(); ++i) {
    const Def& o = definitions[i];
    if (o.kind == SymbolKind::kObject || o.kind == SymbolKind::kClass)
      objects_by_name.insert(o.name, {}).first->value.push_back(static_cast<int>(i));
  }
  for (size_t i = 0; i < c.definitions.size(); ++i) {
    if (placed[i] < 0) continue;
    const Def& method = definitions[placed[i]];
    if (method.kind != SymbolKind::kMethod || method.object.empty()) continue;
    const std::vector<int>* found = objects_by_name.find(method.object);
    if (!found) continue;
    for (int object : *found) {
      auto& properties = definitions[object].properties;
      if (std::find(properties.begin(), properties.end(), method.name) == properties.end())
        properties.push_back(method.name);
    }
  }
  return definitions;
}

}  // namespace

std::vector<DefinitionRecord> definition_records(const Collector& c) {
  return definitions_of<DefinitionRecord>(c, nullptr);
}

std::vector<Word> words_of(const Vocabulary* data) {
  std::vector<Word> words;
  if (!data) return words;
  words.reserve(data->dictionary.size());
  for (const Vocabulary::Entry& entry : data->dictionary)
    words.push_back(
        Word{entry.spelling, entry.word, std::string(word_type_name(data->type_of(entry.word)))});
  return words;
}

Symbols collect_symbols(const Collector& c, const Vocabulary* data, bool code, bool references) {
  // Names are looked up by view into the collector's records, which outlive
  // this: a large game has thousands of names and uses, and a tree of
  // copied strings cost more than the rest of the work.
  Symbols symbols;
  NameTable<int> first_by_name;
  symbols.definitions = definitions_of<Definition>(c, references ? &first_by_name : nullptr);

  // Every use of a name that is not its definition.
  if (references) {
    symbols.references.reserve(c.uses.size());
    for (const RawUse& u : c.uses) {
      // A property created by this very use is its definition, not a reference.
      if (u.created && u.kind == NameKind::kProperty) continue;
      Reference& ref = symbols.references.emplace_back();
      ref.name = u.name;
      ref.number = u.number;
      place(c, u.token, ref.where);
      ref.kind = u.kind;
      if (const int* first = first_by_name.find(u.name)) {
        ref.definition = *first;
        const SymbolKind defined = symbols.definitions[*first].kind;
        if (defined != SymbolKind::kMethod && defined != SymbolKind::kHandler) ref.kind = defined;
      }
    }
  }

  symbols.words = words_of(data);

  if (!code) return symbols;
  const std::vector<StringRecord> strings = string_records(c);
  symbols.strings.reserve(strings.size());
  for (const StringRecord& s : strings) {
    StringLiteral& literal = symbols.strings.emplace_back();
    place(c, s.token, literal.where);
    literal.offset = s.offset;
    literal.code = s.code;
  }
  const std::vector<Collector::Line> lines = line_records(c);
  symbols.lines.reserve(lines.size());
  for (const Collector::Line& line : lines) {
    LineEntry& entry = symbols.lines.emplace_back();
    entry.code_offset = line.code_offset;
    place(c, line.token, entry.where);
  }
  return symbols;
}

}  // namespace morlix::frontend
