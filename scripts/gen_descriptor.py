#!/usr/bin/python3
"""Writes data/model_index.json and data/control_descriptor.json.

The derivable fields of every capability (its name, outputs with their units,
conditions, worked-example question and inputs) come from the procedure's pack
entry in control-systems/src/procedures/<group>.json. The hand-written fields
(purpose, formula, condition formulas, explanations) come from
scripts/descriptor/authored.py, where formulas are written in a small TeX-like
notation that this script turns into the equation's styled runs and its
formula tree.

The index's topics come from the pack entries too: an entry's "topic" is
"area / subtopic", and the index lists one topic per area (its first letter
in upper case), the areas in alphabetical order and each area's capabilities
by name, ignoring case. An entry without a topic stops the script.

Run it from anywhere with /usr/bin/python3; the build never needs it:
    /usr/bin/python3 scripts/gen_descriptor.py [output folder, default data/]
"""

import glob
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts", "descriptor"))

import authored  # noqa: E402

# ---- The index's fixed entry ----------------------------------------------------

MODEL = {
    "id": "control_systems",
    "display": "Control Systems",
    "field": "Engineering",
    "summary": "transfer functions, poles and zeros, step and frequency response, stability (Routh-Hurwitz, gain "
    "and phase margins, Nyquist), root locus, state space, controllability and observability, pole placement, "
    "LQR, Kalman filters, discretization and PID tuning",
    "version": "1.5.0",
    "dist": "control-systems-kestro",
}


# The unit of an output by its quantity kind.
KIND_UNITS = {"time": "s", "angular_frequency": "rad/s"}

# The unit that a dimensionless output's symbol or meaning names: the window
# shows it beside the value, as it shows the units of the kinds above.
MEANING_UNITS = [
    (re.compile(r"_deg$"), None, "deg"),
    (re.compile(r"_db$", re.I), None, "dB"),
    (None, re.compile(r"\bin degrees\b|,\s*degrees$"), "deg"),
    (None, re.compile(r"\bin dB\b"), "dB"),
    (None, re.compile(r"\bin seconds\b"), "s"),
    (None, re.compile(r"\bin radians\b"), "rad"),
    # Quantities the model always gives in one unit.
    (None, re.compile(r"^natural frequency\b"), "rad/s"),
    (None, re.compile(r"^(integral|derivative) time\b"), "s"),
    # The PID gains Ki = Kp/Ti and Kd = Kp Td of a dimensionless Kp.
    (None, re.compile(r"^integral gain\b"), "1/s"),
    (None, re.compile(r"^derivative gain\b"), "s"),
]
# A meaning that ends in its unit: "zero (rad/s)", "percent overshoot (%)"
# ("poles of G(s)" ends in an argument, not in seconds).
TRAILING_UNIT = re.compile(r"\((rad/s|1/s|%|Hz|rad/s per V)\)$")


def output_unit(output):
    """The unit shown beside an output's value: its kind's, else the one its
    symbol or meaning names, else none."""
    if output["kind"] in KIND_UNITS:
        return KIND_UNITS[output["kind"]]
    for symbol, meaning, unit in MEANING_UNITS:
        if (symbol and symbol.search(output["symbol"])) or (meaning and meaning.search(output["meaning"])):
            return unit
    m = TRAILING_UNIT.search(output["meaning"])
    return m.group(1) if m else ""

# ---- The formula notation -----------------------------------------------------------
#
# Letters are identifiers, one letter each ("sT" is s times T); \id{Mr} is a
# multi-letter identifier. Digits and a point make numbers. x_a and x^b
# (or x_{..}^{..}) are scripts of the atom before them; a subscript of two or
# more letters (ω_{gc}, |G|_{dB}) is a label, set upright. Commands:
#   Greek letters \alpha .. \Omega, \infty, \partial
#   \frac{a}{b}, \stack{a}{b} (no rule), \sqrt{a}, \sqrt[n]{a}
#   \hat{x} \bar{x} \vec{x} \dot{x} \ddot{x} \tilde{x}
#   \left( .. \right) with ( ) [ ] | \| \{ \} or . for none
#   \sum \prod \int with _{..}^{..} limits, \lim \max \min \sup with _{..}
#   \mat{a & b \\ c & d} (brackets), \pmat{..} (parentheses), \vmat{..} (bars)
#   \fn{sin} upright function names; \sin \cos \tan \ln \log \exp \arg \det
#     \Re \Im \atan \asin \rank \sign \deg \rk
#   \bf{K} bold, \text{words} prose
#   \, \; \quad \qquad spaces
#   operators = + - * / < > <= >= != ~= -> <- <=> \cdot \times \pm \to \in
#   , ; punctuation; ( ) [ ] | ' ! other upright symbols

