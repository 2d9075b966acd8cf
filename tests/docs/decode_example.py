#!/usr/bin/env python3
"""Decodes data files with nothing but docs/datafile.md, and checks the result.

usage: decode_example.py MORLIXC SOURCE_DIR WORK_DIR [MORLIXDUMP]

The decoder below was written from docs/datafile.md alone: if it reads the
example game's data file back to what the source says, the document is enough
to write a loader. It compiles tests/fixtures/tour.mlx (the standalone game
that uses the whole language) and the worked example
of docs/datafile.md, decodes both, and checks the decoded files against their
sources, against the statistics the compiler printed and against the worked
example's figures. Given morlixdump, the reference reader, it also checks that
`morlixdump --json` reads both files the same way.
"""

import json

import pathlib
import re
import subprocess
import sys

K = 42  # the scramble offset


def data_byte(s):
    return ~(s + K) & 0xFF


def text_byte(s):
    return (s + K) & 0xFF


def word(b, at):
    return b[at] | b[at + 1] << 8


def signed(v):
    return v - 0x10000 if v & 0x8000 else v


# Opcode -> (name, operand bytes) for 1..52; 64..255 carry their operand.
OPCODES = {
    1: ("JUMP_IF_TRUE", 2), 2: ("JUMP_IF_FALSE", 2), 3: ("JUMP", 2), 4: ("LOAD_T", 0),
    5: ("LOAD_NIL", 0), 6: ("PUSH", 0), 7: ("NOT", 0), 8: ("ADD", 0), 9: ("SUBTRACT", 0),
    10: ("MULTIPLY", 0), 11: ("DIVIDE", 0), 12: ("REMAINDER", 0), 13: ("BIT_AND", 0),
    14: ("BIT_OR", 0), 15: ("BIT_NOT", 0), 16: ("LESS", 0), 17: ("EQUAL", 0), 18: ("GREATER", 0),
    19: ("LOAD_LITERAL", 2), 20: ("LOAD_VARIABLE", 2), 21: ("GETP", 0), 22: ("SETP", 0),
    23: ("STORE_VARIABLE", 2), 24: ("PRINT", 0), 25: ("TERPRI", 0), 26: ("PRINT_NUMBER", 0),
    27: ("FINISH", 0), 28: ("CHAIN", 0), 29: ("ABORT", 0), 30: ("EXIT", 0), 31: ("RETURN", 0),
    32: ("CALL", 1), 33: ("LOAD_VARIABLE_BYTE", 1), 34: ("STORE_VARIABLE_BYTE", 1),
    35: ("LOAD_LITERAL_BYTE", 1), 36: ("LOAD_NEGATIVE_BYTE", 1), 37: ("YES_OR_NO", 0),
    38: ("SAVE", 0), 39: ("RESTORE", 0), 40: ("LOAD_ARGUMENT", 1), 41: ("STORE_ARGUMENT", 1),
    42: ("LOAD_TEMPORARY", 1), 43: ("STORE_TEMPORARY", 1), 44: ("RESERVE_TEMPORARIES", 1),
    45: ("CLASS", 0), 46: ("MATCH", 0), 47: ("PRINT_NOUN", 0), 48: ("RESTART", 0),
    49: ("RAND", 0), 50: ("RANDOMIZE", 0), 51: ("SEND", 1), 52: ("VOWEL", 0),
}
JUMPS = {"JUMP_IF_TRUE", "JUMP_IF_FALSE", "JUMP"}


def disassemble(code):
    """(offset, name, operand) for the code space from offset 1."""
    out, pc = [], 1
    while pc < len(code):
        op = code[pc]
        if op >= 193:
            out.append((pc, "LOAD_SMALL_NEGATIVE", -(op - 192)))
            pc += 1
        elif op >= 128:
            out.append((pc, "LOAD_SMALL", op - 128))
            pc += 1
        elif op >= 97:
            out.append((pc, "STORE_VARIABLE_SHORT", op - 96))
            pc += 1
        elif op >= 65:
            out.append((pc, "LOAD_VARIABLE_SHORT", op - 64))
            pc += 1
        elif op in OPCODES:
            name, size = OPCODES[op]
            operand = None
            if size == 1:
                operand = code[pc + 1]
            elif size == 2:
                operand = word(code, pc + 1)
                if name == "LOAD_LITERAL":
                    operand = signed(operand)
            if name == "LOAD_NEGATIVE_BYTE":
                operand = -operand
            out.append((pc, name, operand))
            pc += 1 + size
        else:
            raise ValueError(f"opcode {op} at code offset {pc}")
    if pc != len(code):
        raise ValueError("the last instruction runs past the code space")
    return out


