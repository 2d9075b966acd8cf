// What a defined name is: the one list of kinds that the compilation's
// observer reports, the frontend's symbols carry, the symbol file writes and
// the language server shows. (The symbol table's own kinds are another
// thing: the name space in which a name is bound, where functions are
// actions.)
#pragma once

#include <cstdint>
#include <string_view>

namespace morlix {

// Classes are objects that other objects name as their class; only the
// frontend knows that, once every use is read, so the observer never reports
// kClass.
enum class NameKind : uint8_t {
  kObject,
  kClass,
  kProperty,
  kMethod,
  kAction,
  kFunction,
  kVariable,
  kConstant,
  kHandler,
};

// The kind as the symbol file and the messages write it: "object", "class", ...
constexpr std::string_view name_kind_name(NameKind kind) {
  switch (kind) {
    case NameKind::kObject:
      return "object";
    case NameKind::kClass:
      return "class";
    case NameKind::kProperty:
      return "property";
    case NameKind::kMethod:
      return "method";
    case NameKind::kAction:
      return "action";
    case NameKind::kFunction:
      return "function";
    case NameKind::kVariable:
      return "variable";
    case NameKind::kConstant:
      return "constant";
    case NameKind::kHandler:
      return "handler";
  }
  return "name";
}

}  // namespace morlix