GREEK = {
    "alpha": "α", "beta": "β", "gamma": "γ", "delta": "δ", "epsilon": "ε", "zeta": "ζ", "eta": "η",
    "theta": "θ", "kappa": "κ", "lambda": "λ", "mu": "μ", "nu": "ν", "xi": "ξ", "pi": "π", "rho": "ρ",
    "sigma": "σ", "varphi": "φ", "tau": "τ", "phi": "φ", "chi": "χ", "psi": "ψ", "omega": "ω",
    "Gamma": "Γ", "Delta": "Δ", "Theta": "Θ", "Lambda": "Λ", "Pi": "Π", "Sigma": "Σ", "Phi": "Φ",
    "Psi": "Ψ", "Omega": "Ω",
}
SYMBOLS = {"infty": "∞", "partial": "∂", "angle": "∠", "cdots": "⋯", "ldots": "…", "vdots": "⋮", "deg": "°"}
FUNCTIONS = ["sin", "cos", "tan", "ln", "log", "exp", "arg", "det", "Re", "Im", "atan", "asin", "acos", "rank",
             "sign", "diag", "tr", "sinh", "cosh", "atan2", "erf"]
BIG = {"sum": "∑", "prod": "∏", "int": "∫", "lim": "lim", "max": "max", "min": "min", "sup": "sup"}
ACCENTS = ["hat", "bar", "vec", "dot", "ddot", "tilde", "ring"]
OPERATORS = [("<=>", "⇔"), ("<=", "≤"), (">=", "≥"), ("!=", "≠"), ("~=", "≈"), ("->", "→"), ("<-", "←"),
             ("=", "="), ("+", "+"), ("-", "−"), ("*", "·"), ("<", "<"), (">", ">")]
OP_COMMANDS = {"cdot": "·", "times": "×", "pm": "±", "to": "→", "in": "∈", "le": "≤", "ge": "≥", "ne": "≠",
               "approx": "≈", "mid": "|", "otimes": "⊗", "leftarrow": "←", "Rightarrow": "⇒",
               "Leftrightarrow": "⇔"}
SPACES = {",": 0.17, ";": 0.28, "quad": 1.0, "qquad": 2.0}
DELIMS = {"(": "(", ")": ")", "[": "[", "]": "]", "|": "|", "\\|": "‖", "\\{": "{", "\\}": "}", ".": ""}


