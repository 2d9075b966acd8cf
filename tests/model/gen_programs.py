#!/usr/bin/env python3
"""Seeded random generator of morlix game sources.

generate(seed) -> (files, argv)
  files  maps file names to contents: the main source "<base>.mlx" and any
         include files, named as their "@" lines name them
  argv   the command line after the program name

Most programs are mostly valid, so that deep paths are reached; some carry
syntax errors, wrong operand counts, names of the wrong kind, end of input in
the middle of a construct, or push one of the compiler's limits.

CLI:  python3 gen_programs.py SEED [DIR]   (prints the main source, or writes
      all files into DIR)
"""

import os
import random
import sys

BUILTINS = [
    ("not", 1), ("+", 2), ("-", 2), ("*", 2), ("/", 2), ("%", 2), ("&", 2), ("|", 2),
    ("~", 1), ("<", 2), ("=", 2), (">", 2), ("getp", 2), ("setp", 3), ("class", 1),
    ("match", 2), ("print", 1), ("print-number", 1), ("print-noun", 1), ("terpri", 0),
    ("finish", 0), ("chain", 0), ("abort", 0), ("exit", 0), ("save", 0), ("restore", 0),
    ("restart", 0), ("yes-or-no", 0), ("rand", 1), ("randomize", 0), ("vowel", 1),
]
SPECIALS = ["cond", "and", "or", "if", "while", "progn", "setq", "return", "send", "send-super"]
BOUNDARY_NUMBERS = [
    "0", "1", "2", "31", "32", "63", "64", "65", "127", "128", "255", "256", "257",
    "-1", "-2", "-63", "-64", "-65", "-255", "-256", "-257", "32767", "-32767",
    "-32768", "32768", "40000", "65535", "65536", "65537", "100000", "-65536",
    "+42", "007", "-0", "+0", "000000000000000000000000000000065",
]
PREDEFINED_VARIABLES = ["$actor", "$action", "$dobject", "$ndobjects", "$iobject", "$ocount"]
SYLLABLES = ["ka", "lo", "mi", "ra", "tu", "ven", "zor", "pel", "qua", "dri", "fen",
             "gon", "hix", "jup", "bel", "cor", "dun", "eth", "wis", "yar"]
MODES = ["required", "forbidden", "optional"]
KEYWORDS = {"adventure", "adjective", "preposition", "conjunction", "article", "synonym",
            "define", "variable", "default", "property", "init", "update", "before",
            "after", "error", "action", "object"}


class Atom:
    """A token of the generated text: '(' and ')' or an atom or a string."""

    def __init__(self, text, kind="atom"):
        self.text = text           # bytes
        self.kind = kind           # "open", "close", "atom", "string"


OPEN = Atom(b"(", "open")
CLOSE = Atom(b")", "close")