def decode(raw):
    f = {}
    h = bytes(data_byte(s) for s in raw[:62])
    f["image_size"] = word(h, 0)
    f["magic"] = h[2:8].decode("latin-1")
    f["format_version"] = word(h, 8)
    f["adventure_name"] = h[10:28].split(b"\0")[0].decode("latin-1")
    f["adventure_version"] = signed(word(h, 28))
    for pos, name in [(30, "word_table_offset"), (32, "word_type_table_offset"),
                      (34, "object_table_offset"), (36, "action_table_offset"),
                      (38, "variable_table_offset"), (40, "data_space_offset"),
                      (42, "code_space_offset"), (44, "image_block"), (46, "text_block"),
                      (48, "init_code"), (50, "update_code"), (52, "before_code"),
                      (54, "after_code"), (56, "error_code"), (58, "save_area_offset"),
                      (60, "save_area_size")]:
        f[name] = word(h, pos)
    assert raw[62:512] == bytes(450), "positions 62 to 511 are raw zeros"
    start = f["image_block"] * 512
    assert len(raw) == start + f["image_size"], "the file ends with the image"

    # Text area: walk from value 0; a unit stored as four raw zeros is padding.
    text, strings, v = raw[512:start], {}, 0
    while 4 * v < len(text) and text[4 * v:4 * v + 4] != bytes(4):
        s = bytearray()
        while text_byte(text[4 * v + len(s)]) != 0:
            s.append(text_byte(text[4 * v + len(s)]))
        strings[v] = s.decode("latin-1")
        v += len(s) // 4 + 1
    f["strings"] = strings
    f["text_size"] = len(text)

    img = bytes(data_byte(s) for s in raw[start:])
    data = img[f["data_space_offset"]:f["code_space_offset"]]
    code = img[f["code_space_offset"]:]
    f["data"], f["code"] = data, code

    count = word(img, 0)
    f["words"] = []  # (spelling, word number), in table order
    for i in range(count):
        e = word(img, 2 + 2 * i)
        end = data.index(0, e + 2)
        f["words"].append((data[e + 2:end].decode("latin-1"), word(data, e)))
    f["dictionary_start"] = min(word(img, 2 + 2 * i) for i in range(count))
    f["word_types"] = list(img[f["word_type_table_offset"]:f["object_table_offset"]])

    def table(offset):
        return [word(img, offset + 2 + 2 * i) for i in range(word(img, offset))]

    def word_list(node):
        out = []
        while node:
            out.append(word(data, node))
            node = word(data, node + 2)
        return out

    f["objects"] = []
    for r in table(f["object_table_offset"]):
        if r == 0:
            f["objects"].append(None)
            continue
        n = word(data, r + 6)
        props = []
        for i in range(n):
            pw = word(data, r + 8 + 4 * i)
            props.append((pw & 0x7FFF, bool(pw & 0x8000), signed(word(data, r + 10 + 4 * i))))
        f["objects"].append({"record": r, "class": word(data, r),
                             "nouns": word_list(word(data, r + 2)),
                             "adjectives": word_list(word(data, r + 4)), "properties": props})
    f["actions"] = []
    for r in table(f["action_table_offset"]):
        phrases, p = [], word(data, r)
        while p:
            phrases.append(word_list(word(data, p)))
            p = word(data, p + 2)
        f["actions"].append({"record": r, "phrases": phrases,
                             "prepositions": word_list(word(data, r + 2)),
                             "required": data[r + 4], "optional": data[r + 5],
                             "code": word(data, r + 6)})
    f["variables"] = [signed(v) for v in table(f["variable_table_offset"])]
    f["instructions"] = disassemble(code)
    return f


