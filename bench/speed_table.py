#!/usr/bin/env python3
"""Times the large-review figures, each beside its reference in the same run:
start-up and the journal index, the summary, the paper list, the duplicate
finder, quality screening, the BibTeX, xlsx and WoS inspections, and the RIS
and BibTeX exports. Whole processes, run in turn for ROUNDS rounds; prints the
median wall time, the median CPU time (user + system) and the peak memory.

  speed_table.py VANTREL_BINARY [--data DIR] [--rounds N] [--only NAME,...]

DIR (default $VANTREL_BENCH_DIR or /tmp/vantrel-bench) receives the inputs,
made on first use from the bundled samples and bench/ generators: a
100,000-paper project, an 885 MB BibTeX file, a 400 MB WoS file and a
20,000-row xlsx workbook.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "..", "shared", "samples")

SUMMARY_SQL = """SELECT title, COALESCE(authors_raw, ''), publication_year,
    COALESCE(source_title, ''), COALESCE(issn, ''), citation_count FROM papers;
SELECT publication_year, COUNT(*) FROM papers GROUP BY 1;
SELECT source_title, COUNT(*) FROM papers GROUP BY 1;"""
LIST_SQL = """SELECT COUNT(*) FROM papers;
SELECT id, title, authors_raw, publication_year, source_title, citation_count, doi, issn
FROM papers ORDER BY rowid LIMIT 50 OFFSET 0;"""
DUPLICATES_SQL = """SELECT p.id, p.title, p.authors_raw, p.publication_year, p.doi, t.original_record_json
FROM papers p LEFT JOIN paper_texts t ON t.paper_id = p.id;"""
SCREENING_SQL = """PRAGMA foreign_keys = ON; BEGIN;
INSERT INTO screening_rules(id, label, rule_json, data_manifest, created_at, included_count, excluded_count)
VALUES ('reference', 'reference', '{}', 'm', 'now', 0, 0);
INSERT INTO paper_screening SELECT id, 'reference', 'excluded',
    'No enabled ranking list met its threshold for this journal', NULL, NULL, 'None', '2026-01-01T00:00:00Z'