class Parser:
    def __init__(self, text):
        self.s = text
        self.i = 0

    def error(self, what):
        raise ValueError(f"{what} at {self.i} in {self.s!r}")

    def peek(self, n=1):
        return self.s[self.i:self.i + n]

    def skip_space(self):
        while self.i < len(self.s) and self.s[self.i] == " ":
            self.i += 1

    def command(self):
        # after a backslash: a word, or one character
        m = re.match(r"[A-Za-z]+", self.s[self.i:])
        if m:
            self.i += len(m.group(0))
            return m.group(0)
        c = self.s[self.i]
        self.i += 1
        return c

    def braced(self):
        self.skip_space()
        if self.peek() != "{":
            self.error("expected {")
        self.i += 1
        start = self.i
        depth = 1
        while self.i < len(self.s) and depth:
            c = self.s[self.i]
            if c == "\\":
                self.i += 2
                continue
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
            self.i += 1
        if depth:
            self.error("unclosed {")
        return self.s[start:self.i - 1]

    def group_arg(self):
        return ["g", parse(self.braced())]

    def script_arg(self):
        # a braced group, or one character / command atom
        self.skip_space()
        if self.peek() == "{":
            return self.group_arg()
        atom = self.atom()
        if atom is None:
            self.error("expected a script")
        return ["g", [atom]]

    def delim(self):
        self.skip_space()
        for k in sorted(DELIMS, key=len, reverse=True):
            if self.s.startswith(k, self.i):
                self.i += len(k)
                return DELIMS[k]
        self.error("expected a delimiter")

    def matrix(self, body, open_, close):
        rows = []
        for row in re.split(r"\\\\", body):
            rows.append([["g", parse(cell.strip())] for cell in split_top(row, "&")])
        return ["m", rows, open_, close]

    def atom(self):
        self.skip_space()
        if self.i >= len(self.s):
            return None
        c = self.s[self.i]
        if c == "\\":
            self.i += 1
            name = self.command()
            if name in GREEK:
                return ["i", GREEK[name]]
            if name in SYMBOLS:
                return ["r", SYMBOLS[name]]
            if name in FUNCTIONS:
                return ["r", name]
            if name in OP_COMMANDS:
                return ["o", OP_COMMANDS[name]]
            if name in SPACES:
                return ["s", SPACES[name]]
            if name == "fn":
                return ["r", self.braced()]
            if name == "id":
                return ["i", self.braced()]
            if name == "num":
                return ["n", self.braced()]
            if name == "bf":
                return ["k", self.braced()]
            if name == "text":
                return ["t", self.braced()]
            if name == "frac":
                a = self.group_arg()
                b = self.group_arg()
                return ["f", a, b]
            if name == "stack":
                a = self.group_arg()
                b = self.group_arg()
                return ["f", a, b, 0]
            if name == "sqrt":
                index = None
                self.skip_space()
                if self.peek() == "[":
                    end = self.s.index("]", self.i)
                    index = ["g", parse(self.s[self.i + 1:end])]
                    self.i = end + 1
                body = self.group_arg()
                return ["q", body, index] if index else ["q", body]
            if name in ACCENTS:
                return ["a", name, self.group_arg()]
            if name == "left":
                open_ = self.delim()
                start = self.i
                depth = 1
                while depth:
                    j1 = self.s.find("\\left", self.i)
                    j2 = self.s.find("\\right", self.i)
                    if j2 < 0:
                        self.error("\\left without \\right")
                    if 0 <= j1 < j2:
                        depth += 1
                        self.i = j1 + 5
                    else:
                        depth -= 1
                        self.i = j2 + 6
                body = self.s[start:self.i - 6]
                close = self.delim()
                return ["d", open_, close, ["g", parse(body)]]
            if name in BIG:
                lower = upper = None
                self.skip_space()
                if self.peek() == "_":
                    self.i += 1
                    lower = self.script_arg()
                    self.skip_space()
                if self.peek() == "^":
                    self.i += 1
                    upper = self.script_arg()
                return ["L", BIG[name], lower, upper]
            if name in ("mat", "pmat", "vmat"):
                body = self.braced()
                o, c2 = {"mat": ("[", "]"), "pmat": ("(", ")"), "vmat": ("|", "|")}[name]
                return self.matrix(body, o, c2)
            if name == "|":
                return ["r", "‖"]
            if name in ("{", "}"):
                return ["r", name]
            self.error(f"unknown command \\{name}")
        if c.isdigit() or (c == "." and self.peek(2)[1:].isdigit()):
            m = re.match(r"\d*\.?\d+|\d+", self.s[self.i:])
            self.i += len(m.group(0))
            return ["n", m.group(0)]
        for text, sym in OPERATORS:
            if self.s.startswith(text, self.i):
                self.i += len(text)
                return ["o", sym]
        if c in ",;":
            self.i += 1
            return ["p", c]
        if c in "()[]|/'!:":
            self.i += 1
            return ["r", "′" if c == "'" else c]
        if c.isalpha():
            self.i += 1
            return ["i", c]
        if c == "{":
            return self.group_arg()
        self.error(f"unexpected {c!r}")


def split_top(text, sep):
    parts, depth, cur, i = [], 0, "", 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            cur += text[i:i + 2]
            i += 2
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        if c == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    parts.append(cur)
    return parts


def parse(text):
    """A list of formula nodes."""
    p = Parser(text)
    nodes = []
    while True:
        atom = p.atom()
        if atom is None:
            break
        p.skip_space()
        sub = sup = None
        while p.peek() in ("_", "^") and p.peek():
            which = p.peek()
            p.i += 1
            arg = p.script_arg()
            if which == "_":
                sub = label_script(arg)
            else:
                sup = arg
            p.skip_space()
        if sub and sup:
            atom = ["^_", atom, sub, sup]
        elif sub:
            atom = ["_", atom, sub]
        elif sup:
            atom = ["^", atom, sup]
        nodes.append(atom)
    return nodes