def source_strings(source):
    """The string literals of a source, folded and unescaped as the language
    guide says."""
    out, i = [], 0
    while i < len(source):
        c = source[i]
        if c == ";":
            i = source.find("\n", i) if "\n" in source[i:] else len(source)
        elif c == '"':
            s, blank, i = [], False, i + 1
            while i < len(source) and source[i] != '"':
                c = source[i]
                if c in " \t\n\v\f\r":
                    blank = True
                    i += 1
                    continue
                if c == "\\":
                    i += 1
                    c = {"n": "\n", "t": "\t"}.get(source[i], source[i])
                if blank:
                    s.append(" ")
                    blank = False
                s.append(c)
                i += 1
            if blank:
                s.append(" ")
            out.append("".join(s))
            i += 1
        else:
            i += 1
    return out


def compile_source(morlixc, work, name, source):
    (work / f"{name}.mlx").write_text(source, encoding="latin-1")
    run = subprocess.run([morlixc, name], cwd=work, capture_output=True, text=True, check=True)
    stats = dict(re.findall(r"^\[ ([a-z ]+): +(-?\d+) \]$", run.stdout, re.M))
    return (work / f"{name}.dat").read_bytes(), {k: int(v) for k, v in stats.items()}


class Checker:
    def __init__(self):
        self.failures = 0

    def eq(self, what, got, want):
        if got != want:
            print(f"FAIL {what}: got {got!r}, want {want!r}")
            self.failures += 1


def check_structure(c, name, f, stats):
    c.eq(f"{name}: magic", f["magic"], "MORLIX")
    c.eq(f"{name}: format_version", f["format_version"], 102)
    c.eq(f"{name}: word_table_offset", f["word_table_offset"], 0)
    c.eq(f"{name}: text_block", f["text_block"], 1)
    c.eq(f"{name}: save_area_offset", f["save_area_offset"], f["variable_table_offset"])
    c.eq(f"{name}: data_space_offset", f["data_space_offset"],
         f["variable_table_offset"] + 2 + 2 * len(f["variables"]))
    spellings = [s for s, _ in f["words"]]
    c.eq(f"{name}: word table order", spellings, sorted(spellings, key=lambda s: s.encode()))
    c.eq(f"{name}: word 1", [s for s, n in f["words"] if n == 1], ["to"])
    c.eq(f"{name}: type of word 1", f["word_types"][0], 4)
    c.eq(f"{name}: variable values", set(f["variables"]), {0})
    # The compiler's statistics, from the decoded file.
    d0 = f["save_area_size"] - (2 + 2 * len(f["variables"]))
    c.eq(f"{name}: statistics", stats, {
        "words": len(f["words"]), "word types": len(f["word_types"]),
        "objects": len(f["objects"]), "actions": len(f["actions"]),
        "variables": len(f["variables"]), "data": d0, "code": len(f["code"]),
        "dictionary": len(f["data"]) - d0, "text": f["text_size"], "save area": f["save_area_size"],
        "errors": 0})
    c.eq(f"{name}: dictionary starts where the save area ends", f["dictionary_start"], d0)
    # Every routine starts at an instruction and begins as a routine does;
    # every jump lands on an instruction.
    starts = {pc: (op, arg) for pc, op, arg in f["instructions"]}
    entries = [a["code"] for a in f["actions"] if a["code"]]
    entries += [f[h] for h in ("init_code", "update_code", "before_code", "after_code",
                               "error_code") if f[h]]
    for e in entries:
        op = starts.get(e, ("(none)",))[0]
        if op == "RESERVE_TEMPORARIES":
            op = starts.get(e + 2, ("(none)",))[0]
        c.eq(f"{name}: routine at {e} begins with", op, "PUSH")
    for pc, op, arg in f["instructions"]:
        if op in JUMPS and arg not in starts:
            c.eq(f"{name}: jump at {pc} lands on an instruction", arg, "an instruction")


