// The one name space for objects, actions (and functions), global variables,
// constants and properties. Each name is bound once, to a kind and a 16-bit
// value, and never re-bound. The lookup-or-create operations number a name on
// first use, so that a name may be used before it is declared.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "datafile/format.h"
#include "source/diagnostics.h"
#include "symbols/name_table.h"

namespace morlix {

enum SymbolKind : uint16_t {
  SYM_OBJECT = 1,
  SYM_ACTION = 2,
  SYM_VARIABLE = 3,
  SYM_CONSTANT = 4,
  SYM_PROPERTY = 5,
};

// How an observer is told what a symbol is (functions are actions there).
inline NameKind name_kind_of(SymbolKind kind) {
  switch (kind) {
    case SYM_OBJECT:
      return NameKind::kObject;
    case SYM_ACTION:
      return NameKind::kAction;
    case SYM_VARIABLE:
      return NameKind::kVariable;
    case SYM_CONSTANT:
      return NameKind::kConstant;
    case SYM_PROPERTY:
      break;
  }
  return NameKind::kProperty;
}

struct Symbol {
  SymbolKind kind;
  int16_t value;
};

// The result of a lookup-or-create: the number in hand, and whether it is the
// name's own number of the wanted kind (false after "Not an object" and the
// like, or at a limit), which decides whether a definition may be filed.
struct Numbered {
  int16_t value;
  bool own;
};

class SymbolTable {
 public:
  explicit SymbolTable(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  const Symbol* find_symbol(std::string_view name) const { return symbols_.find(name); }
  // The caller has looked the name up first: a name occurs once.
  void add_symbol(std::string_view name, SymbolKind kind, int16_t value);

  Numbered find_or_add_object(std::string_view name);
  Numbered find_or_add_action(std::string_view name);
  Numbered find_or_add_variable(std::string_view name);
  Numbered find_or_add_property(std::string_view name);
  // "Already defined" when the name is a symbol of any kind.
  void define_constant(std::string_view name, int16_t value);
  // The object number of a SYM_OBJECT name, else 0; reports nothing.
  int find_object(std::string_view name) const;

  // Methods take the next action number themselves, without a symbol: false
  // (after "too many actions") when the numbers are used up.
  bool take_action_number();

  int object_count() const { return object_count_; }
  int action_count() const { return action_count_; }
  int variable_count() const { return variable_count_; }
  int property_count() const { return property_count_; }

  uint16_t object_table(int number) const { return object_table_[number]; }
  void set_object_record(int number, uint16_t record) { object_table_[number] = record; }
  uint16_t action_table(int number) const { return action_table_[number]; }
  void set_action_record(int number, uint16_t record) { action_table_[number] = record; }

  // The name of object `number`, for the note on undefined objects.
  const std::string* object_name(int number) const {
    return object_names_[number] ? object_names_[number] : nullptr;
  }

 private:
  // The name's number, or the next number of its kind, up to `limit`.
  Numbered find_or_add_numbered(std::string_view name, SymbolKind kind, int& count, int limit,
                                MessageKind limit_message);
  // Variables and properties: the data file's size stops the variables, at
  // the end; properties are only numbers.
  static constexpr int kUnlimited = std::numeric_limits<int>::max();
  void report_wrong_kind(SymbolKind kind);

  Diagnostics& diagnostics_;
  // A name's address stays put as the table grows, so object_names_ can
  // point at the names; names are looked up as views.
  NameTable<Symbol> symbols_;
  int object_count_ = 0;
  int action_count_ = 0;
  // Wide, so that a count past what the data file can hold is seen at the
  // end instead of wrapping round.
  int variable_count_ = 0;
  int property_count_ = 0;
  std::array<uint16_t, kMaxObjects + 1> object_table_{};
  std::array<uint16_t, kMaxActions + 1> action_table_{};
  std::array<const std::string*, kMaxObjects + 1> object_names_{};
};

}  // namespace morlix
