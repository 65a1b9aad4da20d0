#!/usr/bin/env python3
"""Sums the JUnit XML reports in a folder. With --line prints only "N passed, N failed[, N skipped]";
otherwise prints a line per report and one per failed test, and exits 1 when any test failed."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def count(path):
    """Answers (passed, failed names, skipped)."""
    passed = skipped = 0
    failed = []
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return 0, ["(unreadable report)"], 0
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None or case.get("status") == "fail":
            failed.append(case.get("name", "?"))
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
        p, failed, s = count(report)
        totals = [totals[0] + p, totals[1] + len(failed), totals[2] + s]
        if not line_only:
            print(f"{report.name}: {p} passed, {len(failed)} failed, {s} skipped")
            for name in failed:
                print(f"  failed: {name}")
    if line_only:
        text = f"{totals[0]} passed, {totals[1]} failed"
        if totals[2]:
            text += f", {totals[2]} skipped"
        print(text)
        return 0
    return 1 if totals[1] else 0


if __name__ == "__main__":
    sys.exit(main())