def label_script(arg):
    """A subscript of two or more letters (ω_{gc}, |G|_{dB}, φ_{max}) names what its base is, not a product
    of variables: it is set upright as one word."""
    items = arg[1] if arg[0] == "g" else [arg]
    if len(items) >= 2 and all(it[0] == "i" and len(it[1]) == 1 and it[1].isalpha() for it in items):
        return ["g", [["r", "".join(it[1] for it in items)]]]
    return arg


def formula_tree(text):
    nodes = parse(text)
    return nodes[0] if len(nodes) == 1 and nodes[0][0] == "g" else ["g", nodes]


# ---- Styled runs of a formula ---------------------------------------------------------

# Subscript digits and signs; a letter is written after "_" (there is no
# subscript d, so ω_n and ω_d are written alike).
SUBSCRIPT_CHARS = dict(zip("0123456789+-−=()", "₀₁₂₃₄₅₆₇₈₉₊₋₋₌₍₎"))
SUPERSCRIPT_CHARS = dict(zip("0123456789+-−=()iknTt", "⁰¹²³⁴⁵⁶⁷⁸⁹⁺⁻⁻⁼⁽⁾ⁱᵏⁿᵀᵗ"))
ACCENT_MARKS = {"hat": "\u0302", "bar": "\u0304", "vec": "\u20d7", "dot": "\u0307", "ddot": "\u0308",
                "tilde": "\u0303", "ring": "\u030a"}


def flat(node):
    """A node as one line of plain text (inside a script)."""
    runs = []
    emit(node, runs, 0, nested=True)
    return tidy("".join(t for t, _ in runs)).strip()


FUNCTION_WORDS = "|".join(FUNCTIONS + ["arccos", "acker", "min", "max", "lim", "sup"])


def tidy(text):
    """One line of formula text with the blanks that emit leaves around words and brackets tidied."""
    text = re.sub(r" {2,}", " ", text)
    text = re.sub(r"([(\[]) ", r"\1", text)
    text = re.sub(r" ([)\],/])", r"\1", text)
    text = re.sub(r"/ ", "/", text)
    text = re.sub(r"((?:^|[(\[]|[=<>≤≥≈,] ))([−+±]) ", r"\1\2", text)
    text = re.sub(r"\b(" + FUNCTION_WORDS + r") ([(⁰¹²³⁴⁵⁶⁷⁸⁹])", r"\1\2", text)
    return text


def script_text(node, table, marker):
    text = flat(node)
    if all(ch in table for ch in text):
        return "".join(table[ch] for ch in text)
    return marker + (text if len(text) == 1 else "(" + text + ")")


def top_level(text):
    """The text without what stands inside brackets."""
    out, depth = "", 0
    for ch in text:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif depth == 0:
            out += ch
    return out


def children(node):
    while node[0] == "g" and len(node[1]) == 1 and node[1][0][0] == "g":
        node = node[1][0]
    return node[1] if node[0] == "g" else [node]


def is_application(items):
    """f(x): one atom followed by a bracketed argument."""
    return len(items) >= 3 and items[1] == ["r", "("] and items[-1] == ["r", ")"]


def needs_parens(node, denominator=False):
    """Whether a numerator, denominator or root body written on one line needs brackets: when it holds an
    operator outside brackets, or, as a denominator or root body, a product of several factors."""
    text = top_level(flat(node))
    if " " in text or "/" in text:
        return True
    items = children(node)
    return denominator and len(items) > 1 and not is_application(items)


def following(items, child):
    """The tag of the node after `child` in a group, or None."""
    for i, item in enumerate(items):
        if item is child:
            return items[i + 1][0] if i + 1 < len(items) else None
    return None


