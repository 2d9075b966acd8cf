#!/usr/bin/env python3
"""Every message the compiler can print is in docs/diagnostics.md, and every
message listed there is one the compiler can print.

usage: check_diagnostics.py SOURCE_DIR [--list]

How the messages are found in the code under src/:

1. Each C++ file is lexed: comments are dropped, escapes in string and
   character literals decoded, adjacent string literals joined.
2. The printing calls are found. report_error(M), report_note(M) and
   fatal_error(..., M) print one message M; write(X) and write_number(X) print
   a piece of console output. In message_text (src/source/messages.cpp, the
   catalogue of the compiler's messages by kind) each returned value is one
   message. A call is told from a declaration or definition
   of the same name by the token before it (not a type name) and the token
   after its closing parenthesis (not a function body).
3. Each argument becomes a template: a string or character literal, or a
   named string constant (constexpr ... NAME = "..."), gives its text; operands
   joined with + are concatenated; a local std::string built from literals
   with = and += gives what was put into it; any other value gives %s (%d for
   write_number).
4. A function that prints one of its own parameters is a printing helper
   (print_statistic, emit_count_byte, find_or_add_numbered, ...); each of its
   call sites prints the helper's messages with the arguments of that call put
   in. This is repeated until no new helper appears, so helpers of helpers are
   found too.
5. The pieces written by the write calls of one function are joined in source
   order and cut into lines at "\\n"; report_error, report_note and fatal_error
   messages stand alone. Lines made of nothing but placeholders, blanks and a
   caret (the echoed source line under a located diagnostic) are layout, not
   messages.

In the document a message is the first code span of a "### `...`" heading or
of a table row "| `...` |". The two sets must be equal.
"""

import pathlib
import re
import sys

SINKS = {"report_error", "report_note", "fatal_error"}
WRITERS = {"write", "write_number"}
NOT_CALLS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype"}
NOT_A_TYPE = {"return", "else", "throw", "case", "do"}

TOKEN = re.compile(
    r"""(?P<space>\s+)
      | (?P<comment>//[^\n]*|/\*.*?\*/)
      | (?P<raw>R"(?P<delim>[^(\s]*)\((?P<rawbody>.*?)\)(?P=delim)")
      | (?P<str>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")
      | (?P<chr>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)+')
      | (?P<id>[A-Za-z_]\w*)
      | (?P<num>\.?\d[\w.']*)
      | (?P<op>::|->|\+\+|--|<<=|>>=|<=>|&&|\|\||[-+*/%&|^!=<>]=|<<|>>|\.\.\.|[^\s\w])
    """,
    re.S | re.X,
)
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'",
           "a": "\a", "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        nxt = body[i + 1]
        if nxt == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif nxt in "01234567" and nxt != "0" or re.match(r"0[0-7]", body[i + 1:i + 3]):
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES.get(nxt, nxt))
            i += 2
    return "".join(out)


def lex(text):
    """Tokens as (kind, value): kind is str, chr, id, num or op."""
    tokens, pos = [], 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise SystemExit(f"cannot lex at {text[pos:pos + 40]!r}")
        pos = m.end()
        kind = m.lastgroup
        if kind in ("space", "comment"):
            continue
        if kind in ("raw", "delim", "rawbody"):
            kind, value = "str", m.group("rawbody")
        elif kind == "str":
            value = unescape(m.group(kind)[m.group(kind).index('"') + 1:-1])
        elif kind == "chr":
            value = unescape(m.group(kind)[m.group(kind).index("'") + 1:-1])
        else:
            value = m.group(kind)
        if kind == "str" and tokens and tokens[-1][0] == "str":
            tokens[-1] = ("str", tokens[-1][1] + value)
        else:
            tokens.append((kind, value))
    return tokens


