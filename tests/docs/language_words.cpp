// Prints the language's words of source/language.h as JSON, one list per
// kind, for the check of the editors' grammars and docs/language.md.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "source/language.h"

namespace {

// Writes one key with its array of words; main puts braces around the calls to make one JSON
// object. Words are printed unescaped, so none may contain a quote or backslash.
void list(const char* kind, std::span<const std::string_view> words, bool last = false) {
  std::printf("  \"%s\": [", kind);
  // The precision bounds each print, since a string_view need not end in a zero byte.
  for (size_t i = 0; i < words.size(); ++i)
    std::printf("%s\"%.*s\"", i ? ", " : "", static_cast<int>(words[i].size()), words[i].data());
  std::printf("]%s\n", last ? "" : ",");
}

}  // namespace

int main() {
  using namespace morlix::language;
  std::printf("{\n");
  list("statements", kStatements);
  list("object_clauses", kObjectClauses);
  list("action_clauses", kActionClauses);
  list("default_clauses", kDefaultClauses);
  list("modes", kModes);
  list("special_forms", kSpecialForms);
  list("handlers", kHandlers);
  list("constants", kConstants);
  list("predefined_variables", kPredefinedVariables);
  const std::string_view markers[] = {kSelf, kTemporaries};
  list("markers", markers);
  // Entries of kBuiltIns are records, so their names are gathered into an array a span can view.
  std::string_view builtins[kBuiltIns.size()];
  for (size_t i = 0; i < kBuiltIns.size(); ++i)
    builtins[i] = kBuiltIns[i].name;
  // JSON allows no trailing comma: whichever list comes last must pass true.
  list("builtins", builtins, true);
  std::printf("}\n");
}
