#!/usr/bin/env python3
"""Writes the benchmark sources for morlixc.

  generate.py OUTDIR [--scales 10,100,1000] [--series NAME,...] [--no-largest]

Two kinds of source:

- largest: the largest game the data file format allows. 500 objects with
  nouns, adjectives and up to 50 properties; 200 action numbers shared by
  actions, functions and methods; the data space and the code space filled to
  within a few bytes; the text area filled to its last unit (65535). The
  generator keeps its own account of every byte the compiler will allocate,
  emit and write, and states the statistics the compilation must print; the
  runner checks them.

- scaling series, each at 10x, 100x and 1000x a base size: many constants,
  many variables, many strings, many comment lines, whitespace-heavy lines,
  one long valid expression, many lines in an include file, many include
  directives.

Beside the sources it writes manifest.json: per source the series, the scale,
the base name to pass to morlixc, the files whose bytes the compiler reads
(in reading order, for the `cat` floor), the number of symbols, and the
statistics it must print. Only the Python standard library is used, and the
output depends on nothing but the arguments.
"""

import argparse
import json
import os
import random
import sys

BLOCK = 512
TEXT_UNIT = 4
MAX_TEXT_UNITS = 65535
SPACE = 16384  # data space and code space alike

# ---------------------------------------------------------------------------
# Text


WORDS = (
    "the old lamp burns low and the wind moves across the stones while far "
    "below a grey sea turns against the rocks you hear a bell somewhere in "
    "the fog a door stands open to the north and a narrow stair climbs into "
    "darkness dust lies thick on every shelf and the air smells of salt tar "
    "and candle smoke someone has been here before you left a map a key and "
    "a half written letter that speaks of a ship lost in the winter storm"
).split()


def sentence(rng, length):
    """About `length` bytes of plain words: no escapes, no runs of blanks."""
    out = []
    size = -1
    while size < length:
        w = rng.choice(WORDS)
        out.append(w)
        size += len(w) + 1
    text = " ".join(out)
    return text[0].upper() + text[1:] + "."


def units_of(text):
    """Text units a string takes: its bytes, then 1..4 zeros to a unit."""
    return len(text) // TEXT_UNIT + 1


def text_of_units(rng, units):
    """A sentence that takes exactly `units` text units."""
    assert units >= 1
    target = units * TEXT_UNIT - 1  # the longest length with that many units
    if target == 3:
        return "Ok."
    text = sentence(rng, max(1, target - 8))
    while len(text) > target:
        text = text[: target - 1].rstrip() + "."
    if len(text) < target:
        text = text[:-1] + "x" * (target - len(text)) + "."
    assert units_of(text) == units and "  " not in text
    return text


# ---------------------------------------------------------------------------
# A model of the code generator, for the subset of the language the largest
# game uses: every expression carries its source text and its code size.


def int16(v):
    return ((v + 32768) % 65536) - 32768


def literal_size(v):
    v = int16(v)
    if -63 <= v <= 63:
        return 1
    if -255 <= v <= 255:
        return 2
    return 3


def variable_size(n):
    return 1 if n < 32 else 2 if n <= 255 else 3


BUILTIN_ARITY = {
    "not": 1, "+": 2, "-": 2, "*": 2, "/": 2, "%": 2, "&": 2, "|": 2, "~": 1,
    "<": 2, "=": 2, ">": 2, "getp": 2, "setp": 3, "class": 1, "match": 2,
    "print": 1, "print-number": 1, "print-noun": 1, "terpri": 0, "finish": 0,
    "chain": 0, "abort": 0, "exit": 0, "save": 0, "restore": 0, "restart": 0,
    "yes-or-no": 0, "rand": 1, "randomize": 0, "vowel": 1,
}


class X:
    """An expression: source text and the bytes of code it compiles to."""

    def __init__(self, text, size):
        self.text = text
        self.size = size


