// libFuzzer's mutations on a data file as its readers see it: the bytes are
// descrambled first (the header and the image are data-scrambled), so that
// the values they compare against reach the file, and now and then the
// header's sizes are set to agree with the file, so that a reader gets past
// its first checks to the tables, records and code. Used by the fuzz targets
// that read data files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "datafile/format.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace morlix::fuzz {

inline size_t mutate_data_file(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  for (size_t i = 0; i < size; ++i)
    data[i] = data_unscramble(data[i]);
  size = LLVMFuzzerMutate(data, size, max_size);
  std::minstd_rand random(seed);
  if (random() % 4 == 0 && size >= header::kSize) {
    uint16_t image_block = get_le16(data + header::kImageBlock);
    if (random() % 2 == 0) {
      // The image right after a text area of whole blocks.
      image_block =
          static_cast<uint16_t>(size / kBlockSize > 1 ? 1 + random() % (size / kBlockSize) : 1);
      put_le16(data + header::kImageBlock, image_block);
    }
    size_t image_start = size_t{image_block} * kBlockSize;
    if (image_start <= size)
      put_le16(data + header::kImageSize, static_cast<uint16_t>(size - image_start));
  }
  for (size_t i = 0; i < size; ++i)
    data[i] = data_scramble(data[i]);
  return size;
}

}  // namespace morlix::fuzz
