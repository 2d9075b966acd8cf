#!/usr/bin/env python3
"""Reference model of the morlixc compiler.

compile(files, argv) -> (console_text, outputs, exit_status)

  files   maps file names (str, latin-1 for odd bytes) to their contents
  argv    the command line after the program name

The model follows the compiler's algorithms step by step: a line reader with
include directives, a tokenizer with a one-token push-back, single-pass
statement and expression compilers, a buffered scrambling output stream and
the final assembly of the data file.

CLI:  python3 morlix_model.py DIR BASE [OFILE] [--out OUTDIR]
"""

import os
import sys

sys.setrecursionlimit(100000)

BANNER = b"morlixc version 1.2\n"
SCRAMBLE = 0x2A

# token kinds
TOKEN_OPEN, TOKEN_CLOSE, TOKEN_STRING, TOKEN_IDENTIFIER, TOKEN_NUMBER, TOKEN_EOF = 1, 2, 3, 4, 5, 6
TOKEN_NAMES = {1: b"(", 2: b")", 3: b"STRING", 4: b"IDENTIFIER", 5: b"NUMBER", 6: b"EOF"}

# symbol kinds
SYM_OBJECT, SYM_ACTION, SYM_VARIABLE, SYM_CONSTANT, SYM_PROPERTY = 1, 2, 3, 4, 5
NOT_A = {SYM_OBJECT: b"Not an object", SYM_ACTION: b"Not an action",
         SYM_VARIABLE: b"Not a variable", SYM_PROPERTY: b"Not a property"}

# word types
WT_UNKNOWN, WT_VERB, WT_NOUN, WT_ADJECTIVE, WT_PREPOSITION, WT_CONJUNCTION, WT_ARTICLE = range(7)

PHRASE_ACTOR, PHRASE_DOBJECT, PHRASE_IOBJECT = 1, 2, 4
CLASS_PROPERTY_BIT = 0x8000

MAX_OBJECTS = 500
MAX_ACTIONS = 200
MAX_WORDS = 500
MAX_PROPERTIES = 50
DATA_SPACE = 16384
CODE_SPACE = 16384
OUTPUT_BUFFER = 8192
TOKEN_MAX = 50
WORD_KEY = 6
ADVENTURE_NAME = 18
MAX_INCLUDE_DEPTH = 16
MAX_EXPRESSION_DEPTH = 1000

# opcodes
JUMP_IF_TRUE = 1
JUMP_IF_FALSE = 2
JUMP = 3
LOAD_T = 4
LOAD_NIL = 5
PUSH = 6
LOAD_LITERAL = 19
LOAD_VARIABLE = 20
STORE_VARIABLE = 23
RETURN = 31
CALL = 32
LOAD_VARIABLE_BYTE = 33
STORE_VARIABLE_BYTE = 34
LOAD_LITERAL_BYTE = 35
LOAD_NEGATIVE_BYTE = 36
LOAD_ARGUMENT = 40
STORE_ARGUMENT = 41
LOAD_TEMPORARY = 42
STORE_TEMPORARY = 43
RESERVE_TEMPORARIES = 44
SEND = 51
LOAD_VARIABLE_SHORT = 64
STORE_VARIABLE_SHORT = 96
LOAD_SMALL = 128
LOAD_SMALL_NEGATIVE = 192

# built-in forms: name -> (instruction, operand count), searched before the special forms
BUILTINS = {
    b"not": (7, 1), b"+": (8, 2), b"-": (9, 2), b"*": (10, 2), b"/": (11, 2),
    b"%": (12, 2), b"&": (13, 2), b"|": (14, 2), b"~": (15, 1), b"<": (16, 2),
    b"=": (17, 2), b">": (18, 2), b"getp": (21, 2), b"setp": (22, 3),
    b"class": (45, 1), b"match": (46, 2), b"print": (24, 1),
    b"print-number": (26, 1), b"print-noun": (47, 1), b"terpri": (25, 0),
    b"finish": (27, 0), b"chain": (28, 0), b"abort": (29, 0), b"exit": (30, 0),
    b"save": (38, 0), b"restore": (39, 0), b"restart": (48, 0),
    b"yes-or-no": (37, 0), b"rand": (49, 1), b"randomize": (50, 0),
    b"vowel": (52, 1),
}

WHITESPACE = (32, 9, 10, 11, 12, 13)


def s16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def lower(c):
    return c + 32 if 65 <= c <= 90 else c


class Fatal(Exception):
    pass


class SourceFile:
    """An open input file read byte by byte; once it has ended it stays ended."""

    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.ended = False

    def read(self):
        if self.ended:
            return -1
        if self.pos >= len(self.data):
            self.ended = True
            return -1
        c = self.data[self.pos]
        self.pos += 1
        if c == 26:                      # Ctrl-Z ends the file for good
            self.ended = True
            return -1
        return c


class Symbol:
    __slots__ = ("name", "kind", "value")

    def __init__(self, name, kind, value):
        self.name = name
        self.kind = kind
        self.value = value


class WordNode:
    __slots__ = ("balance", "left", "right", "spelling", "number")

    def __init__(self, spelling, number):
        self.balance = 0
        self.left = None
        self.right = None
        self.spelling = spelling
        self.number = number


