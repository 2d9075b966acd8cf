/*
 * Loads a data file's bytes through the platform's reader and turns a failed read into a message.
 */
#include "datafile/file_bytes.h"

#include "datafile/format.h"
#include "platform/file_reader.h"

namespace morlix {

bool read_data_file_bytes(const std::string& path, std::vector<uint8_t>& bytes,
                          std::string& problem) {
  const FileRead read = read_regular_file(path, kMaxFileSize, bytes);
  if (read.ok()) return true;
  // Only the over-length outcome is worded here; other problems keep the reader's text.
  if (read.outcome == ReadOutcome::kTooLong)
    problem = "'" + path + "' is not a data file: longer than " + std::to_string(kMaxFileSize) +
              " bytes, the most the format allows";
  else
    problem = read.problem;
  return false;
}

}  // namespace morlix
