// The assembly of the data file, once the source has been read: the text area
// is closed on a block boundary, the dictionary entries are appended to the
// data space, the image is written, and the header goes back over block 0.
#pragma once

#include "codegen/code_buffer.h"
#include "datafile/data_space.h"
#include "datafile/output_stream.h"
#include "datafile/text_area.h"
#include "declarations/game_settings.h"
#include "source/diagnostics.h"
#include "symbols/dictionary.h"
#include "symbols/symbol_table.h"

namespace morlix {

struct AssemblyInputs {
  Diagnostics& diagnostics;
  OutputStream& output;
  TextArea& text;
  DataSpace& data;
  CodeBuffer& code;
  Dictionary& dictionary;
  SymbolTable& symbols;
  const GameSettings& settings;
};

// Runs whatever the error count; prints the eleven statistics lines.
void assemble_data_file(const AssemblyInputs& in);

}  // namespace morlix
