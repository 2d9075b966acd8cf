#!/usr/bin/env python3
"""Checks of the reference model against known facts of the data file,
the dictionary and the code shapes."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import morlix_model as mm  # noqa: E402
from datafile_header import code_space, header, unscramble  # noqa: E402


def run(source, name="game"):
    console, outputs, status = mm.compile({name + ".mlx": source}, [name])
    return console, outputs.get(name + ".dat"), status


def stats(console):
    lines = console.decode("latin-1").splitlines()[-11:]
    return [int(line.split(":")[1].strip(" ]")) for line in lines]


def compile_expression(source):
    """Code of one expression compiled at code offset 1, outside any routine."""
    comp = mm.Compiler(lambda name: source if name == b"x.mlx" else None)
    comp.start([b"x"])
    comp.compile_expression()
    return list(comp.code[1:comp.code_size])


class DataFileTests(unittest.TestCase):
    def test_empty_source(self):
        console, dat, status = run(b"")
        self.assertEqual(status, 0)
        self.assertEqual(len(dat), 542)
        self.assertEqual(dat[62:512], bytes(450))
        h = header(dat)
        self.assertEqual(h["magic"], b"MORLIX")
        self.assertEqual(h["format_version"], 102)
        self.assertEqual(h["adventure_name"], b"ADVENTURE" + bytes(9))
        expected = {"image_size": 30, "word_type_table_offset": 4, "object_table_offset": 5,
                    "action_table_offset": 7, "variable_table_offset": 9,
                    "data_space_offset": 23, "code_space_offset": 29, "image_block": 1,
                    "text_block": 1, "save_area_offset": 9, "save_area_size": 15,
                    "adventure_version": 0, "init_code": 0, "update_code": 0, "before_code": 0,
                    "after_code": 0, "error_code": 0}
        for field, value in expected.items():
            self.assertEqual(h[field], value, field)
        image = bytes(unscramble(b) for b in dat[512:])
        self.assertEqual(image[0:4], bytes([1, 0, 1, 0]))          # one word, entry at 1
        self.assertEqual(image[4], 4)                              # "to" is a preposition
        self.assertEqual(image[23:29], bytes([0, 1, 0]) + b"to\0")
        self.assertEqual(stats(console), [1, 1, 0, 0, 6, 1, 1, 5, 0, 15, 1])
        self.assertIn(b">>> no adventure identification information <<<\n", console)
        self.assertTrue(console.startswith(b"morlixc version 1.2\n"))

    def test_string_padding(self):
        cases = [  # source, text statistic, image_block
            (b'(define a "hello")', 512, 2),
            (b'(define a "abcd")', 512, 2),
            (b'(define a "")', 512, 2),
            (b'(define a "' + b"x" * (128 * 4 - 1) + b'")', 512, 2),   # exactly 128 units
            (b'(define a "' + b"x" * (128 * 4) + b'")', 1024, 3),
        ]
        for source, text, block in cases:
            console, dat, _ = run(source)
            self.assertEqual(stats(console)[8], text, source[:20])
            self.assertEqual(header(dat)["image_block"], block, source[:20])

    def test_string_values_and_bytes(self):
        # 5 bytes + 3 zeros, then "abc" + 1 zero, "abcd" + 4 zeros, "" as 4 zeros
        comp = mm.Compiler(lambda n: b'(init (print "hello") (print "abc") (print "abcd") (print ""))')
        comp.start([b"x"])
        comp.compile_statements()
        dat = bytes(comp.outputs[b"x.dat"])
        text = bytes((b + mm.SCRAMBLE) & 0xFF for b in dat[512:512 + 24])
        self.assertEqual(text, b"hello\0\0\0abc\0abcd\0\0\0\0" + bytes(4))
        self.assertEqual(dat[512 + 24:1024], bytes(512 - 24))     # the closing pad is raw
        # values 0, 2, 3, 5 load as small literals
        self.assertEqual(list(comp.code[1:comp.code_size]), [6, 128, 24, 130, 24, 131, 24, 133, 24, 31])

    def test_whitespace_folding(self):
        comp = mm.Compiler(lambda n: b'(define a "  Hello,   world  ")')
        comp.start([b"x"])
        comp.compile_statements()
        dat = bytes(comp.outputs[b"x.dat"])
        text = bytes((b + mm.SCRAMBLE) & 0xFF for b in dat[512:512 + 16])
        self.assertEqual(text, b" Hello, world \0\0")


class DictionaryTests(unittest.TestCase):
    def tree(self, words):
        comp = mm.Compiler(lambda n: None)
        comp.dict_root = None
        comp.node_count = 0
        for i, w in enumerate(words, 1):
            comp.insert_spelling(w, i)
        return comp

    def shape(self, node):
        if node is None:
            return None
        return (node.spelling, node.balance, self.shape(node.left), self.shape(node.right))

    def test_rotations(self):
        flat = (b"b", 0, (b"a", 0, None, None), (b"c", 0, None, None))
        for order in ([b"a", b"b", b"c"], [b"c", b"a", b"b"], [b"c", b"b", b"a"], [b"a", b"c", b"b"]):
            comp = self.tree(order)
            self.assertEqual(self.shape(comp.dict_root), flat, order)
            self.assertEqual(comp.node_count, 3)

    def test_six_significant_characters(self):
        comp = self.tree([b"lantern"])
        self.assertEqual(comp.insert_spelling(b"lanterns", 9), 1)
        self.assertEqual(comp.node_count, 1)
        self.assertEqual(comp.dict_root.spelling, b"lanter")

    def test_in_order_walk(self):
        words = [b"m", b"d", b"x", b"a", b"f", b"e", b"z", b"b", b"c", b"y"]
        comp = self.tree(words)
        self.assertEqual([n.spelling for n in comp.walk_words()], sorted(words))


class CodeTests(unittest.TestCase):
    def test_expression_shapes(self):
        cases = [
            (b"(while t)", [4, 2, 8, 0, 3, 1, 0]),
            (b"(cond (t 1))", [4, 2, 9, 0, 129, 3, 9, 0]),
            (b"(5)", [133, 32, 0]),
            (b"(and)", [5]), (b"(cond)", [5]), (b"(progn)", [5]), (b"(or)", [4]),
            (b"(return)", [5, 31]),
            (b"(if 1 2)", [129, 2, 6, 0, 130]),
            (b"(+ 1 2)", [129, 6, 130, 8]),
            (b"(setp 1 2 3)", [129, 6, 130, 6, 131, 22]),
            (b"(setq x 5)", [133, 103]),
            (b"(terpri)", [25]),
            (b"((getp 1 2) 3)", [129, 6, 130, 21, 6, 131, 32, 1]),
            (b"(send 1 2 3)", [5, 6, 129, 6, 130, 6, 131, 51, 3]),
            (b"(and 1 2)", [129, 2, 9, 0, 130, 2, 9, 0]),
        ]
        for source, code in cases:
            self.assertEqual(compile_expression(source), code, source)

    def test_literals(self):
        cases = [(63, [191]), (64, [35, 64]), (255, [35, 255]), (256, [19, 0, 1]),
                 (0, [128]), (-1, [193]), (-63, [255]), (-64, [36, 64]),
                 (-255, [36, 255]), (-256, [19, 0, 255]), (-32768, [19, 0, 128]),
                 (32767, [19, 255, 127]), (40000, [19, 0x40, 0x9C]), (65535, [193]),
                 (65536, [128]), (-3, [195]), (1000, [19, 232, 3])]
        for value, code in cases:
            self.assertEqual(compile_expression(str(value).encode()), code, value)

    def test_variables(self):
        comp = mm.Compiler(lambda n: b"")
        comp.start([b"x"])
        for n, load, store in [(1, [65], [97]), (31, [95], [127]), (32, [33, 32], [34, 32]),
                               (255, [33, 255], [34, 255]), (256, [20, 0, 1], [23, 0, 1])]:
            comp.code_size = 1
            comp.emit_load_variable(n)
            self.assertEqual(list(comp.code[1:comp.code_size]), load, n)
            comp.code_size = 1
            comp.emit_store_variable(n)
            self.assertEqual(list(comp.code[1:comp.code_size]), store, n)

    def test_routines(self):
        cases = [
            (b"(define (f a &aux x y) (setq y a))", [44, 2, 6, 40, 0, 43, 0, 31]),
            (b"(define (f))", [6, 31]),
            (b"(define (f a b c) c)", [6, 40, 0, 31]),
            (b"(define (f a &aux) a)", [6, 40, 0, 31]),
            (b"(init)", [6, 31]),
            (b"(object o (method (m) (send-super m)))", [6, 129, 6, 40, 1, 6, 129, 51, 2, 31]),
        ]
        for source, code in cases:
            _, dat, _ = run(source)
            self.assertEqual(list(code_space(dat)[1:]), code, source)

    def test_not_a_variable(self):
        console, _, _ = run(b"(init (setq x x))")
        self.assertIn(b">>> Not a variable <<<", console)


class DiagnosticsTests(unittest.TestCase):
    def test_located_messages(self):
        cases = [  # files, expected fragment of the console
            ({"game.mlx": b"(init 1))"},
             b">>> Expecting EOF <<<\n>>> in line 1 <<<\n(init 1))\n         ^\n"),
            ({"game.mlx": b"(init 1)\n(init\n"},
             b">>> Expecting ) <<<\n>>> in line 3 <<<\n\n ^\n"),
            ({"game.mlx": b"\t(init\t5))\n"},
             b">>> Expecting EOF <<<\n>>> in line 1 <<<\n\t(init\t5))\n\n\t     \t   ^\n"),
            ({"game.mlx": b"(init 1)\n@inc\n(init 2))\n", "inc": b"(init 3)"},
             # the include's last line has no newline: it is joined with the line after
             # the directive, which is read whole before its first token
             b"[ including inc ]\n[ end of inc ]\n[ compiling init code ]\n[ compiling init code ]\n"
             b">>> Expecting EOF <<<\n>>> in line 3 <<<\n(init 3)(init 2))\n\n" + b" " * 17 + b"^\n"),
            ({"game.mlx": b"(define " + b"x" * 51 + b" 1)"},
             b">>> Token too long <<<\n>>> in line 1 <<<\n(define " + b"x" * 51 + b" 1)\n" + b" " * 60 + b"^\n"),
        ]
        for files, fragment in cases:
            console, _, status = mm.compile(files, ["game"])
            self.assertIn(fragment, console, files)
            self.assertEqual(status, 0)

    def test_fatal_errors(self):
        cases = [  # files, argv, last console line, data file bytes (None: not created)
            ({}, [], b"usage: morlixc <file> [ <ofile> ]", None),
            ({}, ["game"], b"can't open input file", None),
            ({"game.mlx": b"@nope\n"}, ["game"], b"Can't open include file: nope", b""),
            ({"game.mlx": b"(init " + b"(not " * 1001 + b")"}, ["game"], b"Expression nested too deeply", b""),
            ({"game.mlx": b'(define s "' + b"a" * 9000 + b'")\n@nope\n'}, ["game"],
             b"Can't open include file: nope", bytes(512) + bytes((b - mm.SCRAMBLE) & 0xFF for b in b"a" * (8192 - 512))),
        ]
        for files, argv, last, dat in cases:
            console, outputs, status = mm.compile(files, argv)
            self.assertEqual(status, 1)
            self.assertEqual(console.split(b"\n")[-2], last)
            self.assertEqual(outputs.get("game.dat"), dat)


if __name__ == "__main__":
    unittest.main()