def matching(tokens, i):
    """Index of the bracket that closes the one at i."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    for j in range(i, len(tokens)):
        v = tokens[j]
        if v[0] != "op":
            continue
        if v[1] in pairs:
            stack.append(pairs[v[1]])
        elif stack and v[1] == stack[-1]:
            stack.pop()
            if not stack:
                return j
    raise SystemExit("unbalanced brackets")


def split_top(tokens, sep):
    """Splits a token list at the separators that lie outside brackets."""
    parts, depth, current = [], 0, []
    for t in tokens:
        if t[0] == "op" and t[1] in "([{":
            depth += 1
        elif t[0] == "op" and t[1] in ")]}":
            depth -= 1
        if depth == 0 and t == ("op", sep):
            parts.append(current)
            current = []
        else:
            current.append(t)
    parts.append(current)
    return parts


class Function:
    def __init__(self, name, params, body):
        self.name, self.params, self.body = name, params, body


def functions(tokens):
    """Every function body: its name, parameter names and tokens."""
    found = []
    for i, t in enumerate(tokens):
        if t != ("op", "{"):
            continue
        j = i - 1
        while j >= 0 and tokens[j][0] == "id" and tokens[j][1] in ("const", "noexcept",
                                                                   "override", "final"):
            j -= 1
        if j < 0 or tokens[j] != ("op", ")"):
            continue
        depth, k = 0, j
        while True:
            if tokens[k] == ("op", ")"):
                depth += 1
            elif tokens[k] == ("op", "("):
                depth -= 1
                if depth == 0:
                    break
            k -= 1
        if k == 0 or tokens[k - 1][0] != "id" or tokens[k - 1][1] in NOT_CALLS:
            continue
        params = []
        for p in split_top(tokens[k + 1:j], ","):
            p = split_top(p, "=")[0]
            ids = [v for kind, v in p if kind == "id"]
            if len(ids) >= 2:
                params.append(ids[-1])
        end = matching(tokens, i)
        found.append(Function(tokens[k - 1][1], params, tokens[i + 1:end]))
    return found


def string_constants(tokens):
    """NAME -> text for constexpr or const string definitions."""
    constants = {}
    for i in range(len(tokens) - 3):
        if (tokens[i][0] == "id" and tokens[i + 1] == ("op", "=") and tokens[i + 2][0] == "str"
                and tokens[i + 3] == ("op", ";")):
            j = i - 1
            while j >= 0 and tokens[j] not in (("op", ";"), ("op", "{"), ("op", "}")):
                if tokens[j] in (("id", "constexpr"), ("id", "const")):
                    constants[tokens[i][1]] = tokens[i + 2][1]
                    break
                j -= 1
    return constants


# A template is a list of pieces: ("text", s), ("hole", fmt) or ("param", name).
def template(expr, constants, locals_, params):
    pieces = []
    for operand in split_top(expr, "+"):
        core = [t for t in operand if t not in (("op", "*"), ("id", "std"), ("op", "::"),
                                                 ("id", "move"))]
        core = [t for t in core if t not in (("op", "("), ("op", ")"))] if len(core) <= 4 else core
        if len(core) == 1 and core[0][0] in ("str", "chr"):
            pieces.append(("text", core[0][1]))
        elif len(core) == 1 and core[0][0] == "id" and core[0][1] in constants:
            pieces.append(("text", constants[core[0][1]]))
        elif len(core) == 1 and core[0][0] == "id" and core[0][1] in locals_:
            pieces.extend(locals_[core[0][1]])
        elif len(core) == 1 and core[0][0] == "id" and core[0][1] in params:
            pieces.append(("param", core[0][1]))
        else:
            pieces.append(("hole", "%s"))
    return pieces


def is_call(tokens, i):
    """tokens[i] is a name followed by "(": is it a call?"""
    before = tokens[i - 1] if i else ("op", ";")
    if before[0] == "id" and before[1] not in NOT_A_TYPE:
        return False  # a declaration or definition: the name follows its type
    if before in (("op", "*"), ("op", "&")) and i >= 2 and tokens[i - 2][0] == "id":
        return False  # a declaration returning a pointer or reference
    close = matching(tokens, i + 1)
    after = tokens[close + 1] if close + 1 < len(tokens) else ("op", ";")
    return after != ("op", "{") and after not in (("id", "const"), ("id", "override"))


def outputs(function, constants, helpers):
    """What one function prints: a list of messages (each a template), and
    whether it uses one of its parameters."""
    toks = function.body
    locals_, messages, line = {}, [], []
    i = 0
    while i < len(toks):
        kind, value = toks[i]
        # Local strings: std::string NAME = EXPR; std::string NAME(EXPR); NAME += EXPR;
        if (kind == "id" and value == "string" and i + 2 < len(toks) and toks[i + 1][0] == "id"
                and toks[i + 2] in (("op", "="), ("op", "("))):
            name = toks[i + 1][1]
            j = i + 3
            end = j
            while toks[end] != ("op", ";"):
                end += 1
            expr = toks[j:end - 1] if toks[i + 2] == ("op", "(") else toks[j:end]
            if len(split_top(expr, ",")) > 1:
                locals_[name] = [("hole", "%s")]
            else:
                locals_[name] = template(expr, constants, {}, function.params)
            i = end
            continue
        if kind == "id" and value in locals_ and i + 1 < len(toks) and toks[i + 1] == ("op", "+="):
            end = i + 2
            while toks[end] != ("op", ";"):
                end += 1
            locals_[value] = locals_[value] + template(toks[i + 2:end], constants, locals_,
                                                       function.params)
            i = end
            continue
        if kind == "id" and value == "return" and function.name == "message_text":
            end = i + 1
            while toks[end] != ("op", ";"):
                end += 1
            if toks[i + 1:end] != [("op", "{"), ("op", "}")]:
                messages.append(template(toks[i + 1:end], constants, locals_, function.params))
            i = end
            continue
        if kind == "id" and i + 1 < len(toks) and toks[i + 1] == ("op", "(") and is_call(toks, i):
            close = matching(toks, i + 1)
            args = split_top(toks[i + 2:close], ",")
            args = [] if args == [[]] else args
            if value in SINKS and args and function.name not in SINKS | WRITERS:
                messages.append(template(args[-1], constants, locals_, function.params))
            elif value == "write" and args:
                line.extend(template(args[0], constants, locals_, function.params))
            elif value == "write_number":
                line.append(("hole", "%d"))
            elif value in helpers:
                filled = [template(a, constants, locals_, function.params) for a in args]
                for helper_message in helpers[value]:
                    piece_list = []
                    for piece in helper_message:
                        if piece[0] == "param":
                            index = piece[1]
                            piece_list.extend(filled[index] if index < len(filled)
                                              else [("hole", "%s")])
                        else:
                            piece_list.append(piece)
                    messages.append(piece_list)
            i += 1
            continue
        i += 1
    # The console pieces, cut into lines.
    current = []
    for piece in line:
        if piece[0] == "text":
            parts = piece[1].split("\n")
            for k, part in enumerate(parts):
                if part:
                    current.append(("text", part))
                if k < len(parts) - 1:
                    messages.append(current)
                    current = []
        else:
            current.append(piece)
    if current:
        messages.append(current)
    return messages


def as_positional(messages, params):
    """Helper messages with parameters named by their position."""
    result = []
    for message in messages:
        result.append([("param", params.index(p[1])) if p[0] == "param" else p
                       for p in message])
    return result


def render(message):
    return "".join(p[1] if p[0] == "text" else "%s" if p[0] == "param" else p[1]
                   for p in message)


def code_messages(src):
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    lexed = {p: lex(p.read_text(encoding="utf-8")) for p in files}
    constants = {}
    for tokens in lexed.values():
        constants.update(string_constants(tokens))
    all_functions = [f for tokens in lexed.values() for f in functions(tokens)]
    # Lambdas have no name: their bodies count as part of the function
    # around them.
    helpers = {}
    while True:
        found = {}
        for f in all_functions:
            if f.name in SINKS | WRITERS:
                continue
            msgs = outputs(f, constants, helpers)
            if any(p[0] == "param" for m in msgs for p in m):
                found[f.name] = as_positional(msgs, f.params)
        if found == helpers:
            break
        helpers = found
    messages = set()
    for f in all_functions:
        if f.name in helpers:
            continue
        for m in outputs(f, constants, helpers):
            text = render(m)
            if not re.fullmatch(r"(%s|%d|\s|\^)*", text):
                messages.add(text)
    return messages


def document_messages(doc):
    found = set()
    for line in doc.read_text(encoding="utf-8").splitlines():
        m = re.match(r"(?:### |\| )`([^`]+)`", line)
        if m:
            found.add(m.group(1))
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    code = code_messages(root / "src")
    if "--list" in sys.argv:
        for m in sorted(code):
            print(m)
        return 0
    documented = document_messages(root / "docs" / "diagnostics.md")
    missing = sorted(code - documented)
    stale = sorted(documented - code)
    for m in missing:
        print(f"printed by the compiler but not in docs/diagnostics.md: {m!r}")
    for m in stale:
        print(f"in docs/diagnostics.md but printed nowhere in src/: {m!r}")
    print(f"{len(code)} messages in the code, {len(documented)} in the document")
    return 1 if missing or stale else 0


if __name__ == "__main__":
    sys.exit(main())
