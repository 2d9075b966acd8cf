/*
 * Binds names to kinds and numbers in one shared table, so a name can hold only one meaning. The
 * four find_or_add calls go through one routine, which returns the number of a known name or
 * raises that kind's count and files the new count under the name. Errors go to the diagnostics,
 * and the caller still gets a number to carry on with.
 */
#include "symbols/symbol_table.h"

#include <algorithm>

namespace morlix {

void SymbolTable::add_symbol(std::string_view name, SymbolKind kind, int16_t value) {
  auto [entry, added] = symbols_.insert(name, Symbol{kind, value});
  // A name already present keeps its first binding. For an object, value is also an index and must
  // lie within 0 to kMaxObjects.
  if (added && kind == SYM_OBJECT) object_names_[value] = &entry->name;
}

void SymbolTable::report_wrong_kind(SymbolKind kind) {
  switch (kind) {
    case SYM_OBJECT:
      diagnostics_.report_error(MessageKind::kNotAnObject);
      break;
    case SYM_ACTION:
      diagnostics_.report_error(MessageKind::kNotAnAction);
      break;
    case SYM_VARIABLE:
      diagnostics_.report_error(MessageKind::kNotAVariable);
      break;
    case SYM_PROPERTY:
      diagnostics_.report_error(MessageKind::kNotAProperty);
      break;
    case SYM_CONSTANT:
      break;
  }
}

Numbered SymbolTable::find_or_add_numbered(std::string_view name, SymbolKind kind, int& count,
                                           int limit, MessageKind limit_message) {
  if (const Symbol* s = find_symbol(name)) {
    if (s->kind != kind) {
      report_wrong_kind(kind);
      // The number is the other kind's: a constant 10 used as an object gives {10, false}.
      return {s->value, false};
    }
    return {s->value, true};
  }
  if (count >= limit) {
    diagnostics_.report_error(limit_message);
    // The name stays unbound, so using it again reports again.
    return {static_cast<int16_t>(limit), false};
  }
  // Raised before use, so numbering starts at 1 and find_object can return 0 for none.
  ++count;
  add_symbol(name, kind, static_cast<int16_t>(count));
  return {static_cast<int16_t>(count), true};
}

Numbered SymbolTable::find_or_add_object(std::string_view name) {
  return find_or_add_numbered(name, SYM_OBJECT, object_count_, kMaxObjects,
                              MessageKind::kTooManyObjects);
}

Numbered SymbolTable::find_or_add_action(std::string_view name) {
  return find_or_add_numbered(name, SYM_ACTION, action_count_, kMaxActions,
                              MessageKind::kTooManyActions);
}

Numbered SymbolTable::find_or_add_variable(std::string_view name) {
  return find_or_add_numbered(name, SYM_VARIABLE, variable_count_, kUnlimited,
                              MessageKind::kTooManyObjects);
}

Numbered SymbolTable::find_or_add_property(std::string_view name) {
  return find_or_add_numbered(name, SYM_PROPERTY, property_count_, kUnlimited,
                              MessageKind::kTooManyObjects);
}

// Shares its count with named actions: after action 3 a method takes 4, read from action_count(),
// and the next new name gets 5.
bool SymbolTable::take_action_number() {
  if (action_count_ >= kMaxActions) {
    diagnostics_.report_error(MessageKind::kTooManyActions);
    return false;
  }
  ++action_count_;
  return true;
}

void SymbolTable::define_constant(std::string_view name, int16_t value) {
  if (find_symbol(name)) {
    diagnostics_.report_error(MessageKind::kAlreadyDefined);
    return;
  }
  add_symbol(name, SYM_CONSTANT, value);
}

int SymbolTable::find_object(std::string_view name) const {
  const Symbol* s = find_symbol(name);
  return s && s->kind == SYM_OBJECT ? s->value : 0;
}

}  // namespace morlix
