"""Hand-written cases for the corners of the language and the command line that
random programs reach too rarely, each run through the model and the compiler
by diff_test.py --directed."""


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
    # a directive on a last line without a newline nests inside its own file
    add("include self on the last line", b"(adventure a 1)\n(init 1)\n@game.mlx")
    add("include each other on last lines", b"@a.mlx", {"a.mlx": b"(init 1)\n@b.mlx", "b.mlx": b"@a.mlx"})
    # the variable table can take the image past its 16-bit offsets
    for declared in (32752, 32753):
        names = b" ".join(b"v%d" % i for i in range(declared))
        add("variables %d" % declared, b"(adventure a 1)\n(variable " + names + b")\n")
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
