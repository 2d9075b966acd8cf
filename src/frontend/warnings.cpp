#include <algorithm>
#include <map>
#include <optional>

#include "datafile/format.h"
#include "frontend/analysis_internal.h"
#include "frontend/name_views.h"

namespace morlix::frontend {

void Analysis::report_warnings() {
  if (sync_ != INT_MAX || c_.fatal_seen) return;  // the compiler's view of the rest is off
  // A definition given again replaces the first. (Names are looked up by
  // view into the collector's records: a large game has thousands.)
  NameViews<int> seen[3];       // by group
  std::map<int, int> repeated;  // file -> the first definition in it read a second time
  for (size_t i = 0; i < c_.definitions.size(); ++i) {
    const RawDefinition& d = c_.definitions[i];
    int group;
    switch (d.kind) {
      case NameKind::kObject:
        group = 0;
        break;
      case NameKind::kAction:
      case NameKind::kFunction:
        group = 1;
        break;
      case NameKind::kHandler:
        group = 2;
        break;
      default:
        continue;
    }
    if (!d.own) continue;
    auto [entry, fresh] = seen[group].insert(d.name, static_cast<int>(i));
    if (fresh) continue;
    const RawDefinition& first = c_.definitions[entry->value];
    if (same_place(d.token, first.token)) {
      // The same text read again: its file is included twice.
      repeated.try_emplace(c_.tokens[d.token].file, d.token);
      continue;
    }
    Diagnostic w = warning(d.token, "redefinition",
                           std::string(name_kind_name(d.kind)) + " " + quoted(d.name) +
                               " is defined again; this definition replaces the earlier one");
    if (d.kind == NameKind::kHandler)
      w.message = "handler " + quoted(d.name) + " is given again; this code replaces the earlier";
    w.notes.push_back(note(first.token, "the earlier definition is here"));
    add(d.token, std::move(w));
  }
  // A file included a second time gives each of its definitions again: one
  // warning, at the directive that includes it again.
  std::map<std::string, const RawInclude*> included;
  for (const RawInclude& inc : c_.includes) {
    auto [earlier, fresh] = included.emplace(inc.file, &inc);
    if (fresh) continue;
    auto it = std::find_if(repeated.begin(), repeated.end(),
                           [&](const auto& r) { return c_.files[r.first] == inc.file; });
    if (it == repeated.end()) continue;
    auto directive = [&](const RawInclude& at) {
      return Location{c_.files[at.from_file], at.line, 1, at.line,
                      static_cast<int>(at.name.size()) + 2};
    };
    Diagnostic w =
        warning(it->second, "redefinition",
                quoted(inc.name) + " is included again, so each of its definitions is given again");
    w.where = directive(inc);
    w.notes.push_back(Note{directive(*earlier->second), "it is first included here"});
    add(it->second, std::move(w));
    repeated.erase(it);
  }

  // Property pairs past the limit.
  for (const Collector::Drop& drop : c_.drops) {
    // Appended, not concatenated: g++ 12 warns of an overlap (-Wrestrict)
    // in "#" + std::to_string(...) once this is inlined.
    std::string name = "#";
    name += std::to_string(drop.property);
    for (const RawDefinition& d : c_.definitions)
      if (d.kind == NameKind::kProperty && d.number == drop.property) name = d.name;
    for (const RawUse& u : c_.uses)
      if (u.context == UseContext::kProperty && u.number == drop.property) name = u.name;
    std::string object =
        drop.object >= 0 ? " of " + quoted(c_.definitions[drop.object].name) : std::string();
    const bool inherited = drop.token >= 0 && !c_.uses.empty() &&
                           std::any_of(c_.uses.begin(), c_.uses.end(), [&](const RawUse& u) {
                             return u.token == drop.token && u.context == UseContext::kClass;
                           });
    add(drop.token, warning(drop.token, "property-limit",
                            std::string(inherited ? "inherited property " : "property ") +
                                quoted(name) + object + " is dropped: an object holds at most " +
                                std::to_string(object_record::kMaxProperties) +
                                " properties, inherited ones included"));
  }

  // Names never used: one look-up each, not a walk through every use.
  NameViews<bool> use_names(c_.uses.size() / 2);
  for (const RawUse& u : c_.uses)
    use_names.insert(u.name, true);
  auto used = [&](std::string_view name) { return use_names.find(name) != nullptr; };
  NameViews<bool> warned(c_.definitions.size());
  for (const RawDefinition& d : c_.definitions) {
    if (!d.own || used(d.name) || !warned.insert(d.name, true).second) continue;
    if (d.kind == NameKind::kFunction) {
      add(d.token,
          warning(d.token, "unused-function", "function " + quoted(d.name) + " is never called"));
    } else if (d.kind == NameKind::kVariable) {
      add(d.token,
          warning(d.token, "unused-variable", "variable " + quoted(d.name) + " is never used"));
    } else if (d.kind == NameKind::kObject && data_) {
      // The player reaches an object by its nouns; one without nouns that
      // nothing names cannot be reached, unless it has a class: code that
      // walks the objects of a class (the library's rooms) reaches it.
      const Vocabulary::Object* object = data_->object(static_cast<uint16_t>(d.number));
      if (object && !object->has_nouns && object->class_number == 0)
        add(d.token,
            warning(d.token, "unused-object",
                    "object " + quoted(d.name) +
                        " has no nouns and nothing refers to it, so nothing can reach it"));
    }
  }

  // A class named before its own object statement: an object copies its
  // class's properties as the class stands, so it gets none.
  NameViews<int> first_object;  // by name
  for (size_t i = 0; i < c_.definitions.size(); ++i)
    if (c_.definitions[i].kind == NameKind::kObject && c_.definitions[i].own)
      first_object.insert(c_.definitions[i].name, static_cast<int>(i));
  for (const RawUse& u : c_.uses) {
    if (u.context != UseContext::kClass) continue;
    const int* found = first_object.find(u.name);
    const int def = found ? *found : -1;
    if (def >= 0 && c_.definitions[def].token < u.token) continue;
    std::string object;
    if (u.token + 1 < static_cast<int>(c_.tokens.size()) &&
        c_.tokens.kind(u.token + 1) == TOKEN_IDENTIFIER)
      object = " " + quoted(c_.text(u.token + 1));
    Diagnostic w = warning(u.token, "used-before-declared",
                           "class " + quoted(u.name) + " is used before it is defined, so object" +
                               object + " inherits none of its properties");
    if (def >= 0)
      w.notes.push_back(note(c_.definitions[def].token, quoted(u.name) + " is defined here"));
    add(u.token, std::move(w));
  }

  // setq to a name nothing declared.
  std::optional<NameIndex> declared;  // made at the first such setq
  for (const RawUse& u : c_.uses) {
    if (u.context != UseContext::kStore || !u.created) continue;
    if (!declared) {
      std::vector<std::string> variables;
      for (const RawDefinition& d : c_.definitions)
        if (d.kind == NameKind::kVariable && d.own) variables.emplace_back(d.name);
      declared.emplace(std::move(variables));
    }
    Diagnostic w = warning(
        u.token, "implicit-variable",
        "setq of " + quoted(u.name) + ", which is not declared, makes it a new global variable");
    if (std::string s = declared->closest(u.name); !s.empty())
      w.message += "; did you mean " + quoted(s) + "?";
    else
      w.message += "; declare it with (variable " + std::string(u.name) + ")";
    add(u.token, std::move(w));
  }

  // Words without a type.
  if (data_) {
    for (const Vocabulary::Entry& entry : data_->dictionary) {
      if (entry.word == 0 || entry.word > data_->word_types.size() ||
          data_->word_types[entry.word - 1] != WT_UNKNOWN)
        continue;
      int token = -1;
      for (size_t i = 0; i < c_.tokens.size() && token < 0; ++i)
        if (c_.tokens.kind(i) == TOKEN_IDENTIFIER &&
            c_.text(i).substr(0, kSignificantCharacters) == entry.spelling)
          token = static_cast<int>(i);
      add(token < 0 ? INT_MAX : token,
          warning(token, "untyped-word",
                  "the word " + quoted(entry.spelling) +
                      " has no type; declare it, as a preposition, say: (preposition " +
                      entry.spelling + ")"));
    }
  }
}

}  // namespace morlix::frontend
