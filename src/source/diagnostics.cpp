#include "source/diagnostics.h"

#include <string>

#include "source/source_reader.h"

namespace morlix {

void Diagnostics::report_error(const Message& message) {
  // A console that throws the text away (the language server's) is not
  // given it: the line and its caret would be built for nothing.
  if (!console_.discards()) {
    console_.write(">>> ");
    console_.write(message_text(message));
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
  }
  ++error_count_;
  if (observer_)
    observer_->error(message, true, static_cast<int>(reader_.line_number()),
                     static_cast<int>(reader_.read_position()) + 1);
}

void Diagnostics::report_progress(std::string_view before, std::string_view name,
                                  std::string_view after) {
  console_.write("[ ");
  console_.write(before);
  console_.write(name);
  console_.write(after);
  console_.write(" ]\n");
}

void Diagnostics::report_note(const Message& message) {
  console_.write(">>> ");
  console_.write(message_text(message));
  console_.write(" <<<\n");
  ++error_count_;
  if (observer_) observer_->error(message, false, 0, 0);
}

void Diagnostics::fatal_error(const Message& message) {
  tell_fatal(message);
  morlix::fatal_error(console_, message_text(message));
}

void Diagnostics::tell_fatal(const Message& message) {
  if (fatal_told_) return;
  fatal_told_ = true;
  if (observer_) observer_->fatal_reached(message, static_cast<int>(reader_.line_number()));
}

}  // namespace morlix