class Gen(random.Random):
    def __init__(self, seed):
        super().__init__(seed)
        self.seed_value = seed
        self.objects = []          # names defined or to be defined as objects
        self.class_names = []      # objects defined under a name not used before
        self.all_used = set()
        self.functions = []
        self.actions = []
        self.variables = list(PREDEFINED_VARIABLES)
        self.properties = []
        self.constants = ["t", "nil"]
        self.words = ["to"]
        self.all_names = set()
        self.fresh_counter = 0
        self.crlf = self.random() < 0.1
        self.error_rate = 0.0 if self.random() < 0.55 else self.choice([0.01, 0.03, 0.08])
        self.mixed_case = self.random() < 0.5
        self.odd_bytes = self.random() < 0.1

    # ------------------------------------------------------------ small parts
    def chance(self, p):
        return self.random() < p

    def fresh(self, prefix=""):
        self.fresh_counter += 1
        n = self.randint(1, 3)
        name = prefix + "".join(self.choice(SYLLABLES) for _ in range(n))
        if self.chance(0.3):
            name += str(self.fresh_counter)
        if self.chance(0.1):
            name += self.choice(["-x", "?", "!", "*", "'s", ".2", ";x", "_y", "\xc9t\xe9", "@"])
        if self.odd_bytes and self.chance(0.05):
            name += self.choice(["\x00z", "\x01", "\xff", "\x1b"])
        return name

    def ident(self, name):
        self.all_used.add(name)
        b = name.encode("latin-1")
        if self.mixed_case and self.chance(0.3):
            b = bytes(c - 32 if 97 <= c <= 122 and self.chance(0.5) else c for c in b)
        if len(b) > 1 and self.chance(0.01):
            i = self.randrange(1, len(b))
            b = b[:i] + b"\r" + b[i:]             # a carriage return is dropped anywhere
        return Atom(b)

    def number(self):
        if self.chance(0.6):
            return Atom(self.choice(BOUNDARY_NUMBERS).encode())
        return Atom(str(self.randint(-70000, 70000)).encode())

    def string(self):
        parts = []
        for _ in range(self.randint(0, 6)):
            r = self.random()
            if r < 0.45:
                parts.append(self.choice(["hello", "You see", "a lamp", "World!", "x", "", "(paren)", ";semi"]))
            elif r < 0.6:
                parts.append(self.choice([" ", "  ", "\t", "\n    ", " \n", "\r\n  "]))
            elif r < 0.8:
                parts.append(self.choice(["\\n", "\\t", "\\\"", "\\\\", "\\x", "\\ ", "\\\n"]))
            elif r < 0.9:
                parts.append(self.choice(["\x00", "\xe9t\xe9", "\x7f", "\x01", "\xff"]))
            else:
                parts.append("y" * self.randint(1, 40))
        return Atom(b'"' + "".join(parts).encode("latin-1") + b'"', "string")

    def word(self, new_p=0.5):
        if self.words and not self.chance(new_p):
            return self.choice(self.words)
        w = self.choice([self.fresh(), self.choice(["lantern", "lanterns", "lanter", "box",
                                                   "boxes", "north", "take", "get", "up",
                                                   "the", "a", "in", "on", "and", "it"])])
        self.words.append(w)
        return w

    def pick(self, pool, new_p=0.2, prefix=""):
        if pool and not self.chance(new_p):
            return self.choice(pool)
        name = self.fresh(prefix)
        pool.append(name)
        return name

    def any_name(self):
        pools = [self.objects, self.functions, self.actions, self.variables,
                 self.properties, self.constants]
        pool = self.choice([p for p in pools if p] or [self.objects])
        if pool:
            return self.choice(pool)
        return self.fresh()

    # --------------------------------------------------------- error helpers
    def err(self, scale=1.0):
        return self.chance(self.error_rate * scale)

    # ------------------------------------------------------------ expressions
    def expr(self, depth, ctx):
        if depth <= 0 or self.chance(0.35):
            return self.atom(ctx)
        r = self.random()
        if r < 0.3:
            return self.builtin(depth, ctx)
        if r < 0.8:
            return self.special(depth, ctx)
        if r < 0.9:
            return self.call(depth, ctx)
        return self.send(depth, ctx)

    def atom(self, ctx):
        r = self.random()
        if r < 0.2:
            return self.number()
        if r < 0.28:
            return self.string()
        if r < 0.33:
            return self.ident(self.choice(["t", "nil"]))
        if r < 0.5 and (ctx["args"] or ctx["temps"]):
            return self.ident(self.choice(ctx["args"] + ctx["temps"]))
        if r < 0.6:
            return self.ident(self.choice(self.variables))
        if r < 0.7 and self.objects:
            return self.ident(self.choice(self.objects))
        if r < 0.75:
            return self.ident(self.pick(self.objects, 0.5))
        if r < 0.8 and ctx.get("self"):
            return self.ident("self")
        if r < 0.82:
            return self.ident(self.choice([b for b, _ in BUILTINS] + SPECIALS))
        return self.ident(self.any_name())

    def exprs(self, lo, hi, depth, ctx):
        return [self.expr(depth - 1, ctx) for _ in range(self.randint(lo, hi))]

    def builtin(self, depth, ctx):
        name, n = self.choice(BUILTINS)
        if self.err(3):
            n = max(0, n + self.choice([-1, 1, 2]))
        return [self.ident(name)] + self.exprs(n, n, depth, ctx)

    def special(self, depth, ctx):
        form = self.choice(SPECIALS)
        if form == "send-super" and not ctx.get("self") and self.chance(0.85):
            form = "send"
        head = self.ident(form)
        if form == "cond":
            clauses = []
            for _ in range(self.randint(0, 3)):
                if self.err(2):
                    clauses.append(self.atom(ctx))
                else:
                    clauses.append([self.expr(depth - 1, ctx)] + self.exprs(0, 2, depth, ctx))
            return [head] + clauses
        if form in ("and", "or", "progn"):
            return [head] + self.exprs(0, 3, depth, ctx)
        if form == "if":
            n = 2 if self.chance(0.5) else 3
            if self.err(2):
                n = self.choice([0, 1, 4])
            return [head] + self.exprs(n, n, depth, ctx)
        if form == "while":
            return [head] + self.exprs(1, 3, depth, ctx)
        if form == "setq":
            r = self.random()
            if r < 0.3 and (ctx["args"] or ctx["temps"]):
                target = self.ident(self.choice(ctx["args"] + ctx["temps"]))
            elif r < 0.6:
                target = self.ident(self.choice(self.variables))
            elif r < 0.8:
                target = self.ident(self.pick(self.variables, 0.6))
            elif r < 0.9 or not self.err(5):
                target = self.ident(self.any_name())
            else:
                target = self.choice([self.number(), self.string(), [self.atom(ctx)]])
            n = 1
            if self.err(2):
                n = self.choice([0, 2])
            return [head, target] + self.exprs(n, n, depth, ctx)
        if form == "return":
            n = self.choice([0, 1, 1])
            if self.err(2):
                n = 2
            return [head] + self.exprs(n, n, depth, ctx)
        if form == "send":
            return [head, self.expr(depth - 1, ctx), self.message()] + self.exprs(0, 2, depth, ctx)
        # send-super
        return [head, self.message()] + self.exprs(0, 2, depth, ctx)

    def message(self):
        if self.chance(0.8):
            return self.ident(self.pick(self.properties, 0.3))
        return self.number()

    def call(self, depth, ctx):
        r = self.random()
        if r < 0.6:
            f = self.ident(self.pick(self.functions, 0.3))
        elif r < 0.7:
            f = self.number()
        elif r < 0.8:
            f = self.builtin(depth - 1, ctx)
        elif r < 0.85 and self.err(5):
            return []                        # ()
        else:
            f = self.ident(self.any_name())
        return [f] + self.exprs(0, 3, depth, ctx)

    def send(self, depth, ctx):
        head = self.ident("send-super" if ctx.get("self") and self.chance(0.4) else "send")
        if head.text.lower() == b"send":
            return [head, self.expr(depth - 1, ctx), self.message()] + self.exprs(0, 2, depth, ctx)
        return [head, self.message()] + self.exprs(0, 2, depth, ctx)

    def body(self, ctx, lo=0, hi=4, depth=None):
        if depth is None:
            depth = self.randint(1, 5)
        return [self.expr(depth, ctx) for _ in range(self.randint(lo, hi))]

    # -------------------------------------------------------------- routines
    def routine_head(self, name, ctx, method=False):
        args = []
        for _ in range(self.choice([0, 0, 1, 2, 3])):
            a = self.choice([self.fresh("a"), "x", "y", "self"] if method else [self.fresh("a"), "x", "y"])
            if self.chance(0.05):
                a = self.choice(["t", "nil", "$actor"] + self.objects[:1])
            args.append(a)
        temps = []
        aux = self.chance(0.35)
        if aux:
            temps = [self.choice([self.fresh("v"), "x", "tmp"]) for _ in range(self.randint(0, 3))]
        ctx["args"] = args
        ctx["temps"] = temps
        head = [self.ident(name)] + [self.ident(a) for a in args]
        if self.err(2):
            head.append(self.choice([self.number(), self.string()]))
        if aux:
            head.append(self.ident("&aux"))
            head += [self.ident(t) for t in temps]
        return head

    def function(self):
        r = self.random()
        if r < 0.8:
            name = self.pick(self.functions, 0.7)
        elif r < 0.9:
            name = self.any_name()
        else:
            name = self.fresh()
            self.functions.append(name)
        ctx = {"args": [], "temps": [], "self": False}
        head = self.routine_head(name, ctx)
        if self.err(2):
            head[0] = self.number()
        return [self.ident("define"), head] + self.body(ctx)

    def handler(self):
        ctx = {"args": [], "temps": [], "self": False}
        name = self.choice(["init", "update", "before", "after", "error"])
        return [self.ident(name)] + self.body(ctx)

    # --------------------------------------------------------------- objects
    def object_stmt(self):
        r = self.random()
        if r < 0.65 or not self.class_names:
            kw = "object"
        elif r < 0.97 or not self.err(10):
            kw = self.choice(self.class_names)
        else:
            kw = self.choice(self.objects + ["objects"])
        fresh = False
        if self.chance(0.8):
            name = self.pick(self.objects, 0.25)
            fresh = name not in self.all_used
        else:
            name = self.any_name()
        head = [self.ident(kw), self.ident(name)]
        if self.err(2):
            head[1] = self.choice([self.number(), self.string()])
        clauses = []
        for _ in range(self.randint(0, 5)):
            clauses.append(self.object_clause())
        if fresh and name not in self.class_names and name not in KEYWORDS:
            self.class_names.append(name)
        return head + clauses

    def object_clause(self):
        r = self.random()
        if r < 0.2:
            return [self.ident("noun")] + [self.ident(self.word()) for _ in range(self.randint(0, 3))]
        if r < 0.35:
            return [self.ident("adjective")] + [self.ident(self.word()) for _ in range(self.randint(0, 2))]
        if r < 0.7:
            kw = "property" if self.chance(0.7) else "class-property"
            items = [self.ident(kw)]
            for _ in range(self.randint(0, 3)):
                if self.chance(0.85):
                    items.append(self.ident(self.pick(self.properties, 0.3)))
                else:
                    items.append(self.number())
                items.append(self.constant_operand())
            return items
        if r < 0.97 or not self.err(10):
            ctx = {"args": [], "temps": [], "self": True}
            name = self.pick(self.properties, 0.4)
            head = self.routine_head(name, ctx, method=True)
            ctx["args"] = ctx["args"] + ["self"]
            return [self.ident("method"), head] + self.body(ctx)
        return [self.ident(self.choice(["nouns", "verb", "frob"]))]

    def constant_operand(self):
        r = self.random()
        if r < 0.35:
            return self.number()
        if r < 0.55:
            return self.string()
        if r < 0.95 or not self.err(5):
            return self.ident(self.any_name() if self.chance(0.7) else self.pick(self.objects, 0.5))
        return [self.ident("x")]

    # --------------------------------------------------------------- actions
    def action_stmt(self):
        if self.chance(0.85):
            name = self.pick(self.actions, 0.2)
        else:
            name = self.any_name()
        items = [self.ident("action"), self.ident(name)]
        for _ in range(self.randint(0, 5)):
            items.append(self.action_clause())
        return items

    def mode(self):
        r = self.random()
        if r < 0.25:
            return []
        if r < 0.97 or not self.err(10):
            return [self.ident(self.choice(MODES))]
        return [self.ident(self.choice(["maybe", "requir"]))]

    def action_clause(self):
        r = self.random()
        if r < 0.3:
            phrases = []
            for _ in range(self.randint(0, 3)):
                if self.chance(0.6):
                    phrases.append(self.ident(self.word(0.4)))
                else:
                    words = [self.ident(self.word(0.4)) for _ in range(self.randint(1, 3))]
                    if self.err(3):
                        words[0] = self.choice([self.number(), [self.ident("x")]])
                    phrases.append(words)
            return [self.ident("verb")] + phrases
        if r < 0.45:
            return [self.ident("preposition")] + [self.ident(self.word()) for _ in range(self.randint(0, 2))]
        if r < 0.7:
            kw = self.choice(["actor", "direct-object", "indirect-object"])
            return [self.ident(kw)] + self.mode()
        if r < 0.98 or not self.err(10):
            ctx = {"args": [], "temps": [], "self": False}
            return [self.ident("code")] + self.body(ctx)
        return [self.ident("verbs")]

    # ---------------------------------------------------------- declarations
    def declaration(self):
        r = self.random()
        if r < 0.15:
            kind = self.choice(["adjective", "preposition", "conjunction", "article"])
            return [self.ident(kind)] + [self.ident(self.word()) for _ in range(self.randint(0, 4))]
        if r < 0.25:
            return [self.ident("synonym")] + [self.ident(self.word(0.5)) for _ in range(self.randint(1, 4))]
        if r < 0.45:
            items = [self.ident("define")]
            for _ in range(self.randint(0, 3)):
                name = self.pick(self.constants, 0.8) if self.chance(0.9) else self.any_name()
                items += [self.ident(name), self.constant_operand()]
            return items
        if r < 0.6:
            return [self.ident("variable")] + [self.ident(self.pick(self.variables, 0.8 if self.chance(0.9) else 0.0)) for _ in range(self.randint(0, 3))]
        if r < 0.72:
            return [self.ident("property")] + [self.ident(self.pick(self.properties, 0.7)) for _ in range(self.randint(0, 3))]
        if r < 0.87:
            items = [self.ident("default")]
            for _ in range(self.randint(0, 3)):
                if self.chance(0.97) or not self.err(10):
                    kw = self.choice(["actor", "direct-object", "indirect-object"])
                else:
                    kw = self.choice(["verb", "code"])
                items.append([self.ident(kw)] + self.mode())
            return items
        name = self.choice(["castle", "Castle-Of-Doom-And-Despair", "a", "x" * 18, "x" * 19,
                            "Zork" + str(self.randint(0, 99)), "adventure-name-" + "q" * 40])
        items = [self.ident("adventure"), self.ident(name), self.number()]
        if self.err(3):
            items = self.choice([items[:2], items[:1], [items[0], items[2], items[1]], items + [self.number()]])
        return items

    def statement(self):
        r = self.random()
        if r < 0.25:
            return self.declaration()
        if r < 0.5:
            return self.object_stmt()
        if r < 0.7:
            return self.action_stmt()
        if r < 0.88:
            return self.function()
        return self.handler()

    # ------------------------------------------------------------- rendering
    def flatten(self, tree, out):
        if isinstance(tree, Atom):
            out.append(tree)
            return
        out.append(OPEN)
        for item in tree:
            self.flatten(item, out)
        out.append(CLOSE)

    def separator(self, prev, nxt):
        tight = prev.kind == "open" or nxt.kind == "close"
        r = self.random()
        if tight and r < 0.8:
            return b""
        if r < 0.75:
            return b" "
        if r < 0.85:
            return self.newline() + b"  " * self.randint(0, 3)
        if r < 0.9:
            return b"\t"
        if r < 0.95:
            return b" ; " + self.comment_text() + self.newline() + b" "
        return self.choice([b"  ", b"\x0b", b"\x0c", b" \t ", self.newline() + self.newline()])

    def comment_text(self):
        return self.choice([b"a comment", b"(not code)", b"\"quote", b"\x00zero", b"\xe9", b";;", b""])

    def newline(self):
        return b"\r\n" if self.crlf else b"\n"

    def render(self, tokens):
        out = bytearray()
        prev = None
        for tok in tokens:
            if prev is not None:
                sep = self.separator(prev, tok)
                if sep == b"" and prev.kind in ("atom",) and tok.kind == "atom":
                    sep = b" "
                out += sep
            out += tok.text
            prev = tok
        return bytes(out)

    def mutate(self, tokens):
        for _ in range(self.randint(1, 3)):
            if not tokens:
                break
            i = self.randrange(len(tokens))
            r = self.random()
            if r < 0.3:
                del tokens[i]
            elif r < 0.5:
                tokens.insert(i, self.choice([OPEN, CLOSE]))
            elif r < 0.8:
                tokens.insert(i, self.choice([self.number(), self.string(), self.ident(self.any_name())]))
            else:
                del tokens[i:]
        return tokens

    def program(self, n_statements, allow_adventure=True):
        stmts = []
        if allow_adventure and self.chance(0.8):
            stmts.append(self.declaration_adventure())
        for _ in range(n_statements):
            stmts.append(self.statement())
        if self.chance(0.05):
            self.shuffle(stmts)
        return stmts

    def declaration_adventure(self):
        while True:
            d = self.declaration()
            if d[0].text.lower() == b"adventure":
                return d


