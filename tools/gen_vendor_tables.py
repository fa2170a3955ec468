#!/usr/bin/env python3
"""Writes Lantrova's four constant vendor tables from the IEEE registries.

OuiVendorTable   24-bit MA-L prefixes, key 0x00RRGGBB, ascending; a repeated
                 prefix keeps its rows adjacent in registry order.
MamVendorTable   28-bit MA-M blocks, key 0xRRGGBBX0, strictly ascending.
IabVendorTable   36-bit IAB and MA-S blocks, key 0xGGBBXYZ0 (the first octet
                 is not part of the key), strictly ascending.
CountryByLetter  the 26 countries that names carry as one letter.

A name is the maker (blanks collapsed, quotation marks removed), "/" and
the country: a letter a-z for the 26 countries of CountryByLetter, every
other country written out in Chinese, nothing when the registry names none.
MA-L prefixes that the registry assigns to the IEEE Registration Authority
become marker rows that send the lookup to a finer table. Every fact the
lookup relies on is checked here; a snapshot that breaks one stops the build.

usage: gen_vendor_tables.py DATA_DIR OUT_CPP
"""

import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ieee_txt import read_registry_countries  # noqa: E402
from vendor_common import fail, read_registry_csv, read_tsv, run, without_quotation_marks, write_file  # noqa: E402

# The lookup holds a VendorText in a 128-byte buffer with its terminating zero.
VENDOR_TEXT_MAX_BYTES = 127
MAM_MARKER = "I3EMAM"
IAB_MARKER = "I3EIAB"
REGISTRATION_AUTHORITY = "IEEE REGISTRATION AUTHORITY"
# The marker rows name the IEEE itself, a United States body.
MARKER_COUNTRY_LETTER = "a"


def normalise(name):
    """Registry spellings of one maker differ in case, spaces and punctuation."""
    return re.sub(r"[\W_]+", "", name).upper()


def read_countries(path):
    """({code: Chinese name}, {letter: code})."""
    names, letters = {}, {}
    for number, (code, name, letter) in read_tsv(path, 3):
        if not re.fullmatch(r"[A-Z]{2}", code) or code in names:
            fail(f"{path}:{number}: bad or repeated code {code!r}")
        if not name:
            fail(f"{path}:{number}: empty name")
        names[code] = name
        if letter:
            if not re.fullmatch(r"[a-z]", letter) or letter in letters:
                fail(f"{path}:{number}: bad or repeated letter {letter!r}")
            letters[letter] = code
    missing = [chr(c) for c in range(ord("a"), ord("z") + 1) if chr(c) not in letters]
    if missing:
        fail(f"{path}: no country for letters {''.join(missing)}")
    return names, letters


def read_overlay(path):
    overlay = {}
    for number, (registry_name, wording) in read_tsv(path, 2):
        key = normalise(registry_name)
        if not key or not wording or "/" in wording:
            fail(f"{path}:{number}: bad overlay line")
        if key in overlay and overlay[key][0] != wording:
            fail(f"{path}:{number}: {registry_name!r} is mapped twice")
        overlay[key] = (wording, number)
    return overlay


def read_extra_rows(path):
    rows = []
    for number, (prefix, name) in read_tsv(path, 2):
        if not re.fullmatch(r"[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}", prefix) or "/" not in name:
            fail(f"{path}:{number}: bad extra row")
        rows.append((int(prefix.replace("-", ""), 16), name))
    return rows


