#!/usr/bin/env python3
"""Times the XLSX, RIS and BibTeX dataset exports on a large project, beside
references in the same run: the CSV export of the same rows, and for XLSX
openpyxl (write-only mode) writing the same typed cells, timed from rows
already in memory. Whole-process wall times for ours, best of three runs.

  time_dataset_exports.py VANTREL_BINARY PROJECT.vantrel OUT_DIR
"""
import csv
import json
import os
import subprocess
import sys
import time

RUNS = 3
NUMERIC = {"Year", "Cited by", "SJR 2024"}


def best(run, before):
    times = []
    for _ in range(RUNS):
        before()
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def exporter(binary, command, args):
    def run():
        done = subprocess.run([binary, "call", command, json.dumps(args)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            sys.exit("%s failed: %s" % (command, done.stderr))
    return run


def remove(path):
    return lambda: os.path.exists(path) and os.remove(path)


def openpyxl_writer(csv_path, out_path):
    """openpyxl writing the rows of the CSV export as typed cells; only the writing is timed."""
    import openpyxl
    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    numeric = [name in NUMERIC for name in rows[0]]
    typed = [rows[0]] + [[(float(v) if "." in v else int(v)) if n and v else (v or None)
                          for v, n in zip(row, numeric)] for row in rows[1:]]

    def run():
        book = openpyxl.Workbook(write_only=True)
        sheet = book.create_sheet("Dataset")
        sheet.freeze_panes = "A2"
        for row in typed:
            sheet.append(row)
        book.save(out_path)
    return run


def main():
    binary, project, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    subprocess.run(["cat", os.path.join(project, "dataset.db")], check=True, stdout=subprocess.DEVNULL)
    papers = {}
    for fmt, command, goal in (("csv", "export_dataset_csv", None), ("ris", "export_dataset_ris", "<= 2 s"),
                               ("bib", "export_dataset_bibtex", "<= 2 s"), ("xlsx", "export_dataset_xlsx", "<= 5 s")):
        path = os.path.join(out, "ours." + fmt)
        args = {"projectPath": project, "destinationPath": path, "includeRankings": True, "includeOriginal": False,
                "screeningRuleId": "bench-run"}
        seconds = best(exporter(binary, command, args), remove(path))
        papers[fmt] = (seconds, os.path.getsize(path) / 1e6)
        line = "  %-34s %7.3f s  (%.0f MB)" % (command + ", rankings and decisions", seconds, papers[fmt][1])
        if goal:
            line += "   goal %s" % goal
        print(line)
    reference = os.path.join(out, "reference.xlsx")
    writer = openpyxl_writer(os.path.join(out, "ours.csv"), reference)
    theirs = best(writer, remove(reference))
    print("  %-34s %7.3f s  (%.0f MB)   ratio ours/openpyxl %.2f   goal < 1" % (
        "openpyxl write-only, same cells", theirs, os.path.getsize(reference) / 1e6, papers["xlsx"][0] / theirs))
    for fmt in ("csv", "ris", "bib", "xlsx"):
        remove(os.path.join(out, "ours." + fmt))()
    remove(reference)()


if __name__ == "__main__":
    main()