def emit(node, runs, style, nested=False):
    tag = node[0]

    def put(text, st=style):
        if runs and runs[-1][1] == st:
            runs[-1] = (runs[-1][0] + text, st)
        else:
            runs.append((text, st))

    if tag == "g":
        previous = None
        for child in node[1]:
            # a sign at the start, or after an operator, punctuation or an
            # opening bracket, is unary: no blanks around it
            unary = child[0] == "o" and child[1] in ("−", "+", "±") and (
                previous is None or previous[0] in ("o", "p") or (previous[0] == "r" and previous[1] in "([|"))
            if unary:
                put(child[1])
            elif child[0] == "f" and len(child) == 3 and (
                    (previous is not None and previous[0] not in ("o", "p", "s"))
                    or (following(node[1], child) not in (None, "o", "p", "s"))):
                # a fraction beside another factor is bracketed, so that
                # "2/T (z - 1)" is not read as 2/(T (z - 1))
                put("(")
                emit(child, runs, style, True)
                put(")")
            else:
                emit(child, runs, style, nested)
            previous = child
    elif tag == "r" and len(node[1]) > 1 and node[1].isalpha():
        put(" " + node[1] + " ")  # a function name stands apart from its argument
    elif tag in ("i", "n", "r", "k"):
        put(node[1])
    elif tag == "t":
        put(node[1])
    elif tag == "o":
        put(" " + node[1] + " " if node[1] not in ("·",) else node[1])
    elif tag == "p":
        put(node[1] + " ")
    elif tag == "s":
        put(" ")
    elif tag in ("^", "_", "^_"):
        emit(node[1], runs, style, nested)
        subs = [node[2]] if tag == "_" else ([node[2]] if tag == "^_" else [])
        sups = [node[2]] if tag == "^" else ([node[3]] if tag == "^_" else [])
        for s in subs:
            if nested or style != 0:
                put(script_text(s, SUBSCRIPT_CHARS, "_"))
            else:
                put(flat(s), 2)
        for s in sups:
            if nested or style != 0:
                put(script_text(s, SUPERSCRIPT_CHARS, "^"))
            else:
                put(flat(s), 1)
    elif tag == "f":
        num, den = node[1], node[2]
        a, b = flat(num), flat(den)
        if needs_parens(num):
            a = "(" + a + ")"
        if needs_parens(den, denominator=True):
            b = "(" + b + ")"
        if len(node) > 3:
            put(a + " over " + b)
            return
        # keep scripts of the parts when the fraction stands at the top level
        if not nested and style == 0 and not needs_parens(num) and not needs_parens(den, denominator=True):
            emit(num, runs, style, nested)
            put("/")
            emit(den, runs, style, nested)
        else:
            put(a + "/" + b)
    elif tag == "q":
        body = flat(node[1])
        if needs_parens(node[1], denominator=True):
            body = "(" + body + ")"
        if len(node) > 2:
            put(script_text(node[2], SUPERSCRIPT_CHARS, "^") + "√" + body)
        else:
            put("√" + body)
    elif tag == "a":
        body = flat(node[2])
        put(body + ACCENT_MARKS.get(node[1], "\u0303"))
    elif tag == "d":
        put(node[1])
        emit(node[3], runs, style, nested)
        put(node[2])
    elif tag == "L":
        put(node[1])
        if node[2] is not None:
            if nested or style != 0:
                put(script_text(node[2], SUBSCRIPT_CHARS, "_"))
            else:
                put(flat(node[2]), 2)
        if node[3] is not None:
            if nested or style != 0:
                put(script_text(node[3], SUPERSCRIPT_CHARS, "^"))
            else:
                put(flat(node[3]), 1)
        put(" ")
    elif tag == "m":
        rows = ["  ".join(flat(c) for c in row) for row in node[1]]
        put(node[2] + "; ".join(rows) + node[3])
    else:
        raise ValueError(f"no runs for {tag}")


def eq_runs(text):
    runs = []
    emit(formula_tree(text), runs, 0)
    out = []
    for t, st in runs:
        t = tidy(t)
        if st != 0:
            t = t.strip()
        if t:
            out.append([t, st])
    if out and out[0][1] == 0:
        out[0][0] = out[0][0].lstrip()
    if out and out[-1][1] == 0:
        out[-1][0] = out[-1][0].rstrip()
    return [r for r in out if r[0]]


# ---- Conditions ------------------------------------------------------------------------

