#!/usr/bin/python3
"""Fails when the README's test command left a test unrun for a reason other
than the system it runs on (root, POSIX rather than Windows): a test skipped
for a missing client, a missing web page or anything else not installed is a
missing install step.

usage: skipped.py CTEST_OUTPUT LAST_TEST_LOG

CTEST_OUTPUT is what ctest printed (its list of the tests that did not run);
LAST_TEST_LOG is build/Testing/Temporary/LastTest.log, which holds each test's
output and so the reason it gave.
"""

import re
import sys

# Reasons that hold on every Linux machine run as CI runs, root included.
ALLOWED = [
    re.compile(r"^root writes read-only files on POSIX$"),
    re.compile(r"^Windows names: "),
    re.compile(r"^POSIX names differ in case"),
]


def not_run(ctest_output):
    """The names ctest lists under 'The following tests did not run:', each
    with its state (Skipped, Not Run, Disabled)."""
    names = []
    listing = False
    for line in ctest_output.splitlines():
        if line.startswith("The following tests did not run:"):
            listing = True
            continue
        if listing:
            m = re.match(r"^\s+\d+ - (.+) \((\w[\w ]*)\)$", line)
            if not m:
                listing = False
                continue
            names.append((m.group(1), m.group(2)))
    return names


def outputs(log):
    """Each test's output in LastTest.log, by the test's name."""
    blocks = {}
    for m in re.finditer(r"^\d+/\d+ Testing: ([^\n]+)\n(.*?)^<end of output>$", log, re.M | re.S):
        blocks[m.group(1)] = m.group(2)
    return blocks


def reason(output):
    """What the test said when it skipped: GoogleTest's line after 'Skipped',
    or the scripts' 'skipped: ' or 'SKIPPED: ' line."""
    m = re.search(r": Skipped\n(.*)$", output, re.M)
    if m:
        return m.group(1).strip()
    m = re.search(r"^(?:skipped|SKIPPED): (.*)$", output, re.M)
    if m:
        return m.group(1).strip()
    return ""


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        ctest_output = f.read()
    with open(sys.argv[2], encoding="utf-8", errors="replace") as f:
        blocks = outputs(f.read())
    if "tests passed" not in ctest_output:
        sys.exit("skipped: " + sys.argv[1] + " holds no ctest summary")
    wrong = []
    allowed = 0
    for name, state in not_run(ctest_output):
        why = reason(blocks.get(name, ""))
        if state == "Skipped" and any(a.search(why) for a in ALLOWED):
            allowed += 1
        else:
            wrong.append("%s (%s): %s" % (name, state, why or "no reason given"))
    if wrong:
        sys.exit("skipped: tests that did not run on this machine, where every client is installed:\n  "
                 + "\n  ".join(wrong)
                 + "\n(a reason that holds on every machine CI runs on belongs in ALLOWED of .ci/skipped.py)")
    print("skipped: no test was skipped for a missing package (%d for root or Windows alone)" % allowed)


if __name__ == "__main__":
    main()
