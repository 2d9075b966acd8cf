// The words that head a form of their own: the built-ins and the special
// forms, found in one probe of a small table built at compile time. Every
// parenthesised form's head is looked up here, most of them calls that are
// neither, so a miss must be cheap too: the table is kept a third full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "source/language.h"

namespace morlix {

struct FormWord {
  std::string_view name;  // empty in a free slot
  const language::BuiltIn* builtin = nullptr;
  language::SpecialForm special{};
};

namespace form_words {

inline constexpr size_t kSlots = 128;

constexpr size_t slot_of(std::string_view name) {
  const auto first = static_cast<uint8_t>(name.front());
  const auto last = static_cast<uint8_t>(name.back());
  return (first * 31u + last * 7u + name.size()) % kSlots;
}

// Built-ins first: a special form spelled like a built-in would never be
// reached, as in the order the compiler has always tried them.
constexpr std::array<FormWord, kSlots> make_table() {
  std::array<FormWord, kSlots> table{};
  auto add = [&table](FormWord word) {
    size_t i = slot_of(word.name);
    while (!table[i].name.empty()) {
      if (table[i].name == word.name) return;
      i = (i + 1) % kSlots;
    }
    table[i] = word;
  };
  for (const language::BuiltIn& b : language::kBuiltIns)
    add(FormWord{b.name, &b, {}});
  for (size_t i = 0; i < language::kSpecialForms.size(); ++i)
    add(FormWord{language::kSpecialForms[i], nullptr, static_cast<language::SpecialForm>(i)});
  return table;
}

inline constexpr std::array<FormWord, kSlots> kTable = make_table();

}  // namespace form_words

// The built-in or special form named `name`, or nullptr.
inline const FormWord* find_form_word(std::string_view name) {
  if (name.empty()) return nullptr;
  for (size_t i = form_words::slot_of(name);; i = (i + 1) % form_words::kSlots) {
    const FormWord& word = form_words::kTable[i];
    if (word.name.empty()) return nullptr;
    if (word.name == name) return &word;
  }
}

}  // namespace morlix