class Compiler:
    def __init__(self, opener):
        self.opener = opener             # name (bytes) -> bytes or None
        self.console = bytearray()
        self.outputs = {}

    # ------------------------------------------------------------------ console
    def out(self, b):
        self.console += b

    # ------------------------------------------------------------- diagnostics
    def report_error(self, msg):
        self.out(b">>> " + msg + b" <<<\n>>> in line " + str(self.line_number).encode() + b" <<<\n")
        self.out(bytes(self.line))
        caret = bytearray()
        for b in self.line[:self.read_position]:
            caret.append(9 if b == 9 else 32)
        self.out(bytes(caret) + b"^\n")
        self.error_count += 1

    def report_note(self, msg):
        self.out(b">>> " + msg + b" <<<\n")
        self.error_count += 1

    def fatal_error(self, msg):
        self.out(msg + b"\n")
        raise Fatal()

    # ------------------------------------------------------------ output stream
    def create_output(self, name):
        self.out_name = name
        self.out_file = bytearray()
        self.out_filepos = 0
        self.out_buf = bytearray()
        self.output_position = 0
        self.outputs[name] = self.out_file

    def write_raw_byte(self, b):
        self.out_buf.append(b & 0xFF)
        self.output_position += 1
        if len(self.out_buf) == OUTPUT_BUFFER:
            self.flush_output()

    def write_data_byte(self, b):
        self.write_raw_byte(((~b) - SCRAMBLE) & 0xFF)

    def write_data_word(self, v):
        self.write_data_byte(v & 0xFF)
        self.write_data_byte((v >> 8) & 0xFF)

    def write_data_bytes(self, bs):
        for b in bs:
            self.write_data_byte(b)

    def write_text_byte(self, b):
        self.write_raw_byte((b - SCRAMBLE) & 0xFF)

    def flush_output(self):
        if not self.out_buf:
            return
        n = len(self.out_buf)
        p = self.out_filepos
        if p > len(self.out_file):
            self.out_file.extend(bytes(p - len(self.out_file)))
        self.out_file[p:p + n] = self.out_buf
        self.out_filepos = p + n
        self.out_buf = bytearray()

    def seek_output(self, p):
        self.flush_output()
        self.out_filepos = p
        self.output_position = p

    def close_output(self):
        self.flush_output()
        return 0

    # --------------------------------------------------------------- data space
    def allocate_data(self, n):
        self.data_size += n
        if self.data_size > DATA_SPACE:
            self.fatal_error(b"out of data space")
        return self.data_size - n

    def get_data_word(self, off):
        return self.data[off] | (self.data[off + 1] << 8)

    def put_data_word(self, off, v):
        self.data[off] = v & 0xFF
        self.data[off + 1] = (v >> 8) & 0xFF

    def get_data_byte(self, off):
        return self.data[off]

    def put_data_byte(self, off, v):
        self.data[off] = v & 0xFF

    # ------------------------------------------------------------ source reader
    def reset_reader(self):
        self.line = bytearray()
        self.read_position = 0
        self.line_number = 0
        self.include_stack = []          # (including stream, its line number, its name, its depth)
        self.input_name = None           # name of the include file being read
        self.input_depth = 0             # how deep the file being read is nested
        self.end_of_input = False
        self.pushed_back_char = None
        self.pushed_back_token = 0

    def read_raw_char(self):
        while True:
            c = self.input_stream.read()
            if c == -1:
                if not self.include_stack:
                    return -1
                # an include file has ended: back to the file that included it
                self.out(b"[ end of " + self.input_name + b" ]\n")
                (self.input_stream, self.line_number, self.input_name,
                 self.input_depth) = self.include_stack.pop()
                continue
            if c == 13:
                continue
            return c

    def next_char(self):
        if self.pushed_back_char is not None:
            c = self.pushed_back_char
            self.pushed_back_char = None
            return c
        while True:
            if self.read_position < len(self.line):
                c = self.line[self.read_position]
                self.read_position += 1
                return c
            if self.end_of_input:
                return -1
            buf = bytearray()
            hit_end = False
            # a directive nests inside the file its line's first byte came
            # from, even when that file has ended before the line is complete
            line_depth = self.input_depth
            while True:
                c = self.read_raw_char()
                if c == -1:
                    hit_end = True
                    break
                if not buf:
                    line_depth = self.input_depth
                buf.append(c)
                if c == 10:
                    break
            self.line_number += 1
            if buf[:1] == b"@":
                self.include_directive(buf, line_depth)
                continue
            buf.append(10)
            self.line = buf
            self.read_position = 0
            if hit_end:
                self.end_of_input = True

    def include_directive(self, buf, line_depth):
        name = bytes(buf[1:])
        if name.endswith(b"\n"):
            name = name[:-1]
        if line_depth >= MAX_INCLUDE_DEPTH:
            self.fatal_error(b"Include files nested too deeply")
        data = self.opener(name)
        if data is None:
            self.out(b"Can't open include file: " + name + b"\n")
            raise Fatal()
        self.out(b"[ including " + name + b" ]\n")
        self.include_stack.append((self.input_stream, self.line_number, self.input_name,
                                   self.input_depth))
        self.input_stream = SourceFile(data)
        self.input_name = name
        self.input_depth = line_depth + 1
        self.line = bytearray()
        self.read_position = 0
        self.line_number = 0

    def skip_whitespace(self):
        while True:
            c = self.next_char()
            if c not in WHITESPACE:
                return c

    # ---------------------------------------------------------------- tokenizer
    def next_token(self):
        if self.pushed_back_token:
            k = self.pushed_back_token
            self.pushed_back_token = 0
            return k
        return self.read_token()

    def push_back_token(self, k):
        self.pushed_back_token = k

    def expect_token(self, want):
        self.check_token(self.next_token(), want)

    def check_token(self, got, want):
        if got != want:
            self.report_error(b"Expecting " + TOKEN_NAMES[want])

    def read_token(self):
        while True:
            c = self.skip_whitespace()
            if c == -1:
                return TOKEN_EOF
            if c == 34:
                return self.read_string()
            if c == 40:
                self.token_text = b"("
                return TOKEN_OPEN
            if c == 41:
                self.token_text = b")"
                return TOKEN_CLOSE
            if c == 59:
                while True:
                    c = self.next_char()
                    if c == 10 or c == -1:
                        break
                continue
            return self.read_identifier(c)

    def read_identifier(self, c):
        text = bytearray([lower(c)])
        while True:
            c = self.next_char()
            if c == -1 or c in WHITESPACE or c in (40, 41, 34):
                break
            text.append(lower(c))
        self.pushed_back_char = c
        self.token_text = bytes(text[:TOKEN_MAX])
        if len(text) > TOKEN_MAX:
            self.report_error(b"Token too long")
        v = self.parse_number(self.token_text)
        if v is not None:
            self.token_value = v
            return TOKEN_NUMBER
        return TOKEN_IDENTIFIER

    @staticmethod
    def parse_number(text):
        i = 0
        neg = False
        if text[:1] in (b"+", b"-"):
            neg = text[:1] == b"-"
            i = 1
        digits = text[i:]
        if not digits or not all(48 <= d <= 57 for d in digits):
            return None
        v = int(digits)
        if neg:
            v = -v
        return s16(v)

    def read_string(self):
        self.token_value = s16(self.text_offset)
        self.string_byte_count = 0
        pending = False
        while True:
            c = self.next_char()
            if c == -1 or c == 34:
                break
            if c in WHITESPACE:
                pending = True
                continue
            if c == 92:
                c = self.next_char()
                if c == 110:
                    c = 10
                elif c == 116:
                    c = 9
                elif c == -1:
                    break                # cannot happen: every line ends in a newline
            if pending:
                self.put_text_byte(32)
                pending = False
            self.put_text_byte(c)
        if pending:
            self.put_text_byte(32)
        self.end_string()
        self.token_text = b"{string}"
        return TOKEN_STRING

    def put_text_byte(self, b):
        self.write_text_byte(b)
        self.string_byte_count += 1

    def end_string(self):
        self.put_text_byte(0)
        while self.string_byte_count % 4:
            self.put_text_byte(0)
        self.text_offset += self.string_byte_count // 4
        if self.text_offset > 0xFFFF and not self.too_much_text:
            self.too_much_text = True
            self.report_error(b"Too much text")

    def match_keyword(self, kw):
        return self.token_text == kw

    # ------------------------------------------------------------- symbol table
    def find_symbol(self, name):
        return self.symbol_index.get(name)

    def add_symbol(self, name, kind, value):
        sym = Symbol(name, kind, s16(value))
        self.symbols.append(sym)
        self.symbol_index[name] = sym
        return sym

    def find_or_add(self, name, kind):
        """Returns (value, clean): clean is False when a report was made."""
        sym = self.find_symbol(name)
        if sym is not None:
            if sym.kind != kind:
                self.report_error(NOT_A[kind])
                return sym.value, False
            return sym.value, True
        if kind == SYM_OBJECT:
            if self.object_count >= MAX_OBJECTS:
                self.report_error(b"too many objects")
                return self.object_count, False
            self.object_count += 1
            self.add_symbol(name, kind, self.object_count)
            self.object_table[self.object_count] = 0
            return self.object_count, True
        if kind == SYM_ACTION:
            if self.action_count >= MAX_ACTIONS:
                self.report_error(b"too many actions")
                return self.action_count, False
            self.action_count += 1
            self.add_symbol(name, kind, self.action_count)
            self.action_table[self.action_count] = 0
            return self.action_count, True
        # the variable and property counters do not wrap; the numbers do
        if kind == SYM_VARIABLE:
            self.variable_count += 1
            self.add_symbol(name, kind, self.variable_count & 0xFFFF)
            return s16(self.variable_count & 0xFFFF), True
        self.property_count += 1
        self.add_symbol(name, kind, self.property_count & 0xFFFF)
        return s16(self.property_count & 0xFFFF), True

    def find_or_add_object(self, name):
        return self.find_or_add(name, SYM_OBJECT)[0]

    def find_or_add_variable(self, name):
        return self.find_or_add(name, SYM_VARIABLE)[0]

    def find_or_add_property(self, name):
        return self.find_or_add(name, SYM_PROPERTY)[0]

    def define_constant(self, name, value):
        if self.find_symbol(name) is not None:
            self.report_error(b"Already defined")
        else:
            self.add_symbol(name, SYM_CONSTANT, value)

    def find_object(self, name):
        sym = self.find_symbol(name)
        if sym is not None and sym.kind == SYM_OBJECT:
            return sym.value
        return 0

    def read_constant_operand(self):
        k = self.next_token()
        if k in (TOKEN_STRING, TOKEN_NUMBER):
            return self.token_value
        if k == TOKEN_IDENTIFIER:
            sym = self.find_symbol(self.token_text)
            if sym is not None:
                return sym.value
            return self.find_or_add_object(self.token_text)
        self.report_error(b"Expecting identifier, number or string")
        return 0

    # --------------------------------------------------------------- dictionary
    def find_word(self, text):
        key = bytes(text[:WORD_KEY])
        node = self.dict_root
        while node is not None:
            if key == node.spelling:
                return node.number
            node = node.left if key < node.spelling else node.right
        return 0

    def add_word(self, text, wtype):
        n = self.find_word(text)
        if n == 0:
            if self.word_count >= MAX_WORDS:
                self.report_error(b"too many words")
                return 0
            self.word_count += 1
            n = self.word_count
            self.word_types[n] = wtype
            self.insert_spelling(text, n)
            return n
        if self.word_types[n] == WT_UNKNOWN:
            self.word_types[n] = wtype
        elif wtype != WT_UNKNOWN and wtype != self.word_types[n]:
            self.report_error(b"Ambiguous word type")
        return n

    def add_synonym(self, text, number):
        self.insert_spelling(text, number)

    def insert_spelling(self, text, number):
        key = bytes(text[:WORD_KEY])
        self.dict_root, _, result = self._insert(self.dict_root, key, number)
        return result

    def _insert(self, node, key, number):
        """Returns (new subtree top, grew, number bound to the key)."""
        if node is None:
            self.node_count += 1
            return WordNode(key, number), True, number
        if key == node.spelling:
            return node, False, node.number
        if key < node.spelling:
            node.left, grew, result = self._insert(node.left, key, number)
            if not grew:
                return node, False, result
            if node.balance == 1:
                node.balance = 0
                return node, False, result
            if node.balance == 0:
                node.balance = -1
                return node, True, result
            lft = node.left
            if lft.balance == -1:
                node.left = lft.right
                lft.right = node
                node.balance = 0
                top = lft
            else:
                mid = lft.right
                lft.right = mid.left
                mid.left = lft
                node.left = mid.right
                mid.right = node
                node.balance = 1 if mid.balance == -1 else 0
                lft.balance = -1 if mid.balance == 1 else 0
                top = mid
            top.balance = 0
            return top, False, result
        node.right, grew, result = self._insert(node.right, key, number)
        if not grew:
            return node, False, result
        if node.balance == -1:
            node.balance = 0
            return node, False, result
        if node.balance == 0:
            node.balance = 1
            return node, True, result
        rgt = node.right
        if rgt.balance == 1:
            node.right = rgt.left
            rgt.left = node
            node.balance = 0
            top = rgt
        else:
            mid = rgt.left
            rgt.left = mid.right
            mid.right = rgt
            node.right = mid.left
            mid.left = node
            node.balance = -1 if mid.balance == 1 else 0
            rgt.balance = 1 if mid.balance == -1 else 0
            top = mid
        top.balance = 0
        return top, False, result

    def walk_words(self):
        out = []
        stack = []
        node = self.dict_root
        while stack or node is not None:
            while node is not None:
                stack.append(node)
                node = node.left
            node = stack.pop()
            out.append(node)
            node = node.right
        return out

    # -------------------------------------------------------------- code buffer
    def emit_byte(self, v):
        if self.code_size >= CODE_SPACE:
            self.report_error(b"insufficient code space")
            self.code_overflowed = True
            return self.code_size - 1
        self.code[self.code_size] = v & 0xFF
        self.code_size += 1
        return self.code_size - 1

    def emit_word(self, v):
        self.emit_byte(v & 0xFF)
        self.emit_byte((v >> 8) & 0xFF)
        return self.code_size - 2

    def emit_count(self, n, msg):
        """A one-byte count or index operand."""
        if n > 255:
            self.report_error(msg)
        self.emit_byte(n & 0xFF)

    def patch_chain(self, head, target):
        if self.code_overflowed:
            return
        p = head
        while p != 0:
            if p < 0 or p > CODE_SPACE - 2:
                break
            link = self.code[p] | (self.code[p + 1] << 8)
            self.code[p] = target & 0xFF
            self.code[p + 1] = (target >> 8) & 0xFF
            p = link

    def emit_load_literal(self, v):
        v = s16(v)
        if 0 <= v <= 63:
            self.emit_byte(LOAD_SMALL + v)
        elif -63 <= v <= -1:
            self.emit_byte(LOAD_SMALL_NEGATIVE - v)
        elif 64 <= v <= 255:
            self.emit_byte(LOAD_LITERAL_BYTE)
            self.emit_byte(v)
        elif -255 <= v <= -64:
            self.emit_byte(LOAD_NEGATIVE_BYTE)
            self.emit_byte(-v)
        else:
            self.emit_byte(LOAD_LITERAL)
            self.emit_word(v)

    def emit_load_variable(self, n):
        if n < 32:
            self.emit_byte(LOAD_VARIABLE_SHORT + n)
        elif n <= 255:
            self.emit_byte(LOAD_VARIABLE_BYTE)
            self.emit_byte(n)
        else:
            self.emit_byte(LOAD_VARIABLE)
            self.emit_word(n)

    def emit_store_variable(self, n):
        if n < 32:
            self.emit_byte(STORE_VARIABLE_SHORT + n)
        elif n <= 255:
            self.emit_byte(STORE_VARIABLE_BYTE)
            self.emit_byte(n)
        else:
            self.emit_byte(STORE_VARIABLE)
            self.emit_word(n)

    # ----------------------------------------------------- argument/temp lists
    @staticmethod
    def find_in(names, name):
        # names are kept in declaration order; the newest has index 0
        for i in range(len(names) - 1, -1, -1):
            if names[i] == name:
                return len(names) - 1 - i
        return -1

    def find_argument(self, name):
        return self.find_in(self.arguments, name)

    def find_temporary(self, name):
        return self.find_in(self.temporaries, name)

    # ------------------------------------------------------ expression compiler
    def until_close(self):
        """One step of a loop that reads up to a closing parenthesis: True when
        the loop goes on (the token has been given back), False at its end.
        End of input ends such a loop after "Expecting )"."""
        k = self.next_token()
        if k == TOKEN_CLOSE:
            return False
        if k == TOKEN_EOF:
            self.check_token(k, TOKEN_CLOSE)
            return False
        self.push_back_token(k)
        return True

    def compile_expression(self):
        self.expression_depth += 1
        if self.expression_depth > MAX_EXPRESSION_DEPTH:
            self.fatal_error(b"Expression nested too deeply")
        k = self.next_token()
        if k == TOKEN_OPEN:
            k = self.next_token()
            if k == TOKEN_IDENTIFIER and self.token_text in BUILTINS:
                self.compile_builtin_call(*BUILTINS[self.token_text])
            elif k == TOKEN_IDENTIFIER and self.token_text in self.special_forms:
                self.special_forms[self.token_text]()
            else:
                self.push_back_token(k)
                self.compile_call()
        elif k in (TOKEN_NUMBER, TOKEN_STRING):
            self.emit_load_literal(self.token_value)
        elif k == TOKEN_IDENTIFIER:
            self.compile_identifier()
        else:
            self.report_error(b"Expecting expression")
        self.expression_depth -= 1

    # (NAME OPERAND ...) for a built-in of n operands
    def compile_builtin_call(self, instruction, n):
        for i in range(n):
            self.compile_expression()
            if i < n - 1:
                self.emit_byte(PUSH)
        self.emit_byte(instruction)
        self.expect_token(TOKEN_CLOSE)

    # (FUNCTION ARG ...)
    def compile_call(self):
        self.compile_expression()
        count = 0
        while self.until_close():
            self.emit_byte(PUSH)
            self.compile_expression()
            count += 1
        self.emit_byte(CALL)
        self.emit_count(count, b"Too many arguments")

    def compile_identifier(self):
        name = self.token_text
        if name == b"t":
            self.emit_byte(LOAD_T)
            return
        if name == b"nil":
            self.emit_byte(LOAD_NIL)
            return
        i = self.find_argument(name)
        if i >= 0:
            self.emit_byte(LOAD_ARGUMENT)
            self.emit_count(i, b"Too many arguments")
            return
        i = self.find_temporary(name)
        if i >= 0:
            self.emit_byte(LOAD_TEMPORARY)
            self.emit_count(i, b"Too many temporaries")
            return
        sym = self.find_symbol(name)
        if sym is not None:
            if sym.kind == SYM_VARIABLE:
                # variable numbers are plain 16-bit counts, never negative
                self.emit_load_variable(sym.value & 0xFFFF)
            else:
                self.emit_load_literal(sym.value)
            return
        self.emit_load_literal(self.find_or_add_object(name))

    # ------------------------------------------------------------ special forms
    # (cond (TEST EXPR ...) ...)
    def compile_cond(self):
        end = 0
        while True:
            k = self.next_token()
            if k == TOKEN_CLOSE:
                break
            if k == TOKEN_EOF:
                self.check_token(k, TOKEN_CLOSE)
                break
            self.check_token(k, TOKEN_OPEN)
            self.compile_expression()
            self.emit_byte(JUMP_IF_FALSE)
            l1 = self.emit_word(0)
            while self.until_close():
                self.compile_expression()
            self.emit_byte(JUMP)
            end = self.emit_word(end)
            self.patch_chain(l1, self.code_size)
        if end != 0:
            self.patch_chain(end, self.code_size)
        else:
            self.emit_byte(LOAD_NIL)

    # (and EXPR ...) / (or EXPR ...)
    def compile_and_or(self, jump, empty):
        chain = 0
        while self.until_close():
            self.compile_expression()
            self.emit_byte(jump)
            chain = self.emit_word(chain)
        if chain != 0:
            self.patch_chain(chain, self.code_size)
        else:
            self.emit_byte(empty)

    def compile_and(self):
        self.compile_and_or(JUMP_IF_FALSE, LOAD_NIL)

    def compile_or(self):
        self.compile_and_or(JUMP_IF_TRUE, LOAD_T)

    # (if TEST THEN [ELSE])
    def compile_if(self):
        self.compile_expression()
        self.emit_byte(JUMP_IF_FALSE)
        l1 = self.emit_word(0)
        self.compile_expression()
        k = self.next_token()
        if k == TOKEN_CLOSE:
            self.patch_chain(l1, self.code_size)
            return
        self.emit_byte(JUMP)
        l2 = self.emit_word(0)
        self.patch_chain(l1, self.code_size)
        self.push_back_token(k)
        self.compile_expression()
        self.expect_token(TOKEN_CLOSE)
        self.patch_chain(l2, self.code_size)

    # (while TEST EXPR ...)
    def compile_while(self):
        top = self.code_size
        self.compile_expression()
        self.emit_byte(JUMP_IF_FALSE)
        end = self.emit_word(0)
        while self.until_close():
            self.compile_expression()
        self.emit_byte(JUMP)
        self.emit_word(top)
        self.patch_chain(end, self.code_size)

    # (progn EXPR ...)
    def compile_progn(self):
        n = 0
        while self.until_close():
            self.compile_expression()
            n += 1
        if n == 0:
            self.emit_byte(LOAD_NIL)

    # (setq NAME VALUE)
    def compile_setq(self):
        self.expect_token(TOKEN_IDENTIFIER)
        name = self.token_text
        self.compile_expression()
        i = self.find_argument(name)
        if i >= 0:
            self.emit_byte(STORE_ARGUMENT)
            self.emit_count(i, b"Too many arguments")
        else:
            i = self.find_temporary(name)
            if i >= 0:
                self.emit_byte(STORE_TEMPORARY)
                self.emit_count(i, b"Too many temporaries")
            else:
                n, clean = self.find_or_add(name, SYM_VARIABLE)
                if clean:
                    self.emit_store_variable(n & 0xFFFF)
                elif n >= 1:
                    # after "Not a variable" only a usable number is stored into
                    self.emit_store_variable(n)
        self.expect_token(TOKEN_CLOSE)

    # (return [VALUE])
    def compile_return(self):
        k = self.next_token()
        if k == TOKEN_CLOSE:
            self.emit_byte(LOAD_NIL)
        else:
            self.push_back_token(k)
            self.compile_expression()
            self.expect_token(TOKEN_CLOSE)
        self.emit_byte(RETURN)

    # (send OBJECT MESSAGE ARG ...)
    def compile_send(self):
        self.emit_byte(LOAD_NIL)
        self.emit_byte(PUSH)
        self.compile_expression()
        self.compile_send_tail()

    # (send-super MESSAGE ARG ...)
    def compile_send_super(self):
        self.emit_load_literal(self.current_object)
        self.emit_byte(PUSH)
        i = self.find_argument(b"self")
        if i < 0:
            self.report_error(b"send-super outside a method")
            i = 0
        self.emit_byte(LOAD_ARGUMENT)
        self.emit_count(i, b"Too many arguments")
        self.compile_send_tail()

    def compile_send_tail(self):
        self.emit_byte(PUSH)
        self.compile_expression()
        count = 2
        while self.until_close():
            self.emit_byte(PUSH)
            self.compile_expression()
            count += 1
        self.emit_byte(SEND)
        self.emit_count(count, b"Too many arguments")

    # ------------------------------------------------------------- declarations
    # (adventure NAME VERSION)
    def compile_adventure(self):
        self.expect_token(TOKEN_IDENTIFIER)
        name = self.token_text[:ADVENTURE_NAME]
        self.adventure_name = name + bytes(ADVENTURE_NAME - len(name))
        self.expect_token(TOKEN_NUMBER)
        self.adventure_version = self.token_value
        self.expect_token(TOKEN_CLOSE)

    # (adjective WORD ...) and the like
    def compile_word_list(self, wtype):
        while True:
            k = self.next_token()
            if k != TOKEN_IDENTIFIER:
                break
            self.add_word(self.token_text, wtype)
        self.check_token(k, TOKEN_CLOSE)

    # (synonym WORD SYNONYM ...)
    def compile_synonym(self):
        self.expect_token(TOKEN_IDENTIFIER)
        n = self.add_word(self.token_text, WT_UNKNOWN)
        while True:
            k = self.next_token()
            if k != TOKEN_IDENTIFIER:
                break
            self.add_synonym(self.token_text, n)
        self.check_token(k, TOKEN_CLOSE)

    # (define NAME VALUE ...) or (define (NAME ARG ...) EXPR ...)
    def compile_define(self):
        k = self.next_token()
        if k == TOKEN_OPEN:
            self.compile_function()
            return
        self.push_back_token(k)
        while True:
            k = self.next_token()
            if k != TOKEN_IDENTIFIER:
                break
            name = self.token_text
            value = self.read_constant_operand()
            self.define_constant(name, value)
        self.check_token(k, TOKEN_CLOSE)

    # (variable NAME ...)
    def compile_variables(self):
        while True:
            k = self.next_token()
            if k != TOKEN_IDENTIFIER:
                break
            self.find_or_add_variable(self.token_text)
        self.check_token(k, TOKEN_CLOSE)

    # (property NAME ...)
    def compile_properties(self):
        while True:
            k = self.next_token()
            if k != TOKEN_IDENTIFIER:
                break
            self.find_or_add_property(self.token_text)
        self.check_token(k, TOKEN_CLOSE)

    # (default (actor MODE) (direct-object MODE) (indirect-object MODE) ...)
    def compile_default(self):
        while True:
            k = self.next_token()
            if k != TOKEN_OPEN:
                break
            self.expect_token(TOKEN_IDENTIFIER)
            t = self.token_text
            if t == b"actor":
                self.compile_default_clause(PHRASE_ACTOR)
            elif t == b"direct-object":
                self.compile_default_clause(PHRASE_DOBJECT)
            elif t == b"indirect-object":
                self.compile_default_clause(PHRASE_IOBJECT)
            else:
                self.report_error(b"Unknown default definition statement type")
        self.check_token(k, TOKEN_CLOSE)

    def compile_default_clause(self, bit):
        k = self.next_token()
        if k == TOKEN_IDENTIFIER:
            t = self.token_text
            if t == b"required":
                self.default_required |= bit
                self.default_optional &= ~bit
            elif t == b"forbidden":
                self.default_required &= ~bit
                self.default_optional &= ~bit
            elif t == b"optional":
                self.default_optional |= bit
            else:
                self.report_error(b"Expecting: REQUIRED, FORBIDDEN or OPTIONAL")
            k = self.next_token()
        else:
            self.default_required |= bit
            self.default_optional &= ~bit
        self.check_token(k, TOKEN_CLOSE)

    # ------------------------------------------------------------------ objects
    # (object NAME CLAUSE ...) or (CLASS NAME CLAUSE ...)
    def compile_object(self, label, cls):
        self.out(b"[ " + label + b": ")
        self.expect_token(TOKEN_IDENTIFIER)
        name = self.token_text
        self.out(name + b" ]\n")
        n, clean = self.find_or_add(name, SYM_OBJECT)
        self.current_object = n
        self.obj_class = cls
        self.obj_nouns = 0
        self.obj_adjectives = 0
        self.obj_props = []              # [property word, value]
        if cls != 0:
            r = self.object_table[cls]
            if r != 0:
                count = self.get_data_word(r + 6)
                for i in range(count):
                    word = self.get_data_word(r + 8 + 4 * i)
                    value = self.get_data_word(r + 10 + 4 * i)
                    if not word & CLASS_PROPERTY_BIT:
                        self.add_property_slot(word, 0, value)
        while True:
            k = self.next_token()
            if k != TOKEN_OPEN:
                break
            self.expect_token(TOKEN_IDENTIFIER)
            t = self.token_text
            if t == b"noun":
                self.compile_nouns()
            elif t == b"adjective":
                self.compile_adjectives()
            elif t == b"property":
                self.compile_property_clause(0)
            elif t == b"class-property":
                self.compile_property_clause(CLASS_PROPERTY_BIT)
            elif t == b"method":
                self.compile_method()
            else:
                self.report_error(b"Unknown object definition statement type")
        self.check_token(k, TOKEN_CLOSE)
        size = 8 + 4 * len(self.obj_props)
        r = self.allocate_data(size)
        self.put_data_word(r, self.obj_class)
        self.put_data_word(r + 2, self.obj_nouns)
        self.put_data_word(r + 4, self.obj_adjectives)
        self.put_data_word(r + 6, len(self.obj_props))
        for i, (word, value) in enumerate(self.obj_props):
            self.put_data_word(r + 8 + 4 * i, word)
            self.put_data_word(r + 10 + 4 * i, value)
        if clean:
            self.object_table[n] = r
        self.current_object = 0
        return n

    def compile_word_chain(self, wtype, head):
        while True:
            k = self.next_token()
            if k != TOKEN_IDENTIFIER:
                break
            x = self.allocate_data(4)
            self.put_data_word(x, self.add_word(self.token_text, wtype))
            self.put_data_word(x + 2, head)
            head = x
        self.check_token(k, TOKEN_CLOSE)
        return head

    # (noun WORD ...)
    def compile_nouns(self):
        self.obj_nouns = self.compile_word_chain(WT_NOUN, self.obj_nouns)

    # (adjective WORD ...)
    def compile_adjectives(self):
        self.obj_adjectives = self.compile_word_chain(WT_ADJECTIVE, self.obj_adjectives)

    # (property PROPERTY VALUE ...) / (class-property PROPERTY VALUE ...)
    def compile_property_clause(self, flag):
        while True:
            k = self.next_token()
            if k == TOKEN_IDENTIFIER:
                prop = self.find_or_add_property(self.token_text)
            elif k == TOKEN_NUMBER:
                prop = self.token_value
            else:
                break
            value = self.read_constant_operand()
            self.set_property(prop, flag, value)
        self.check_token(k, TOKEN_CLOSE)

    def set_property(self, prop, flag, value):
        for pair in self.obj_props:
            if (pair[0] & 0x7FFF) == prop:
                pair[1] = value & 0xFFFF
                return
        self.add_property_slot(prop, flag, value)

    def add_property_slot(self, prop, flag, value):
        if len(self.obj_props) >= MAX_PROPERTIES:
            self.out(b"too many properties for this object\n")
            return
        self.obj_props.append([(prop | flag) & 0xFFFF, value & 0xFFFF])

    # ------------------------------------------------------------------ actions
    # (action NAME CLAUSE ...)
    def compile_action(self):
        self.expect_token(TOKEN_IDENTIFIER)
        name = self.token_text
        self.out(b"[ action: " + name + b" ]\n")
        n, clean = self.find_or_add(name, SYM_ACTION)
        rec = self.allocate_data(8)
        if clean:
            self.action_table[n] = rec
        self.current_action_record = rec
        self.put_data_word(rec, 0)
        self.put_data_word(rec + 2, 0)
        self.put_data_byte(rec + 4, self.default_required)
        self.put_data_byte(rec + 5, self.default_optional)
        self.put_data_word(rec + 6, 0)
        while True:
            k = self.next_token()
            if k != TOKEN_OPEN:
                break
            self.expect_token(TOKEN_IDENTIFIER)
            t = self.token_text
            if t == b"actor":
                self.compile_phrase_flags(PHRASE_ACTOR)
            elif t == b"verb":
                self.compile_verbs()
            elif t == b"direct-object":
                self.compile_phrase_flags(PHRASE_DOBJECT)
            elif t == b"preposition":
                self.compile_prepositions()
            elif t == b"indirect-object":
                self.compile_phrase_flags(PHRASE_IOBJECT)
            elif t == b"code":
                start = self.compile_body(None)
                self.put_data_word(self.current_action_record + 6, start)
            else:
                self.report_error(b"Unknown action definition statement type")
        self.check_token(k, TOKEN_CLOSE)

    def compile_phrase_flags(self, bit):
        rec = self.current_action_record
        req = self.get_data_byte(rec + 4)
        opt = self.get_data_byte(rec + 5)
        k = self.next_token()
        if k == TOKEN_IDENTIFIER:
            t = self.token_text
            if t == b"required":
                req |= bit
                opt &= ~bit
            elif t == b"forbidden":
                req &= ~bit
                opt &= ~bit
            elif t == b"optional":
                opt |= bit
            else:
                self.report_error(b"Expecting: REQUIRED, FORBIDDEN or OPTIONAL")
            k = self.next_token()
        else:
            req |= bit
            opt &= ~bit
        self.put_data_byte(rec + 4, req)
        self.put_data_byte(rec + 5, opt)
        self.check_token(k, TOKEN_CLOSE)

    # (verb PHRASE ...), PHRASE being WORD or (WORD WORD ...)
    def compile_verbs(self):
        rec = self.current_action_record
        k = self.next_token()
        while k in (TOKEN_IDENTIFIER, TOKEN_OPEN):
            p = self.allocate_data(4)
            self.put_data_word(p + 2, self.get_data_word(rec))
            self.put_data_word(rec, p)
            w = self.allocate_data(4)
            self.put_data_word(w + 2, 0)
            self.put_data_word(p, w)
            if k == TOKEN_IDENTIFIER:
                self.put_data_word(w, self.add_word(self.token_text, WT_VERB))
            else:
                k = self.next_token()
                if k == TOKEN_IDENTIFIER:
                    self.put_data_word(w, self.add_word(self.token_text, WT_VERB))
                else:
                    self.report_error(b"Expecting verb")
                last = w
                while True:
                    k = self.next_token()
                    if k != TOKEN_IDENTIFIER:
                        break
                    x = self.allocate_data(4)
                    self.put_data_word(x, self.add_word(self.token_text, WT_UNKNOWN))
                    self.put_data_word(x + 2, 0)
                    self.put_data_word(last + 2, x)
                    last = x
                self.check_token(k, TOKEN_CLOSE)
            k = self.next_token()
        self.check_token(k, TOKEN_CLOSE)

    # (preposition WORD ...)
    def compile_prepositions(self):
        rec = self.current_action_record
        while True:
            k = self.next_token()
            if k != TOKEN_IDENTIFIER:
                break
            x = self.allocate_data(4)
            self.put_data_word(x, self.add_word(self.token_text, WT_PREPOSITION))
            self.put_data_word(x + 2, self.get_data_word(rec + 2))
            self.put_data_word(rec + 2, x)
        self.check_token(k, TOKEN_CLOSE)

    # ----------------------------------------------------------------- routines
    def compile_body(self, label):
        if label is not None:
            self.out(b"[ compiling " + label + b" code ]\n")
        start = self.emit_byte(PUSH)
        while self.until_close():
            self.compile_expression()
        self.emit_byte(RETURN)
        return start

    def compile_routine_tail(self, rec):
        aux = False
        while True:
            k = self.next_token()
            if k == TOKEN_CLOSE:
                break
            if k == TOKEN_EOF:
                self.check_token(k, TOKEN_CLOSE)
                break
            self.check_token(k, TOKEN_IDENTIFIER)
            if self.token_text == b"&aux":
                aux = True
                break
            self.arguments.append(self.token_text)
        m = 0
        if aux:
            while True:
                k = self.next_token()
                if k == TOKEN_CLOSE:
                    break
                if k == TOKEN_EOF:
                    self.check_token(k, TOKEN_CLOSE)
                    break
                self.check_token(k, TOKEN_IDENTIFIER)
                self.temporaries.append(self.token_text)
                m += 1
        self.put_data_word(rec + 6, self.code_size)
        if self.temporaries:
            self.emit_byte(RESERVE_TEMPORARIES)
            self.emit_count(m, b"Too many temporaries")
        self.compile_body(None)
        self.arguments = []
        self.temporaries = []

    # (define (NAME ARG ... [&aux TEMP ...]) EXPR ...)
    def compile_function(self):
        self.expect_token(TOKEN_IDENTIFIER)
        name = self.token_text
        self.out(b"[ function: " + name + b" ]\n")
        n, clean = self.find_or_add(name, SYM_ACTION)
        rec = self.allocate_data(8)
        if clean:
            self.action_table[n] = rec
        self.current_action_record = rec
        self.put_data_word(rec, 0)
        self.put_data_word(rec + 2, 0)
        self.arguments = []
        self.temporaries = []
        self.compile_routine_tail(rec)

    # (method (NAME ARG ... [&aux TEMP ...]) EXPR ...)
    def compile_method(self):
        self.expect_token(TOKEN_OPEN)
        self.expect_token(TOKEN_IDENTIFIER)
        name = self.token_text
        self.out(b"[ method: " + name + b" ]\n")
        prop = self.find_or_add_property(name)
        if self.action_count >= MAX_ACTIONS:
            self.report_error(b"too many actions")
            clean = False
        else:
            self.action_count += 1
            clean = True
        number = self.action_count
        if clean:
            self.set_property(prop, CLASS_PROPERTY_BIT, number)
        rec = self.allocate_data(8)
        if clean:
            self.action_table[number] = rec
        self.current_action_record = rec
        self.put_data_word(rec, 0)
        self.put_data_word(rec + 2, 0)
        self.arguments = [b"self", b"(dummy)"]
        self.temporaries = []
        self.compile_routine_tail(rec)

    # ----------------------------------------------------------------- assembly
    def assemble_data_file(self):
        if self.adventure_name[0] == 0:
            self.report_note(b"no adventure identification information")
            self.adventure_name = b"ADVENTURE" + bytes(ADVENTURE_NAME - 9)
            self.adventure_version = 0
        while self.text_offset % 128:
            for _ in range(4):
                self.write_raw_byte(0)
            self.text_offset += 1
        d0 = self.data_size
        nodes = self.walk_words()
        for node in nodes:
            s = node.spelling
            w = node.number
            e = self.allocate_data(len(s) + 3)
            self.put_data_word(e, w)
            self.data[e + 2:e + 2 + len(s)] = s
            self.data[e + 2 + len(s)] = 0
            node.number = e
            if self.word_types[w] == WT_UNKNOWN:
                self.out(b"Type of word " + s + b" is unknown\n")
        # every offset and the image size are 16-bit words: a variable table
        # that takes the image past them ends the run
        if (2 + 2 * self.node_count + self.word_count + 2 + 2 * self.object_count + 2
                + 2 * self.action_count + 2 + 2 * self.variable_count + self.data_size
                + self.code_size) > 0xFFFF:
            self.fatal_error(b"too many variables")
        m = 0xFFFF
        wsize = 2 + 2 * self.node_count
        vsize = 2 + 2 * self.variable_count
        word_type_off = wsize & m
        object_off = (wsize + self.word_count) & m
        action_off = (object_off + 2 + 2 * self.object_count) & m
        variable_off = (action_off + 2 + 2 * self.action_count) & m
        data_off = (variable_off + vsize) & m
        code_off = (data_off + self.data_size) & m
        image_size = (code_off + self.code_size) & m
        save_size = (vsize + d0) & m
        image_block = self.output_position // 512

        self.write_data_word(self.node_count)
        for node in nodes:
            self.write_data_word(node.number)
        for w in range(1, self.word_count + 1):
            self.write_data_byte(self.word_types[w])
        self.write_data_word(self.object_count)
        for i in range(1, self.object_count + 1):
            if self.object_table[i] == 0:
                for sym in reversed(self.symbols):
                    if sym.kind == SYM_OBJECT and sym.value == i:
                        self.report_note(b"Object " + sym.name + b" is undefined")
                        break
            self.write_data_word(self.object_table[i])
        self.write_data_word(self.action_count)
        for i in range(1, self.action_count + 1):
            self.write_data_word(self.action_table[i])
        self.write_data_word(self.variable_count)
        for _ in range(self.variable_count):
            self.write_data_word(0)
        self.write_data_bytes(self.data[:self.data_size])
        self.write_data_bytes(self.code[:self.code_size])

        self.seek_output(0)
        self.write_data_word(image_size)
        self.write_data_bytes(b"MORLIX")
        self.write_data_word(102)
        self.write_data_bytes(self.adventure_name)
        self.write_data_word(self.adventure_version)
        self.write_data_word(0)
        self.write_data_word(word_type_off)
        self.write_data_word(object_off)
        self.write_data_word(action_off)
        self.write_data_word(variable_off)
        self.write_data_word(data_off)
        self.write_data_word(code_off)
        self.write_data_word(image_block)
        self.write_data_word(1)
        for slot in (b"init", b"update", b"before", b"after", b"error"):
            self.write_data_word(self.handlers[slot])
        self.write_data_word(variable_off)
        self.write_data_word(save_size)

        def stat(label, v):
            self.out(b"[ " + label + str(v).encode() + b" ]\n")
        stat(b"words:      ", self.node_count)
        stat(b"word types: ", self.word_count)
        stat(b"objects:    ", self.object_count)
        stat(b"actions:    ", self.action_count)
        stat(b"variables:  ", self.variable_count)
        stat(b"data:       ", d0)
        stat(b"code:       ", self.code_size)
        stat(b"dictionary: ", self.data_size - d0)
        stat(b"text:       ", 4 * self.text_offset)
        stat(b"save area:  ", save_size)
        stat(b"errors:     ", self.error_count)

    # ------------------------------------------------------------------- driver
    def run(self, argv):
        self.start(argv)
        return self.compile_statements()

    def start(self, argv):
        """Everything before the first statement: banner, starting values,
        files and the predefined names."""
        self.out(BANNER)
        self.text_offset = 0
        self.too_much_text = False
        self.property_count = 0
        self.variable_count = 0
        self.action_count = 0
        self.object_count = 0
        self.word_count = 0
        self.symbols = []
        self.symbol_index = {}
        self.arguments = []
        self.temporaries = []
        self.handlers = {b"init": 0, b"update": 0, b"before": 0, b"after": 0, b"error": 0}
        self.default_optional = 0
        self.default_required = 0
        self.adventure_name = bytes(ADVENTURE_NAME)
        self.adventure_version = 0
        self.error_count = 0
        self.token_text = b""
        self.token_value = 0
        self.expression_depth = 0
        self.current_object = 0
        self.current_action_record = 0
        self.object_table = [0] * (MAX_OBJECTS + 1)
        self.action_table = [0] * (MAX_ACTIONS + 1)
        self.word_types = [0] * (MAX_WORDS + 1)
        self.reset_reader()
        self.data = bytearray(DATA_SPACE)
        self.code = bytearray(CODE_SPACE)
        self.data_size = 1
        self.code_size = 1
        self.code_overflowed = False
        self.special_forms = {
            b"cond": self.compile_cond, b"and": self.compile_and, b"or": self.compile_or,
            b"if": self.compile_if, b"while": self.compile_while, b"progn": self.compile_progn,
            b"setq": self.compile_setq, b"return": self.compile_return,
            b"send": self.compile_send, b"send-super": self.compile_send_super,
        }
        if len(argv) < 1:
            self.fatal_error(b"usage: morlixc <file> [ <ofile> ]")
        in_name = argv[0] + b".mlx"
        out_name = (argv[1] if len(argv) > 1 else argv[0]) + b".dat"
        data = self.opener(in_name)
        if data is None:
            self.fatal_error(b"can't open input file")
        self.input_stream = SourceFile(data)
        self.create_output(out_name)
        for _ in range(512):
            self.write_raw_byte(0)
        self.dict_root = None
        self.node_count = 0
        self.define_constant(b"t", -1)
        self.define_constant(b"nil", 0)
        for v in (b"$actor", b"$action", b"$dobject", b"$ndobjects", b"$iobject", b"$ocount"):
            self.find_or_add_variable(v)
        self.add_word(b"to", WT_PREPOSITION)

    def compile_statements(self):
        k = self.next_token()
        while k == TOKEN_OPEN:
            self.expect_token(TOKEN_IDENTIFIER)
            self.dispatch(self.token_text)
            k = self.next_token()
        self.check_token(k, TOKEN_EOF)
        self.assemble_data_file()
        return self.close_output()

    def dispatch(self, t):
        word_lists = {b"adjective": WT_ADJECTIVE, b"preposition": WT_PREPOSITION,
                      b"conjunction": WT_CONJUNCTION, b"article": WT_ARTICLE}
        if t == b"adventure":
            self.compile_adventure()
        elif t in word_lists:
            self.compile_word_list(word_lists[t])
        elif t == b"synonym":
            self.compile_synonym()
        elif t == b"define":
            self.compile_define()
        elif t == b"variable":
            self.compile_variables()
        elif t == b"default":
            self.compile_default()
        elif t == b"property":
            self.compile_properties()
        elif t in self.handlers:
            self.handlers[t] = self.compile_body(t)
        elif t == b"action":
            self.compile_action()
        elif t == b"object":
            self.compile_object(t, 0)
        else:
            cls = self.find_object(t)
            if cls != 0:
                self.compile_object(t, cls)
            else:
                self.report_error(b"Unknown statement type")


