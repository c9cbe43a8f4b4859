#!/usr/bin/env python3
"""Writes a bibliographic export as an xlsx workbook for the workbook benchmark:
ROWS records (100,000 unless given) under a header of 20 columns, text in the
shared string table as spreadsheet programs write it, numbers inline.

usage: make_xlsx.py OUTPUT.xlsx [ROWS]
"""
import random
import sys
import zipfile
from xml.sax.saxutils import escape

HEADERS = ["Authors", "Author full names", "Title", "Year", "Source title", "Volume", "Issue",
           "Page start", "Page end", "Cited by", "DOI", "Abstract", "Author Keywords", "ISSN",
           "Publisher", "Language of Original Document", "Document Type", "Open Access", "Source", "EID"]
NUMERIC = {"Year", "Volume", "Issue", "Page start", "Page end", "Cited by"}

WORDS = ("analysis accounting adoption agency audit behaviour board capital carbon change "
         "corporate cost data decision digital disclosure earnings effect emerging evidence "
         "family finance firm governance growth innovation investment knowledge labour "
         "learning management market model network organisation performance policy quality "
         "reporting research review risk social strategy supply sustainability systematic "
         "technology theory trade value").split()
SURNAMES = ("Smith Müller García Rossi Nguyen Kowalski Tanaka Öztürk Silva Johansson Dubois "
            "Novak Chen Kim Patel O'Brien Van der Berg Lévesque Ahmed Costa").split()
JOURNALS = ["Journal of " + w.capitalize() + " Studies" for w in WORDS[:30]]
PUBLISHERS = ["Elsevier Ltd", "Springer", "Wiley-Blackwell", "Taylor and Francis Ltd.", "Emerald", "SAGE"]


def sentence(rng, low, high):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(low, high))).capitalize()


def record(rng, n):
    authors = [f"{rng.choice(SURNAMES)} {rng.choice('ABCDEFGHJKLMNPRST')}." for _ in range(rng.randint(1, 6))]
    page = rng.randint(1, 2000)
    return {
        "Authors": "; ".join(authors),
        "Author full names": "; ".join(a + f" ({rng.randint(10**9, 10**10)})" for a in authors),
        "Title": sentence(rng, 6, 16),
        "Year": rng.randint(1990, 2025),
        "Source title": rng.choice(JOURNALS),
        "Volume": rng.randint(1, 80),
        "Issue": rng.randint(1, 12),
        "Page start": page,
        "Page end": page + rng.randint(5, 30),
        "Cited by": rng.randint(0, 900),
        "DOI": f"10.{rng.randint(1000, 9999)}/j.x.{n}.{rng.randint(100, 999)}",
        "Abstract": ". ".join(sentence(rng, 8, 20) for _ in range(rng.randint(2, 5))) + ".",
        "Author Keywords": "; ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 6))),
        "ISSN": f"{rng.randint(1000, 9999)}{rng.randint(100, 999)}X",
        "Publisher": rng.choice(PUBLISHERS),
        "Language of Original Document": rng.choice(["English", "English", "English", "Spanish", "German"]),
        "Document Type": rng.choice(["Article", "Article", "Review", "Conference Paper"]),
        "Open Access": rng.choice(["", "All Open Access; Gold Open Access", "All Open Access; Green Open Access"]),
        "Source": "Scopus",
        "EID": f"2-s2.0-{85000000000 + n}",
    }


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def main():
    output = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    rng = random.Random(2024)
    strings, string_index = [], {}

    def shared(text):
        if text not in string_index:
            string_index[text] = len(strings)
            strings.append(text)
        return string_index[text]

    columns = [column_name(k) for k in range(len(HEADERS))]
    sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             f'<dimension ref="A1:{columns[-1]}{rows + 1}"/><sheetData>']
    for r in range(rows + 1):
        fields = record(rng, r) if r else {}
        values = HEADERS if r == 0 else [fields[h] for h in HEADERS]
        cells = []
        for col, value in zip(columns, values):
            ref = f"{col}{r + 1}"
            if isinstance(value, int):
                cells.append(f'<c r="{ref}"><v>{value}</v></c>')
            elif value:
                cells.append(f'<c r="{ref}" t="s"><v>{shared(value)}</v></c>')
        sheet.append(f'<row r="{r + 1}" spans="1:{len(HEADERS)}">{"".join(cells)}</row>')
    sheet.append("</sheetData></worksheet>")

    sst = [f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
           f'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
           f'count="{len(strings)}" uniqueCount="{len(strings)}">']
    sst.extend(f"<si><t>{escape(s)}</t></si>" for s in strings)
    sst.append("</sst>")

    main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg_ns = "http://schemas.openxmlformats.org/package/2006/relationships"
    ct = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            f'<Override PartName="/xl/workbook.xml" ContentType="{ct}.sheet.main+xml"/>'
            f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{ct}.worksheet+xml"/>'
            f'<Override PartName="/xl/sharedStrings.xml" ContentType="{ct}.sharedStrings+xml"/>'
            f'<Override PartName="/xl/styles.xml" ContentType="{ct}.styles+xml"/>'
            '</Types>',
        "_rels/.rels":
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{pkg_ns}">'
            f'<Relationship Id="rId1" Type="{rel_ns}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="{main_ns}" xmlns:r="{rel_ns}">'
            '<sheets><sheet name="scopus" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{pkg_ns}">'
            f'<Relationship Id="rId1" Type="{rel_ns}/worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{rel_ns}/sharedStrings" Target="sharedStrings.xml"/>'
            f'<Relationship Id="rId3" Type="{rel_ns}/styles" Target="styles.xml"/></Relationships>',
        "xl/styles.xml":
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet xmlns="{main_ns}">'
            '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
            '<borders count="1"><border/></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>'
            '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
            '</styleSheet>',
        "xl/sharedStrings.xml": "".join(sst),
        "xl/worksheets/sheet1.xml": "".join(sheet),
    }
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, content in parts.items():
            archive.writestr(name, content.encode("utf-8"))


if __name__ == "__main__":
    main()
