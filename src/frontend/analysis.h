// From what the compiler reported to what the author reads: the structure of
// the source checked token by token (parentheses and strings), the
// compiler's errors told with the word they are about, where it was defined
// and what was probably meant, the errors that only follow from an earlier
// mistake left out, and the warnings. Also the symbols of the compilation.
#pragma once

#include <vector>

#include "datafile/data_file.h"
#include "frontend/collector.h"
#include "frontend/frontend.h"
#include "frontend/suggestions.h"
#include "frontend/vocabulary.h"

namespace morlix::frontend {

// `data` is what the data file holds, or null after a fatal error.
std::vector<Diagnostic> analyse(const Collector& collected, const Vocabulary* data);

// With `code` false, strings and lines are left empty; with `references`
// false, references.
Symbols collect_symbols(const Collector& collected, const Vocabulary* data, bool code = true,
                        bool references = true);

// What Symbols::strings and lines are made of, by token, in their order:
// 8 bytes an entry where a Symbols entry with its Location is 56. The
// symbol file of a compilation whose symbols wait is written from these.
struct StringRecord {
  int token;
  uint16_t offset;  // as StringLiteral's
  uint16_t code;
};
std::vector<StringRecord> string_records(const Collector& collected);
std::vector<Collector::Line> line_records(const Collector& collected);
// Symbols::definitions the same way: names viewed in the collector's
// records, the place by token. And Symbols::words.
struct DefinitionRecord {
  SymbolKind kind = SymbolKind::kObject;
  std::string_view name;
  int number = 0;
  int token = -1;
  std::string_view class_name;
  std::vector<std::string_view> properties;
  std::string_view object;
  int property = 0;
  uint16_t code_start = 0, code_end = 0;
};
std::vector<DefinitionRecord> definition_records(const Collector& collected);
std::vector<Word> words_of(const Vocabulary* data);

}  // namespace morlix::frontend
