#!/usr/bin/env python3
"""Sets the figures of bench_screening beside the sqlite3 shell executing the
same statements on the same machine in the same run: the run's inserts in one
transaction (on a copy of the project taken before the runs), the same COUNT
and page SELECT for each order, and the decision query written with .mode csv.
Shell figures are wall times less the start of an empty shell.

  screening_floor.py BENCH_OUTPUT PROJECT_DB FLOOR_DB OUT_DIR
"""
import subprocess
import sys
import time

CLAUSE = """FROM paper_screening ps JOIN papers p ON p.id = ps.paper_id
     WHERE ps.rule_id = ?1
       AND (?2 = 'all' OR ps.decision = ?2)
       AND (?3 = ''
            OR p.title LIKE '%' || ?3 || '%'
            OR p.source_title LIKE '%' || ?3 || '%'
            OR p.authors_raw LIKE '%' || ?3 || '%')"""
PAGE = """SELECT p.title, COALESCE(p.authors_raw, ''), p.publication_year,
                COALESCE(p.source_title, ''), COALESCE(p.issn, ''),
                COALESCE(p.doi, ''), p.citation_count,
                ps.decision, ps.reason, ps.qualifying_list,
                ps.qualifying_grade, ps.match_method
         """ + CLAUSE + "\n         ORDER BY {order} LIMIT ?4 OFFSET ?5;"
EXPORT = """SELECT ps.decision, p.title, COALESCE(p.authors_raw, ''),
                    p.publication_year, COALESCE(p.source_title, ''),
                    COALESCE(p.issn, ''), COALESCE(p.doi, ''),
                    ps.qualifying_list, ps.qualifying_grade, ps.reason
             """ + CLAUSE + "\n             ORDER BY p.rowid ASC;"
ORDERS = {
    "paper": "p.rowid ASC",
    "title": "p.title COLLATE NOCASE ASC, p.rowid ASC",
    "year": "p.publication_year DESC, p.title COLLATE NOCASE ASC, p.rowid ASC",
    "journal": "p.source_title COLLATE NOCASE ASC, p.title COLLATE NOCASE ASC, p.rowid ASC",
    "citations": "p.citation_count DESC, p.title COLLATE NOCASE ASC, p.rowid ASC",
}


def shell(db, script, repeat=1):
    best = 1e9
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(["sqlite3", db], input=script.encode(), stdout=subprocess.DEVNULL, check=True)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    bench_output, project_db, floor_db, out_dir = sys.argv[1:5]
    ours = {}
    for line in open(bench_output):
        name, value = line.split()
        ours[name] = value
    empty = shell(":memory:", "SELECT 1;", repeat=5)
    rule_id = ours["rule_id"]

    def report(name, floor):
        mine = float(ours[name])
        print("  %-24s %8.3f s   sqlite3 shell %8.3f s   ratio %5.2f" % (name, mine, floor, mine / floor))

    print("screening of %s papers (reference lists loaded and indexed once first: %s s)" % (ours["papers"], ours["index"]))
    for run in ("run_default", "run_all_lists"):
        with open("%s/%s.sql" % (out_dir, run)) as sql:
            report(run, shell(floor_db, sql.read()) - empty)

    params = ".parameter set ?1 '%s'\n.parameter set ?2 'all'\n.parameter set ?4 200\n.parameter set ?5 0\n" % rule_id
    for sort, order in ORDERS.items():
        for search in ("", "smith"):
            script = params + ".parameter set ?3 '%s'\nSELECT COUNT(*) %s;\n%s\n" % (search, CLAUSE, PAGE.format(order=order))
            report("page_" + sort + ("_search" if search else ""), shell(project_db, script, repeat=5) - empty)

    script = (".parameter set ?1 '%s'\n.parameter set ?2 'all'\n.parameter set ?3 ''\n.mode csv\n.output %s/floor.csv\n%s\n"
              % (rule_id, out_dir, EXPORT))
    report("export", shell(project_db, script) - empty)


main()
