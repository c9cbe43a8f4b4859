#!/usr/bin/env python3
"""Writes large, realistic citation-database exports for the benchmarks.

Shapes follow real exports: a Scopus CSV row averages ~3.6 KB without the
References column and ~8.4 KB with it; a WoS plain-text record ~6 KB.
Records are deterministic for a given seed, so runs are comparable.

  generate_exports.py OUT_DIR [--records N] [--seed S]

writes, for N records:
  scopus_N.csv             Scopus CSV without references
  scopus_refs_N.csv        Scopus CSV with references
  wos_N.txt                WoS plain text (tagged)
  wos_N.bib                WoS-style BibTeX
  ris_N.ris                RIS as Scopus writes it (one tag a value, repeated AU and KW)
  pubmed_N.nbib            PubMed MEDLINE text (padded tags, values wrapped at 80 columns, CRLF)
  split_scopus_N.csv, split_wos_N.txt   the same N records split across a Scopus CSV and a
                           WoS file, with 20 % of them in both (same DOI)
"""
import argparse
import csv
import os
import random

WORDS = ("analysis model data effect management performance firm market strategy innovation "
         "learning network policy risk value social evidence review approach framework study "
         "financial capital governance sustainability digital supply chain consumer behaviour "
         "organizational accounting information systems quality health outcome process design "
         "international corporate knowledge technology environmental economic public growth").split()
SURNAMES = ("Smith Müller García Chen Wang Kim Rossi Novak Silva Okafor Nguyen Johansson Dubois "
            "Kowalski Tanaka Ivanova Haddad Fischer Moreau Costa Lindqvist O'Brien").split()
JOURNALS = [("Journal of Finance", "0022-1082"), ("Management Science", "0025-1909"),
            ("The Accounting Review", "0001-4826"), ("R&D Management", "0033-6807"),
            ("Strategic Management Journal", "0143-2095"), ("Research Policy", "0048-7333")]
JOURNALS += [("Journal of %s %s" % (w.title(), v.title()), "%04d-%03dX" % (i, i % 1000))
             for i, (w, v) in enumerate((a, b) for a in WORDS[:40] for b in WORDS[10:60])][:3000]


