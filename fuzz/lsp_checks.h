// What must hold whenever the language server reads a byte stream, whatever
// it holds: the check of the lsp fuzz target, shared with the regression
// test. It returns "" when everything holds, else a description of the first
// thing that does not; a crash, a sanitizer report or a hang is a finding too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morlix::fuzz {

// The first byte sets how the stream arrives (whole, or in short reads); the
// rest is the stream. Every stream must be read to its end in bounded memory,
// every frame must respect the limits, and every body must be classified, as
// a message or as the error the server would answer.
std::string check_lsp_input(const uint8_t* data, size_t size);

}  // namespace morlix::fuzz