def special_program(g):
    """Programs that push one limit or mechanism hard."""
    kind = g.choice(["objects", "actions", "words", "properties", "code", "data",
                     "text", "nesting", "arguments", "include-deep", "long-tokens",
                     "dictionary", "ctrl-z", "many-strings"])
    nl = g.newline()
    out = []
    if kind == "objects":
        n = g.choice([499, 500, 501, 505])
        for i in range(n):
            out.append(b"(object o%d (property p%d %d))" % (i, i % 7, i))
        out.append(b"(init (print-noun fresh-thing) o3)")
    elif kind == "actions":
        n = g.choice([199, 200, 201, 203])
        for i in range(n):
            if i % 3 == 0:
                out.append(b"(action act%d (verb v%d) (code (print %d)))" % (i, i % 50, i))
            else:
                out.append(b"(define (fn%d a) (fn%d a))" % (i, max(0, i - 1)))
        out.append(b"(object last (method (m1 x) x) (method (m2) (send-super m1 1)))")
        out.append(b"(define (extra) 1)")
    elif kind == "words":
        n = g.choice([495, 499, 500, 505])
        words = [b"w%d" % i for i in range(n)]
        for i in range(0, n, 20):
            out.append(b"(adjective " + b" ".join(words[i:i + 20]) + b")")
        out.append(b"(synonym newword a1 a2 a3)")
        out.append(b"(synonym w1 b1 b2)")
        out.append(b"(object x (noun n1 n2) (adjective w3))")
        out.append(b"(action y (verb v1 (v2 v3)) (preposition in))")
    elif kind == "properties":
        n = g.choice([45, 50, 51, 55])
        props = b" ".join(b"p%d %d" % (i, i) for i in range(n))
        out.append(b"(object base (property " + props + b") (class-property k 1) (method (m) 1))")
        out.append(b"(base inst (property q1 1 q2 2 q3 3 q4 4 q5 5 q6 6 p0 9) (class-property k2 3))")
        out.append(b"(inst deeper (method (m3) (send-super m3)) (property 12 1 -5 2 40000 3 40000 4))")
    elif kind == "code":
        n = g.choice([14, 15, 16, 17])
        for i in range(n):
            body = b" ".join(b"(if (< x %d) (cond ((= x 1) 1000) (t (and 1 2 3))) (or 4 5))" % j for j in range(g.randint(17, 22)))
            out.append(b"(define (big%d x) %s)" % (i, body))
        out.append(b"(init (while t (big1 2)) (cond (t 1) (nil 2)))")
        out.append(b"(action late (code (print 1)))")
    elif kind == "data":
        n = g.randint(40, 60)
        per = g.randint(60, 80)
        for i in range(n):
            nouns = b" ".join(b"n%d" % (j % 40) for j in range(per))
            out.append(b"(object d%d (noun %s) (adjective big small))" % (i, nouns))
        out.append(b"(adjective " + b" ".join(b"extra%d" % i for i in range(g.randint(0, 300))) + b")")
    elif kind == "text":
        big = b"x" * g.choice([262000, 262143, 262144, 280000])
        out.append(b'(define big "' + big + b'" small "s" other "' + b"y" * 100 + b'")')
        out.append(b'(init (print big) (print "after") (print small))')
    elif kind == "nesting":
        n = g.choice([998, 999, 1000, 1001, 1005])
        out.append(b"(init " + b"(not " * n + b"1" + b")" * n + b")")
        out.append(b"(define (f) " + b"(progn " * (n // 2) + b"2" + b")" * (n // 2) + b")")
    elif kind == "arguments":
        n = g.choice([254, 255, 256, 257, 260])
        args = b" ".join(b"a%d" % i for i in range(n))
        out.append(b"(define (many " + args + b" &aux " + args.replace(b"a", b"t") + b") a0 t0 a%d (setq a0 1) (setq t0 2))" % (n - 1))
        out.append(b"(init (many " + b" ".join(b"%d" % (i % 70) for i in range(n)) + b"))")
        out.append(b"(init (send o m " + b" 1" * (n - 2) + b"))")
        out.append(b"(object o (method (m " + args + b") (send-super m)))")
    elif kind == "include-deep":
        return None
    elif kind == "long-tokens":
        out.append(b"(define " + b"k" * g.choice([49, 50, 51, 60]) + b" 1)")
        out.append(b"(define z " + b"1" * g.choice([50, 51, 60]) + b")")
        out.append(b"(init (print " + b"q" * 55 + b") " + b"7" * 49 + b"9" * 3 + b")")
        out.append(b"(object " + b"LongName" * 8 + b" (noun " + b"w" * 70 + b"))")
        out.append(b"(init (progn " + b" ".join([b"1"] * 120) + b"))   ; " + b"c" * 300)
    elif kind == "dictionary":
        words = [g.fresh().encode() for _ in range(g.randint(20, 120))]
        for i in range(0, len(words), 7):
            out.append(b"(" + g.choice([b"adjective", b"article", b"conjunction", b"preposition"]) + b" " + b" ".join(words[i:i + 7]) + b")")
        out.append(b"(action a (verb (" + b" ".join(g.sample(words, min(5, len(words)))) + b" unknownword)))")
        out.append(b"(synonym " + b" ".join(g.sample(words, min(4, len(words)))) + b" brandnew brandnew2)")
        out.append(b"(synonym fresh1 fresh2)")
    elif kind == "ctrl-z":
        out.append(b"(adventure zed 1)")
        out.append(b"(init (print \"before\"))")
        out.append(b"(init (print 1)) \x1a (init (print 2))")
        out.append(b"(object after-z)")
    elif kind == "many-strings":
        for i in range(g.randint(100, 400)):
            out.append(b'(define s%d "%s")' % (i, b"m" * g.randint(0, 40)))
    return nl.join(out) + nl


def token_soup(g):
    """Keywords, names and literals in random order with random parentheses:
    every error path of every statement and form."""
    words = (list(KEYWORDS) + [b for b, _ in BUILTINS] + SPECIALS +
             ["noun", "adjective", "property", "class-property", "method", "verb", "code",
              "actor", "direct-object", "indirect-object", "required", "forbidden",
              "optional", "&aux", "self", "t", "nil", "x", "y", "lamp", "box"])
    tokens = []
    depth = 0
    for _ in range(g.randint(5, 300)):
        r = g.random()
        if r < 0.25:
            tokens.append(OPEN)
            depth += 1
            if g.chance(0.7):
                tokens.append(g.ident(g.choice(words)))
        elif r < 0.45 and depth > 0:
            tokens.append(CLOSE)
            depth -= 1
        elif r < 0.75:
            tokens.append(g.ident(g.choice(words)))
        elif r < 0.87:
            tokens.append(g.number())
        elif r < 0.95:
            tokens.append(g.string())
        else:
            tokens.append(g.ident(g.fresh()))
    if g.chance(0.7):
        tokens += [CLOSE] * depth
    return render_program(g, tokens)


def generate(seed):
    g = Gen(seed)
    base = "game"
    files = {}
    argv = [base]
    r = g.random()
    if r < 0.05:
        argv = [base, "out"]
    elif r < 0.07:
        argv = [base, "out", "extra"]
    elif r < 0.075:
        argv = []
    elif r < 0.08:
        argv = ["missing"]

    special = None
    if g.chance(0.08):
        special = special_program(g)
    elif g.chance(0.06):
        special = token_soup(g)
    if special is not None:
        main = special
    else:
        stmts = g.program(g.randint(3, 40))
        tokens = []
        for s in stmts:
            g.flatten(s, tokens)
        if g.error_rate and g.chance(0.5):
            tokens = g.mutate(tokens)
        main = render_program(g, tokens)

    # include files
    if g.chance(0.15) or (special is None and g.chance(0.02)):
        main = add_includes(g, main, files)

    if g.chance(0.03):
        main = main.replace(b" ", b" \x1a ", 1) if g.chance(0.3) else main + b"\x1a(init (print 9))"
    if g.chance(0.1):
        main = main.rstrip(b"\r\n")                     # last line without a newline
    if g.chance(0.03):
        main = main[:g.randrange(len(main) + 1)]        # end of input anywhere
    files[base + ".mlx"] = main
    return files, argv


def render_program(g, tokens):
    """Statements start on fresh lines most of the time."""
    out = bytearray()
    prev = None
    depth = 0
    g.line_starts = []           # offsets of statements that begin a line
    for tok in tokens:
        if prev is not None:
            if depth == 0 and tok.kind == "open" and g.chance(0.9):
                sep = g.newline() * g.choice([1, 1, 2])
                if g.chance(0.1):
                    sep += b"; " + g.comment_text() + g.newline()
                g.line_starts.append(len(out) + len(sep))
            else:
                sep = g.separator(prev, tok)
                if sep == b"" and prev.kind == "atom" and tok.kind == "atom":
                    sep = b" "
            out += sep
        out += tok.text
        if tok.kind == "open":
            depth += 1
        elif tok.kind == "close":
            depth = max(0, depth - 1)
        prev = tok
    out += g.newline()
    return bytes(out)


def add_includes(g, main, files):
    nl = g.newline()
    lines = main.split(b"\n")
    kind = g.choice(["plain", "plain", "nested", "missing", "deep", "joined", "empty", "odd-name"])
    sub = Gen(g.seed_value * 7919 + 1)
    sub.objects, sub.functions, sub.properties = g.objects, g.functions, g.properties
    inc_body = render_program(sub, flat(sub, sub.program(sub.randint(1, 8), False)))
    name = "inc.mlx"
    if kind == "plain":
        files[name] = inc_body
    elif kind == "nested":
        files[name] = b"(variable inner-var)" + nl + b"@inner.mlx" + nl + inc_body
        files["inner.mlx"] = b"(property from-inner)" + nl + b"(init (print \"inner\"))" + nl
    elif kind == "missing":
        name = "nothere.mlx"
    elif kind == "deep":
        name = "self.mlx"
        files[name] = b"(variable v)" + nl + b"@self.mlx" + nl
    elif kind == "joined":
        files[name] = inc_body.rstrip(b"\r\n") + b" (variable joined) (init joined 1)"
    elif kind == "empty":
        files[name] = b""
    else:
        name = "my inc.mlx"
        files[name] = inc_body + b"\x1a(garbage"
    directive = b"@" + name.encode() + nl
    starts = [0] + getattr(g, "line_starts", [])
    if kind in ("plain", "empty") and g.chance(0.15):
        # a directive line inside a string literal still splices the file in
        return main + b'(define spliced "before' + nl + directive + b'after")' + nl
    if g.chance(0.9):
        picks = [g.choice(starts)]
        if kind == "plain" and g.chance(0.3):
            picks.append(g.choice(starts))
        for pos in sorted(picks, reverse=True):
            main = main[:pos] + directive + main[pos:]
        return main
    lines.insert(g.randint(0, len(lines)), directive.rstrip(b"\n"))
    return b"\n".join(lines)


def flat(g, stmts):
    tokens = []
    for s in stmts:
        g.flatten(s, tokens)
    return tokens


def main(argv):
    seed = int(argv[1]) if len(argv) > 1 else 1
    files, args = generate(seed)
    if len(argv) > 2:
        os.makedirs(argv[2], exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(argv[2], name), "wb") as f:
                f.write(data)
        print(" ".join(args))
    else:
        sys.stdout.buffer.write(files.get("game.mlx", b""))
        sys.stderr.write("argv: %r, files: %r\n" % (args, sorted(files)))


if __name__ == "__main__":
    main(sys.argv)


# ---------------------------------------------------------------------------
# Hand-written cases for the corners that random programs reach too rarely.

def _nest(n, open_form=b"(not ", leaf=b"1"):
    return open_form * n + leaf + b")" * n


def directed_cases():
    """List of (label, files, argv)."""
    cases = []

    def add(label, main, extra=None, argv=None):
        files = {"game.mlx": main}
        files.update(extra or {})
        cases.append((label, files, argv or ["game"]))

    inc = b"(variable from-inc)\n(init (print \"inc\"))\n"
    add("include plain", b"(adventure a 1)\n@inc.mlx\n(object o)\n", {"inc.mlx": inc})
    add("include joined", b"(adventure a 1)\n@inc.mlx\n(object o) )\n", {"inc.mlx": b"(variable v) (init ("})
    add("include joined error", b"@inc.mlx\n  bad)\n", {"inc.mlx": b"(define x"})
    add("include last line", b"(adventure a 1)\n@inc.mlx", {"inc.mlx": inc})
    add("include last line no nl in inc", b"(adventure a 1)\n@inc.mlx", {"inc.mlx": b"(init 1"})
    add("include trailing blank", b"@inc.mlx \n", {"inc.mlx ": inc})
    add("include missing", b"(adventure a 1)\n(init \"xx\")\n@nope.mlx\n(object o)\n")
    add("include empty name", b"(adventure a 1)\n@\n")
    add("include empty", b"(adventure a 1)\n@inc.mlx\n(object o\n", {"inc.mlx": b""})
    add("include crlf", b"(adventure a 1)\r\n@inc.mlx\r\n(object o)\r\n", {"inc.mlx": inc.replace(b"\n", b"\r\n")})
    add("include ctrl-z directive", b"(adventure a 1)\n@inc.mlx\x1a(object o)\n", {"inc.mlx": inc})
    add("include ctrl-z in include", b"(adventure a 1)\n@inc.mlx\n(object o)\n", {"inc.mlx": b"(init 1)\x1a(init 2)\n"})
    add("include ctrl-z ends nested directive", b"@inc.mlx\n(object o)\n(init 5)\n",
        {"inc.mlx": b"(init 1)\n@inner.mlx\x1a(garbage\n", "inner.mlx": b"(init 2)\n"})
    add("include in string", b"(define s \"one\n@inc.mlx\ntwo\")\n(init s)\n", {"inc.mlx": b"in  side\n"})
    add("include at eof error", b"(init\n@inc.mlx\n", {"inc.mlx": b"(print 1)\n"})
    add("include line numbers", b"(adventure a 1)\n\n@inc.mlx\n\n(init (x))) \n", {"inc.mlx": b"\n\n(init (y)))\n"})
    for depth in (15, 16, 17):
        extra = {}
        for i in range(depth):
            nxt = b"@i%d.mlx\n" % (i + 1) if i + 1 < depth else b""
            extra["i%d.mlx" % i] = b"(variable v%d)\n" % i + nxt + b"(init %d)\n" % i
        add("include depth %d" % depth, b"(adventure a 1)\n@i0.mlx\n(init 99)\n", extra)
    add("include self", b"(adventure a 1)\n(init 1)\n@game.mlx\n")
    add("include missing nested", b"@inc.mlx\n", {"inc.mlx": b"(init 1)\n@nope\n"})
    add("include missing inside deep", b"@inc.mlx\n", {"inc.mlx": b"@" + b"x" * 300 + b"\n"})

    # the output buffer and fatal errors
    big = b'(define s1 "' + b"a" * 9000 + b'")\n'
    add("flushed then include fails", big + b"@nope\n")
    add("flushed then data full", big + b"(object o (noun " + b" ".join(b"n" for _ in range(4200)) + b"))\n")
    add("text exactly 8192", b'(define s1 "' + b"a" * (8192 - 512 - 1) + b'")\n@nope\n')
    add("text 8191", b'(define s1 "' + b"a" * (8192 - 512 - 2) + b'")\n@nope\n')
    add("deep nesting after text", big + b"(init " + _nest(1001) + b")\n")
    add("too much text", b'(define a "' + b"x" * (65535 * 4 - 1) + b'" b "yy" c "' + b"z" * 8 + b'")\n(init a b c)\n(adventure a 1)\n')
    add("too much text just", b'(define a "' + b"x" * (65536 * 4 - 1) + b'" b "y")\n(init (print a) (print b))\n')
    add("too much text two", b'(define a "' + b"x" * (65536 * 4 - 1) + b'" b "y")\n(define c "' + b"x" * (65536 * 4) + b'")\n')
    add("long string", b'(define a "' + b"q" * 40000 + b'")\n(init a)\n')

    # nesting limits
    for n in (999, 1000, 1001):
        add("nest not %d" % n, b"(init " + _nest(n) + b")\n")
        add("nest call %d" % n, b"(init " + _nest(n, b"(f ", b"") + b")\n")
        add("nest progn %d" % n, b"(define (f) " + _nest(n, b"(progn ", b"") + b")\n")
        add("nest cond %d" % n, b"(init " + _nest(n // 2, b"(cond (", b"1") + b")" * (n // 2) + b")\n")
    add("nest and eof", b"(init " + b"(and " * 1200)

    # tokens
    add("token 50", b"(define " + b"a" * 50 + b" " + b"1" * 50 + b")\n(init " + b"a" * 50 + b")\n")
    add("token 51", b"(define " + b"a" * 51 + b" " + b"1" * 51 + b")\n(init " + b"a" * 50 + b")\n")
    add("token long eof", b"(define x " + b"b" * 70)
    add("token long paren", b"(init (" + b"c" * 60 + b"))\n")
    add("token long string follows", b"(init " + b"d" * 60 + b"\"str\")\n")
    add("number forms", b"(init 42 +42 -0 007 + - --5 +-5 1.5 4a 65535 65536 -32768 40000 -65536 99999999999999999999)\n")
    add("string escapes", b'(init (print "a\\nb\\tc\\"d\\\\e\\qf\\ g") (print "  Hello,   world  ") (print "x\\\n   y"))\n')
    add("string eof", b'(init (print "never closed\n  more')
    add("comment eof", b"(init 1) ; trailing comment no newline")
    add("zero bytes", b"(init (print \"a\x00b\")) ; c\x00d\n(define z\x00q 5)\n(init z\x00q zzz\x00)\n(object \x00o)\n")
    add("high bytes", b"(object \xc9T\xe9 (noun \xc9T\xe9 \xff\xfe) (property \xe0 1))\n(init \xc9t\xe9 \xff)\n")
    add("cr inside", b"(ini\rt (pri\rnt 1\r2))\r\n(adven\rture a 1)")
    add("tabs caret", b"\t(init\t(x\t\t))) )\n")
    add("long line", b"(init " + b" ".join([b"1"] * 150) + b") ; " + b"x" * 300 + b"\n(init bad)))\n")
    add("mixed case keywords", b"(DEFINE X 1) (Object Lamp (NOUN Lamp)) (ACTION Take (VERB Take)) (INIT (PRINT X))")

    # statement level
    add("stray close", b"(adventure a 1)\n(init 1))\n(init 2)\n")
    add("stray atom", b"(adventure a 1)\nfoo (init 2)\n")
    add("nothing read after the end", b"(adventure a 1)\n(init 1)) \"never stored\"\n@nope\n")
    add("end token is a string", b"(adventure a 1)\n\"stored\" (init 1)\n")
    add("self index 256", b"(object o (method (m " + b" ".join(b"a%d" % i for i in range(255)) + b") self (send-super m) (setq self 1)))\n")
    add("number keyword", b"(5 x)\n")
    add("string keyword", b"(\"s\" x)\n")
    add("open eof", b"(")
    add("open open", b"((init 1))\n")
    add("unknown stmt then open", b"(frob (init 1))\n")
    add("object keyword", b"(object init)\n(init 1)\n(object 5)\n(5 child)\n(object \"s\")\n({string} c2)\n")
    add("class undefined", b"(init lamp)\n(lamp child (property p 1))\n(object lamp (property q 2))\n(lamp c2)\n")
    add("class props", b"(object container (property capacity 3 open t) (class-property kind 7) (method (m) 1))\n"
        b"(container box (noun box) (property capacity 10))\n(box sub (class-property capacity 4 kind 8))\n")
    add("property replace", b"(object o (property a 1) (class-property a 2 b 3) (property b 4 b 5) (property 12 1 12 2 -1 3 40000 4 40000 5 32768 6 0 7))\n(o p)\n")
    add("fifty properties", b"(object o (property " + b" ".join(b"p%d %d" % (i, i) for i in range(52)) + b") (method (m) 1))\n(o c (property p0 1 x 2))\n")
    add("fifty inherited", b"(object o (property " + b" ".join(b"p%d %d" % (i, i) for i in range(50)) + b"))\n(o c (property new 1) (method (m) 2))\n")
    add("object twice", b"(object o (property a 1))\n(object o (property b 2))\n(o c)\n")
    add("not an object", b"(define k 5)\n(object k (noun kk) (property a 1))\n(init k)\n(variable vv)\n(object vv (method (m) (send-super m)))\n")
    add("object limit", b"".join(b"(object o%d)\n" % i for i in range(501)) + b"(object late (noun late) (method (m) 1))\n(init newobj o499)\n")
    add("unknown clauses", b"(object o (frob))\n(action a (frob))\n(default (frob))\n(init 1)\n")
    add("object name missing", b"(object (noun x))\n(object)\n")

    # actions
    add("action phrases", b"(action take (verb take get (pick up)) (direct-object))\n(action put (verb (put on) (put)) (preposition in on) (indirect-object optional) (actor forbidden))\n")
    add("action errors", b"(action a (verb (5 x) (\"s\") ()) (actor maybe) (direct-object 5) (preposition 7))\n(init 1)\n")
    add("action defaults", b"(default (actor required) (actor optional))\n(action a1)\n(default (direct-object) (indirect-object optional) (actor forbidden))\n(action a2 (actor optional) (direct-object forbidden))\n(default (verb required))\n(action a3)\n")
    add("default modes", b"(default (actor bogus) (direct-object required optional) (indirect-object \"s\"))\n(action a)\n")
    add("action twice", b"(action a (code 1))\n(action a (code 2) (code 3))\n")
    add("action used before", b"(init take)\n(action take (verb take))\n(define (take) 1)\n")
    add("action limit", b"".join(b"(define (f%d) %d)\n" % (i, i) for i in range(199)) +
        b"(object o (method (m1) 1) (method (m2) 2) (method (m3) (send-super m1)))\n(action a (code 1))\n(define (g) 1)\n(o c)\n")
    add("action name missing", b"(action (verb x))\n(action)\n")

    # words
    add("words", b"(adjective the)\n(article the)\n(preposition to)\n(synonym take get grab)\n(adjective grab)\n(action t1 (verb get))\n(object lantern (noun lanterns lantern lanter))\n")
    add("word limit", b"".join(b"(adjective w%d)\n" % i for i in range(499)) +
        b"(synonym new1 s1 s2)\n(synonym new2 s3 s4)\n(noun x)\n(object o (noun new3 w1) (adjective new4))\n(action a (verb new5 (w2 new6)) (preposition new7))\n(synonym w5 s5)\n")
    add("synonym unknown types", b"(synonym aa bb cc)\n(synonym dd)\n(synonym)\n(action a (verb (x yy zz)))\n")
    add("synonym errors", b"(synonym 5 a b)\n(synonym \"s\" c)\n")
    add("word list errors", b"(adjective a 5 b)\n(init 1)\n")
    words = [b"m", b"d", b"x", b"a", b"f", b"e", b"z", b"b", b"c", b"y", b"abcdefgh", b"abcdefxx", b"ab", b"abcdef"]
    add("dictionary order", b"(adjective " + b" ".join(words) + b")\n(synonym m mm mmm)\n")

    # globals
    add("globals", b"(variable score t)\n(variable score)\n(property p p)\n(property score)\n(define weight 10 limit weight)\n"
        b"(define lamp-weight lamp)\n(object lamp)\n(define x x)\n(define)\n(variable)\n(define y (5))\n(init score limit)\n")
    add("define errors", b"(define a 1 b)\n(define c \"s\" d 5 e)\n(define 5)\n")
    add("adventure forms", b"(adventure castle-of-doom-and-despair 3)\n(adventure SHORT -5)\n")
    add("adventure errors 1", b"(adventure 5 5)\n")
    add("adventure errors 2", b"(adventure x)\n(init 1)\n")
    add("adventure errors 3", b"(adventure x \"v\")\n")
    add("adventure twice", b"(adventure " + b"n" * 18 + b" 1)(adventure " + b"m" * 20 + b" 2)")

    # code generation
    add("expressions", b"(variable " + b" ".join(b"v%d" % i for i in range(300)) + b")\n"
        b"(init v1 v25 v26 v249 v250 v251 v294 (setq v25 1) (setq v26 2) (setq v250 3) (setq v294 4) (setq newv 5))\n")
    add("literals", b"(init 63 64 255 256 0 -1 -63 -64 -255 -256 -32768 32767 40000 -3 1000)\n")
    add("shapes", b"(init (while t) (cond (t 1)) (5) (and) (or) (cond) (progn) (return) (if 1 2) (if 1 2 3)"
        b" (cond (1 2 3) (4) (5 6)) (and 1 2 3) (or 1 2 3) (while 1 2 3) ((getp 1 2) 3) (send 1 2) (send 1 2 3 4))\n")
    add("form errors", b"(init (if) (if 1) (if 1 2 3 4) (return 1 2) (setq) (setq 5 6) (setq x) (cond 5 (1)) (not) (not 1 2) (+ 1) () (terpri 1))\n")
    add("form eof cond", b"(init (cond (1 2")
    add("form eof if", b"(init (if 1")
    add("form eof send", b"(init (send o m 1")
    add("form eof setq", b"(init (setq")
    add("form eof return", b"(init (return")
    add("form eof builtin", b"(init (setp 1")
    add("form eof call", b"(init (f 1 (g")
    add("form eof while", b"(init (while")
    add("form eof define", b"(define (f a &aux b")
    add("form eof define2", b"(define (f a")
    add("form eof method", b"(object o (method (m")
    add("form eof object", b"(object o (property a")
    add("form eof action", b"(action a (verb (x")
    add("form eof default", b"(default (actor")
    add("builtin names", b"(define (print x) x)\n(init print (print 1) not cond (cond) send-super)\n")
    add("setq kinds", b"(define k 5)\n(property p)\n(object o)\n(init (setq t 1) (setq nil 2) (setq k 3) (setq p 4) (setq o 5) (setq x x))\n(define (f) 1)\n(init (setq f 6))\n(define neg -7)\n(init (setq neg 8))\n")
    add("args temps", b"(define (f a b c) c b a)\n(define (g a a) a)\n(define (h a &aux) a)\n(define (i a &aux x y) (setq y a) x y a (setq a 1) (setq x 2))\n"
        b"(define (j t nil &aux t) t nil (setq t 1) (setq nil 2))\n(define (k 5 \"s\" (x) &aux 6) 1)\n(define (l &aux a &aux b) a b)\n")
    add("methods", b"(object o (method (m x) x self (send-super m x)) (method (n self) self (send-super n)) (method (p &aux q) q (send-super p 1 2)))\n"
        b"(define (f self) (send-super m))\n(init (send-super m))\n(action a (code (send-super m 1)))\n(o c (method (m) (send-super m)))\n")
    add("method errors", b"(object o (method m x) (method (5) 1) (method) (method ()))\n")
    add("method not a property", b"(define k 1)\n(object o (method (k) 1) (property k 2))\n")
    add("many arguments", b"(define (f " + b" ".join(b"a%d" % i for i in range(258)) + b" &aux " + b" ".join(b"t%d" % i for i in range(258)) + b") a0 a1 a2 t0 t1 t2 (setq a0 1) (setq t0 1))\n"
        b"(init (f " + b" 1" * 256 + b") (send o m" + b" 1" * 254 + b") (g" + b" 2" * 255 + b"))\n"
        b"(object o (method (m " + b" ".join(b"a%d" % i for i in range(254)) + b") (send-super m)))\n")
    add("handlers", b"(init 1)\n(init 2)\n(update 3)\n(before)\n(after (print \"a\"))\n(error 5)\n")
    add("undefined objects", b"(init foo bar (baz))\n(object bar)\n")

    # code space
    fill = b"(define (f%d) " + b"1000 " * 1000 + b")\n"
    add("code overflow", b"".join(fill % i for i in range(6)) + b"(init (cond (1 2) (3 4)) (while 1 2) (and 1 2))\n(define (g) 1)\n(action a (code 5))\n")
    for extra in range(0, 12):
        # land the code size near 16384 precisely
        body = b"1000 " * 5459 + b"1 " * extra
        add("code edge %d" % extra, b"(define (f) " + body + b")\n(init (if 1 2 3))\n(init 7)\n")
    # data space edges
    for n in (4089, 4090, 4091, 4094):
        # with "qqq" the dictionary brings 4090 nouns to exactly 16384 bytes
        add("data edge %d" % n, b"(object o (noun " + b" ".join([b"n"] * n) + b"))\n(adjective qqq)\n")
    add("dictionary overflows", b"(object o (noun " + b" ".join([b"n"] * 4080) + b"))\n(adjective " + b" ".join(b"w%d" % i for i in range(30)) + b")\n")

    # command line
    add("argv out", b"(init 1)\n", argv=["game", "out"])
    add("argv extra", b"(init 1)\n", argv=["game", "out", "more"])
    add("argv none", b"(init 1)\n", argv=[])
    add("argv missing", b"(init 1)\n", argv=["nothing"])
    add("argv long base", b"(init 1)\n", {"averyveryverylongbasename.mlx": b"(init 2)\n"}, argv=["averyveryverylongbasename"])
    add("argv extension", b"(init 1)\n", {"game.mlx.mlx": b"(init 3)\n"}, argv=["game.mlx"])
    return cases


def sweep_variants(seed, limit=400):
    """Variants of one generated program: cut after each token, each token
    dropped, and a stray token put in front of each token."""
    g = Gen(seed)
    g.error_rate = 0.0
    stmts = g.program(g.randint(3, 10))
    tokens = flat(g, stmts)
    out = []
    n = len(tokens)
    step = max(1, n // limit)
    for i in range(0, n, step):
        out.append(("cut %d" % i, tokens[:i]))
        out.append(("drop %d" % i, tokens[:i] + tokens[i + 1:]))
        stray = [OPEN, CLOSE, Atom(b"7"), Atom(b'"s"', "string"), Atom(b"zz")][i % 5]
        out.append(("stray %d" % i, tokens[:i] + [stray] + tokens[i:]))
    result = []
    for label, toks in out:
        r = Gen(seed)
        result.append((label, {"game.mlx": render_program(r, toks)}, ["game"]))
    return result