def _as_bytes(s):
    return s if isinstance(s, bytes) else s.encode("latin-1")


def compile(files, argv):
    """Runs one compilation over an in-memory file system."""
    table = {_as_bytes(k): v for k, v in files.items()}

    def opener(name):
        return table.get(name)
    return _run(opener, [_as_bytes(a) for a in argv])


def _run(opener, argv):
    comp = Compiler(opener)
    try:
        status = comp.run(argv)
    except Fatal:
        status = 1
    outputs = {k.decode("latin-1"): bytes(v) for k, v in comp.outputs.items()}
    return bytes(comp.console), outputs, status


def main(args):
    out_dir = None
    rest = []
    i = 0
    while i < len(args):
        if args[i] == "--out":
            out_dir = args[i + 1]
            i += 2
        else:
            rest.append(args[i])
            i += 1
    if len(rest) < 1:
        sys.stderr.write("usage: morlix_model.py DIR BASE [OFILE] [--out OUTDIR]\n")
        return 2
    src_dir = os.fsencode(rest[0])

    def opener(name):
        path = os.path.join(src_dir, name)
        try:
            if os.path.isdir(path):
                return None
            with open(path, "rb") as f:
                return f.read()
        except (OSError, ValueError):     # ValueError: a zero byte in the name
            return None
    console, outputs, status = _run(opener, [os.fsencode(a) for a in rest[1:]])
    sys.stdout.buffer.write(console)
    sys.stdout.buffer.flush()
    dest = os.fsencode(out_dir) if out_dir else src_dir
    for name, data in outputs.items():
        with open(os.path.join(dest, name.encode("latin-1")), "wb") as f:
            f.write(data)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
