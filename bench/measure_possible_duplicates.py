#!/usr/bin/python3
"""Measures the queue of possible duplicates on the deduplication benchmark sets.

For each set: import its records.csv into a new project, score the automatic
rule with the set's evaluator, read the queue, then confirm every "likely"
pair (best first) and score again; and, in a second project, walk the queue as
a careful reviewer does (confirm each pair the gold standard calls one work,
dismiss the rest) and score that.

    bench/measure_possible_duplicates.py BINARY [SET_FOLDER ...]

SET_FOLDER defaults to the five sets under ../shared/benchmarks/dedup.
Prints one row per set and the pooled figures.
"""
import csv
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.normpath(os.path.join(HERE, '..', '..', 'shared', 'benchmarks', 'dedup'))
SETS = ['digital_work', 'haematology', 'stroke', 'respiratory', 'cytology_screening']


def batch(binary, calls):
    lines = ''.join(json.dumps({'command': c, 'args': a}) + '\n' for c, a in calls)
    out = subprocess.run([binary, 'batch'], input=lines, capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def evaluate(folder, db):
    out = subprocess.run(['/usr/bin/python3', os.path.join(BENCH, 'evaluate.py'), '--db', db, '--set', folder, '--json'],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def gold_of(folder):
    ids = {}
    with open(os.path.join(folder, 'records.csv'), newline='', encoding='utf-8') as f:
        for number, row in enumerate(csv.DictReader(f)):
            ids[number + 2] = row['ID']
    cluster = {}
    with open(os.path.join(folder, 'gold_clusters.csv'), newline='', encoding='utf-8') as f:
        for row in csv.DictReader(f):
            cluster[row['ID']] = row['cluster']
    return {source_row: cluster.get(record_id) for source_row, record_id in ids.items()}


def missed_by_rule(db, cluster_of):
    """Kept papers whose gold cluster already has an earlier kept paper."""
    import sqlite3
    rows = [r for (r,) in sqlite3.connect(db).execute('SELECT source_row FROM papers ORDER BY source_row')]
    seen, missed = set(), set()
    for row in rows:
        cluster = cluster_of.get(row)
        if cluster is None:
            continue
        if cluster in seen:
            missed.add(row)
        else:
            seen.add(cluster)
    return missed


def careful_walk(binary, folder, cluster_of):
    """Recall and precision after confirming exactly the true pairs of the queue."""
    with tempfile.TemporaryDirectory() as tmp:
        project = os.path.join(tmp, 'set.vantrel')
        db = os.path.join(project, 'dataset.db')
        [committed] = batch(binary, [('commit_import', {'sourcePath': os.path.join(folder, 'records.csv'),
                                                        'projectPath': project})])
        assert 'ok' in committed, committed
        # Answered one at a time, reading the queue again after each answer, as the card does.
        [listed] = batch(binary, [('list_possible_duplicates', {'projectPath': project})])
        while listed['ok']:
            p = listed['ok'][0]
            a, b = cluster_of.get(p['first']['sourceRow']), cluster_of.get(p['second']['sourceRow'])
            command = 'confirm_duplicate' if a is not None and a == b else 'dismiss_possible_duplicate'
            _, listed = batch(binary, [(command, {'projectPath': project, 'firstPaperId': p['first']['paperId'],
                                                  'secondPaperId': p['second']['paperId']}),
                                       ('list_possible_duplicates', {'projectPath': project})])
        return evaluate(folder, db)


def measure(binary, folder):
    cluster_of = gold_of(folder)
    with tempfile.TemporaryDirectory() as tmp:
        project = os.path.join(tmp, 'set.vantrel')
        db = os.path.join(project, 'dataset.db')
        [committed] = batch(binary, [('commit_import', {'sourcePath': os.path.join(folder, 'records.csv'),
                                                        'projectPath': project})])
        assert 'ok' in committed, committed
        rule = evaluate(folder, db)
        missed = missed_by_rule(db, cluster_of)
        [listed] = batch(binary, [('list_possible_duplicates', {'projectPath': project})])
        pairs = listed['ok']
        same = lambda p: cluster_of.get(p['first']['sourceRow']) is not None and \
            cluster_of.get(p['first']['sourceRow']) == cluster_of.get(p['second']['sourceRow'])
        true_pairs = [p for p in pairs if same(p)]
        contained = missed & {row for p in true_pairs for row in (p['first']['sourceRow'], p['second']['sourceRow'])}
        likely = [p for p in pairs if p['likely']]
        batch(binary, [('confirm_duplicate', {'projectPath': project, 'firstPaperId': p['first']['paperId'],
                                              'secondPaperId': p['second']['paperId']}) for p in likely])
        after = evaluate(folder, db)
    return {'rule': rule, 'missed': len(missed), 'queue': len(pairs), 'true_pairs': len(true_pairs),
            'contained': len(contained), 'likely': len(likely), 'after': after,
            'careful': careful_walk(binary, folder, cluster_of)}


def main():
    binary = sys.argv[1]
    folders = sys.argv[2:] or [os.path.join(BENCH, name) for name in SETS]
    pooled = {k: 0 for k in ('flagged', 'tp', 'gold', 'missed', 'queue', 'true_pairs', 'contained', 'likely',
                             'after_flagged', 'after_tp', 'careful_flagged', 'careful_tp')}
    print('| set | rule flagged | rule TP | rule recall | rule precision | missed by rule | queue | missed in queue '
          '| queue precision | likely | recall after | precision after |')
    print('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|')
    for folder in folders:
        m = measure(binary, folder)
        r, a = m['rule'], m['after']
        print(f"| {os.path.basename(folder)} | {r['flagged']} | {r['true_positives']} | {r['recall']:.4f} | "
              f"{r['precision']:.4f} | {m['missed']} | {m['queue']} | {m['contained'] / max(1, m['missed']):.4f} | "
              f"{m['true_pairs'] / max(1, m['queue']):.4f} | {m['likely']} | {a['recall']:.4f} | {a['precision']:.4f} |")
        for key, value in (('flagged', r['flagged']), ('tp', r['true_positives']), ('gold', r['gold_duplicates']),
                           ('after_flagged', a['flagged']), ('after_tp', a['true_positives']),
                           ('careful_flagged', m['careful']['flagged']), ('careful_tp', m['careful']['true_positives'])):
            pooled[key] += value
        for key in ('missed', 'queue', 'true_pairs', 'contained', 'likely'):
            pooled[key] += m[key]
    p = pooled
    print(f"| pooled | {p['flagged']} | {p['tp']} | {p['tp'] / p['gold']:.4f} | {p['tp'] / p['flagged']:.4f} | "
          f"{p['missed']} | {p['queue']} | {p['contained'] / max(1, p['missed']):.4f} | "
          f"{p['true_pairs'] / max(1, p['queue']):.4f} | {p['likely']} | {p['after_tp'] / p['gold']:.4f} | "
          f"{p['after_tp'] / p['after_flagged']:.4f} |")
    print(f"reading load: {p['queue'] / max(1, p['true_pairs']):.2f} pairs per true pair in the queue")
    print(f"careful reviewer after walking the queue: recall {p['careful_tp'] / p['gold']:.4f}, "
          f"precision {p['careful_tp'] / p['careful_flagged']:.4f}")


if __name__ == '__main__':
    main()