def sentence(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def record(rng, i):
    n_auth = rng.randint(1, 8)
    surnames = [rng.choice(SURNAMES) for _ in range(n_auth)]
    initials = [rng.choice("ABCDEFGHJKLMNPRST") + "." for _ in range(n_auth)]
    journal, issn = rng.choice(JOURNALS)
    year = rng.randint(1985, 2025)
    return {
        "authors": "; ".join("%s %s" % (s, i_) for s, i_ in zip(surnames, initials)),
        "full_names": "; ".join("%s, %s (%d)" % (s, sentence(rng, 1).title(), 5_000_000_000 + rng.randint(0, 10**9))
                                for s in surnames),
        "ids": "; ".join(str(5_000_000_000 + rng.randint(0, 10**9)) for _ in surnames),
        "title": sentence(rng, rng.randint(6, 16)).capitalize(),
        "year": str(year),
        "journal": journal,
        "issn": issn.replace("-", ""),
        "volume": str(rng.randint(1, 80)),
        "issue": str(rng.randint(1, 12)),
        "cited": str(rng.randint(0, 900)),
        "doi": "10.%d/j.%d.%d" % (1000 + i % 7000, year, i),
        "affiliations": "; ".join("Department of %s, University of %s, %s" % (sentence(rng, 2).title(), rng.choice(SURNAMES),
                                                                              rng.choice(["Germany", "China", "Brazil", "Kenya"]))
                                  for _ in surnames),
        "abstract": ". ".join(sentence(rng, rng.randint(12, 24)).capitalize() for _ in range(rng.randint(8, 14))) + ".",
        "keywords": "; ".join(sentence(rng, 2) for _ in range(6)),
        "index_keywords": "; ".join(sentence(rng, 2) for _ in range(10)),
        "references": "; ".join("%s %s., %s (%d) %s, %d, pp. %d-%d" % (rng.choice(SURNAMES), rng.choice("ABCD"), sentence(rng, 8),
                                                                         rng.randint(1950, 2024), rng.choice(JOURNALS)[0],
                                                                         rng.randint(1, 60), rng.randint(1, 400), rng.randint(401, 900))
                                for _ in range(rng.randint(30, 45))),
        "funding": sentence(rng, rng.randint(10, 40)),
        "publisher": rng.choice(["Elsevier Ltd", "Wiley-Blackwell", "Springer", "INFORMS", "SAGE"]),
        "eid": "2-s2.0-%011d" % (85_000_000_000 + i),
        "doc_type": rng.choice(["Article", "Article", "Article", "Review", "Conference Paper"]),
    }


SCOPUS_HEADER = ["Authors", "Author full names", "Author(s) ID", "Title", "Year", "Source title", "Volume", "Issue",
                 "Art. No.", "Page start", "Page end", "Page count", "Cited by", "DOI", "Link", "Affiliations",
                 "Authors with affiliations", "Abstract", "Author Keywords", "Index Keywords", "Funding Details",
                 "Funding Texts", "References", "Correspondence Address", "Editors", "Publisher", "ISSN", "ISBN",
                 "CODEN", "PubMed ID", "Language of Original Document", "Abbreviated Source Title", "Document Type",
                 "Publication Stage", "Open Access", "Source", "EID"]


def scopus_row(r, with_refs):
    row = [r["authors"], r["full_names"], r["ids"], r["title"], r["year"], r["journal"], r["volume"], r["issue"], "",
           "1", "30", "30", r["cited"], r["doi"], "https://www.scopus.com/inward/record.uri?eid=%s" % r["eid"],
           r["affiliations"], r["affiliations"], r["abstract"], r["keywords"], r["index_keywords"], r["funding"],
           r["funding"], r["references"] if with_refs else "", "corresponding author address", "", r["publisher"],
           r["issn"], "", "", "", "English", r["journal"][:20], r["doc_type"], "Final", "", "Scopus", r["eid"]]
    if not with_refs:
        del row[22]
    return row


def write_scopus(path, records, with_refs):
    header = list(SCOPUS_HEADER)
    if not with_refs:
        header.remove("References")
    with open(path, "w", newline="", encoding="utf-8") as f:
        f.write("\ufeff")
        w = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n")
        w.writerow(header)
        for r in records:
            w.writerow(scopus_row(r, with_refs))


def wrap(tag, text, width=70):
    words, lines, line = text.split(" "), [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word) if line else word
    lines.append(line)
    return "%s %s\n" % (tag, lines[0]) + "".join("   %s\n" % l for l in lines[1:])


def write_wos(path, records):
    with open(path, "w", encoding="utf-8") as f:
        f.write("FN Clarivate Analytics Web of Science\nVR 1.0\n")
        for r in records:
            f.write("PT J\n")
            f.write("AU " + "\n   ".join(r["authors"].split("; ")) + "\n")
            f.write("AF " + "\n   ".join(r["full_names"].split("; ")) + "\n")
            f.write(wrap("TI", r["title"]))
            f.write(wrap("SO", r["journal"].upper()))
            f.write("LA English\nDT %s\n" % r["doc_type"])
            f.write(wrap("DE", r["keywords"]))
            f.write(wrap("ID", r["index_keywords"]))
            f.write(wrap("AB", r["abstract"]))
            f.write(wrap("C1", r["affiliations"]))
            f.write("CR " + "\n   ".join(r["references"].split("; ")[:20]) + "\n")
            f.write("NR 20\nTC %s\nZ9 %s\nU1 3\nU2 17\n" % (r["cited"], r["cited"]))
            f.write("PU %s\nSN %s-%s\nJ9 %s\nPY %s\nVL %s\nIS %s\nBP 1\nEP 30\nDI %s\n" % (
                r["publisher"].upper(), r["issn"][:4], r["issn"][4:], r["journal"][:20].upper(), r["year"],
                r["volume"], r["issue"], r["doi"]))
            f.write("PG 30\nWC Business; Management\nSC Business & Economics\nGA AB1CD\nUT WOS:%015d\nDA 2024-05-01\nER\n\n" % int(r["eid"][-11:]))
        f.write("EF\n")


def write_ris(path, records):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for r in records:
            f.write("TY  - JOUR\nTI  - %s\nT2  - %s\nVL  - %s\nIS  - %s\nSP  - 1\nEP  - 30\nPY  - %s\nDO  - %s\n" % (
                r["title"], r["journal"], r["volume"], r["issue"], r["year"], r["doi"]))
            f.write("".join("AU  - %s\n" % a for a in r["authors"].split("; ")))
            f.write("".join("AD  - %s\n" % a for a in r["affiliations"].split("; ")))
            f.write("AB  - %s\n" % r["abstract"])
            f.write("".join("KW  - %s\n" % k for k in r["keywords"].split("; ")))
            f.write("N1  - Export Date: 1 May 2024; Cited By :%s\nM3  - %s\nDB  - Scopus\nSN  - %s\nLA  - English\n" % (
                r["cited"], r["doc_type"], r["issn"]))
            f.write("UR  - https://www.scopus.com/inward/record.uri?eid=%s\nER  - \n\n" % r["eid"])


def medline_wrap(tag, text, width=80):
    """A MEDLINE field: the tag padded to four, "- ", and lines continued six spaces in."""
    words, lines, line = text.split(" "), [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > width - 6:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word) if line else word
    lines.append(line)
    return "%-4s- %s\r\n" % (tag, lines[0]) + "".join("      %s\r\n" % l for l in lines[1:])


def write_medline(path, records):
    with open(path, "w", encoding="utf-8", newline="") as f:
        for i, r in enumerate(records):
            f.write("PMID- %d\r\nOWN - NLM\r\nSTAT- MEDLINE\r\n" % (30000000 + i))
            f.write("IS  - %s-%s (Electronic)\r\nVI  - %s\r\nIP  - %s\r\nDP  - %s Nov 15\r\n" % (
                r["issn"][:4], r["issn"][4:], r["volume"], r["issue"], r["year"]))
            f.write(medline_wrap("TI", r["title"]))
            f.write("LID - %s [doi]\r\n" % r["doi"])
            f.write(medline_wrap("AB", r["abstract"]))
            for name, affiliation in zip(r["authors"].split("; "), r["affiliations"].split("; ") * 8):
                f.write("FAU - %s\r\nAU  - %s\r\n" % (name, name.replace(".", "")))
                f.write(medline_wrap("AD", affiliation))
            f.write("LA  - eng\r\nPT  - Journal Article\r\nJT  - %s\r\nTA  - %s\r\n" % (r["journal"], r["journal"][:20]))
            f.write("".join("OT  - %s\r\n" % k for k in r["keywords"].split("; ")))
            f.write("AID - %s [doi]\r\n" % r["doi"])
            f.write(medline_wrap("SO", "%s. %s Nov 15;%s(%s):1-30. doi: %s." % (
                r["journal"][:20], r["year"], r["volume"], r["issue"], r["doi"])))
            f.write("\r\n")


def write_bibtex(path, records):
    with open(path, "w", encoding="utf-8") as f:
        for i, r in enumerate(records):
            f.write("@article{ ISI:%015d,\nAuthor = {%s},\nTitle = {{%s}},\nJournal = {{%s}},\nYear = {{%s}},\n"
                    "Volume = {{%s}},\nNumber = {{%s}},\nPages = {{1-30}},\nAbstract = {{%s}},\nPublisher = {{%s}},\n"
                    "Type = {{%s}},\nLanguage = {{English}},\nAffiliation = {{%s}},\nDOI = {{%s}},\nISSN = {{%s}},\n"
                    "Keywords = {{%s}},\nTimes-Cited = {{%s}},\nUnique-ID = {{ISI:%015d}},\n}\n\n" % (
                        i, r["full_names"].replace("; ", " and "), r["title"], r["journal"], r["year"], r["volume"],
                        r["issue"], r["abstract"], r["publisher"], r["doc_type"], r["affiliations"], r["doi"],
                        r["issn"], r["keywords"], r["cited"], i))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--records", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=42)
    parser.add_argument("--only", default="scopus,scopus_refs,wos,bib,ris,medline,split")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    records = [record(rng, i) for i in range(args.records)]
    n = args.records
    only = set(args.only.split(","))
    if "scopus" in only:
        write_scopus(os.path.join(args.out, "scopus_%d.csv" % n), records, False)
    if "scopus_refs" in only:
        write_scopus(os.path.join(args.out, "scopus_refs_%d.csv" % n), records, True)
    if "wos" in only:
        write_wos(os.path.join(args.out, "wos_%d.txt" % n), records)
    if "bib" in only:
        write_bibtex(os.path.join(args.out, "wos_%d.bib" % n), records)
    if "ris" in only:
        write_ris(os.path.join(args.out, "ris_%d.ris" % n), records)
    if "medline" in only:
        write_medline(os.path.join(args.out, "pubmed_%d.nbib" % n), records)
    if "split" in only:
        # 20 % of the records appear in both files.
        cut_a, cut_b = int(n * 0.6), int(n * 0.4)
        write_scopus(os.path.join(args.out, "split_scopus_%d.csv" % n), records[:cut_a], False)
        write_wos(os.path.join(args.out, "split_wos_%d.txt" % n), records[cut_b:])


if __name__ == "__main__":
    main()
