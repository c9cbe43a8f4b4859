#!/usr/bin/env python3
"""Compiles the five bundled journal lists into the compact form the program
reads in place (src/journals/reference_lists.cpp reads it).

  compile_journal_lists.py DATA_DIR MANIFEST.md OUTPUT.bin

Each list file's SHA-256 must be the one MANIFEST.md records: the screening
runs cite the manifest, so a build must not carry other lists under its name.
The digests are written into the output, where a test compares them with the
manifest again.

The form, all numbers little-endian:
  "VJL1"; five 32-byte SHA-256 digests in the order of FILES;
  u32 size of the text block, the text block, zero bytes to a multiple of 4;
  then each list: u32 row count and its rows, fields in the order below.
A text is u32 offset into the text block and u32 length; an absent text has
the offset 0xFFFFFFFF. A number is a u32 flag (1 present, 0 absent) and an
IEEE double.
"""
import hashlib
import json
import os
import re
import struct
import sys

FILES = ["abdc.json", "abs.json", "scopus_sources.json", "scopus_issn.json", "ft50.json"]
ABSENT = 0xFFFFFFFF


class ListError(Exception):
    pass


class Writer:
    def __init__(self):
        self.text = bytearray()
        self.offsets = {}
        self.rows = bytearray()

    def u32(self, value):
        self.rows += struct.pack("<I", value)

    def string(self, value):
        data = value.encode("utf-8")
        offset = self.offsets.get(data)
        if offset is None:
            offset = self.offsets[data] = len(self.text)
            self.text += data
        self.rows += struct.pack("<II", offset, len(data))

    def optional_string(self, value):
        if value is None:
            self.rows += struct.pack("<II", ABSENT, 0)
        else:
            self.string(value)

    def optional_number(self, value):
        self.rows += struct.pack("<Id", 0, 0.0) if value is None else struct.pack("<Id", 1, float(value))

    def output(self, digests):
        padding = b"\0" * (-len(self.text) % 4)
        return b"VJL1" + b"".join(digests) + struct.pack("<I", len(self.text)) + bytes(self.text) + padding + \
            bytes(self.rows)


def field(row, key, kinds, where, required=False, default=None):
    if key not in row:
        if required:
            raise ListError("%s has no \"%s\"." % (where, key))
        return default
    value = row[key]
    if not isinstance(value, kinds) or isinstance(value, bool) != (kinds is bool):
        raise ListError("%s has \"%s\" of the wrong type." % (where, key))
    return value


def rows_of(data, name):
    if not isinstance(data, list):
        raise ListError("The %s is not a JSON array." % name)
    for number, row in enumerate(data, 1):
        where = "Entry %d of the %s" % (number, name)
        if not isinstance(row, (dict, str)):
            raise ListError("%s is not an object." % where)
        yield row, where


def write_abdc(w, data):
    rows = list(rows_of(data, "ABDC list"))
    w.u32(len(rows))
    ratings = []
    for row, where in rows:
        w.string(field(row, "t", str, where, required=True))
        w.string(field(row, "issn", str, where, default=""))
        w.string(field(row, "issn2", str, where, default=""))
        grades = field(row, "r", dict, where, required=True)
        w.u32(len(ratings))
        w.u32(len(grades))
        for edition, grade in grades.items():
            if not isinstance(grade, str):
                raise ListError("%s has a rating that is not text." % where)
            ratings.append((edition, grade))
    w.u32(len(ratings))
    for edition, grade in ratings:
        w.string(edition)
        w.string(grade)


def write_abs(w, data):
    rows = list(rows_of(data, "ABS list"))
    w.u32(len(rows))
    for row, where in rows:
        w.string(field(row, "t", str, where, required=True))
        w.string(field(row, "r", str, where, required=True))
        w.string(field(row, "issn", str, where, default=""))
        w.string(field(row, "eissn", str, where, default=""))


def write_scopus_sources(w, data):
    rows = list(rows_of(data, "Scopus sources list"))
    w.u32(len(rows))
    number = (int, float)
    for row, where in rows:
        w.string(field(row, "title", str, where, required=True))
        w.string(field(row, "normalizedTitle", str, where, required=True))
        w.u32(1 if field(row, "ambiguousTitle", bool, where, required=True) else 0)
        for key in ("citeScore", "snip", "sjr"):
            value = row.get(key)
            if value is not None and (not isinstance(value, number) or isinstance(value, bool)):
                raise ListError("%s has \"%s\" that is not a number or null." % (where, key))
            w.optional_number(value)
        for key in ("citeScoreQuartile", "highestPercentile", "publisher"):
            value = row.get(key)
            if value is not None and not isinstance(value, str):
                raise ListError("%s has \"%s\" that is not text or null." % (where, key))
            w.optional_string(value)


def write_scopus_issn(w, data):
    if not isinstance(data, dict):
        raise ListError("The Scopus title-to-ISSN table is not a JSON object.")
    w.u32(len(data))
    for title, issn in data.items():
        if not isinstance(issn, str):
            raise ListError("The ISSN of \"%s\" in the Scopus title-to-ISSN table is not text." % title)
        w.string(title)
        w.string(issn)


def write_ft50(w, data):
    rows = list(rows_of(data, "FT50 list"))
    w.u32(len(rows))
    for title, where in rows:
        if not isinstance(title, str):
            raise ListError("%s is not text." % where)
        w.string(title)


WRITERS = [write_abdc, write_abs, write_scopus_sources, write_scopus_issn, write_ft50]


def recorded_digests(manifest_path):
    with open(manifest_path, encoding="utf-8") as f:
        return {m.group(2): m.group(1) for m in re.finditer(r"^([0-9a-f]{64})  (\S+)$", f.read(), re.M)}


def compile_lists(data_dir, manifest_path):
    recorded = recorded_digests(manifest_path)
    w = Writer()
    digests = []
    for name, write in zip(FILES, WRITERS):
        with open(os.path.join(data_dir, name), "rb") as f:
            raw = f.read()
        digest = hashlib.sha256(raw)
        if recorded.get(name) != digest.hexdigest():
            raise ListError("%s in %s has SHA-256 %s, but %s records %s." % (
                name, data_dir, digest.hexdigest(), manifest_path, recorded.get(name, "no digest for it")))
        digests.append(digest.digest())
        try:
            data = json.loads(raw)
        except ValueError as problem:
            raise ListError("%s is not valid JSON: %s." % (name, problem))
        write(w, data)
    return w.output(digests)


def main():
    data_dir, manifest_path, output_path = sys.argv[1:4]
    try:
        output = compile_lists(data_dir, manifest_path)
    except (ListError, OSError, ValueError) as problem:
        sys.exit("The bundled journal lists could not be compiled: %s" % problem)
    temporary = output_path + ".part"
    with open(temporary, "wb") as f:
        f.write(output)
    os.replace(temporary, output_path)


if __name__ == "__main__":
    main()
