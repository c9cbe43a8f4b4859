"""Writes small workbooks that claim far more than they hold, for timing how
fast the readers turn them down (or, for repeated empty rows, read them), and
how much memory that takes.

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


MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_RELS = "http://schemas.openxmlformats.org/package/2006/relationships"


def write_inline_string_bomb(path: Path, text_bytes: int) -> None:
    """An xlsx of a few megabytes whose one cell holds `text_bytes` of inline text."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as package:
        package.writestr(
            "_rels/.rels",
            f'<Relationships xmlns="{PACKAGE_RELS}"><Relationship Id="rId1" Target="xl/workbook.xml"'
            f' Type="{REL_NS}/officeDocument"/></Relationships>',
        )
        package.writestr(
            "xl/workbook.xml",
            f'<workbook xmlns="{MAIN_NS}" xmlns:r="{REL_NS}"><sheets>'
            '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>',
        )
        package.writestr(
            "xl/_rels/workbook.xml.rels",
            f'<Relationships xmlns="{PACKAGE_RELS}"><Relationship Id="rId1" Target="worksheets/sheet1.xml"'
            f' Type="{REL_NS}/worksheet"/></Relationships>',
        )
        with package.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as sheet:
            sheet.write(f'<worksheet xmlns="{MAIN_NS}"><sheetData><row r="1">'.encode())
            sheet.write(b'<c r="A1" t="inlineStr"><is><t>Title</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>')
            chunk = b"a" * (1 << 20)
            for _ in range(text_bytes // len(chunk)):
                sheet.write(chunk)
            sheet.write(b"</t></is></c></row></sheetData></worksheet>")


def main() -> None:
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, table in TABLES.items():
        with zipfile.ZipFile(out / name, "w", zipfile.ZIP_DEFLATED) as package:
            package.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
            package.writestr("content.xml", ODS_HEAD + table + ODS_TAIL)
    # A 2.4 MB file whose sheet holds one 2.5 GB string: refused after its first megabytes.
    write_inline_string_bomb(out / "inline-string-bomb.xlsx", 2500 << 20)


if __name__ == "__main__":
    main()
