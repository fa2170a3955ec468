#!/usr/bin/env python3
"""The topology generator's rules on small topologies of the test's own:
what it refuses, the texts' escapes, the header's lines, the README table
and benchmark list, the lab script's interface lines and ranges, and that
--check fails on a README that differs."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = sys.argv.pop(1)
spec = importlib.util.spec_from_file_location("gen_lab_topology", TOOL)
gen = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gen)

GOOD = """\
lan 1 | the first LAN
host scan eth0 1 198.18.1.10/24 00:1B:21:01:00:0A 198.18.1.1 kScanner | the scanner
host scan eth1 2 198.18.2.10/24 00:E0:4C:02:00:0A - kScanner2 |
host rtr eth0 1 198.18.1.1/24 F4:F2:6D:01:00:01 - kRouter | router
host nbv eth0 1 198.18.1.100/24 00:1C:42:04:00:64 198.18.1.1 kFirst | one host, two addresses
host nbv eth0 1 198.18.1.103/24 00:1C:42:04:00:64 198.18.1.1 kSecond | second address
silent 1 198.18.1.99 kSilent | nobody
text kName lab\\r\\n9.  x\\e[2J\\x07\\x7f"<i>\\\\
"""

# An address on no LAN and a benchmark topology beside the standard lab.
EXTRAS = """\
silent - 198.18.9.9 kNowhere | on no LAN
bench bench24 198.18.1.10/24 00:1B:21:01:00:0A 198.18.1.3 12 3 24 00:1B:21,00:25:9E | A small one.
"""

BENCH = "bench bench24 198.18.1.10/24 00:1B:21:01:00:0A"
OUIS = "00:1B:21,00:25:9E"


class Refusals(unittest.TestCase):
    CASES = {
        "bad MAC": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00 - kA |",
        "lower-case MAC": "host a eth0 1 198.18.1.2/24 00:1b:21:01:00:0a - kA |",
        "bad address": "host a eth0 1 198.18.1.300/24 00:1B:21:01:00:0A - kA |",
        "prefix not whole octets": "host a eth0 1 198.18.1.2/23 00:1B:21:01:00:0A - kA |",
        "gateway off the LAN": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A 198.18.2.1 kA |",
        "missing field": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A kA |",
        "constant twice": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A - kA |\n"
                          "host b eth0 1 198.18.1.3/24 00:1B:21:01:00:0B - kA |",
        "bad constant name": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A - alpha |",
        "one LAN, two networks": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A - kA |\n"
                                 "host b eth0 1 198.18.2.3/24 00:1B:21:01:00:0B - kB |",
        "silent address off its LAN": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A - kA |\n"
                                      "silent 1 198.18.3.99 kS | nobody",
        "silent on an unknown LAN": "silent 5 198.18.3.99 kS | nobody",
        "unknown escape": "text kT a\\qb",
        "short hex escape": "text kT a\\x7",
        "unknown kind": "router r eth0 1 198.18.1.1/24",
        "host outside the lab block": "host a eth0 1 10.0.0.2/24 00:1B:21:01:00:0A - kA |",
        "silent address outside the lab block": "silent - 192.0.2.9 kS | nobody",
        "silent address held by a host": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A - kA |\n"
                                         "silent 1 198.18.1.2 kS | nobody",
        "silent address twice": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A - kA |\n"
                                "silent 1 198.18.1.9 kS | nobody\nsilent 1 198.18.1.9 kT | nobody",
        "silent on no LAN lies on a LAN": "host a eth0 1 198.18.1.2/24 00:1B:21:01:00:0A - kA |\n"
                                          "silent - 198.18.1.9 kS | nobody",
        "bench: missing field": f"{BENCH} 198.18.1.3 12 20 {OUIS}",
        "bench: name not bench...": f"bench standard 198.18.1.10/24 00:1B:21:01:00:0A 198.18.1.3 12 20 24 {OUIS}",
        "bench: name twice": f"{BENCH} 198.18.1.3 12 20 24 {OUIS}\n{BENCH} 198.18.1.3 12 20 24 {OUIS}",
        "bench: bad scanner MAC": f"bench bench24 198.18.1.10/24 00:1B:21:01:00 198.18.1.3 12 20 24 {OUIS}",
        "bench: bad MAC tag": f"{BENCH} 198.18.1.3 12 20 2G {OUIS}",
        "bench: bad OUI": f"{BENCH} 198.18.1.3 12 20 24 00:1B:21,00:25",
        "bench: step 0": f"{BENCH} 198.18.1.3 0 20 24 {OUIS}",
        "bench: no hosts": f"{BENCH} 198.18.1.3 12 0 24 {OUIS}",
        "bench: too many hosts for their MACs": "bench bench8 198.18.0.10/16 00:1B:21:01:00:0A 198.18.1.0 1 65536 24 "
                                                f"{OUIS}",
        "bench: prefix not whole octets": f"bench bench24 198.18.1.10/25 00:1B:21:01:00:0A 198.18.1.3 12 9 24 {OUIS}",
        "bench: outside the lab block": f"bench bench24 10.0.1.10/24 00:1B:21:01:00:0A 10.0.1.3 12 9 24 {OUIS}",
        "bench: hosts leave the LAN": f"{BENCH} 198.18.1.3 12 30 24 {OUIS}",
        "bench: a host on the broadcast address": f"{BENCH} 198.18.1.15 240 2 24 {OUIS}",
        "bench: a host on the network address": f"{BENCH} 198.18.1.0 12 2 24 {OUIS}",
        "bench: a host on the scanner": f"{BENCH} 198.18.1.4 3 3 24 {OUIS}",
    }

    def test_refuses_each_bad_topology(self):
        for name, text in self.CASES.items():
            with self.subTest(name):
                with self.assertRaises(gen.TopologyError):
                    gen.parse(text.splitlines(keepends=True))


class Output(unittest.TestCase):
    def setUp(self):
        self.records = gen.parse(GOOD.splitlines(keepends=True))

    def test_text_escapes_give_the_same_bytes_in_c(self):
        value = next(r["value"] for r in self.records if r["kind"] == "text")
        self.assertEqual(value, 'lab\r\n9.  x\x1b[2J\x07\x7f"<i>\\')
        literal = gen.c_string(value)
        # C's octal and named escapes read as Python's do.
        self.assertEqual(eval("b" + literal).decode("latin-1"), value)  # noqa: S307 (our own literal)
        self.assertNotIn("\\x", literal)  # a hex escape would swallow a following hex digit

    def test_header_lines(self):
        text = gen.header(self.records, "topology.txt")
        self.assertTrue(text.startswith("// Generated by tools/gen_lab_topology.py from topology.txt"))
        for line in ['inline constexpr LabHost kScanner{"scan", "198.18.1.10", "00-1B-21-01-00-0A"};  // the scanner',
                     'inline constexpr LabHost kSecond{"nbv", "198.18.1.103", "00-1C-42-04-00-64"};  // second address',
                     'inline constexpr const char* kSilent = "198.18.1.99";  // nobody',
                     'inline constexpr const char* kLan1Mask = "255.255.255.0";',
                     'inline constexpr const char* kLan2Mask = "255.255.255.0";',
                     "// the first LAN"]:
            self.assertIn(line, text.splitlines())

    def test_readme_rows(self):
        rows = gen.readme_table(self.records).splitlines()
        self.assertEqual(rows[2:], [
            "| 1 198.18.1.0/24 | scan | .10 (eth0) | 00-1B-21-01-00-0A | the scanner |",
            "| | rtr | .1 | F4-F2-6D-01-00-01 | router |",
            "| | nbv | .100 .103 | 00-1C-42-04-00-64 | one host, two addresses |",
            "| | — | .99 | — | nobody |",
            "| 2 198.18.2.0/24 | scan | .10 (eth1) | 00-E0-4C-02-00-0A | |",
        ])

    def test_check_fails_on_a_differing_readme_until_written(self):
        with tempfile.TemporaryDirectory() as d:
            topo, readme = os.path.join(d, "topology.txt"), os.path.join(d, "README.md")
            with open(topo, "w", encoding="utf-8") as f:
                f.write(GOOD)
            with open(readme, "w", encoding="utf-8") as f:
                f.write(f"intro\n{gen.TABLE_BEGIN}\n| old | table |\n{gen.TABLE_END}\n"
                        f"{gen.BENCH_BEGIN}\n{gen.BENCH_END}\nafter\n")

            def run(mode):
                return subprocess.run([sys.executable, TOOL, "readme", topo, readme, mode],
                                      capture_output=True, text=True)
            checked = run("--check")
            self.assertEqual(checked.returncode, 1)
            self.assertIn("differs", checked.stderr)
            self.assertEqual(run("--write").returncode, 0)
            self.assertEqual(run("--check").returncode, 0)
            with open(readme, encoding="utf-8") as f:
                text = f.read()
            self.assertTrue(text.startswith("intro\n") and text.endswith(f"{gen.BENCH_END}\nafter\n"))
            self.assertNotIn("| old | table |", text)


class Extras(unittest.TestCase):
    """Silent addresses on no LAN, benchmark topologies and what the lab
    script reads."""

    def setUp(self):
        self.records = gen.parse((GOOD + EXTRAS).splitlines(keepends=True))

    def test_address_on_no_lan_comes_last_in_header_and_table(self):
        header = gen.header(self.records, "topology.txt").splitlines()
        at = header.index("// On no LAN, inside 198.18.0.0/15")
        self.assertEqual(header[at + 1], 'inline constexpr const char* kNowhere = "198.18.9.9";  // on no LAN')
        self.assertEqual(gen.readme_table(self.records).splitlines()[-1], "| none | — | 198.18.9.9 | — | on no LAN |")

    def test_bench_lines_stay_out_of_the_standard_lab(self):
        standard = gen.parse(GOOD.splitlines(keepends=True))
        self.assertEqual(gen.header(self.records, "t"), gen.header(standard, "t").replace(
            "\n\n// Names and texts", "\n\n// On no LAN, inside 198.18.0.0/15\n"
            'inline constexpr const char* kNowhere = "198.18.9.9";  // on no LAN\n\n// Names and texts'))
        self.assertEqual(gen.interface_lines(self.records, "standard"), [
            "scan eth0 1 198.18.1.10/24 00:1B:21:01:00:0A 198.18.1.1",
            "scan eth1 2 198.18.2.10/24 00:E0:4C:02:00:0A -",
            "rtr eth0 1 198.18.1.1/24 F4:F2:6D:01:00:01 -",
            "nbv eth0 1 198.18.1.100/24 00:1C:42:04:00:64 198.18.1.1",
            "nbv eth0 1 198.18.1.103/24 00:1C:42:04:00:64 198.18.1.1",
        ])

    def test_bench_hosts_step_through_the_lan_with_the_ouis_in_turn(self):
        self.assertEqual(gen.interface_lines(self.records, "bench24"), [
            "scan eth0 1 198.18.1.10/24 00:1B:21:01:00:0A -",
            "b01 eth0 1 198.18.1.3/24 00:1B:21:24:00:01 -",
            "b02 eth0 1 198.18.1.15/24 00:25:9E:24:00:02 -",
            "b03 eth0 1 198.18.1.27/24 00:1B:21:24:00:03 -",
        ])

    def test_a_host_number_fills_two_bytes_of_its_mac(self):
        records = gen.parse([f"bench bench16 198.19.0.10/16 00:1B:21:19:00:0A 198.19.1.0 1 300 16 {OUIS}\n"])
        self.assertEqual(gen.interface_lines(records, "bench16")[300],
                         "b300 eth0 1 198.19.2.43/16 00:25:9E:16:01:2C -")

    def test_range_is_the_scanners_first_lan(self):
        self.assertEqual(gen.scanner_range(self.records, "bench24"), "198.18.1.0 198.18.1.255 198.18.1.0/24")
        records = gen.parse([f"bench bench16 198.19.0.10/16 00:1B:21:19:00:0A 198.19.1.20 1541 40 16 {OUIS}\n"])
        self.assertEqual(gen.scanner_range(records, "bench16"), "198.19.0.0 198.19.255.255 198.19.0.0/16")
        self.assertEqual(gen.scanner_range(self.records, "standard"), "198.18.1.0 198.18.1.255 198.18.1.0/24")

    def test_unknown_topology_is_refused_naming_the_known_ones(self):
        with self.assertRaisesRegex(gen.TopologyError, "standard, bench24"):
            gen.interface_lines(self.records, "bench99")

    def test_readme_bench_list(self):
        self.assertEqual(gen.bench_list(self.records),
                         "- `bench24`, 198.18.1.0/24: the scanner 198.18.1.10 (00-1B-21-01-00-0A) and 3 hosts from "
                         "198.18.1.3 to 198.18.1.27, one every 12 addresses; their MACs end in 24-00-01 to 24-00-03 "
                         "and begin with 00-1B-21, 00-25-9E in turn. A small one.\n")

    def test_a_readme_without_the_benchmark_markers_is_refused(self):
        readme = f"{gen.TABLE_BEGIN}\n{gen.TABLE_END}\n"
        with self.assertRaisesRegex(gen.TopologyError, "lacks the markers"):
            gen.generated_readme(readme, self.records)


if __name__ == "__main__":
    unittest.main()
