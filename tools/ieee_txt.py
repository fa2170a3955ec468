"""Countries of the IEEE registry assignees, from the registries' .txt files.

A .txt record starts with the prefix line "AA-BB-CC (hex) name", then the
assignment line "XXXXXX (base 16) name" (a range "X00000-XFFFFF" for the
block registries), then the address; the address's last line is the
assignee's ISO 3166 alpha-2 country code. "Private" records have no address, and a few addresses stop before the
country line: both give no country.
"""

import re

from vendor_common import fail

_HEX_LINE = re.compile(r"^([0-9A-F]{2})-([0-9A-F]{2})-([0-9A-F]{2})\s+\(hex\)")
_BASE16_LINE = re.compile(r"^([0-9A-F]{6})(?:-[0-9A-F]{6})?\s+\(base 16\)")
_COUNTRY = re.compile(r"^[A-Z]{2}$")


def read_registry_countries(path, digits):
    """{assignment: [country code or "" per record, file order]}.

    digits is the length of an assignment in hex digits (6 MA-L, 7 MA-M,
    9 IAB and MA-S); the range start supplies the digits after the prefix.
    """
    with open(path, encoding="utf-8", newline="") as f:
        lines = [line.rstrip("\r\n") for line in f]
    countries = {}
    i = 0
    while i < len(lines):
        m = _HEX_LINE.match(lines[i].strip())
        if not m:
            i += 1
            continue
        prefix = "".join(m.groups())
        if i + 1 >= len(lines):
            fail(f"{path}:{i + 1}: record without an assignment line")
        b = _BASE16_LINE.match(lines[i + 1].strip())
        if not b:
            fail(f"{path}:{i + 2}: expected the assignment line")
        start = b.group(1)
        if digits == 6:
            if start != prefix:
                fail(f"{path}:{i + 2}: {start} does not repeat {prefix}")
            assignment = prefix
        else:
            assignment = prefix + start[: digits - 6]
        address = []
        j = i + 2
        # A record ends at an empty line; lines of blanks inside an address
        # occur and are skipped.
        while j < len(lines) and lines[j] != "" and not _HEX_LINE.match(lines[j].strip()):
            if lines[j].strip():
                address.append(lines[j].strip())
            j += 1
        # A few addresses stop before the country line; they name no country.
        code = address[-1] if address and _COUNTRY.match(address[-1]) else ""
        countries.setdefault(assignment, []).append(code)
        i = j
    return countries
