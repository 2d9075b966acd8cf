#include "symbols/symbol_table.h"

#include <algorithm>

namespace morlix {

void SymbolTable::add_hashed(std::string_view name, uint32_t hash, SymbolKind kind, int16_t value) {
  if (4 * (entries_.size() + 1) > 3 * slots_.size()) {
    Slots old(std::max<size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    for (uint64_t slot : old)
      if (slot != 0) place(static_cast<uint32_t>(slot >> 32), static_cast<uint32_t>(slot));
  }
  const Entry& entry = entries_.push_back(Entry{std::string(name), Symbol{kind, value}});
  place(hash, static_cast<uint32_t>(entries_.size()));
  if (kind == SYM_OBJECT) object_names_[value] = &entry.name;
}

void SymbolTable::place(uint32_t hash, uint32_t number) {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != 0)
    i = (i + 1) & mask;
  slots_[i] = (static_cast<uint64_t>(hash) << 32) | number;
}

void SymbolTable::report_wrong_kind(SymbolKind kind) {
  switch (kind) {
    case SYM_OBJECT:
      diagnostics_.report_error("Not an object");
      break;
    case SYM_ACTION:
      diagnostics_.report_error("Not an action");
      break;
    case SYM_VARIABLE:
      diagnostics_.report_error("Not a variable");
      break;
    case SYM_PROPERTY:
      diagnostics_.report_error("Not a property");
      break;
    case SYM_CONSTANT:
      break;
  }
}

Numbered SymbolTable::find_or_add_numbered(std::string_view name, SymbolKind kind, int& count,
                                           int limit, std::string_view limit_message) {
  const uint32_t hash = hash_of(name);
  if (const Symbol* s = find_hashed(name, hash)) {
    if (s->kind != kind) {
      report_wrong_kind(kind);
      return {s->value, false};
    }
    return {s->value, true};
  }
  if (count >= limit) {
    diagnostics_.report_error(limit_message);
    return {static_cast<int16_t>(limit), false};
  }
  ++count;
  add_hashed(name, hash, kind, static_cast<int16_t>(count));
  if (kind == SYM_OBJECT) {
    object_table_[count] = 0;
  } else {
    action_table_[count] = 0;
  }
  return {static_cast<int16_t>(count), true};
}

Numbered SymbolTable::find_or_add_unlimited(std::string_view name, SymbolKind kind, int& count) {
  const uint32_t hash = hash_of(name);
  if (const Symbol* s = find_hashed(name, hash)) {
    if (s->kind != kind) {
      report_wrong_kind(kind);
      return {s->value, false};
    }
    return {s->value, true};
  }
  ++count;
  add_hashed(name, hash, kind, static_cast<int16_t>(count));
  return {static_cast<int16_t>(count), true};
}

Numbered SymbolTable::find_or_add_object(std::string_view name) {
  return find_or_add_numbered(name, SYM_OBJECT, object_count_, kMaxObjects, "too many objects");
}

Numbered SymbolTable::find_or_add_action(std::string_view name) {
  return find_or_add_numbered(name, SYM_ACTION, action_count_, kMaxActions, "too many actions");
}

Numbered SymbolTable::find_or_add_variable(std::string_view name) {
  return find_or_add_unlimited(name, SYM_VARIABLE, variable_count_);
}

Numbered SymbolTable::find_or_add_property(std::string_view name) {
  return find_or_add_unlimited(name, SYM_PROPERTY, property_count_);
}

bool SymbolTable::take_action_number() {
  if (action_count_ >= kMaxActions) {
    diagnostics_.report_error("too many actions");
    return false;
  }
  ++action_count_;
  action_table_[action_count_] = 0;
  return true;
}

void SymbolTable::define_constant(std::string_view name, int16_t value) {
  const uint32_t hash = hash_of(name);
  if (find_hashed(name, hash)) {
    diagnostics_.report_error("Already defined");
    return;
  }
  add_hashed(name, hash, SYM_CONSTANT, value);
}

int SymbolTable::find_object(std::string_view name) const {
  const Symbol* s = find_symbol(name);
  return s && s->kind == SYM_OBJECT ? s->value : 0;
}

}  // namespace morlix
