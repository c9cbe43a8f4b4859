#!/usr/bin/env python3
"""Builds a large project for the summary, listing, export and ledger benchmarks.

The program itself creates the project (so the schema is its own); the papers,
a screening run over every paper and the duplicate ledger are then written
straight into its database. Two sources overlap by 20 %: the ledger holds one
row per overlapping record, half of them found by DOI and half by title and
year (those kept papers have no DOI). Deterministic for a given seed.

  make_report_project.py VANTREL_BINARY OUT.vantrel [--records N] [--seed S]
"""
import argparse
import json
import os
import random
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_exports as g  # noqa: E402

# Real journal titles with their ISSNs, so that rankings match as they do for users.
REAL_JOURNALS = [("Decision Analysis", "15458490"), ("Journal of Finance", "00221082"),
                 ("Management Science", "00251909"), ("The Accounting Review", "00014826"),
                 ("Research Policy", "00487333"), ("Strategic Management Journal", "01432095")]
HEADER = [h for h in g.SCOPUS_HEADER if h != "References"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("project")
    ap.add_argument("--records", type=int, default=100000)
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()
    rng = random.Random(args.seed)

    with tempfile.TemporaryDirectory() as tmp:
        seed_csv = os.path.join(tmp, "seed.csv")
        with open(seed_csv, "w") as f:
            f.write("Title,Authors\nSeed,Nobody\n")
        subprocess.run([args.binary, "call", "commit_import",
                        json.dumps({"sourcePath": seed_csv, "projectPath": args.project})],
                       check=True, stdout=subprocess.DEVNULL)

    db = sqlite3.connect(os.path.join(args.project, "dataset.db"))
    db.execute("DELETE FROM papers")
    db.execute("DELETE FROM imports")
    now = "2026-01-01T00:00:00+00:00"
    db.execute("INSERT INTO imports VALUES ('src-a', 'scopus.csv', '', 'Scopus CSV', ?, 0, 0, 0)", (now,))
    db.execute("INSERT INTO imports VALUES ('src-b', 'wos.txt', '', 'Web of Science', ?, 0, 0, 0)", (now,))

    papers, ledger = [], []
    for i in range(args.records):
        r = g.record(rng, i)
        if i % 50 == 0:
            r["journal"], r["issn"] = rng.choice(REAL_JOURNALS)
        has_doi = i % 5 != 0  # a fifth of the papers have no DOI
        year = None if i % 40 == 0 else int(r["year"])
        cited = None if i % 10 == 0 else int(r["cited"])
        original = dict(zip(HEADER, g.scopus_row(r, False)))
        original = json.dumps(dict(sorted(original.items())), ensure_ascii=False, separators=(",", ":"))
        source = "src-a" if i % 2 == 0 else "src-b"
        papers.append(("paper-%d" % i, source, i + 2, r["title"], r["authors"], year, r["journal"],
                       r["doi"].lower() if has_doi else "", r["issn"], cited, original, r["doc_type"], "English"))
        # One record in five is also in the other source: half by title and year, half by DOI.
        if i % 10 == 0:
            ledger.append(("dup-%d" % i, "src-b" if source == "src-a" else "src-a", i + 3, r["title"].upper(), year,
                           r["journal"], "", "Same title and year"))
        elif i % 10 == 1:
            ledger.append(("dup-%d" % i, "src-b" if source == "src-a" else "src-a", i + 3, r["title"], year,
                           r["journal"], r["doi"].lower(), "Same DOI"))
    db.executemany("INSERT INTO papers(id, import_id, source_row, title, authors_raw, publication_year, source_title, "
                   "doi, issn, citation_count, document_type, language) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", [p[:10] + p[11:] for p in papers])
    db.executemany("INSERT INTO paper_texts(paper_id, abstract, original_record_json) VALUES (?, ?, ?)",
                   [(p[0], json.loads(p[10]).get("Abstract") or None, p[10]) for p in papers])
    db.executemany("INSERT INTO import_duplicates(id, import_id, source_row, title, publication_year, source_title, "
                   "doi, matched_on) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", ledger)
    db.execute("INSERT INTO screening_rules VALUES ('bench-run', 'Benchmark run', '{}', 'manifest', ?, 0, 0)", (now,))
    db.execute("INSERT INTO paper_screening SELECT id, 'bench-run', "
               "CASE WHEN rowid % 3 = 0 THEN 'Included' ELSE 'Excluded' END, "
               "CASE WHEN rowid % 3 = 0 THEN 'ABDC A meets the rule' ELSE 'Not on any enabled list' END, "
               "CASE WHEN rowid % 3 = 0 THEN 'ABDC' END, CASE WHEN rowid % 3 = 0 THEN 'A' END, 'ISSN', ? FROM papers",
               (now,))
    db.execute("UPDATE imports SET record_count = (SELECT COUNT(*) FROM papers WHERE import_id = imports.id), "
               "duplicates_skipped = (SELECT COUNT(*) FROM import_duplicates WHERE import_id = imports.id)")
    db.commit()
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    print("%s: %d papers, %d ledger rows" % (args.project, len(papers), len(ledger)))


if __name__ == "__main__":
    main()
