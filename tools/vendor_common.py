"""Reading the IEEE registry snapshot and writing C++ literals.

Shared by the generators of the vendor tables and of the window scanner's
vendor text, so both read the same snapshot the same way.
"""

import csv
import os
import sys


class GeneratorError(Exception):
    """A fact of the input that would make wrong tables; the build stops."""


def fail(message):
    raise GeneratorError(message)


def read_registry_csv(path):
    """Rows of one registry CSV as (assignment, organisation name), file order.

    The IEEE files carry a header line and quote fields that hold commas.
    """
    rows = []
    with open(path, encoding="utf-8", newline="") as f:
        reader = csv.reader(f)
        header = next(reader, None)
        if not header or header[:3] != ["Registry", "Assignment", "Organization Name"]:
            fail(f"{path}: unexpected header {header!r}")
        for line, fields in enumerate(reader, start=2):
            if len(fields) < 3:
                fail(f"{path}:{line}: too few fields")
            assignment = fields[1].strip().upper()
            if not assignment or any(c not in "0123456789ABCDEF" for c in assignment):
                fail(f"{path}:{line}: bad assignment {fields[1]!r}")
            rows.append((assignment, fields[2]))
    return rows


# Double quotation marks in all their typographic forms: " “ ” « ».
QUOTATION_MARKS = "\"\u201c\u201d\u00ab\u00bb"


def without_quotation_marks(name):
    """The name with its quotation marks removed.

    The registry quotes the proper part of many legal names (ZAO "NPK Rotek",
    JSC «SATIS-TL-94»), often unbalanced or nested ('JSC "Concern "Sozvezdie"'),
    so the marks cannot be paired and go wholesale. A mark that stood between
    two letters or digits ('Union"Electropribor"') leaves a space, so the
    words stay apart. Single quotes are apostrophes (Int'l, Xi‘an) and stay.
    """
    out = []
    for i, c in enumerate(name):
        if c not in QUOTATION_MARKS:
            out.append(c)
            continue
        before = out[-1] if out else ""
        after = next((d for d in name[i + 1:] if d not in QUOTATION_MARKS), "")
        if before.isalnum() and after.isalnum():
            out.append(" ")
    return "".join(out)


def read_tsv(path, columns):
    """(line number, fields) of a tab-separated data file; "#" starts a comment."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != columns:
                fail(f"{path}:{number}: expected {columns} tab-separated fields")
            rows.append((number, fields))
    return rows


def c_string_literal(data: bytes, width=120):
    """Adjacent C++ string literals that spell data exactly.

    Bytes outside printable ASCII become octal escapes (three digits, so a
    following digit never joins the escape); '?' is escaped too, so no
    trigraph-like sequence ever forms in older dialects.
    """
    pieces = []
    current = []
    length = 0
    for b in data:
        if b == 0x0D:
            s = "\\r"
        elif b == 0x0A:
            s = "\\n"
        elif b == 0x22:
            s = '\\"'
        elif b == 0x5C:
            s = "\\\\"
        elif b == 0x3F:
            s = "\\?"
        elif 0x20 <= b < 0x7F:
            s = chr(b)
        else:
            s = "\\%03o" % b
        current.append(s)
        length += len(s)
        if length >= width:
            pieces.append('"' + "".join(current) + '"')
            current, length = [], 0
    if current or not pieces:
        pieces.append('"' + "".join(current) + '"')
    return pieces


def write_file(path, text):
    """Writes through a temporary file, so a failed run leaves no half file."""
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def run(main):
    try:
        main()
    except GeneratorError as e:
        print(f"error: {e}", file=sys.stderr)
        sys.exit(1)
