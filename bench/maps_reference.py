#!/usr/bin/env python3
"""References for bench_maps, doing the same work in the same run:

  maps_reference.py project BINARY OUT.vantrel [N]
                                             writes a project of N (100,000) Scopus papers whose original rows
                                             carry 6 author and 10 index keywords (Zipf-distributed) and an abstract
  maps_reference.py graph EDGES.txt          writes a planted-partition network of 1,000 nodes and 20,000 links
  maps_reference.py layout EDGES.txt [RUNS]  python3-igraph: Leiden (modularity, association-strength weights)
                                             and Fruchterman-Reingold, 500 iterations, as bench_maps does
  maps_reference.py network PROJECT [RUNS]   Python + networkx: the keyword co-occurrence network of every
                                             paper (author and index keywords, at least 2 occurrences, top 1,000)

Prints "name cpu-seconds wall-seconds figures" per run.
"""
import collections
import json
import random
import resource
import sqlite3
import sys
import time


def cpu():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def timed(name, runs, work):
    for _ in range(runs):
        c, w = cpu(), time.monotonic()
        figures = work()
        print("%s %.3f %.3f %s" % (name, cpu() - c, time.monotonic() - w, figures), flush=True)


def write_project(binary, project, count, seed=11):
    import os
    import subprocess
    import tempfile
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import generate_exports as g
    rng = random.Random(seed)
    vocabulary = ["%s %s" % (a, b) for a in g.WORDS for b in g.WORDS if a != b]
    rng.shuffle(vocabulary)
    weights = [1.0 / (rank + 1) for rank in range(len(vocabulary))]
    text = [rng.choice(g.WORDS) for _ in range(100000)]
    with tempfile.TemporaryDirectory() as tmp:
        seed_csv = os.path.join(tmp, "seed.csv")
        with open(seed_csv, "w") as f:
            f.write("Title,Authors\nSeed,Nobody\n")
        subprocess.run([binary, "call", "commit_import", json.dumps({"sourcePath": seed_csv, "projectPath": project})],
                       check=True, stdout=subprocess.DEVNULL)
    db = sqlite3.connect(project + "/dataset.db")
    import_id = db.execute("SELECT id FROM imports").fetchone()[0]
    db.execute("DELETE FROM paper_texts")
    db.execute("DELETE FROM papers")
    rows, texts = [], []
    for i in range(count):
        start = rng.randrange(len(text) - 300)
        original = {
            "Title": "Paper %d" % i,
            "Abstract": " ".join(text[start:start + rng.randint(150, 300)]),
            "Author Keywords": "; ".join(rng.choices(vocabulary, weights, k=6)),
            "Index Keywords": "; ".join(rng.choices(vocabulary, weights, k=10)),
        }
        rows.append(("paper-%d" % i, import_id, i + 2, "Paper %d" % i, "Smith J.", rng.randint(1990, 2025)))
        texts.append(("paper-%d" % i, original["Abstract"], original["Author Keywords"], original["Index Keywords"],
                      json.dumps(original, separators=(",", ":"))))
    db.executemany("INSERT INTO papers(id, import_id, source_row, title, authors_raw, publication_year) "
                   "VALUES (?, ?, ?, ?, ?, ?)", rows)
    db.executemany("INSERT INTO paper_texts(paper_id, abstract, author_keywords, index_keywords, original_record_json) "
                   "VALUES (?, ?, ?, ?, ?)", texts)
    db.commit()
    db.close()


def write_graph(path, nodes=1000, links=20000, groups=12, inside=0.8, seed=7):
    rng = random.Random(seed)
    group = [i % groups for i in range(nodes)]
    members = collections.defaultdict(list)
    for node, g in enumerate(group):
        members[g].append(node)
    pairs = set()
    while len(pairs) < links:
        a = rng.randrange(nodes)
        b = rng.choice(members[group[a]]) if rng.random() < inside else rng.randrange(nodes)
        if a != b:
            pairs.add((min(a, b), max(a, b)))
    with open(path, "w") as out:
        out.write("%d\n" % nodes)
        for a, b in sorted(pairs):
            out.write("%d %d\n" % (a, b))


def layout(path, runs):
    import igraph
    with open(path) as source:
        nodes = int(source.readline())
        edges = [tuple(map(int, line.split())) for line in source]
    totals = [0.0] * nodes
    for a, b in edges:
        totals[a] += 1
        totals[b] += 1
    twice = sum(totals)
    weights = [twice / (totals[a] * totals[b]) for a, b in edges]
    strength = [0.0] * nodes
    for (a, b), w in zip(edges, weights):
        strength[a] += w
        strength[b] += w

    def work():
        random.seed(1)
        graph = igraph.Graph(n=nodes, edges=edges)
        clusters = graph.community_leiden(objective_function="modularity", weights=weights, resolution_parameter=1.0,
                                          beta=0.01, n_iterations=10)
        mean = sum(weights) / len(weights)
        graph.layout_fruchterman_reingold(weights=[w / mean for w in weights], niter=500)
        return "%d nodes, %d links, %d clusters" % (nodes, len(edges), len(clusters))

    timed("cluster-and-layout", runs, work)


def keywords_of(row, fields=("Author Keywords", "Index Keywords")):
    terms = set()
    for field in fields:
        for keyword in row.get(field, "").split(";"):
            keyword = " ".join(keyword.split()).lower()
            if keyword:
                terms.add(keyword)
    return terms


def network(project, runs):
    import networkx

    def work():
        database = sqlite3.connect(project + "/dataset.db")
        papers = [keywords_of(json.loads(text)) for (text,) in database.execute("SELECT original_record_json FROM paper_texts")]
        occurrences = collections.Counter(term for terms in papers for term in terms)
        chosen = sorted((t for t, n in occurrences.items() if n >= 2), key=lambda t: (-occurrences[t], t))[:1000]
        shown = set(chosen)
        graph = networkx.Graph()
        graph.add_nodes_from(chosen)
        for terms in papers:
            kept = sorted(terms & shown)
            for i, a in enumerate(kept):
                for b in kept[i + 1:]:
                    if graph.has_edge(a, b):
                        graph[a][b]["weight"] += 1
                    else:
                        graph.add_edge(a, b, weight=1)
        return "%d papers, %d nodes, %d links" % (len(papers), graph.number_of_nodes(), graph.number_of_edges())

    timed("keyword-network", runs, work)


def main():
    what, path = sys.argv[1], sys.argv[2]
    if what == "project":
        write_project(path, sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 100000)
        return
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    if what == "graph":
        write_graph(path)
    elif what == "layout":
        layout(path, runs)
    else:
        network(path, runs)


if __name__ == "__main__":
    main()
