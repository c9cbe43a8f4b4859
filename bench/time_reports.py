#!/usr/bin/env python3
"""Times the summary, listing, export and ledger commands on a large project,
each beside a reference doing the same work in the same run: the sqlite3
shell running the same SQL, and for the dataset export Python's csv writer
writing the same rows. Whole-process wall times, best of three runs.

  time_reports.py VANTREL_BINARY PROJECT.vantrel OUT_DIR
"""
import csv
import json
import os
import sqlite3
import subprocess
import sys
import time

RUNS = 3


def best(run, before=None):
    times = []
    for _ in range(RUNS):
        if before:
            before()
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def shell(db, sql, out=subprocess.DEVNULL, mode=None):
    cmd = ["sqlite3"] + ([mode] if mode else []) + [db, sql]
    return lambda: subprocess.run(cmd, check=True, stdout=out)


def call(binary, command, args):
    def run():
        done = subprocess.run([binary, "call", command, json.dumps(args)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            sys.exit("%s failed: %s" % (command, done.stderr))
    return run


def remove(path):
    return lambda: os.path.exists(path) and os.remove(path)


def report(label, ours, reference, reference_label, goal=None):
    line = "  %-44s %7.3f s   %s %7.3f s   ratio %5.2f" % (label, ours, reference_label, reference, ours / reference)
    if goal:
        line += "   goal %s" % goal
    print(line)


def python_dataset_writer(db_path, out_path):
    """The dataset export's work without the journal matching: both passes over
    the original rows, the screening join and the CSV writing."""
    def run():
        db = sqlite3.connect(db_path)
        keys = set()
        for (text,) in db.execute("SELECT original_record_json FROM paper_texts"):
            try:
                row = json.loads(text)
            except ValueError:
                continue
            if isinstance(row, dict) and all(isinstance(v, str) for v in row.values()):
                keys.update(row)
        keys = sorted(keys)
        with open(out_path, "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f, lineterminator="\n")
            w.writerow(["Title", "Authors", "Year", "Source title", "Cited by", "DOI", "ISSN", "Screening decision",
                        "Qualifying list", "Qualifying grade", "Screening reason"] + ["Source: " + k for k in keys])
            for r in db.execute(DATASET_SQL, ("bench-run",)):
                try:
                    original = json.loads(r[7])
                except ValueError:
                    original = {}
                w.writerow([("" if v is None else v) for v in r[:7] + r[8:]] + [original.get(k, "") for k in keys])
        db.close()
    return run


DATASET_SQL = """SELECT p.title, COALESCE(p.authors_raw, ''), p.publication_year,
                        COALESCE(p.source_title, ''), p.citation_count,
                        COALESCE(p.doi, ''), COALESCE(p.issn, ''),
                        COALESCE(t.original_record_json, '{}'),
                        ps.decision, ps.qualifying_list, ps.qualifying_grade, ps.reason
                 FROM papers p
                 LEFT JOIN paper_texts t ON t.paper_id = p.id
                 LEFT JOIN paper_screening ps
                     ON ps.paper_id = p.id AND ps.rule_id = ?1
                 ORDER BY p.rowid"""
PROJECT_SQL = """SELECT title, COALESCE(authors_raw, ''), publication_year,
                        COALESCE(source_title, ''), citation_count,
                        COALESCE(doi, ''), COALESCE(issn, '')
                 FROM papers ORDER BY rowid"""
SUMMARY_SQL = """SELECT title, COALESCE(authors_raw, ''), publication_year,
                    COALESCE(source_title, ''), COALESCE(issn, ''), citation_count
             FROM papers"""
FILTER = """(?1 = ''
        OR title LIKE '%' || ?1 || '%'
        OR authors_raw LIKE '%' || ?1 || '%'
        OR source_title LIKE '%' || ?1 || '%'
        OR doi LIKE '%' || ?1 || '%')"""
ORDERS = {None: "rowid ASC", "title": "title COLLATE NOCASE ASC, rowid ASC",
          "citations": "citation_count DESC, title COLLATE NOCASE ASC, rowid ASC",
          "year": "publication_year DESC, title COLLATE NOCASE ASC, rowid ASC"}
LEDGER_SQL = """SELECT i.source_file_name, d.source_row, d.title, d.publication_year,
                    COALESCE(d.source_title, ''), COALESCE(d.doi, ''), d.matched_on, d.id
             FROM import_duplicates d JOIN imports i ON i.id = d.import_id
             WHERE d.restored = 0
             ORDER BY i.source_file_name, d.source_row, d.rowid"""


def main():
    binary, project, out = sys.argv[1:4]
    db = os.path.join(project, "dataset.db")
    os.makedirs(out, exist_ok=True)
    ours_csv, ref_csv = os.path.join(out, "ours.csv"), os.path.join(out, "reference.csv")
    subprocess.run(["cat", db], check=True, stdout=subprocess.DEVNULL)  # warm the page cache

    print("== project_summary")
    report("project_summary", best(call(binary, "project_summary", {"projectPath": project})),
           best(shell(db, SUMMARY_SQL)), "sqlite3 same SELECT", "<= 0.3 s")

    print("== exports")
    dataset = {"projectPath": project, "destinationPath": ours_csv, "includeRankings": True, "includeOriginal": True,
               "screeningRuleId": "bench-run"}
    ours = best(call(binary, "export_dataset_csv", dataset), remove(ours_csv))
    size = os.path.getsize(ours_csv) / 1e6

    def shell_csv(sql):
        def run():
            with open(ref_csv, "w") as f:
                shell(db, sql, f, "-csv")()
        return run
    report("export_dataset_csv, every option (%.0f MB)" % size, ours,
           best(shell_csv(DATASET_SQL.replace("?1", "'bench-run'")), remove(ref_csv)), "sqlite3 .mode csv", "<= 2 s")
    report("export_dataset_csv, every option", ours, best(python_dataset_writer(db, ref_csv), remove(ref_csv)),
           "python csv writer", "faster than Python")
    ours = best(call(binary, "export_project_csv", {"projectPath": project, "destinationPath": ours_csv}), remove(ours_csv))
    report("export_project_csv", ours, best(shell_csv(PROJECT_SQL), remove(ref_csv)), "sqlite3 .mode csv")

    print("== list_papers, first page of 50")
    for query in ("", "management"):
        for sort, order in ORDERS.items():
            args = {"projectPath": project, "query": query, "sort": sort, "limit": 50, "offset": 0}
            literal = "'" + query + "'"
            sql = ("SELECT COUNT(*) FROM papers WHERE " + FILTER.replace("?1", literal) + ";" +
                   """SELECT title, COALESCE(authors_raw, ''), publication_year,
                    COALESCE(source_title, ''), citation_count,
                    COALESCE(doi, ''), COALESCE(issn, '')
             FROM papers WHERE """ + FILTER.replace("?1", literal) + " ORDER BY " + order + " LIMIT 50 OFFSET 0")
            report("sort %s, query %r" % (sort, query), best(call(binary, "list_papers", args)), best(shell(db, sql)),
                   "sqlite3 same SQL", "<= 1.2x")

    print("== list_import_duplicates")
    rows = sqlite3.connect(db).execute("SELECT COUNT(*) FROM import_duplicates").fetchone()[0]
    report("list_import_duplicates (%d rows)" % rows, best(call(binary, "list_import_duplicates", {"projectPath": project})),
           best(shell(db, LEDGER_SQL)), "sqlite3 ledger SELECT", "<= 1 s")
    for path in (ours_csv, ref_csv):
        remove(path)()


if __name__ == "__main__":
    main()