FROM papers; COMMIT;"""
# Only the run the project was made with stays between rounds.
FORGET_RUNS_SQL = """DELETE FROM paper_screening WHERE rule_id <> 'bench-run';
DELETE FROM screening_rules WHERE id <> 'bench-run'; PRAGMA wal_checkpoint(TRUNCATE);"""


def run_once(command, stdin=None):
    start = time.perf_counter()
    with open(stdin) if stdin else open(os.devnull) as feed:
        process = subprocess.Popen(command, stdin=feed, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        error = process.stderr.read().decode(errors="replace")
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), error))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


class Figure:
    """One row of the table: labelled commands timed in turn, the last being
    the reference, with what to do before each run (outside the timing)."""

    def __init__(self, name, goal, commands, prepare=None):
        self.name, self.goal, self.commands, self.prepare = name, goal, commands, prepare
        self.runs = {label: [] for label, _ in commands}

    def round(self):
        for label, (command, stdin) in self.commands:
            if self.prepare:
                self.prepare()
            self.runs[label].append(run_once(command, stdin))

    def median(self, label, field):
        return statistics.median(run[field] for run in self.runs[label])

    def report(self):
        print("== %s   (goal: %s)" % (self.name, self.goal))
        for label, _ in self.commands:
            peak = max(run[2] for run in self.runs[label])
            print("  %-34s wall %8.1f ms   cpu %8.1f ms   peak %7.1f MiB" % (
                label, self.median(label, 0) * 1000, self.median(label, 1) * 1000, peak))
        *ours, reference = [label for label, _ in self.commands]
        for label in ours:
            print("  %-34s wall %+8.1f ms (%.2fx)   cpu %+8.1f ms (%.2fx)" % (
                label + " vs " + reference,
                (self.median(label, 0) - self.median(reference, 0)) * 1000,
                self.median(label, 0) / self.median(reference, 0),
                (self.median(label, 1) - self.median(reference, 1)) * 1000,
                self.median(label, 1) / self.median(reference, 1)))


def make_inputs(binary, data):
    os.makedirs(data, exist_ok=True)
    inputs = {"project": os.path.join(data, "reports_100000.vantrel"), "bib": os.path.join(data, "scopus_885MB.bib"),
              "wos": os.path.join(data, "wos_400MB.txt"), "xlsx": os.path.join(data, "scopus_refs_20000.xlsx"),
              "one": os.path.join(data, "one_record.csv"), "out": os.path.join(data, "out")}
    os.makedirs(inputs["out"], exist_ok=True)
    if not os.path.exists(inputs["project"]):
        subprocess.run([sys.executable, os.path.join(HERE, "make_report_project.py"), binary, inputs["project"],
                        "--records", "100000"], check=True)
    if not os.path.exists(inputs["bib"]):
        with open(os.path.join(SAMPLES, "bibliometrix__scopus.bib"), "rb") as f:
            sample = f.read()
        with open(inputs["bib"], "wb") as f:
            for _ in range(1810):
                f.write(sample)
    if not os.path.exists(inputs["wos"]):
        with open(os.path.join(SAMPLES, "bibliometrix__RPT papers.txt"), "rb") as f:
            sample = b"".join(line for line in f if not line.startswith(b"EF"))
        with open(inputs["wos"], "wb") as f:
            for _ in range(487):
                f.write(sample)
    if not os.path.exists(inputs["xlsx"]):
        subprocess.run([sys.executable, os.path.join(HERE, "generate_exports.py"), data, "--records", "20000",
                        "--only", "scopus_refs"], check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_xlsx_from_csv.py"),
                        os.path.join(data, "scopus_refs_20000.csv"), inputs["xlsx"]], check=True)
    with open(inputs["one"], "w") as f:
        f.write("Title,Source title,Year\nA paper,Journal of Finance,2020\n")
    return inputs


def batch_file(path, commands):
    with open(path, "w") as f:
        for command, args in commands:
            f.write(json.dumps({"command": command, "args": args}) + "\n")
    return path


def figures(binary, inputs):
    project, out = inputs["project"], inputs["out"]
    db = os.path.join(project, "dataset.db")
    inspect_one = ("inspect_import", {"path": inputs["one"]})
    first_index = batch_file(os.path.join(out, "first_index.jsonl"), [inspect_one])
    second_index = batch_file(os.path.join(out, "second_index.jsonl"), [
        inspect_one, ("set_title_matching", {"level": 0}), inspect_one, ("set_title_matching", {"level": 1})])
    same_index_twice = batch_file(os.path.join(out, "same_index_twice.jsonl"), [
        inspect_one, ("set_title_matching", {"level": 1}), inspect_one, ("set_title_matching", {"level": 1})])

    def call(command, args):
        return [binary, "call", command, json.dumps(args)], None

    def shell(sql):
        return ["sqlite3", db, sql], None

    def export(kind):
        path = os.path.join(out, "export." + kind)
        return call("export_dataset_" + kind, {"projectPath": project, "destinationPath": path,
                                                 "includeRankings": True, "includeOriginal": False,
                                                 "screeningRuleId": "bench-run"})

    def forget_exports():
        for kind in ("csv", "ris", "bibtex"):
            path = os.path.join(out, "export." + kind)
            if os.path.exists(path):
                os.remove(path)

    bare = ("bare start (get_system_status)", call("get_system_status", {}))
    yield Figure("open_project beyond a bare start", "<= +150 ms",
                 [("open_project", call("open_project", {"projectPath": project})), bare])
    yield Figure("first journal index beyond a bare start", "<= +50 ms",
                 [("inspect a one-record CSV", ([binary, "batch"], first_index)), bare])
    yield Figure("a second title-matching level's index", "<= +20 ms",
                 [("inspect, level 0, inspect", ([binary, "batch"], second_index)),
                  ("inspect, level 1, inspect", ([binary, "batch"], same_index_twice))])
    yield Figure("project_summary", "<= 250 ms",
                 [("project_summary", call("project_summary", {"projectPath": project})),
                  ("sqlite3 same SELECT + 2 GROUP BYs", shell(SUMMARY_SQL))])
    yield Figure("list_papers first page, empty query", "<= 2x the shell",
                 [("list_papers", call("list_papers", {"projectPath": project, "query": "", "limit": 50,
                                                        "offset": 0})),
                  ("sqlite3 COUNT(*) + page", shell(LIST_SQL))])
    yield Figure("find_possible_duplicates", "<= 2x the shell, no temporary files",
                 [("find_possible_duplicates", call("find_possible_duplicates", {"projectPath": project})),
                  ("sqlite3 read of compared columns", shell(DUPLICATES_SQL))])
    yield Figure("apply_quality_screening, ABDC 2025 >= A", "<= 1.5x the shell",
                 [("apply_quality_screening", call("apply_quality_screening", {
                     "projectPath": project, "label": "A or better",
                     "rule": {"abdc": {"edition": "2025", "minGrade": "A"}}})),
                  ("sqlite3 insert of 100k decisions", shell(SCREENING_SQL))],
                 prepare=lambda: subprocess.run(["sqlite3", db, FORGET_RUNS_SQL], check=True,
                                                stdout=subprocess.DEVNULL))
    yield Figure("BibTeX inspection, 885 MB", ">= 300 MB/s, peak <= 128 MiB",
                 [("inspect_import", call("inspect_import", {"path": inputs["bib"]})),
                  ("cat", (["cat", inputs["bib"]], None))])
    yield Figure("xlsx inspection, 20k Scopus rows", "<= 1.5x unzip -p, peak <= 96 MiB",
                 [("inspect_import", call("inspect_import", {"path": inputs["xlsx"]})),
                  ("unzip -p of the sheet", (["unzip", "-p", inputs["xlsx"], "xl/worksheets/sheet1.xml"], None))])
    yield Figure("WoS inspection, 400 MB", ">= 450 MB/s",
                 [("inspect_import", call("inspect_import", {"path": inputs["wos"]})),
                  ("cat", (["cat", inputs["wos"]], None))])
    yield Figure("RIS / BibTeX export", "<= 2x the CSV export",
                 [("export_dataset_ris", export("ris")), ("export_dataset_bibtex", export("bibtex")),
                  ("export_dataset_csv", export("csv"))], prepare=forget_exports)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--data", default=os.environ.get("VANTREL_BENCH_DIR", "/tmp/vantrel-bench"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    inputs = make_inputs(binary, args.data)
    for path in (os.path.join(inputs["project"], "dataset.db"), inputs["bib"], inputs["wos"], inputs["xlsx"]):
        subprocess.run(["cat", path], check=True, stdout=subprocess.DEVNULL)  # warm the page cache
    sizes = {"bib": os.path.getsize(inputs["bib"]), "wos": os.path.getsize(inputs["wos"])}
    wanted = [name.strip().lower() for name in args.only.split(",") if name.strip()]
    for figure in figures(binary, inputs):
        if wanted and not any(name in figure.name.lower() for name in wanted):
            continue
        for _ in range(args.rounds):
            figure.round()
        figure.report()
        if figure.name.startswith(("BibTeX inspection", "WoS inspection")):
            size = sizes["bib" if figure.name.startswith("BibTeX") else "wos"]
            print("  inspect_import: %.0f MB/s wall, %.0f MB/s cpu" % (
                size / 1e6 / figure.median("inspect_import", 0), size / 1e6 / figure.median("inspect_import", 1)))
        sys.stdout.flush()
    print("load average at the end:", " ".join("%.1f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
