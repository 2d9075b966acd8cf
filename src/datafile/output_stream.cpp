/*
 * Moves buffered bytes into the output file and tracks where the next byte will land, a position
 * that counts bytes still in the buffer too.
 */
#include "datafile/output_stream.h"

#include "platform/fatal_error.h"
#include "platform/file_system.h"

namespace morlix {

void OutputStream::create_output(FileSystem& files, const std::string& name) {
  file_ = files.create_output(name);
  if (!file_) {
    failure_ = Failure::kCreate;
    fatal_error(console_, "can't create output file");
  }
  fill_ = 0;
  output_position_ = 0;
}

void OutputStream::flush_output() {
  if (fill_ == 0) return;
  if (file_->write(buffer_.data(), fill_) != fill_) {
    failure_ = Failure::kWrite;
    fatal_error(console_, "error writing to output file");
  }
  fill_ = 0;
}

void OutputStream::seek_output(uint32_t position) {
  // Pending bytes belong at the old position, so they must leave the buffer before the file moves.
  flush_output();
  if (file_->seek(position) != static_cast<int64_t>(position)) {
    failure_ = Failure::kSeek;
    fatal_error(console_, "error positioning output file");
  }
  output_position_ = position;
}

int OutputStream::close_output() {
  flush_output();
  int result = file_->close();
  file_.reset();
  return result;
}

}  // namespace morlix
