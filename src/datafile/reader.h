// Reading a finished data file back into the model of data_file.h.
//
// The bytes may come from anywhere, so nothing in them is trusted: every
// offset is checked against the region it points into, every list walk stops
// at a node it has seen before, and the total work is bounded by the file's
// size. What cannot be read is reported, never followed.
//
// The structural check (checker.h) and the disassembly (disassembler.h) come
// with the reader, since whoever reads a file back wants them too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datafile/checker.h"
#include "datafile/data_file.h"
#include "datafile/disassembler.h"

namespace morlix {

struct ReadResult {
  DataFile file;
  // What made the file unreadable in part, in the order met. The model holds
  // what could be read around each fault.
  std::vector<std::string> errors;
  // The header could not be used at all (not a data file, truncated, tables
  // out of place): the model holds nothing beyond the header.
  bool unusable = false;
  bool ok() const { return errors.empty(); }
};

// How much of the model a reader wants. The interpreter reads the text area
// and the vocabulary itself, so it asks for the model without the strings'
// texts and the spellings by word; the errors are the same either way.
enum class ReadModel : uint8_t { kWhole, kForLoading };

ReadResult read_data_file(std::span<const uint8_t> bytes, ReadModel model = ReadModel::kWhole);

}  // namespace morlix
