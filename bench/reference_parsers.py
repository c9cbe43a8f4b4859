#!/usr/bin/env python3
"""The reference readers the benchmarks compare against, on the same file.

  reference_parsers.py csv|tagged|ris|medline|bibtex|xlsx FILE
"""
import csv
import sys
import time


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return sum(1 for _ in csv.reader(f))


def read_tagged(path):
    # A plain tag-line parser: one dict per record, continuation lines appended.
    records, current, tag = 0, {}, None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip()
            if not line:
                continue
            if line == "ER":
                records += 1
                current, tag = {}, None
            elif len(line) > 2 and line[2] == " " and line[:2].isupper():
                tag = line[:2]
                current[tag] = current.get(tag, "") + line[3:]
            elif tag:
                current[tag] += " " + line.strip()
    return records


def read_ris(path):
    # A plain RIS parser: "XX  - value" lines from TY to ER, untagged lines continuing the tag before.
    records, current, tag = 0, None, None
    with open(path, encoding="utf-8", errors="replace") as f:  # universal newlines: CR, LF and CRLF
        for line in f:
            line = line.rstrip()
            if len(line) >= 5 and line[2:5] == "  -":
                tag, value = line[:2], line[6:]
                if tag == "TY":
                    current = {}
                elif tag == "ER" and current is not None:
                    records += 1
                    current, tag = None, None
                    continue
                if current is not None:
                    current[tag] = current[tag] + "; " + value if tag in current else value
            elif line and current is not None and tag:
                current[tag] += " " + line.strip()
    return records


def read_medline(path):
    # A plain MEDLINE parser: "XXXX- value" lines, records from PMID to PMID, indented continuation lines.
    records, current, tag = 0, None, None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip()
            if len(line) >= 5 and line[4] == "-" and line[0] != " ":
                tag, value = line[:4].rstrip(), line[6:]
                if tag == "PMID":
                    records += 1
                    current = {}
                if current is not None:
                    current[tag] = current[tag] + "; " + value if tag in current else value
            elif line and current is not None and tag:
                current[tag] += " " + line.strip()
    return records


def read_bibtex(path):
    import bibtexparser
    with open(path, encoding="utf-8") as f:
        return len(bibtexparser.load(f).entries)


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    cells = 0
    for row in book.worksheets[0].iter_rows(values_only=True):
        cells += len(row)
    return cells


def main():
    kind, path = sys.argv[1], sys.argv[2]
    start = time.perf_counter()
    count = {"csv": read_csv, "tagged": read_tagged, "ris": read_ris, "medline": read_medline,
             "bibtex": read_bibtex, "xlsx": read_xlsx}[kind](path)
    seconds = time.perf_counter() - start
    import os
    mb = os.path.getsize(path) / 1e6
    extra = ", %.2f million cells/s" % (count / seconds / 1e6) if kind == "xlsx" else ""
    print("python %s: %.3f s, %.0f MB/s, %d items%s" % (kind, seconds, mb / seconds, count, extra))


if __name__ == "__main__":
    main()
