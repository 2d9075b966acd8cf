#include "frontend/symbol_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace morlix::frontend {

using json = nlohmann::ordered_json;

std::string symbol_file_name(const std::string& data_file) {
  std::string name = data_file;
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + ".sym";
}

uint32_t data_file_hash(std::span<const uint8_t> bytes) {
  uint32_t hash = 2166136261u;
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

std::string symbol_file_json(const Result& result) {
  std::vector<std::string> files;
  auto file_index = [&](const std::string& name) {
    auto it = std::find(files.begin(), files.end(), name);
    if (it != files.end()) return static_cast<int>(it - files.begin());
    files.push_back(name);
    return static_cast<int>(files.size()) - 1;
  };
  for (const auto& [name, text] : result.sources)
    (void)text, file_index(name);

  json definitions = json::array();
  json routines = json::array();
  for (const Definition& d : result.symbols.definitions) {
    json entry = {
        {"kind", symbol_kind_name(d.kind)}, {"name", d.name},       {"number", d.number},
        {"file", file_index(d.where.file)}, {"line", d.where.line}, {"column", d.where.column}};
    if (!d.class_name.empty()) entry["class"] = d.class_name;
    if (d.kind == SymbolKind::kObject || d.kind == SymbolKind::kClass)
      entry["properties"] = d.properties;
    if (d.kind == SymbolKind::kMethod) {
      entry["object"] = d.object;
      entry["property"] = d.property;
    }
    if (d.code_end > d.code_start) {
      entry["code_start"] = d.code_start;
      entry["code_end"] = d.code_end;
      routines.push_back(
          {{"start", d.code_start},
           {"end", d.code_end},
           {"kind", symbol_kind_name(d.kind)},
           {"name",
            d.kind == SymbolKind::kMethod && !d.object.empty() ? d.object + "." + d.name : d.name},
           {"number", d.number},
           {"file", file_index(d.where.file)},
           {"line", d.where.line},
           {"column", d.where.column}});
    }
    definitions.push_back(std::move(entry));
  }
  std::sort(routines.begin(), routines.end(),
            [](const json& a, const json& b) { return a["start"] < b["start"]; });
  json strings = json::array();
  for (const StringLiteral& s : result.symbols.strings) {
    json entry = {{"offset", s.offset},
                  {"file", file_index(s.where.file)},
                  {"line", s.where.line},
                  {"column", s.where.column}};
    if (s.code != 0) entry["code"] = s.code;
    strings.push_back(std::move(entry));
  }
  json lines = json::array();
  for (const LineEntry& l : result.symbols.lines)
    lines.push_back({l.code_offset, file_index(l.where.file), l.where.line, l.where.column});
  json words = json::array();
  for (const Word& w : result.symbols.words)
    words.push_back({{"spelling", w.spelling}, {"number", w.number}, {"type", w.type}});

  // One entry a line: readable, and a diff of two builds shows what moved.
  std::string out = "{\n\"format\": " + json(kSymbolFormat).dump() +
                    ",\n\"version\": " + std::to_string(kSymbolVersion) +
                    ",\n\"data_size\": " + std::to_string(result.data_file.size()) +
                    ",\n\"data_hash\": " + std::to_string(data_file_hash(result.data_file)) +
                    ",\n\"files\": " + json(files).dump();
  for (const auto& [key, list] : {std::pair<const char*, const json*>{"definitions", &definitions},
                                  {"routines", &routines},
                                  {"strings", &strings},
                                  {"lines", &lines},
                                  {"words", &words}}) {
    out += ",\n\"";
    out += key;
    out += "\": [";
    for (size_t i = 0; i < list->size(); ++i) {
      out += i == 0 ? "\n " : ",\n ";
      out += (*list)[i].dump();
    }
    out += list->empty() ? "]" : "\n]";
  }
  return out + "\n}\n";
}

namespace {

int get_int(const json& j, const char* key, int otherwise = 0) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : otherwise;
}

std::string get_string(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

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
  if (get_string(root, "format") != kSymbolFormat || get_int(root, "version") != kSymbolVersion)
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
    if (l.code_offset > code_offset) break;
    if (routine && l.code_offset < routine->start) continue;
    found = &l;
  }
  return found;
}

}  // namespace morlix::frontend
