#!/usr/bin/env python3
"""Writes a CSV export as an xlsx workbook whose one sheet holds every cell as
an inline string (as web services that export workbooks write them), for the
workbook inspection benchmark: the sheet XML is then about the size of the CSV.

usage: make_xlsx_from_csv.py INPUT.csv OUTPUT.xlsx
"""
import csv
import os
import sys
import zipfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_xlsx import column_name  # noqa: E402

MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml"
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def main():
    source, output = sys.argv[1:3]
    csv.field_size_limit(1 << 30)
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("[Content_Types].xml", XML +
                         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                         '<Default Extension="xml" ContentType="application/xml"/>'
                         f'<Override PartName="/xl/workbook.xml" ContentType="{CT}.sheet.main+xml"/>'
                         f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{CT}.worksheet+xml"/></Types>')
        archive.writestr("_rels/.rels", XML + f'<Relationships xmlns="{PKG_NS}"><Relationship Id="rId1" '
                         f'Type="{REL_NS}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        archive.writestr("xl/workbook.xml", XML + f'<workbook xmlns="{MAIN_NS}" xmlns:r="{REL_NS}">'
                         '<sheets><sheet name="export" sheetId="1" r:id="rId1"/></sheets></workbook>')
        archive.writestr("xl/_rels/workbook.xml.rels", XML + f'<Relationships xmlns="{PKG_NS}">'
                         f'<Relationship Id="rId1" Type="{REL_NS}/worksheet" Target="worksheets/sheet1.xml"/>'
                         '</Relationships>')
        with open(source, newline="", encoding="utf-8-sig") as f:
            rows, width = 0, 0
            for row in csv.reader(f):
                rows, width = rows + 1, max(width, len(row))
        with open(source, newline="", encoding="utf-8-sig") as f, \
                archive.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as sheet:
            sheet.write((XML + f'<worksheet xmlns="{MAIN_NS}"><dimension ref="A1:{column_name(width - 1)}{rows}"/>'
                         '<sheetData>').encode())
            for r, row in enumerate(csv.reader(f), start=1):
                cells = "".join(f'<c r="{column_name(k)}{r}" t="inlineStr"><is><t>{escape(v)}</t></is></c>'
                                for k, v in enumerate(row) if v)
                sheet.write(f'<row r="{r}">{cells}</row>'.encode())
            sheet.write(b"</sheetData></worksheet>")


if __name__ == "__main__":
    main()