HEADER_FIELDS = [
    "image_size", "magic", "format_version", "adventure_name", "adventure_version",
    "word_table_offset", "word_type_table_offset", "object_table_offset", "action_table_offset",
    "variable_table_offset", "data_space_offset", "code_space_offset", "image_block",
    "text_block", "init_code", "update_code", "before_code", "after_code", "error_code",
    "save_area_offset", "save_area_size"]


def compare_with_reference(c, name, f, morlixdump, path):
    """This decoder and morlixdump --json must agree on the file."""
    run = subprocess.run([morlixdump, "--json", str(path)], capture_output=True, text=True)
    c.eq(f"{name}: morlixdump --json exit status", run.returncode, 0)
    try:
        ref = json.loads(run.stdout)
        c.eq(f"{name}: header as morlixdump reads it",
             {k: ref["header"][k] for k in HEADER_FIELDS}, {k: f[k] for k in HEADER_FIELDS})
        c.eq(f"{name}: strings as morlixdump reads them",
             {s["unit"]: s["text"] for s in ref["strings"]["list"]}, f["strings"])
        c.eq(f"{name}: word table as morlixdump reads it",
             [(e["spelling"], e["word"]) for e in ref["vocabulary"]["entries"]], f["words"])

        def numbers(words):
            return [w["word"] for w in words]

        c.eq(f"{name}: objects as morlixdump reads them",
             [{"record": o["record"], "class": o["class"], "nouns": numbers(o["nouns"]),
               "adjectives": numbers(o["adjectives"]),
               "properties": [(p["property"], p["kind"] != "property", p["value"])
                              for p in o["properties"]]} if o["defined"] else None
              for o in ref["objects"]], f["objects"])
        c.eq(f"{name}: actions as morlixdump reads them",
             [{"record": a["record"], "phrases": [numbers(p) for p in a["verb_phrases"]],
               "prepositions": numbers(a["prepositions"]), "required": a["required_flags"],
               "optional": a["optional_flags"], "code": a["code"]} for a in ref["actions"]],
             f["actions"])
        c.eq(f"{name}: variables as morlixdump reads them",
             [v["value"] for v in ref["variables"]], f["variables"])
        c.eq(f"{name}: instructions as morlixdump reads them",
             [(i["offset"], i["mnemonic"]) for i in ref["code"]["instructions"]],
             [(pc, op) for pc, op, _ in f["instructions"]])
    except (KeyError, TypeError, ValueError) as e:
        c.eq(f"{name}: morlixdump --json has the documented shape", repr(e), None)


def describe(f):
    spell = {}
    for s, n in f["words"]:
        spell.setdefault(n, s)
    lines = [f'"{f["adventure_name"]}" version {f["adventure_version"]}: '
             f'{len(f["words"])} words, {len(f["objects"])} objects, {len(f["actions"])} '
             f'actions, {len(f["variables"])} variables, {len(f["strings"])} strings, '
             f'{len(f["instructions"])} instructions']
    for i, o in enumerate(f["objects"], 1):
        if o:
            lines.append(f"  object {i}: class {o['class']}, nouns "
                         f"{[spell.get(n) for n in o['nouns']]}, {len(o['properties'])} properties")
    for i, a in enumerate(f["actions"], 1):
        phrases = [" ".join(spell.get(n, "?") for n in p) for p in a["phrases"]]
        lines.append(f"  action {i}: phrases {phrases}, required {a['required']}, "
                     f"optional {a['optional']}, code at {a['code']}")
    return "\n".join(lines)


