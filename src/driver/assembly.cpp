#include "driver/assembly.h"

#include <algorithm>
#include <array>
#include <string>

namespace morlix {

namespace {

void print_statistic(Console& console, std::string_view label, long value) {
  console.write("[ ");
  console.write(label);
  console.write_number(value);
  console.write(" ]\n");
}

}  // namespace

void assemble_data_file(const AssemblyInputs& in) {
  Console& console = in.diagnostics.console();
  OutputStream& out = in.output;

  // Adventure identification.
  std::array<uint8_t, kAdventureNameLength> name{};
  int16_t version = in.settings.adventure_version;
  if (in.settings.adventure_name[0] == 0) {
    in.diagnostics.report_note(Message{MessageKind::kNoAdventure});
    std::copy(kDefaultAdventureName.begin(), kDefaultAdventureName.end(), name.begin());
    version = 0;
  } else {
    std::copy_n(in.settings.adventure_name.begin(), kAdventureNameLength, name.begin());
  }

  in.text.close_text_area();
  const int data_before_dictionary = in.data.data_size();

  // Dictionary entries, in key order; each node's number becomes the offset
  // of its entry.
  in.dictionary.for_each_in_order([&](Dictionary::Node& node) {
    const std::string& spelling = node.spelling;
    uint16_t entry = in.data.allocate_data(static_cast<int>(spelling.size()) + 3);
    in.data.put_data_word(entry + dictionary_entry::kWordNumber, node.number);
    for (size_t i = 0; i < spelling.size(); ++i)
      in.data.put_data_byte(static_cast<uint16_t>(entry + dictionary_entry::kSpelling + i),
                            static_cast<uint8_t>(spelling[i]));
    in.data.put_data_byte(
        static_cast<uint16_t>(entry + dictionary_entry::kSpelling + spelling.size()), 0);
    if (in.dictionary.word_type(node.number) == WT_UNKNOWN) {
      console.write("Type of word ");
      console.write(spelling);
      console.write(" is unknown\n");
    }
    node.number = entry;
  });

  const uint16_t node_count = in.dictionary.node_count();
  const uint16_t word_count = static_cast<uint16_t>(in.dictionary.word_count());
  const uint16_t object_count = static_cast<uint16_t>(in.symbols.object_count());
  const uint16_t action_count = static_cast<uint16_t>(in.symbols.action_count());
  // The header gives the image's block in 16 bits, and the image follows the
  // text area: past 65535 blocks (some 32 MB of strings) the block would be
  // written wrapped, so the run ends before it.
  if (1 + in.text.text_offset() / kUnitsPerBlock > kMaxImageBlock)
    in.diagnostics.fatal_error(MessageKind::kTooMuchTextForDataFile);
  // Every offset in the header and the image size are 16-bit words. Within
  // the other limits the image stays below 42 KB, so only the variable table
  // can take it past 65535 bytes: the run ends before a header that could
  // not be true is written.
  const ImageLayout at =
      image_layout({node_count, word_count, object_count, action_count, in.symbols.variable_count(),
                    data_before_dictionary, in.data.data_size(), in.code.code_size()});
  if (at.image_size > 0xFFFF) in.diagnostics.fatal_error(MessageKind::kTooManyVariables);
  const uint16_t variable_count = static_cast<uint16_t>(in.symbols.variable_count());
  const uint16_t image_block = static_cast<uint16_t>(out.output_position() / kBlockSize);

  // The image.
  out.write_data_word(node_count);
  in.dictionary.for_each_in_order(
      [&](Dictionary::Node& node) { out.write_data_word(node.number); });
  for (int w = 1; w <= word_count; ++w)
    out.write_data_byte(in.dictionary.word_type(w));
  out.write_data_word(object_count);
  for (int i = 1; i <= object_count; ++i) {
    uint16_t record = in.symbols.object_table(i);
    if (record == 0) {
      if (const std::string* object = in.symbols.object_name(i))
        in.diagnostics.report_note(Message{MessageKind::kObjectUndefined, *object});
    }
    out.write_data_word(record);
  }
  out.write_data_word(action_count);
  for (int i = 1; i <= action_count; ++i)
    out.write_data_word(in.symbols.action_table(i));
  out.write_data_word(variable_count);
  for (int i = 0; i < variable_count; ++i)
    out.write_data_word(0);
  out.write_data_bytes(in.data.bytes(), static_cast<size_t>(in.data.data_size()));
  out.write_data_bytes(in.code.bytes(), static_cast<size_t>(in.code.code_size()));

  // The header, over the start of block 0.
  std::array<uint8_t, header::kSize> head{};
  auto put = [&](uint32_t field, long value) {
    put_le16(&head[field], static_cast<uint16_t>(value));
  };
  put(header::kImageSize, at.image_size);
  std::copy(kMagic.begin(), kMagic.end(), &head[header::kMagic]);
  put(header::kFormatVersion, kFormatVersion);
  std::copy(name.begin(), name.end(), &head[header::kAdventureName]);
  put(header::kAdventureVersion, version);
  put(header::kWordTableOffset, at.word_table);
  put(header::kWordTypeTableOffset, at.word_type_table);
  put(header::kObjectTableOffset, at.object_table);
  put(header::kActionTableOffset, at.action_table);
  put(header::kVariableTableOffset, at.variable_table);
  put(header::kDataSpaceOffset, at.data_space);
  put(header::kCodeSpaceOffset, at.code_space);
  put(header::kImageBlock, image_block);
  put(header::kTextBlock, 1);  // the text area always starts at block 1
  for (size_t i = 0; i < kHandlerCount; ++i)
    put(handler_field(i), in.settings.handlers[i]);
  put(header::kSaveAreaOffset, at.variable_table);  // the save area starts at the variables
  put(header::kSaveAreaSize, at.save_area_size);
  out.seek_output(0);
  out.write_data_bytes(head.data(), head.size());

  print_statistic(console, "words:      ", node_count);
  print_statistic(console, "word types: ", word_count);
  print_statistic(console, "objects:    ", object_count);
  print_statistic(console, "actions:    ", action_count);
  print_statistic(console, "variables:  ", variable_count);
  print_statistic(console, "data:       ", data_before_dictionary);
  print_statistic(console, "code:       ", in.code.code_size());
  print_statistic(console, "dictionary: ", in.data.data_size() - data_before_dictionary);
  print_statistic(console, "text:       ", static_cast<long>(kTextUnit * in.text.text_offset()));
  print_statistic(console, "save area:  ", at.save_area_size);
  print_statistic(console, "errors:     ", in.diagnostics.error_count());
  if (CompileObserver* observer = in.diagnostics.observer())
    observer->statistics({node_count, word_count, object_count, action_count, variable_count,
                          data_before_dictionary, in.code.code_size(),
                          in.data.data_size() - data_before_dictionary,
                          static_cast<int64_t>(kTextUnit * in.text.text_offset()),
                          at.save_area_size, in.diagnostics.error_count()});
}

}  // namespace morlix