class Namer:
    """Turns a registry row into a table name under the naming rules."""

    def __init__(self, countries, letters, overlay):
        self.countries = countries
        self.letter_of = {code: letter for letter, code in letters.items()}
        self.overlay = overlay
        self.overlay_used = set()

    def maker(self, registry_name):
        maker = " ".join(without_quotation_marks(registry_name).split())
        if not maker:
            fail(f"empty registry name {registry_name!r}")
        if maker.upper() == "PRIVATE":
            return "PRIVATE"
        hit = self.overlay.get(normalise(maker))
        if hit:
            self.overlay_used.add(normalise(maker))
            return hit[0]
        return maker

    def name(self, where, registry_name, country_code):
        maker = self.maker(registry_name)
        if maker == "PRIVATE":
            country = ""
        elif not country_code:
            country = ""
        elif country_code in self.letter_of:
            country = self.letter_of[country_code]
        elif country_code in self.countries:
            country = self.countries[country_code]
        else:
            fail(f"{where}: unknown country code {country_code!r}")
        if MAM_MARKER in maker or IAB_MARKER in maker:
            fail(f"{where}: {maker!r} would read as a marker row")
        if any(ord(c) < 0x20 or ord(c) == 0x7F for c in maker):
            fail(f"{where}: control character in {maker!r}")
        return f"{maker}/{country}"

    def unused_overlay_lines(self):
        return sorted(number for key, (_, number) in self.overlay.items() if key not in self.overlay_used)


def registry_rows(data, registry, digits):
    """[(assignment, name, country code)] in registry (csv) order."""
    ieee = os.path.join(data, "ieee")
    rows = read_registry_csv(os.path.join(ieee, registry + ".csv"))
    countries = read_registry_countries(os.path.join(ieee, registry + ".txt"), digits)
    seen = {}
    out = []
    for assignment, name in rows:
        if len(assignment) != digits:
            fail(f"{registry}.csv: assignment {assignment} is not {digits} digits")
        codes = countries.get(assignment)
        index = seen.get(assignment, 0)
        if not codes or index >= len(codes):
            fail(f"{registry}.txt: no record for {assignment}")
        seen[assignment] = index + 1
        out.append((assignment, name, codes[index]))
    return out


def vendor_text_bytes(name, country_by_letter):
    """Length of the VendorText that the lookup writes for a stored name."""
    last = name[-1]
    if "a" <= last <= "z":
        return len(name[:-1].encode("utf-8")) + len(country_by_letter[last].encode("utf-8"))
    return len(name.encode("utf-8"))


def build_tables(data):
    countries, letters = read_countries(os.path.join(data, "country_names_zh.tsv"))
    namer = Namer(countries, letters, read_overlay(os.path.join(data, "vendor_overlay.tsv")))
    country_by_letter = {letter: countries[code] for letter, code in letters.items()}

    oui_rows = registry_rows(data, "oui", 6)
    mam_rows = registry_rows(data, "mam", 7)
    iab_rows = registry_rows(data, "iab", 9) + registry_rows(data, "oui36", 9)

    mam_prefixes = {a[:6] for a, _, _ in mam_rows}
    iab_prefixes = {a[:6] for a, _, _ in iab_rows}

    oui = []
    for assignment, name, code in oui_rows:
        if " ".join(name.split()).upper() == REGISTRATION_AUTHORITY:
            if assignment in iab_prefixes and assignment in mam_prefixes:
                fail(f"{assignment} has both MA-M and IAB/MA-S blocks; one marker cannot name both")
            marker = IAB_MARKER if assignment in iab_prefixes else MAM_MARKER
            text = f"{marker}/{MARKER_COUNTRY_LETTER}"
        else:
            text = namer.name(f"oui {assignment}", name, code)
        oui.append((int(assignment, 16), text))
    registry_keys = {key for key, _ in oui}
    for key, text in read_extra_rows(os.path.join(data, "extra_rows.tsv")):
        if key in registry_keys:
            fail(f"extra row {key:06X} is also in the registry")
        oui.append((key, text))
    oui.sort(key=lambda row: row[0])  # stable: repeated prefixes keep registry order

    marked_iab = {key for key, text in oui if text.startswith(IAB_MARKER)}
    for prefix in iab_prefixes:
        if int(prefix, 16) not in marked_iab:
            fail(f"IAB/MA-S blocks of {prefix} have no marker row: the registry must assign it to the IEEE")

    mam = sorted((int(a, 16) << 4, namer.name(f"mam {a}", n, c)) for a, n, c in mam_rows)
    for (k1, _), (k2, _) in zip(mam, mam[1:]):
        if k1 == k2:
            fail(f"MA-M block {k1:08X} stands twice")

    iab = []
    origin = {}
    for assignment, name, code in iab_rows:
        # The key drops the first octet: the lookup compares octets 2 to 5.
        key = int(assignment[2:], 16) << 4
        if key in origin:
            fail(f"IAB/MA-S key {key:08X} of {assignment} equals that of {origin[key]}")
        origin[key] = assignment
        iab.append((key, namer.name(f"iab {assignment}", name, code)))
    iab.sort()

    unused = namer.unused_overlay_lines()
    if unused:
        fail(f"vendor_overlay.tsv lines {unused} match no registry row")

    for table, rows in (("OuiVendorTable", oui), ("MamVendorTable", mam), ("IabVendorTable", iab)):
        for key, text in rows:
            size = vendor_text_bytes(text, country_by_letter)
            if size > VENDOR_TEXT_MAX_BYTES:
                fail(f"{table} {key:08X}: VendorText of {text!r} is {size} bytes, more than {VENDOR_TEXT_MAX_BYTES}")
    return oui, mam, iab, country_by_letter


