// Grammar-aware mutations of source text, for the fuzz targets that take raw
// bytes: besides libFuzzer's own byte-level mutations, whole statements and
// expressions are spliced in, forms are deleted, repeated and wrapped deeper,
// atoms become keywords, and the input is cut short.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morlix::fuzz {

// Mutates data[0, size) in place into at most max_size bytes and returns the
// new size. With `include_files`, the mutations also add include directives
// and separators between the files of the include target.
size_t mutate_source(uint8_t* data, size_t size, size_t max_size, unsigned seed,
                     bool include_files);

}  // namespace morlix::fuzz
