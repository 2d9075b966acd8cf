/*
 * Turns the raw bytes of a data file into a Vocabulary. read_vocabulary unscrambles and checks the
 * header, then wraps the image in an Image, which unscrambles each byte on access, so nothing is
 * copied whole. The header's offsets must pass one range and order check before anything is read
 * through Image, since Image and table do no bounds checks against the file themselves. After
 * that, a bad record costs only its own data, while a bad header yields no Vocabulary.
 */
#include "frontend/vocabulary.h"

#include <algorithm>

#include "datafile/format.h"

namespace morlix::frontend {

namespace {

// The image of a data file, unscrambled a byte at a time as it is asked for.
class Image {
 public:
  Image(std::span<const uint8_t> bytes, size_t start, size_t size)
      : bytes_(bytes.subspan(start, size)) {}

  size_t size() const { return bytes_.size(); }
  uint8_t byte(size_t offset) const { return data_unscramble(bytes_[offset]); }
  uint16_t word(size_t offset) const {
    return static_cast<uint16_t>(byte(offset) | (byte(offset + 1) << 8));
  }

 private:
  std::span<const uint8_t> bytes_;
};

// A table of a count and that many words in [start, end) of the image: the
// entries that fit.
std::vector<uint16_t> table(const Image& image, uint16_t start, uint16_t end) {
  const size_t room = end - start;
  if (room < 2) return {};
  // The stored count is capped by the words that fit after it: with room 7 and a count of 10, (7 -
  // 2) / 2 gives 2 entries.
  const size_t count = std::min<size_t>(image.word(start), (room - 2) / 2);
  std::vector<uint16_t> entries(count);
  for (size_t i = 0; i < count; ++i)
    entries[i] = image.word(start + 2 + 2 * i);
  return entries;
}

}  // namespace

std::optional<Vocabulary> read_vocabulary(std::span<const uint8_t> bytes) {
  if (bytes.size() < header::kSize || bytes.size() > kMaxFileSize) return std::nullopt;
  uint8_t head[header::kSize];
  for (uint32_t i = 0; i < header::kSize; ++i)
    head[i] = data_unscramble(bytes[i]);
  if (std::string_view(reinterpret_cast<const char*>(head + header::kMagic), kMagic.size()) !=
      kMagic)
    return std::nullopt;
  const auto field = [&](uint32_t at) { return get_le16(head + at); };
  const uint16_t image_size = field(header::kImageSize), image_block = field(header::kImageBlock);
  const uint16_t offsets[] = {
      field(header::kWordTableOffset),     field(header::kWordTypeTableOffset),
      field(header::kObjectTableOffset),   field(header::kActionTableOffset),
      field(header::kVariableTableOffset), field(header::kDataSpaceOffset),
      field(header::kCodeSpaceOffset),     image_size};
  const size_t start = size_t{image_block} * kBlockSize;
  // The image size is the last of the offsets, so sorted order also proves that each offset lies
  // inside the image and that no later end-minus-start difference is negative. Block 0 is refused
  // because the header is read from there.
  if (image_block == 0 || start + image_size > bytes.size() ||
      !std::is_sorted(std::begin(offsets), std::end(offsets)))
    return std::nullopt;
  const Image image(bytes, start, image_size);
  const uint16_t words = offsets[0], types = offsets[1], objects = offsets[2], actions = offsets[3],
                 data_start = offsets[5], data_end = offsets[6];

  // The data space, [data_start, data_end) of the image, by its own offsets.
  const size_t data_size = data_end - data_start;
  // Offset 0 means "none". The sum is made in 32 bits, so a 16-bit offset near 65535 cannot wrap
  // round and pass.
  const auto fits = [&](uint32_t offset, uint32_t size) {
    return offset != 0 && offset + size <= data_size;
  };
  const auto data_word = [&](uint32_t offset) { return image.word(data_start + offset); };

  Vocabulary v;
  v.word_types.resize(objects - types);
  for (size_t i = 0; i < v.word_types.size(); ++i)
    v.word_types[i] = image.byte(types + i);
  const std::vector<uint16_t> entries = table(image, words, types);
  v.dictionary.reserve(entries.size());
  for (const uint16_t e : entries) {
    // Room for the fixed part and at least one byte of spelling, the least that can hold a
    // terminator.
    if (!fits(e, dictionary_entry::kSpelling + 1)) continue;
    Vocabulary::Entry entry{data_word(e + dictionary_entry::kWordNumber), {}};
    size_t p = e + dictionary_entry::kSpelling;
    while (p < data_size && image.byte(data_start + p) != 0)
      entry.spelling.push_back(static_cast<char>(image.byte(data_start + p++)));
    // The loop above stops at a zero or at the end of the data space; only the second leaves p
    // equal to data_size.
    if (p == data_size) continue;  // no terminating zero
    v.dictionary.push_back(std::move(entry));
  }
  for (const uint16_t r : table(image, objects, actions)) {
    Vocabulary::Object object;
    if (r != 0 && fits(r, object_record::kPairs)) {
      object.class_number = data_word(r + object_record::kClass);
      const uint16_t nouns = data_word(r + object_record::kNouns);
      // The list is not walked: one whole node at a nonzero offset is enough to say there are
      // nouns.
      object.has_nouns = fits(nouns, list_node::kSize);
    }
    // Pushed even when the record does not fit, with default values, because an object's number is
    // its position here. Dictionary entries carry their own number and can be skipped.
    v.objects.push_back(object);
  }
  return v;
}

}  // namespace morlix::frontend
