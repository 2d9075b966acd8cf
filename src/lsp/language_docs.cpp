/*
 * Picks the words of the language out of a Markdown guide and files documentation under each.
 * `parse_language_docs` walks the lines and remembers the current section, subsection and table,
 * which decide what a heading or a row means. Special forms take the whole text of their
 * subsection; the other kinds take cells of a table row. Headings and column titles are matched by
 * exact text, so renaming one in the guide changes or drops the entries it leads to.
 * `language_docs` keeps the parsed built-in guide.
 */
#include "lsp/language_docs.h"

#include <vector>

namespace morlix::lsp {

namespace {

// The lines are views into `text`, which must outlive them. "a\nb" gives two lines; a final
// newline adds an empty one, and empty text gives one empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = std::min(text.size(), text.find('\n', start));
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The cells of a Markdown table row ("| a | b |"); "\|" stays inside a cell.
std::vector<std::string> cells(std::string_view row) {
  std::vector<std::string> result;
  std::string cell;
  // Starts after the leading bar. A cell is stored only when its closing bar comes, so text after
  // the last bar is dropped.
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (row[i] == '|') {
      size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      result.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return result;
}

// The `code` spans of a cell.
std::vector<std::string> code_spans(std::string_view cell) {
  std::vector<std::string> spans;
  size_t at = 0;
  while ((at = cell.find('`', at)) != std::string_view::npos) {
    size_t end = cell.find('`', at + 1);
    // A backtick with no partner ends the search; the spans found so far are kept.
    if (end == std::string_view::npos) break;
    spans.emplace_back(cell.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return spans;
}

// "(getp object property)" names getp; "adventure" names itself.
std::string head_word(std::string_view form) {
  if (!form.empty() && form[0] == '(') form.remove_prefix(1);
  size_t end = form.find_first_of(" )");
  return std::string(form.substr(0, end));
}

// A word may have several roles: a new kind gets its own entry, while a repeated kind adds a
// paragraph to the entry it already has.
void add(std::map<std::string, std::vector<WordDoc>>& docs, const std::string& word, WordKind kind,
         std::string markdown) {
  if (word.empty()) return;
  std::vector<WordDoc>& entries = docs[word];
  for (WordDoc& entry : entries) {
    if (entry.kind == kind) {
      entry.markdown += "\n\n" + markdown;
      return;
    }
  }
  entries.push_back(WordDoc{kind, std::move(markdown)});
}

}  // namespace

std::map<std::string, std::vector<WordDoc>> parse_language_docs(std::string_view markdown) {
  std::map<std::string, std::vector<WordDoc>> docs;
  std::vector<std::string_view> lines = split_lines(markdown);
  std::string section, subsection;
  // The table a row belongs to, by its header's first cell.
  std::string table;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.starts_with("## ")) {
      section = std::string(line.substr(3));
      subsection.clear();
      table.clear();
      continue;
    }
    if (line.starts_with("### ")) {
      subsection = std::string(line.substr(4));
      table.clear();
      if (section == "Special forms") {
        // "### send and send-super", "### and, or": the section documents each.
        size_t end = i + 1;
        while (end < lines.size() && !lines[end].starts_with("#"))
          ++end;
        std::string body;
        bool in_code = false;
        for (size_t j = i + 1; j < end; ++j) {
          if (lines[j].starts_with("```")) in_code = !in_code;
          body += std::string(lines[j]) + "\n";
        }
        while (!body.empty() && (body.back() == '\n' || body.back() == ' '))
          body.pop_back();
        while (body.starts_with("\n"))
          body.erase(0, 1);
        std::string names = subsection;
        // Both separators shrink to a space: "send and send-super" becomes "send send-super", and
        // "and, or" becomes "and or", where the first word survives because no space comes before
        // it.
        for (std::string_view separator : {" and ", ", "}) {
          for (size_t at; (at = names.find(separator)) != std::string::npos;) {
            names.replace(at, separator.size(), " ");
          }
        }
        size_t start = 0;
        while (start < names.size()) {
          size_t stop = std::min(names.size(), names.find(' ', start));
          add(docs, names.substr(start, stop - start), WordKind::kSpecialForm, body);
          start = stop + 1;
        }
      }
      // `i` has not moved past the body, so a table inside a special form is still read by the
      // code below.
      continue;
    }
    if (!line.starts_with("|")) {
      table.clear();
      continue;
    }
    std::vector<std::string> row = cells(line);
    if (row.size() < 2) continue;
    // Headings and lines outside a table clear `table`, so the first row after one is taken as a
    // header.
    if (table.empty()) {
      table = row[0];  // the header row
      continue;
    }
    if (row[0].starts_with("---")) continue;
    std::vector<std::string> forms = code_spans(row[0]);
    if (section == "Program structure" && table == "Keyword") {
      for (const std::string& word : forms) {
        add(docs, word, WordKind::kStatement, "`(" + word + " ...)`: " + row[1]);
      }
    } else if (section == "Names" && table == "Name") {
      for (const std::string& word : forms) {
        add(docs, word, WordKind::kPredefined, "`" + word + "`: " + row[1] + ", " + row[2]);
      }
    } else if (table == "Clause") {
      std::string where = section == "Actions" ? "action" : "object";
      for (const std::string& form : forms) {
        add(docs, head_word(form), WordKind::kClause,
            "`" + form + "` (" + where + " clause): " + row[1]);
      }
    } else if (table == "MODE") {
      for (const std::string& word : forms) {
        add(docs, word, WordKind::kMode, "`" + word + "` (mode): " + row[1]);
      }
    } else if (section == "Built-in operations" && table == "Form") {
      // Each word in the row gets the full list of forms, so a hover on one also shows its
      // relatives.
      std::string all_forms;
      for (const std::string& form : forms)
        all_forms += (all_forms.empty() ? "`" : ", `") + form + "`";
      for (const std::string& form : forms) {
        add(docs, head_word(form), WordKind::kBuiltin, all_forms + ": " + row[1]);
      }
    }
  }
  return docs;
}

const std::map<std::string, std::vector<WordDoc>>& language_docs() {
  // Built on the first call and then kept. The entries own their strings and do not point into the
  // guide.
  static const std::map<std::string, std::vector<WordDoc>> docs =
      parse_language_docs(language_guide());
  return docs;
}

}  // namespace morlix::lsp