def cxx_string(text):
    """A C++ literal of a UTF-8 text (the sources are UTF-8, as the program's texts).

    '?' is escaped so that a registry name of question marks never reads as
    a trigraph to a compiler that still knows them.
    """
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("?", "\\?") + '"'


def emit_table(lines, name, rows):
    prefix = name[0].lower() + name[1:]
    lines.append(f"constexpr std::uint32_t {prefix}Keys[{len(rows)}] = {{")
    for i in range(0, len(rows), 8):
        lines.append("    " + " ".join(f"0x{key:08X}," for key, _ in rows[i:i + 8]))
    lines.append("};")
    lines.append(f"constexpr const char* {prefix}Names[{len(rows)}] = {{")
    for _, text in rows:
        lines.append(f"    {cxx_string(text)},")
    lines.append("};")
    lines.append("")


def main():
    if len(sys.argv) != 3:
        fail("usage: gen_vendor_tables.py DATA_DIR OUT_CPP")
    data, out = sys.argv[1:]
    oui, mam, iab, country_by_letter = build_tables(data)
    lines = [
        "// Generated by tools/gen_vendor_tables.py from vendor_directory/data/ieee/"
        "{oui,mam,iab,oui36}.{csv,txt}, country_names_zh.tsv, vendor_overlay.tsv and extra_rows.tsv; do not edit.",
        "#include \"vendor_directory/vendor_tables.h\"",
        "",
        "namespace vendor_directory {",
        "",
        "namespace {",
        "",
    ]
    emit_table(lines, "OuiTable", oui)
    emit_table(lines, "MamTable", mam)
    emit_table(lines, "IabTable", iab)
    lines += [
        "}  // namespace",
        "",
        "constinit const VendorTable OuiVendorTable{ouiTableKeys, ouiTableNames, "
        f"{len(oui)}}};",
        "constinit const VendorTable MamVendorTable{mamTableKeys, mamTableNames, "
        f"{len(mam)}}};",
        "constinit const VendorTable IabVendorTable{iabTableKeys, iabTableNames, "
        f"{len(iab)}}};",
        f"constinit const int ouiRowCount = {len(oui)};",
        "",
        "constinit const char* const CountryByLetter[26] = {",
    ]
    for c in range(ord("a"), ord("z") + 1):
        lines.append(f"    {cxx_string(country_by_letter[chr(c)])},  // {chr(c)}")
    lines += ["};", "", "}  // namespace vendor_directory", ""]
    write_file(out, "\n".join(lines))


if __name__ == "__main__":
    run(main)
