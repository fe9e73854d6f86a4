#!/usr/bin/env python3
"""Oracle's NUMBER, modelled on Python's decimal module, for the differential
fuzzer: reads one expression a line and writes its value.

An expression is a literal ("-2.5", "1e125") or (op arg...), with op one of
+ - * / neg abs sign ceil floor round trunc mod remainder nvl coalesce nullif
greatest least, lit-free "(null)" for NULL. The answer is "N <plain text>",
"NULL", "E <ORA number>" or "? <why>" for what the model does not cover.

Every result is a NUMBER: rounded half away from zero to 20 base-100 digits
(38 to 40 significant decimal digits, depending on where the first digit
falls in its pair), zero below 1e-130, ORA-01426 from 1e126 on.
"""
import sys
from decimal import Decimal, Context, ROUND_HALF_UP, ROUND_DOWN, ROUND_CEILING, ROUND_FLOOR, InvalidOperation, setcontext

# Every operation exact unless rounded on purpose.
EXACT = Context(prec=400, Emax=999999, Emin=-999999, rounding=ROUND_HALF_UP)
setcontext(EXACT)
QUOTIENT = Context(prec=90, Emax=999999, Emin=-999999, rounding=ROUND_DOWN)
LIMIT = Decimal("1e126")
SMALLEST = Decimal("1e-130")


class OracleError(Exception):
    def __init__(self, code):
        super().__init__(code)
        self.code = code


class Unsupported(Exception):
    pass


def number(x):
    """x as a NUMBER holds it."""
    if x is None:
        return None
    if x == 0:
        return Decimal(0)
    pair = x.adjusted() // 2  # the base-100 digit holding the first digit
    r = x.quantize(Decimal(1).scaleb(2 * pair - 38, EXACT), rounding=ROUND_HALF_UP, context=EXACT)
    if abs(r) >= LIMIT:
        raise OracleError(1426)
    if abs(r) < SMALLEST:
        return Decimal(0)
    return r


def whole(d):
    """An argument Oracle takes as an integer: truncated."""
    return int(d.to_integral_value(rounding=ROUND_DOWN, context=EXACT))


def scale(x, places, rounding):
    if places > 400:
        return x
    if places < -400:
        return Decimal(0)
    return x.quantize(Decimal(1).scaleb(-places, EXACT), rounding=rounding, context=EXACT)


ARITY = {"null": (0, 0), "nvl": (2, 2), "nullif": (2, 2), "+": (2, 2), "-": (2, 2), "*": (2, 2), "/": (2, 2),
         "neg": (1, 1), "abs": (1, 1), "sign": (1, 1), "ceil": (1, 1), "floor": (1, 1), "round": (1, 2),
         "trunc": (1, 2), "mod": (2, 2), "remainder": (2, 2), "greatest": (1, 1000), "least": (1, 1000)}


def apply(op, args):
    low, high = ARITY.get(op, (0, -1))
    if not low <= len(args) <= high:
        raise Unsupported("%s of %d arguments" % (op, len(args)))
    if op == "null":
        return None
    if op in ("nvl",):
        return args[0] if args[0] is not None else args[1]
    if op == "nullif":
        if args[0] is None:
            return None
        return None if args[1] is not None and args[0] == args[1] else args[0]
    if op in ("round", "trunc") and len(args) == 2 and args[1] is None:
        return None
    if any(a is None for a in args):
        return None
    a = args[0]
    if op == "+":
        return number(EXACT.add(a, args[1]))
    if op == "-":
        return number(EXACT.subtract(a, args[1]))
    if op == "*":
        return number(EXACT.multiply(a, args[1]))
    if op == "/":
        if args[1] == 0:
            raise OracleError(1476)
        return number(QUOTIENT.divide(a, args[1]))
    if op == "neg":
        return number(-a)
    if op == "abs":
        return number(abs(a))
    if op == "sign":
        return Decimal((a > 0) - (a < 0))
    if op == "ceil":
        return number(a.to_integral_value(rounding=ROUND_CEILING, context=EXACT))
    if op == "floor":
        return number(a.to_integral_value(rounding=ROUND_FLOOR, context=EXACT))
    if op in ("round", "trunc"):
        places = whole(args[1]) if len(args) > 1 else 0
        return number(scale(a, places, ROUND_HALF_UP if op == "round" else ROUND_DOWN))
    if op == "mod":
        if args[1] == 0:
            return a
        return number(EXACT.remainder(a, args[1]))
    if op == "remainder":
        if args[1] == 0:
            raise OracleError(1476)
        return number(EXACT.remainder_near(a, args[1]))
    if op == "greatest":
        return max(args)
    if op == "least":
        return min(args)
    raise Unsupported(op)


def tokens(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c in "()":
            out.append(c)
            i += 1
        else:
            j = i
            while j < len(text) and not text[j].isspace() and text[j] not in "()":
                j += 1
            out.append(text[i:j])
            i = j
    return out


def skip(toks, at):
    """The position after the expression at `at`, not evaluated."""
    if toks[at] != "(":
        return at + 1
    depth = 0
    while True:
        depth += {"(": 1, ")": -1}.get(toks[at], 0)
        at += 1
        if depth == 0:
            return at


def evaluate(toks, at):
    t = toks[at]
    if t != "(":
        try:
            return number(Decimal(t)), at + 1
        except InvalidOperation:
            raise Unsupported("literal " + t)
    op = toks[at + 1]
    at += 2
    if op == "coalesce" and toks[at] != ")":
        # Stops at the first value that is not null: what follows is never
        # evaluated, so it raises nothing.
        found = None
        while toks[at] != ")":
            if found is None:
                found, at = evaluate(toks, at)
            else:
                at = skip(toks, at)
        return found, at + 1
    args = []
    while toks[at] != ")":
        v, at = evaluate(toks, at)
        args.append(v)
    return apply(op, args), at + 1


def plain(d):
    if d == 0:
        return "0"
    s = format(d, "f")
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return s


def answer(line):
    try:
        value, _ = evaluate(tokens(line), 0)
    except OracleError as e:
        return "E %d" % e.code
    except (Unsupported, IndexError) as e:
        return "? %s" % e
    return "NULL" if value is None else "N " + plain(value)


def main():
    for line in sys.stdin:
        sys.stdout.write(answer(line.strip()) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
