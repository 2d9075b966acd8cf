"""The model side's one decoder of a data file's header: its fields by name,
and the regions of the file they cut it into. (tests/docs/decode_example.py
stays apart on purpose: it is written from docs/datafile.md alone.)"""

SCRAMBLE = 0x2A
HEADER_SIZE = 62
BLOCK = 512

# (offset, name, size in bytes); every field not noted is a 16-bit word.
HEADER_FIELDS = [(0, "image_size", 2), (2, "magic", 6), (8, "format_version", 2),
                 (10, "adventure_name", 18), (28, "adventure_version", 2),
                 (30, "word_table_offset", 2), (32, "word_type_table_offset", 2),
                 (34, "object_table_offset", 2), (36, "action_table_offset", 2),
                 (38, "variable_table_offset", 2), (40, "data_space_offset", 2),
                 (42, "code_space_offset", 2), (44, "image_block", 2), (46, "text_block", 2),
                 (48, "init_code", 2), (50, "update_code", 2), (52, "before_code", 2),
                 (54, "after_code", 2), (56, "error_code", 2), (58, "save_area_offset", 2),
                 (60, "save_area_size", 2)]
HANDLERS = ["init_code", "update_code", "before_code", "after_code", "error_code"]


def unscramble(b):
    """A byte of the header or the image as stored, descrambled."""
    return (~((b + SCRAMBLE) & 0xFF)) & 0xFF


def header(dat):
    """The header's fields by name: words as numbers, magic and name as bytes."""
    h = bytes(unscramble(b) for b in dat[:HEADER_SIZE])
    fields = {}
    for offset, name, size in HEADER_FIELDS:
        fields[name] = h[offset] | (h[offset + 1] << 8) if size == 2 else h[offset:offset + size]
    return fields


def image(dat):
    """The image, descrambled."""
    return bytes(unscramble(b) for b in dat[header(dat)["image_block"] * BLOCK:])


def code_space(dat):
    """The code space, descrambled, offset 0 included."""
    h = header(dat)
    return bytes(unscramble(b) for b in dat[h["image_block"] * BLOCK + h["code_space_offset"]:])


def regions(dat):
    """(start, end, name, base) for each region of a data file, from its header."""
    if len(dat) < HEADER_SIZE:
        return [(0, len(dat), "partial file", 0)]
    h = header(dat)
    block = h["image_block"] * BLOCK
    out = [(0, HEADER_SIZE, "header", 0), (HEADER_SIZE, BLOCK, "rest of block 0", HEADER_SIZE),
           (BLOCK, block, "text area", BLOCK)]
    names = ["word table", "word-type table", "object table", "action table",
             "variable table", "data space", "code space"]
    offs = [0] + [h[n] for n in ("word_type_table_offset", "object_table_offset",
                                 "action_table_offset", "variable_table_offset",
                                 "data_space_offset", "code_space_offset", "image_size")]
    for i, name in enumerate(names):
        out.append((block + offs[i], block + offs[i + 1], name, block + offs[i]))
    return out


def field_at(pos):
    """The name of the header field that holds byte `pos`."""
    return [name for offset, name, _ in HEADER_FIELDS if offset <= pos][-1]