# Symbols of the pack as the notation writes them.
SYMBOL_TEX = {
    "zeta": r"\zeta", "wn": r"\omega_n", "wd": r"\omega_d", "w": r"\omega", "tau": r"\tau", "theta": r"\theta",
    "beta": r"\beta", "alpha": r"\alpha", "sigma": r"\sigma", "phi": r"\varphi", "pi": r"\pi", "w_m": r"\omega_m",
    "w_c": r"\omega_c", "tau_c": r"\tau_c", "Ts": r"T_s", "Ku": r"K_u", "Pu": r"P_u", "Kp": r"K_p", "Ki": r"K_i",
    "Kd": r"K_d", "Ti": r"T_i", "Td": r"T_d", "Kt": r"K_t", "OS": r"\id{OS}", "t_peak": r"t_p", "x1": r"x_1",
    "xn": r"x_n", "t28": r"t_{28}", "t63": r"t_{63}", "s_im": r"s_{im}", "s_re": r"s_{re}", "z_im": r"z_{im}",
    "band": r"\id{band}", "a0": "a_0", "a1": "a_1", "a2": "a_2",
}


def condition_tex(text):
    """The formula of a simple condition text such as "0 < zeta < 1", or None for prose."""
    t = text.strip()
    t = t.replace("%", r"\,\%")
    tokens = re.findall(r"\d+(?:\.\d+)?|[A-Za-z_][A-Za-z_0-9]*|<=|>=|!=|[<>=,/*()+-]|\\,\\%|\S", t)
    out = []
    for tok in tokens:
        if re.fullmatch(r"\d+(?:\.\d+)?", tok):
            out.append(tok)
        elif tok in ("<", ">", "<=", ">=", "!=", "=", ",", "/", "(", ")", "+", "-", "*"):
            out.append(tok)
        elif tok == r"\,\%":
            out.append(r"\,\fn{%}")
        elif tok in SYMBOL_TEX:
            out.append(SYMBOL_TEX[tok])
        elif tok == "sqrt":
            out.append("SQRT")
        elif re.fullmatch(r"[A-Za-z]", tok):
            out.append(tok)
        elif re.fullmatch(r"[A-Za-z]_[A-Za-z0-9]+", tok):
            out.append(tok[0] + "_{" + tok[2:] + "}")
        else:
            return None
    if not any(o in ("<", ">", "<=", ">=", "!=", "=") for o in out):
        return None
    tex = " ".join(out)
    tex = re.sub(r"SQRT \( ([^)]*) \)", r"\\sqrt{\1}", tex)
    if "SQRT" in tex:
        return None
    return tex


# ---- Worked examples ---------------------------------------------------------------------


def example_inputs(question, symbols):
    """The inputs a question "phrase: a = 1, b = [1, 2], C = [[0, 1], [0, 0]]" states, as input-field texts."""
    _, _, tail = question.partition(":")
    out = {}
    i = 0
    pat = re.compile(r"\s*([A-Za-z_][A-Za-z_0-9]*)\s*=\s*")
    while i < len(tail):
        m = pat.match(tail, i)
        if not m:
            raise ValueError(f"cannot read {question!r} at {tail[i:]!r}")
        name = m.group(1)
        j = m.end()
        if tail[j] == "[":
            depth = 0
            k = j
            while True:
                if tail[k] == "[":
                    depth += 1
                elif tail[k] == "]":
                    depth -= 1
                    if depth == 0:
                        break
                k += 1
            value = json.loads(tail[j:k + 1])
            j = k + 1
        else:
            k = tail.find(",", j)
            k = len(tail) if k < 0 else k
            value = tail[j:k].strip()
            j = k
        if name not in symbols:
            raise ValueError(f"{question!r} names {name}, which is no input")
        out[name] = [field_text(value), ""]
        m2 = re.compile(r"\s*,").match(tail, j)
        i = m2.end() if m2 else j
        if not m2 and tail[i:].strip():
            raise ValueError(f"cannot read {question!r} after {name}")
    return out


def number_text(v):
    if isinstance(v, bool):
        raise ValueError("no truth values in examples")
    return json.dumps(v)


def field_text(value):
    if isinstance(value, list):
        if value and all(isinstance(r, list) for r in value):
            return "; ".join(" ".join(number_text(x) for x in row) for row in value)
        return ", ".join(number_text(x) for x in value)
    return str(value)


# ---- The documents -----------------------------------------------------------------------


def pack_entries():
    entries = {}
    for path in sorted(glob.glob(os.path.join(ROOT, "control-systems", "src", "procedures", "*.json"))):
        with open(path, encoding="utf-8") as f:
            for e in json.load(f):
                entries[e["key"]] = e
    return entries


def compact(v):
    return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))


