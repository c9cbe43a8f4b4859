"""Writes small workbooks that claim far more than they hold, for timing how
fast the readers turn them down (or, for repeated empty rows, read them).

usage: make_hostile_workbooks.py DIR
"""
import sys
import zipfile
from pathlib import Path

ODS_HEAD = (
    '<?xml version="1.0"?><office:document-content'
    ' xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
    ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
    ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">'
    "<office:body><office:spreadsheet>"
)
ODS_TAIL = "</office:spreadsheet></office:body></office:document-content>"

TABLES = {
    # A million empty repeated rows after a few real ones: read, at no cost.
    "repeats.ods": '<table:table table:name="Records">'
    '<table:table-row><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row>'
    '<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="16384"/>'
    "</table:table-row></table:table>",
    # Repeats claiming fifty million cells: refused.
    "copies.ods": '<table:table table:name="Records"><table:table-row table:number-rows-repeated="1000000">'
    '<table:table-cell office:value-type="float" office:value="1" table:number-columns-repeated="50"/>'
    "</table:table-row></table:table>",
    # A run of two billion spaces: refused.
    "spaces.ods": '<table:table table:name="Records"><table:table-row><table:table-cell office:value-type="string">'
    '<text:p>a<text:s text:c="2000000000"/>b</text:p></table:table-cell></table:table-row></table:table>',
}


def main() -> None:
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, table in TABLES.items():
        with zipfile.ZipFile(out / name, "w", zipfile.ZIP_DEFLATED) as package:
            package.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
            package.writestr("content.xml", ODS_HEAD + table + ODS_TAIL)


if __name__ == "__main__":
    main()