def main():
    morlixc = str(pathlib.Path(sys.argv[1]).resolve())
    root, work = pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    morlixdump = str(pathlib.Path(sys.argv[4]).resolve()) if len(sys.argv) > 4 else None
    work.mkdir(parents=True, exist_ok=True)
    c = Checker()

    # The tour game, which uses the whole language.
    source = (root / "tests" / "fixtures" / "tour.mlx").read_text(encoding="latin-1")
    raw, stats = compile_source(morlixc, work, "lighthouse", source)
    f = decode(raw)
    print(describe(f))
    check_structure(c, "lighthouse", f, stats)
    if morlixdump:
        compare_with_reference(c, "lighthouse", f, morlixdump, work / "lighthouse.dat")
    c.eq("lighthouse: name", (f["adventure_name"], f["adventure_version"]), ("lighthouse", 1))
    c.eq("lighthouse: strings", list(f["strings"].values()), source_strings(source))
    num = dict(f["words"])  # spelling -> word number
    lamps = [o for o in f["objects"]
             if o and o["nouns"] == [num["beacon"], num["lanter"], num["lamp"]]]
    c.eq("lighthouse: one object with the lamp's nouns, in reverse order", len(lamps), 1)
    if lamps:
        lamp = lamps[0]
        c.eq("lighthouse: the lamp's adjectives", lamp["adjectives"], [num["brass"]])
        c.eq("lighthouse: numbered property 12 of the lamp",
             [p for p in lamp["properties"] if p[0] == 12], [(12, False, 0)])
        thing = f["objects"][lamp["class"] - 1]
        methods = [p for p in thing["properties"] if p[1]]
        c.eq("lighthouse: the lamp's class has one method", len(methods), 1)
        method = f["actions"][methods[0][2] - 1]
        c.eq("lighthouse: a method has no phrases and no flags",
             (method["phrases"], method["required"], method["optional"]), ([], 0, 0))
    take = [a for a in f["actions"]
            if a["phrases"] == [[num["pick"], num["up"]], [num["get"]], [num["take"]]]]
    c.eq("lighthouse: one action with take's phrases, in reverse order", len(take), 1)
    if take:
        c.eq("lighthouse: take's flags", (take[0]["required"], take[0]["optional"]), (2, 1))
        c.eq("lighthouse: take's synonym", num["u"], num["up"])

    # The worked example of docs/datafile.md.
    doc = (root / "docs" / "datafile.md").read_text(encoding="utf-8")
    tiny_source = re.search(r"```mlx\n(.*?)```", doc, re.S).group(1)
    raw, stats = compile_source(morlixc, work, "tiny", tiny_source)
    t = decode(raw)
    check_structure(c, "tiny", t, stats)
    if morlixdump:
        compare_with_reference(c, "tiny", t, morlixdump, work / "tiny.dat")
    c.eq("tiny: file length", len(raw), 1113)
    c.eq("tiny: header", {k: t[k] for k in (
        "image_size", "adventure_name", "adventure_version", "word_type_table_offset",
        "object_table_offset", "action_table_offset", "variable_table_offset",
        "data_space_offset", "code_space_offset", "image_block", "init_code",
        "save_area_offset", "save_area_size")}, {
        "image_size": 89, "adventure_name": "tiny", "adventure_version": 1,
        "word_type_table_offset": 8, "object_table_offset": 11, "action_table_offset": 15,
        "variable_table_offset": 19, "data_space_offset": 33, "code_space_offset": 84,
        "image_block": 2, "init_code": 0, "save_area_offset": 19, "save_area_size": 47})
    c.eq("tiny: strings", t["strings"], {0: "Taken."})
    c.eq("tiny: first stored bytes", (raw[:8].hex(), raw[512:520].hex()),
         ("7cd5888683898c7d", "2a37413b4404d6d6"))
    c.eq("tiny: words", t["words"], [("box", 2), ("take", 3), ("to", 1)])
    c.eq("tiny: data space", t["data"].hex(),
         "00" "02000000" "000001000000010001000300" "1900000002000100" "1d000000" "03000000"
         "0200626f7800" "030074616b6500" "0100746f00")
    c.eq("tiny: code space", t["code"].hex(), "000680181f")
    c.eq("tiny: word types", t["word_types"], [4, 2, 1])
    c.eq("tiny: objects", t["objects"], [{"record": 5, "class": 0, "nouns": [2], "adjectives": [],
                                           "properties": [(1, False, 3)]}])
    c.eq("tiny: actions", t["actions"], [{"record": 17, "phrases": [[3]], "prepositions": [],
                                           "required": 2, "optional": 0, "code": 1}])
    c.eq("tiny: code", [(pc, op, arg) for pc, op, arg in t["instructions"]],
         [(1, "PUSH", None), (2, "LOAD_SMALL", 0), (3, "PRINT", None), (4, "RETURN", None)])

    print("all checks passed" if c.failures == 0 else f"{c.failures} checks failed")
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