def capability(key, entry, text):
    symbols = [i["symbol"] for i in entry["inputs"]]
    conditions = list(entry["assumptions"])
    cond_texts = text.get("cond", {})
    cond_math = []
    for c in conditions:
        tex = cond_texts[c] if c in cond_texts else condition_tex(c)
        if tex is None:
            cond_math.append(None)
        else:
            cond_math.append(formula_tree(tex))
    cap = {
        "name": entry["name"],
        "kind": "procedure",
        "purpose": text["purpose"],
        "eq": eq_runs(text["formula"]),
        "math": formula_tree(text["formula"]),
        "conditions": conditions,
    }
    if any(m is not None for m in cond_math):
        cap["cond_math"] = cond_math
    question = text.get("question", entry["questions"][0])
    cap["outputs"] = [{"symbol": o["symbol"], "meaning": o["meaning"], "unit": output_unit(o)}
                      for o in entry["outputs"]]
    cap["question"] = question
    cap["example"] = example_inputs(question, symbols)
    return cap


def write_descriptor(path, caps, explain):
    lines = ["{"]
    for k in ("id", "dist", "display", "version"):
        lines.append(f"  {json.dumps(k)}: {json.dumps(MODEL[k])},")
    for k in ("field", "summary"):
        lines.append(f"  {json.dumps(k)}: {json.dumps(MODEL[k])},")
    lines.append('  "caps": {')
    keys = list(caps)
    for n, key in enumerate(keys):
        lines.append(f"    {json.dumps(key)}: {{")
        fields = list(caps[key].items())
        for m, (name, value) in enumerate(fields):
            end = "," if m + 1 < len(fields) else ""
            lines.append(f"      {json.dumps(name)}: {compact(value)}{end}")
        lines.append("    }" + ("," if n + 1 < len(keys) else ""))
    lines.append("  },")
    lines.append('  "explain": {')
    keys = list(explain)
    for n, key in enumerate(keys):
        end = "," if n + 1 < len(keys) else ""
        lines.append(f"    {json.dumps(key)}: {compact(explain[key])}{end}")
    lines.append("  }")
    lines.append("}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def topic_name(key, entry):
    """The index topic of a pack entry: the area of its "area / subtopic"."""
    topic = entry.get("topic")
    area = topic.split(" / ")[0].strip() if isinstance(topic, str) else ""
    if not area:
        sys.exit(f"{key}: the pack entry has no \"topic\" (\"area / subtopic\"), so it is in no topic of the index")
    return area[0].upper() + area[1:]


def index_topics(entries):
    """The index's topics as (name, keys): areas in alphabetical order, each
    area's keys ordered by the capability's name without regard to case."""
    areas = {}
    for key, entry in entries.items():
        areas.setdefault(topic_name(key, entry), []).append(key)
    return [(name, sorted(keys, key=lambda k: (entries[k]["name"].casefold(), k))) for name, keys in sorted(areas.items())]


def main():
    if len(sys.argv) > 2:
        sys.exit("usage: gen_descriptor.py [output folder, default data/]")
    out = sys.argv[1] if len(sys.argv) == 2 else os.path.join(ROOT, "data")
    entries = pack_entries()
    topics = index_topics(entries)
    missing = [k for k in sorted(entries) if k not in authored.TEXTS]
    if missing:
        sys.exit(f"no authored texts for {missing}")
    caps = {}
    explain = {}
    for key in sorted(entries):
        text = authored.TEXTS[key]
        try:
            caps[key] = capability(key, entries[key], text)
        except Exception as e:  # name the capability whose text is wrong
            sys.exit(f"{key}: {e}")
        if not text["short"] or not text["standard"]:
            sys.exit(f"{key}: every capability explains its answer")
        explain[key] = {"short": text["short"], "standard": text["standard"]}

    index = [{
        "id": MODEL["id"], "display": MODEL["display"], "field": MODEL["field"], "summary": MODEL["summary"],
        "version": MODEL["version"],
        "topics": [{"name": name, "caps": [[k, caps[k]["name"], "procedure"] for k in keys]} for name, keys in topics],
    }]
    with open(os.path.join(out, "model_index.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(index, ensure_ascii=False, indent=1) + "\n")
    write_descriptor(os.path.join(out, "control_descriptor.json"), caps, explain)


if __name__ == "__main__":
    main()