class Game:
    """The compile-time state that sizes depend on, kept as morlixc keeps it."""

    def __init__(self):
        self.out = []
        self.text_units = 0
        self.data = 1
        self.code = 1
        self.symbols = {"t": ("constant", -1), "nil": ("constant", 0)}
        self.counts = {"object": 0, "action": 0, "variable": 0, "property": 0}
        for v in ("$actor", "$action", "$dobject", "$ndobjects", "$iobject", "$ocount"):
            self.new_symbol(v, "variable")
        self.word_numbers = 1
        self.spellings = {"to"}
        self.arguments = []
        self.temporaries = []
        self.current_object = 0
        self.object_records = set()

    def emit(self, line):
        self.out.append(line)

    # symbols
    def new_symbol(self, name, kind, value=None):
        assert name not in self.symbols, name
        if value is None:
            self.counts[kind] += 1
            value = self.counts[kind]
        self.symbols[name] = (kind, value)
        return value

    def value(self, name):
        return self.symbols[name][1]

    # vocabulary
    def word(self, spelling):
        key = spelling[:6]
        assert key not in self.spellings, spelling
        self.spellings.add(key)
        self.word_numbers += 1

    def synonym(self, spelling):
        key = spelling[:6]
        assert key not in self.spellings
        self.spellings.add(key)

    def dictionary_bytes(self):
        return sum(3 + len(k) for k in self.spellings)

    # strings
    def string(self, text):
        assert '"' not in text and "\\" not in text and "  " not in text
        value = self.text_units
        self.text_units += units_of(text)
        return value, '"' + text + '"'

    # expressions
    def num(self, n):
        return X(str(n), literal_size(n))

    def s(self, text):
        value, quoted = self.string(text)
        return X(quoted, literal_size(value))

    def id(self, name):
        if name in ("t", "nil"):
            return X(name, 1)
        if name in self.arguments or name in self.temporaries:
            return X(name, 2)
        kind, value = self.symbols[name]  # only names already known
        if kind == "variable":
            return X(name, variable_size(value))
        return X(name, literal_size(value))

    def bi(self, name, *ops):
        assert BUILTIN_ARITY[name] == len(ops), name
        size = sum(o.size for o in ops) + max(0, len(ops) - 1) + 1
        return X("(" + " ".join([name] + [o.text for o in ops]) + ")", size)

    def call(self, fn, *args):
        size = self.id(fn).size + sum(1 + a.size for a in args) + 2
        return X("(" + " ".join([fn] + [a.text for a in args]) + ")", size)

    def setq(self, name, v):
        if name in self.arguments or name in self.temporaries:
            store = 2
        else:
            store = variable_size(self.value(name))
        return X("(setq %s %s)" % (name, v.text), v.size + store)

    def if_(self, c, a, b=None):
        if b is None:
            return X("(if %s %s)" % (c.text, a.text), c.size + 3 + a.size)
        return X("(if %s %s %s)" % (c.text, a.text, b.text), c.size + 3 + a.size + 3 + b.size)

    def cond(self, *clauses):
        if not clauses:
            return X("(cond)", 1)
        size = 0
        texts = []
        for clause in clauses:
            size += clause[0].size + 3 + sum(e.size for e in clause[1:]) + 3
            texts.append("(" + " ".join(e.text for e in clause) + ")")
        return X("(cond " + " ".join(texts) + ")", size)

    def and_or(self, name, *ops):
        size = sum(o.size + 3 for o in ops) if ops else 1
        return X("(" + " ".join([name] + [o.text for o in ops]) + ")", size)

    def while_(self, c, *body):
        size = c.size + 3 + sum(e.size for e in body) + 3
        return X("(while " + " ".join([c.text] + [e.text for e in body]) + ")", size)

    def progn(self, *body):
        size = sum(e.size for e in body) if body else 1
        return X("(progn " + " ".join(e.text for e in body) + ")", size)

    def ret(self, v=None):
        if v is None:
            return X("(return)", 2)
        return X("(return %s)" % v.text, v.size + 1)

    def send(self, o, m, *args):
        size = 2 + o.size + 1 + m.size + sum(1 + a.size for a in args) + 2
        return X("(send " + " ".join([o.text, m.text] + [a.text for a in args]) + ")", size)

    def send_super(self, m, *args):
        size = literal_size(self.current_object) + 1 + 2 + 1 + m.size
        size += sum(1 + a.size for a in args) + 2
        return X("(send-super " + " ".join([m.text] + [a.text for a in args]) + ")", size)

    def body_size(self, body):
        return 1 + sum(e.size for e in body) + 1

    def routine_head(self, name, args, temps):
        head = [name] + list(args)
        if temps:
            head += ["&aux"] + list(temps)
        return "(" + " ".join(head) + ")"


