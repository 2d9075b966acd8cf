#include "source/diagnostics.h"

#include <string>

#include "source/source_reader.h"

namespace morlix {

void Diagnostics::report_error(std::string_view message) {
  console_.write(">>> ");
  console_.write(message);
  console_.write(" <<<\n>>> in line ");
  console_.write_number(reader_.line_number());
  console_.write(" <<<\n");
  std::string_view line = reader_.line_buffer();
  console_.write(line);
  // Tabs stay tabs, so the caret lands under the right column whatever the
  // terminal's tab width.
  std::string caret(reader_.read_position(), ' ');
  for (size_t i = 0; i < caret.size(); ++i)
    if (line[i] == '\t') caret[i] = '\t';
  caret += "^\n";
  console_.write(caret);
  ++error_count_;
}

void Diagnostics::report_progress(std::string_view text) {
  console_.write("[ ");
  console_.write(text);
  console_.write(" ]\n");
}

void Diagnostics::report_note(std::string_view message) {
  console_.write(">>> ");
  console_.write(message);
  console_.write(" <<<\n");
  ++error_count_;
}

}  // namespace morlix
