#!/usr/bin/env python3
"""The reference beside bench_abstract_screening: TF-IDF of title and abstract
(English stop words) with logistic regression, balanced class weights, retrained
after every answer, the highest probability read next. Same simulated reviewer,
same starting papers for each seed, same figures.
    screening_reference.py DIR [SEEDS] [--tuned]
--tuned adds the keywords as tokens, word pairs and sublinear term frequency."""
import csv
import math
import pathlib
import sys

import numpy as np
from sklearn.feature_extraction.text import TfidfVectorizer
from sklearn.linear_model import LogisticRegression


def read_set(path):
    texts, included = [], []
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            def field(name):
                value = row[name] or ""
                return "" if value == "NA" else value
            texts.append((field("title"), field("abstracts"), field("keywords")))
            included.append(row["label2"] == "I")
    return texts, np.array(included)


def features(texts, tuned):
    if tuned:
        docs = [f"{t} {a} " + " ".join("kw_" + "_".join(k.strip().lower().split()) for k in kw.split(";") if k.strip())
                for t, a, kw in texts]
        return TfidfVectorizer(stop_words="english", ngram_range=(1, 2), sublinear_tf=True).fit_transform(docs)
    return TfidfVectorizer(stop_words="english").fit_transform([f"{t} {a}" for t, a, _ in texts])


def simulate(x, included, seed):
    n = len(included)
    includes = np.flatnonzero(included)
    excludes = np.flatnonzero(~included)
    total = len(includes)
    target = math.ceil(0.95 * total)
    tenth = n // 10
    read = np.zeros(n, dtype=bool)
    order = []
    found = 0
    wss = recall10 = None

    def answer(row):
        nonlocal found, wss, recall10
        read[row] = True
        order.append(row)
        found += int(included[row])
        if len(order) == tenth:
            recall10 = found / total
        if wss is None and found >= target:
            wss = (n - len(order)) / n - 0.05

    answer(includes[(seed * 2654435761 + 12345) % len(includes)])
    answer(excludes[(seed * 40503 + 777) % len(excludes)])
    while len(order) < n and (wss is None or recall10 is None):
        taught = np.array(order)
        model = LogisticRegression(class_weight="balanced", max_iter=1000)
        model.fit(x[taught], included[taught])
        unread = np.flatnonzero(~read)
        probability = model.predict_proba(x[unread])[:, 1]
        answer(unread[int(np.argmax(probability))])
    return wss, recall10


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    tuned = "--tuned" in sys.argv
    folder = pathlib.Path(args[0])
    seeds = int(args[1]) if len(args) > 1 else 5
    print(f"{'set':26} {'WSS@95':>8} {'recall@10%':>10}   reference{' (tuned)' if tuned else ''}")
    means = []
    for path in sorted(folder.glob("*.csv")):
        texts, included = read_set(path)
        x = features(texts, tuned)
        runs = [simulate(x, included, seed) for seed in range(seeds)]
        wss = sum(r[0] for r in runs) / seeds
        recall = sum(r[1] for r in runs) / seeds
        means.append((wss, recall))
        print(f"{path.stem:26} {wss:8.3f} {recall:10.3f}", flush=True)
    print(f"{'mean':26} {sum(m[0] for m in means) / len(means):8.3f} {sum(m[1] for m in means) / len(means):10.3f}")


if __name__ == "__main__":
    main()