def write_file(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


# ---------------------------------------------------------------------------
# The largest game


def short_words(count, rng, avoid):
    """`count` distinct three-letter words (consonant, vowel, consonant)."""
    consonants = "bdfgklmnprstvz"
    words = [a + v + b for a in consonants for v in "aeiou" for b in consonants]
    words = [w for w in words if w not in avoid]
    rng.shuffle(words)
    assert len(words) >= count
    return words[:count]


def largest_game(outdir):
    rng = random.Random(8)
    g = Game()
    code_target = SPACE - 4  # code_size at the end
    data_target = SPACE - 4  # data_size at the end, dictionary included

    # 34 functions (the last one sized to fill the code space), 40 methods
    # and 126 actions: 200 action numbers.
    n_functions, n_methods, n_actions = 34, 40, 126
    n_objects = 500

    # ---- vocabulary: 500 word numbers -----------------------------------
    articles = ["the", "a", "an"]
    conjunctions = ["and", "but"]
    prepositions = ["in", "on", "with", "under", "at", "into", "onto", "from", "behind", "over"]
    n_adjectives, n_verbs = 60, n_actions
    n_nouns = 500 - 1 - len(articles) - len(conjunctions) - len(prepositions) - n_adjectives - n_verbs
    pool = short_words(n_adjectives + n_verbs + n_nouns + 40, rng,
                       set(articles + conjunctions + prepositions))
    adjectives = pool[:n_adjectives]
    verbs = pool[n_adjectives:n_adjectives + n_verbs]
    nouns = pool[n_adjectives + n_verbs:n_adjectives + n_verbs + n_nouns]
    synonyms = pool[n_adjectives + n_verbs + n_nouns:]
    for w in articles + conjunctions + prepositions + adjectives + verbs + nouns:
        g.word(w)
    for w in synonyms:
        g.synonym(w)
    assert g.word_numbers == 500

    # ---- the data space, planned to the byte ---------------------------------
    classes = ["thing", "container", "treasure", "device", "scenery", "creature"]
    methods_per_class = [7, 7, 7, 7, 6, 6]
    assert sum(methods_per_class) == n_methods
    method_names = ["describe", "take-me", "drop-me", "open-me", "score-me", "examine-me", "use-me"]
    big = {100, 250, 400}  # instances with 50 properties
    instances = n_objects - len(classes)

    data = 1
    data += 8 * (n_functions + n_methods)  # their action records
    for i in range(n_actions):  # record, verb phrase, (verb prep), prepositions
        data += 8 + 8 + (12 if i % 6 == 0 else 0) + (8 if i % 8 == 0 else 0)
    for m in methods_per_class:  # head, noun, description, weight, methods
        data += 8 + 4 + 4 * (2 + m)
    for k in range(instances):  # head, nouns, adjective, 1 (or 50) properties
        data += 8 + 4 * (1 + (k % 10 == 0)) + 4 * (k % 4 == 0) + 4 * (50 if k in big else 1)
    data += g.dictionary_bytes()
    extra = (data_target - data) // 4  # one more property for as many
    eligible = [k for k in range(instances) if k not in big]
    assert 0 <= extra <= len(eligible), extra
    with_value = set(eligible[:extra])
    data_target = data + 4 * extra

    g.emit("; The largest game the data file format allows: 500 objects, 200 action")
    g.emit("; numbers, the data and code spaces full to a few bytes, and the text area")
    g.emit("; full to its last unit. Written by bench/generate.py.")
    g.emit("(adventure largest-possible-game 1)")
    g.emit("(article " + " ".join(articles) + ")")
    g.emit("(conjunction " + " ".join(conjunctions) + ")")
    g.emit("(preposition " + " ".join(prepositions) + ")")
    for i in range(0, n_adjectives, 15):
        g.emit("(adjective " + " ".join(adjectives[i:i + 15]) + ")")
    # Synonyms of nouns not yet typed: the first word is numbered untyped and
    # takes its type from an object later.
    for i in range(20):
        g.emit("(synonym %s %s %s)" % (nouns[i], synonyms[2 * i], synonyms[2 * i + 1]))

    # ---- global names ----------------------------------------------------
    core_properties = ["description", "weight", "location", "value", "contents", "open"]
    traits = ["trait-%02d" % i for i in range(49)]
    g.emit("")
    g.emit("(property " + " ".join(core_properties + method_names) + ")")
    for i in range(0, len(traits), 10):
        g.emit("(property " + " ".join(traits[i:i + 10]) + ")")
    for p in core_properties + method_names + traits:
        g.new_symbol(p, "property")
    variables = ["score", "moves", "turns", "light", "carried", "depth", "counter", "flag"]
    g.emit("(variable " + " ".join(variables) + ")")
    for v in variables:
        g.new_symbol(v, "variable")
    g.emit("(default (actor optional) (direct-object optional))")
    # 300 units of text first, so that every string in code lies past unit
    # 255 and loads with a 3-byte literal.
    g.emit("(define")
    for i in range(10):
        name = "intro-%d" % i
        value, quoted = g.string(text_of_units(rng, 30))
        g.new_symbol(name, "constant", value)
        g.emit("  %s %s" % (name, quoted))
    g.emit("  max-score 500 heavy 20 nowhere 0)")
    for name, value in (("max-score", 500), ("heavy", 20), ("nowhere", 0)):
        g.new_symbol(name, "constant", value)

    # ---- functions ---------------------------------------------------------
    g.emit("")
    g.emit("; ---- functions")
    functions = []
    for i in range(n_functions - 1):
        name = "helper-%02d" % i
        args = ["item", "amount"]
        temps = ["total", "step"] if i % 2 == 0 else []
        g.new_symbol(name, "action")
        g.arguments, g.temporaries = list(args), list(temps)
        body = function_body(g, rng, i, functions)
        g.code += (2 if temps else 0) + g.body_size(body)
        g.emit("(define %s" % g.routine_head(name, args, temps))
        for e in body:
            g.emit("  " + e.text)
        g.emit(")")
        g.arguments, g.temporaries = [], []
        functions.append(name)

    # ---- objects -----------------------------------------------------------
    g.emit("")
    g.emit("; ---- objects: the classes and their methods")
    object_names = []
    for ci, c in enumerate(classes):
        g.current_object = g.new_symbol(c, "object")
        _, desc = g.string(sentence(rng, 40))
        g.emit("(object %s" % c)
        g.emit("  (noun %s)" % nouns[ci])
        g.emit("  (property description %s)" % desc)
        g.emit("  (class-property weight %d)" % (1 + ci))
        for j, m in enumerate(method_names[:methods_per_class[ci]]):
            g.counts["action"] += 1
            temps = ["seen"] if j % 3 == 0 else []
            g.arguments, g.temporaries = ["self", "(dummy)"], list(temps)
            body = method_body(g, rng, c, j, functions)
            g.code += (2 if temps else 0) + g.body_size(body)
            g.emit("  (method %s" % g.routine_head(m, [], temps))
            for e in body:
                g.emit("    " + e.text)
            g.emit("  )")
            g.arguments, g.temporaries = [], []
        g.emit(")")
        g.current_object = 0
        object_names.append(c)
    assert g.counts["action"] == n_functions - 1 + n_methods

    g.emit("")
    g.emit("; ---- objects: the instances")
    for k in range(instances):
        c = classes[k % len(classes)]
        name = "%s-%03d" % (c, k)
        g.new_symbol(name, "object")
        ns = [nouns[(len(classes) + k) % len(nouns)]]
        if k % 10 == 0:
            ns.append(nouns[(k * 7 + 3) % len(nouns)])
        lines = ["(%s %s" % (c, name), "  (noun %s)" % " ".join(ns)]
        if k % 4 == 0:
            lines.append("  (adjective %s)" % adjectives[k % len(adjectives)])
        _, desc = g.string(sentence(rng, 30 + k % 40))
        lines.append("  (property description %s)" % desc)
        if k in big:
            for i in range(0, len(traits), 8):
                lines.append("  (property %s)" % " ".join(
                    "%s %d" % (p, (k + i + j) % 97) for j, p in enumerate(traits[i:i + 8])))
        elif k in with_value:
            lines.append("  (property location %s)" % object_names[(k * 13) % len(object_names)])
        lines[-1] += ")"
        g.emit("\n".join(lines))
        object_names.append(name)
    assert g.counts["object"] == n_objects

    # ---- actions -------------------------------------------------------------
    g.emit("")
    g.emit("; ---- actions")
    for i in range(n_actions):
        name = "act-%03d" % i
        g.new_symbol(name, "action")
        phrases = [verbs[i]]
        if i % 6 == 0:
            phrases.append("(%s %s)" % (verbs[i], prepositions[i % len(prepositions)]))
        clauses = ["(verb %s)" % " ".join(phrases)]
        if i % 8 == 0:
            clauses.append("(preposition %s %s)" % (prepositions[i % 10], prepositions[(i + 3) % 10]))
        clauses.append(["(direct-object)", "(direct-object optional)", "(actor forbidden)",
                        "(indirect-object optional)"][i % 4])
        body = action_body(g, rng, i, functions, object_names)
        g.code += g.body_size(body)
        g.emit("(action %s" % name)
        for c in clauses:
            g.emit("  " + c)
        g.emit("  (code")
        for e in body:
            g.emit("    " + e.text)
        g.emit("  ))")
    assert g.counts["action"] == 199

    # ---- handlers --------------------------------------------------------------
    g.emit("")
    for h in ("init", "update", "before", "after", "error"):
        body = handler_body(g, h)
        g.code += g.body_size(body)
        g.emit("(%s" % h)
        for e in body:
            g.emit("  " + e.text)
        g.emit(")")

    # ---- the last function fills the code space -----------------------------
    g.new_symbol("fill-code", "action")
    g.arguments, g.temporaries = ["level"], ["left"]
    room = code_target - g.code - 2 - 2  # RESERVE_TEMPORARIES 1, PUSH, RETURN
    body = []
    while room > 0:
        e = filler_item(g, rng, room, functions)
        body.append(e)
        room -= e.size
    assert room == 0
    g.emit("")
    g.emit("(define %s" % g.routine_head("fill-code", ["level"], ["left"]))
    for e in body:
        g.emit("  " + e.text)
    g.emit(")")
    g.arguments, g.temporaries = [], []
    assert g.counts["action"] == 200

    # ---- the text area to its last unit ---------------------------------------
    g.emit("")
    g.emit("; ---- the rest of the text area, as named texts")
    i = 0
    while g.text_units < MAX_TEXT_UNITS:
        units = min(rng.randint(40, 120), MAX_TEXT_UNITS - g.text_units)
        value, quoted = g.string(text_of_units(rng, units))
        name = "text-%04d" % i
        g.new_symbol(name, "constant", int16(value))
        g.emit("(define %s\n  %s)" % (name, quoted))
        i += 1
    assert g.text_units == MAX_TEXT_UNITS

    write_file(os.path.join(outdir, "largest.mlx"), "\n".join(g.out) + "\n")
    dictionary = g.dictionary_bytes()
    stats = {
        "words": len(g.spellings),
        "word types": g.word_numbers,
        "objects": n_objects,
        "actions": 200,
        "variables": g.counts["variable"],
        "data": data_target - dictionary,
        "code": code_target,
        "dictionary": dictionary,
        "text": (g.text_units + (-g.text_units) % 128) * TEXT_UNIT,
        "errors": 0,
    }
    return {"name": "largest", "series": "largest", "scale": 1, "base": "largest",
            "reads": ["largest.mlx"], "symbols": len(g.symbols), "stats": stats}


def function_body(g, rng, i, functions):
    item, amount = g.id("item"), g.id("amount")
    body = []
    if g.temporaries:
        body.append(g.setq("total", g.bi("+", g.id("amount"), g.num(i))))
        body.append(g.setq("step", g.num(0)))
        body.append(g.while_(g.bi("<", g.id("step"), g.id("amount")),
                             g.setq("total", g.bi("+", g.id("total"), g.bi("getp", g.id("item"), g.id("weight")))),
                             g.setq("step", g.bi("+", g.id("step"), g.num(1)))))
        body.append(g.cond((g.bi(">", g.id("total"), g.id("heavy")), g.bi("print", g.s(sentence(rng, 24))),
                            g.bi("terpri")),
                           (g.bi("=", g.id("total"), g.num(0)), g.ret(g.id("nil"))),
                           (g.id("t"), g.setq("score", g.bi("+", g.id("score"), g.num(1))))))
        body.append(g.ret(g.id("total")))
    else:
        body.append(g.if_(g.and_or("and", item, g.bi("getp", g.id("item"), g.id("open"))),
                          g.progn(g.bi("print", g.s(sentence(rng, 20))), g.bi("print-noun", g.id("item"))),
                          g.bi("print", g.s(sentence(rng, 16)))))
        if functions:
            body.append(g.setq("counter", g.call(functions[(i * 5) % len(functions)], g.id("item"),
                                                 g.bi("-", amount, g.num(1)))))
        body.append(g.bi("setp", g.id("item"), g.id("value"), g.bi("*", g.id("amount"), g.num(3 + i))))
        body.append(g.and_or("or", g.bi("getp", g.id("item"), g.id("location")), g.id("nowhere")))
    return body


def method_body(g, rng, c, j, functions):
    body = [g.bi("print", g.bi("getp", g.id("self"), g.id("description"))), g.bi("terpri")]
    if c != "thing" and j == 0:
        body.insert(0, g.send_super(g.id("describe")))
    if g.temporaries:
        body.append(g.setq("seen", g.bi("+", g.id("moves"), g.num(j))))
        body.append(g.if_(g.bi(">", g.id("seen"), g.num(100)),
                          g.bi("print", g.s(sentence(rng, 20)))))
    if j % 2 == 1:
        body.append(g.setq("score", g.bi("+", g.id("score"), g.bi("getp", g.id("self"), g.id("value")))))
    if functions and j % 4 == 2:
        body.append(g.call(functions[j % len(functions)], g.id("self"), g.num(j)))
    body.append(g.ret(g.id("t")))
    return body


def action_body(g, rng, i, functions, objects):
    obj = objects[(i * 31) % len(objects)]
    body = [g.bi("print", g.s(sentence(rng, 18 + i % 20)))]
    if i % 2 == 0:
        body.append(g.send(g.id("$dobject"), g.id("describe")))
    else:
        body.append(g.if_(g.bi("=", g.bi("getp", g.id("$dobject"), g.id("location")), g.id(obj)),
                          g.bi("print", g.s(sentence(rng, 20))),
                          g.bi("setp", g.id("$dobject"), g.id("location"), g.id(obj))))
    if i % 5 == 0 and functions:
        body.append(g.call(functions[i % len(functions)], g.id("$dobject"), g.num(i % 9)))
    body.append(g.bi("terpri"))
    return body


def handler_body(g, h):
    if h == "init":
        return [g.bi("print", g.id("intro-0")), g.bi("terpri"), g.setq("score", g.num(0)),
                g.setq("moves", g.num(0)), g.bi("randomize")]
    if h == "update":
        return [g.setq("moves", g.bi("+", g.id("moves"), g.num(1))),
                g.if_(g.bi("=", g.id("score"), g.id("max-score")), g.progn(g.bi("print", g.s("You have won.")),
                                                                              g.bi("finish")))]
    if h == "before":
        return [g.cond((g.bi("not", g.id("$dobject")), g.id("nil")),
                       (g.bi(">", g.bi("getp", g.id("$dobject"), g.id("weight")), g.id("heavy")),
                        g.bi("print", g.s("That is too heavy.")), g.bi("abort")))]
    if h == "after":
        return [g.setq("turns", g.bi("+", g.id("turns"), g.num(1)))]
    return [g.bi("print", g.s("I do not understand that.")), g.bi("terpri")]


def filler_item(g, rng, room, functions):
    """One statement of the code-filling function that fits in `room` bytes."""
    kind = rng.randrange(4)
    candidates = []
    if kind == 0:
        candidates.append(g.setq("left", g.bi("+", g.id("left"), g.bi("*", g.id("level"), g.num(rng.randint(2, 60))))))
    elif kind == 1:
        candidates.append(g.if_(g.bi("<", g.id("left"), g.num(rng.randint(64, 250))),
                                g.setq("depth", g.bi("-", g.id("depth"), g.num(1))),
                                g.setq("depth", g.bi("+", g.id("depth"), g.num(1)))))
    elif kind == 2:
        candidates.append(g.call(functions[rng.randrange(len(functions))], g.id("level"), g.id("left")))
    else:
        candidates.append(g.and_or("and", g.id("flag"), g.bi(">", g.id("counter"), g.num(rng.randint(1, 63)))))
    for e in candidates:
        if e.size <= room:
            return e
    # The last few bytes: one-byte loads.
    return g.id("t") if room >= 1 else None


# ---------------------------------------------------------------------------
# Scaling series


def comment_lines(rng, n):
    lines = []
    for i in range(n):
        lines.append("; " + sentence(rng, 60 + (i * 7) % 20))
    return lines


def series_comments(rng, scale):
    # base: 100 KB of comment lines around a minimal game
    out = ["(adventure comments 1)"]
    size = 0
    target = 100_000 * scale
    chunk = comment_lines(rng, 1000)
    chunk_bytes = sum(len(l) + 1 for l in chunk)
    while size < target:
        out.extend(chunk)
        size += chunk_bytes
    out.append("(variable done)")
    return "\n".join(out) + "\n", 1


def series_whitespace(rng, scale):
    # base: 100 KB of indentation, blank lines and a few short tokens
    out = ["(adventure whitespace 1)"]
    chunk = []
    for i in range(400):
        if i % 4 == 3:
            chunk.append("\t(variable   " + " " * 40 + "w%d   \t  )" % (i % 8))
        elif i % 4 == 1:
            chunk.append("")
        else:
            chunk.append(" " * (20 + (i * 13) % 60) + "\t\t")
    chunk_text = "\n".join(chunk) + "\n"
    n = max(1, round(100_000 * scale / len(chunk_text)))
    return "\n".join(out) + "\n" + chunk_text * n, 1 + 8


def series_constants(rng, scale):
    # base: 100 named constants, five to a line, so that the series ends at
    # 100,000 names: ten times more than a large game declares, and as far as
    # the symbol table is meant to stay linear.
    n = 100 * scale
    out = ["(adventure constants 1)"]
    for i in range(0, n, 5):
        out.append("(define " + " ".join("k%d %d" % (j, j % 30000) for j in range(i, min(n, i + 5))) + ")")
    return "\n".join(out) + "\n", n


# The most variables a source can declare besides the six predefined ones
# when nothing else is declared: the image takes 18 bytes and 2 per variable,
# and its size is a 16-bit word.
MAX_VARIABLES = (0xFFFF - 18) // 2 - 6


def series_variables(rng, scale):
    # base: 100 global variables, ten to a line, up to 100,000 names as for
    # the constants. The series measures the symbol table, not the format:
    # past MAX_VARIABLES the variable table no longer fits the data file's
    # 16-bit offsets, and the whole source is compiled before the run ends
    # with "too many variables".
    n = 100 * scale
    out = ["(adventure variables 1)"]
    for i in range(0, n, 10):
        out.append("(variable " + " ".join("var-%d" % j for j in range(i, min(n, i + 10))) + ")")
    return "\n".join(out) + "\n", n


def series_strings(rng, scale):
    # base: 100 strings of about 100 bytes as values of one property of one
    # object, so nothing but the strings grows. Past 65535 text units the
    # compiler reports "Too much text" once and goes on streaming.
    n = 100 * scale
    texts = [sentence(rng, 80 + i % 40) for i in range(200)]
    out = ["(adventure strings 1)", "(object box", "  (property"]
    units = 0
    for i in range(n):
        t = texts[i % len(texts)]
        units += units_of(t)
        out.append('    text "%s"' % t)
    out[-1] += "))"
    return "\n".join(out) + "\n", 1, units


def series_expression(rng, scale):
    # One routine whose body is one long valid (progn ...): base 1 item of
    # 14 bytes of code, so that 1000x nearly fills the code space; a valid
    # source can hold no denser code than that.
    n = scale
    out = ["(adventure expression 1)",
           "(variable running-total first-operand second-operand third-operand)",
           "(define (long-expression)",
           "  (progn"]
    for i in range(n):
        out.append("    (setq running-total (+ running-total (* (- first-operand second-operand) "
                   "(+ third-operand %d))))" % (i % 64))
    out.append("  ))")
    return "\n".join(out) + "\n", 5


def series_include_lines(rng, scale):
    # The main file includes one file of many lines: base 1000 lines, of
    # which every other one declares a variable and the rest are comments.
    # The variables repeat after 500 names (declaring one again is quiet), so
    # that the series measures the lines, not the symbol table.
    n = 1000 * scale
    inc = []
    for i in range(n):
        if i % 2 == 0:
            inc.append("(variable inc-%d)" % (i % 1000))
        else:
            inc.append("; line %d of the included file: declarations above and below" % i)
    return (["(adventure include-lines 1)", "@lines.inc", "(variable done)"],
            {"lines.inc": "\n".join(inc) + "\n"}, min(n // 2, 500) + 1)


def series_include_files(rng, scale):
    # The main file holds many include directives, cycling over ten small
    # files: base 100 directives. Each file declares the same few names again
    # (declaring a variable or property twice is silent) between comments.
    n = 100 * scale
    files = {}
    for f in range(10):
        lines = []
        for i in range(10):
            lines.append("; include file %d, line %d: a few names declared again" % (f, i))
            lines.append("(variable shared-%d%d) (property trait-%d%d)" % (f, i % 3, f, i % 2))
        files["i%d" % f] = "\n".join(lines) + "\n"
    main = ["(adventure include-files 1)"]
    for i in range(n):
        main.append("@i%d" % (i % 10))
    main.append("(variable done)")
    return main, files, 50


SERIES = ["comments", "whitespace", "constants", "variables", "strings", "expression",
          "include-lines", "include-files"]


def generate_series(outdir, name, scale):
    rng = random.Random(hash_name(name) + scale)
    base = "%s-%d" % (name, scale)
    stats = {"errors": 0}
    reads = [base + ".mlx"]
    if name in ("include-lines", "include-files"):
        fn = series_include_lines if name == "include-lines" else series_include_files
        main, files, symbols = fn(rng, scale)
        d = os.path.join(outdir, base + ".d")
        os.makedirs(d, exist_ok=True)
        for fname, text in files.items():
            write_file(os.path.join(d, fname), text)
        write_file(os.path.join(d, base + ".mlx"), "\n".join(main) + "\n")
        reads = [base + ".mlx"]
        for line in main:
            if line.startswith("@"):
                reads.append(line[1:])
        return {"name": base, "series": name, "scale": scale, "dir": base + ".d", "base": base,
                "reads": reads, "symbols": symbols, "stats": stats}
    if name == "strings":
        text, symbols, units = series_strings(rng, scale)
        if units > MAX_TEXT_UNITS:
            stats["errors"] = 1  # "Too much text", once
        pad = (-units) % 128
        stats["text"] = (units + pad) * TEXT_UNIT
    else:
        fn = {"comments": series_comments, "whitespace": series_whitespace,
              "constants": series_constants, "variables": series_variables,
              "expression": series_expression}[name]
        text, symbols = fn(rng, scale)
    if name == "expression":
        stats["code"] = 1 + 1 + 14 * scale + 1
    if name == "variables" and symbols > MAX_VARIABLES:
        stats = {"fatal": "too many variables"}
    write_file(os.path.join(outdir, base + ".mlx"), text)
    return {"name": base, "series": name, "scale": scale, "base": base, "reads": reads,
            "symbols": symbols, "stats": stats}


def hash_name(name):
    return sum((i + 1) * ord(c) for i, c in enumerate(name))


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("outdir")
    p.add_argument("--scales", default="10,100,1000")
    p.add_argument("--series", default=",".join(SERIES))
    p.add_argument("--no-largest", action="store_true")
    a = p.parse_args(argv)
    os.makedirs(a.outdir, exist_ok=True)
    sources = []
    if not a.no_largest:
        sources.append(largest_game(a.outdir))
    scales = [int(s) for s in a.scales.split(",") if s]
    for name in [s for s in a.series.split(",") if s]:
        if name not in SERIES:
            raise SystemExit("unknown series: " + name)
        for scale in scales:
            sources.append(generate_series(a.outdir, name, scale))
    with open(os.path.join(a.outdir, "manifest.json"), "w") as f:
        json.dump({"sources": sources}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
