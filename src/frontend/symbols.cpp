// The symbols of a compilation, from the definitions and uses the compiler
// reported, the vocabulary of its data file and the tokens it read.
#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "frontend/analysis.h"

namespace morlix::frontend {

namespace {

Location token_location(const Collector& c, int token) {
  if (token < 0 || token >= static_cast<int>(c.tokens.size())) {
    Location where;
    if (!c.files.empty()) where.file = c.files[0];
    return where;
  }
  const RawToken& t = c.tokens[token];
  return Location{c.files[t.file], t.line, t.column, t.end_line, t.end_column};
}

}  // namespace

Symbols collect_symbols(const Collector& c, const DataFile* data, bool code) {
  Symbols symbols;
  std::set<std::string> classes;
  for (const RawUse& u : c.uses)
    if (u.context == UseContext::kClass) classes.insert(u.name);
  std::map<int, std::string> object_names;  // by number
  for (const RawDefinition& d : c.definitions)
    if (d.kind == NameKind::kObject && d.own) object_names.emplace(d.number, d.name);

  // Definitions, with the properties a clause introduced: a property's
  // first use in an object is where it is declared.
  struct Pending {
    int token;
    Definition definition;
  };
  std::vector<Pending> pending;
  pending.reserve(c.definitions.size());
  for (const RawDefinition& d : c.definitions) {
    if (!d.own) continue;
    Definition def;
    def.kind = d.kind;
    if (def.kind == SymbolKind::kObject && classes.count(d.name)) def.kind = SymbolKind::kClass;
    def.name = d.name;
    def.number = d.kind == NameKind::kConstant  ? d.value
                 : d.kind == NameKind::kHandler ? d.detail
                                                : d.number;
    def.where = token_location(c, d.token);
    if (d.kind == NameKind::kObject && d.detail != 0) {
      if (auto it = object_names.find(d.detail); it != object_names.end())
        def.class_name = it->second;
    }
    for (int use : d.properties)
      if (std::find(def.properties.begin(), def.properties.end(), c.uses[use].name) ==
          def.properties.end())
        def.properties.push_back(c.uses[use].name);
    if (d.kind == NameKind::kMethod) {
      if (d.owner >= 0) def.object = c.definitions[d.owner].name;
      def.property = d.detail;
    }
    def.code_start = d.code_start;
    def.code_end = d.code_end;
    pending.push_back({d.token, std::move(def)});
  }
  // Methods are properties of their object too. (Objects are found by name
  // through an index: a large game has hundreds of objects and methods.)
  std::unordered_map<std::string_view, std::vector<Definition*>> objects_by_name;
  for (Pending& o : pending)
    if (o.definition.kind == SymbolKind::kObject || o.definition.kind == SymbolKind::kClass)
      objects_by_name[o.definition.name].push_back(&o.definition);
  for (const Pending& p : pending) {
    if (p.definition.kind != SymbolKind::kMethod || p.definition.object.empty()) continue;
    auto found = objects_by_name.find(p.definition.object);
    if (found == objects_by_name.end()) continue;
    for (Definition* o : found->second)
      if (std::find(o->properties.begin(), o->properties.end(), p.definition.name) ==
          o->properties.end())
        o->properties.push_back(p.definition.name);
  }
  for (const RawUse& u : c.uses) {
    if (!(u.created && u.kind == NameKind::kProperty)) continue;
    Definition def;
    def.kind = SymbolKind::kProperty;
    def.name = u.name;
    def.number = u.number;
    def.where = token_location(c, u.token);
    pending.push_back({u.token, std::move(def)});
  }
  // In source order; sorting (token, index) pairs and moving each
  // definition once is cheaper than sorting the definitions themselves.
  std::vector<std::pair<int, size_t>> order;
  order.reserve(pending.size());
  for (size_t i = 0; i < pending.size(); ++i)
    order.emplace_back(pending[i].token, i);
  std::sort(order.begin(), order.end());
  std::map<std::string, int> first_by_name;
  symbols.definitions.reserve(pending.size());
  for (const auto& [token, index] : order) {
    Definition& definition = pending[index].definition;
    first_by_name.emplace(definition.name, static_cast<int>(symbols.definitions.size()));
    symbols.definitions.push_back(std::move(definition));
  }

  symbols.references.reserve(c.uses.size());
  for (const RawUse& u : c.uses) {
    Reference ref;
    ref.name = u.name;
    ref.number = u.number;
    ref.where = token_location(c, u.token);
    ref.kind = u.kind;
    if (auto it = first_by_name.find(u.name); it != first_by_name.end()) {
      ref.definition = it->second;
      const SymbolKind defined = symbols.definitions[it->second].kind;
      if (defined != SymbolKind::kMethod && defined != SymbolKind::kHandler) ref.kind = defined;
    }
    // A property created by this very use is its definition, not a reference.
    if (u.created && u.kind == NameKind::kProperty) continue;
    symbols.references.push_back(std::move(ref));
  }

  if (data) {
    for (const DictionaryEntry& entry : data->dictionary) {
      const uint8_t type = entry.word >= 1 && entry.word <= data->word_types.size()
                               ? data->word_types[entry.word - 1]
                               : 0;
      symbols.words.push_back(Word{entry.spelling, entry.word, std::string(word_type_name(type))});
    }
  }

  if (!code) return symbols;
  std::map<int, uint16_t> loads;  // a string token compiled as an expression -> its code
  for (const Collector::Line& line : c.lines)
    if (line.token >= 0 && c.tokens[line.token].kind == TOKEN_STRING)
      loads.emplace(line.token, line.code_offset);
  for (size_t i = 0; i < c.tokens.size(); ++i) {
    if (c.tokens[i].kind != TOKEN_STRING) continue;
    auto load = loads.find(static_cast<int>(i));
    symbols.strings.push_back(StringLiteral{token_location(c, static_cast<int>(i)),
                                            static_cast<uint16_t>(c.tokens[i].value),
                                            load == loads.end() ? uint16_t{0} : load->second});
  }

  std::map<uint16_t, int> line_by_offset;  // the outermost expression at each offset
  for (const Collector::Line& line : c.lines)
    line_by_offset.emplace(line.code_offset, line.token);
  for (const auto& [offset, token] : line_by_offset)
    symbols.lines.push_back(LineEntry{offset, token_location(c, token)});
  return symbols;
}

}  // namespace morlix::frontend
