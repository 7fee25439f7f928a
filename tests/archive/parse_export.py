#!/usr/bin/env python3
"""Reads an archive export with Python's own parsers and prints its records as JSON.

    parse_export.py csv|json FILE

Prints a JSON list with one object per record, every value a string (or null for a
missing seed), so that the test can compare both formats with the archive the same way.
"""
import csv
import json
import sys


def from_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    header, body = rows[0], rows[1:]
    records = [dict(zip(header, row, strict=True)) for row in body]
    for r in records:
        r["seed"] = r["seed"] or None
    return records


def from_json(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    assert doc["app"] == "keldrim-itc"
    records = doc["records"]
    for r in records:
        for key in ("id", "period"):
            assert isinstance(r[key], int)
            r[key] = str(r[key])
    return records


def main():
    kind, path = sys.argv[1], sys.argv[2]
    records = from_csv(path) if kind == "csv" else from_json(path)
    json.dump(records, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
