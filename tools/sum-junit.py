#!/usr/bin/env python3
"""Sums the JUnit XML reports in a folder. With --line prints only "N passed, N failed[, N skipped]";
otherwise prints a line per report and exits 1 when any test failed."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def count(path):
    passed = failed = skipped = 0
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return 0, 1, 0
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def main():
    args = sys.argv[1:]
    line_only = "--line" in args
    folder = Path([a for a in args if a != "--line"][0])
    totals = [0, 0, 0]
    for report in sorted(folder.glob("*.xml")):
        p, f, s = count(report)
        totals = [totals[0] + p, totals[1] + f, totals[2] + s]
        if not line_only:
            print(f"{report.name}: {p} passed, {f} failed, {s} skipped")
    if line_only:
        text = f"{totals[0]} passed, {totals[1]} failed"
        if totals[2]:
            text += f", {totals[2]} skipped"
        print(text)
        return 0
    return 1 if totals[1] else 0


if __name__ == "__main__":
    sys.exit(main())
