#!/usr/bin/env python3
"""What another spreadsheet makes of a workbook file: its sheets and their
cells as that program shows them.

  judge.py libreoffice FILE WORKDIR   every sheet to CSV (LibreOffice
                                      recalculates the formulas on load)
  judge.py libreoffice-shown FILE WORKDIR  the same, each cell as
                                      LibreOffice shows it in its format
  judge.py gnumeric-values FILE WORKDIR  the values Gnumeric shows, sheet by
                                      sheet (the cached results of formulas)
  judge.py gnumeric FILE WORKDIR      the file as Gnumeric's XML: sheet
                                      names, cells (the cached results),
                                      number formats, bold and italic,
                                      column widths, hidden columns, names

Prints "sheet NAME", then "cell A1 VALUE" per cell with a value and, for
Gnumeric, "format A1 TEXT", "bold A1", "italic A1", "align A1 HOW",
"border A1", "width C POINTS",
"hidden C" and "name NAME VALUE" lines. Exits with 3 when the program is
not installed."""
import csv
import glob
import gzip
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET


def column_letters(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(ord("A") + r) + s
    return s


def libreoffice(path, work, shown=False):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        sys.exit(3)
    out = os.path.join(work, "lo")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    env = dict(os.environ, HOME=work)
    subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + os.path.join(work, "lo-profile"),
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,%s,false,false,-1"
                    % ("true" if shown else "false"),
                    "--outdir", out, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=env, timeout=240)
    stem = os.path.splitext(os.path.basename(path))[0]
    files = sorted(glob.glob(os.path.join(out, "*.csv")))
    # One file per sheet (stem-SHEET.csv) of a workbook, one alone for a
    # single sheet (stem.csv).
    for f in files:
        base = os.path.splitext(os.path.basename(f))[0]
        name = base[len(stem) + 1:] if base.startswith(stem + "-") else base
        print("sheet", name)
        with open(f, encoding="utf-8") as fh:
            for r, row in enumerate(csv.reader(fh)):
                for c, v in enumerate(row):
                    if v != "":
                        print("cell %s%d %s" % (column_letters(c), r + 1, v))


def gnumeric(path, work):
    ssconvert = shutil.which("ssconvert")
    if not ssconvert:
        sys.exit(3)
    out = os.path.join(work, "judge.gnumeric")
    subprocess.run([ssconvert, path, out], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=240)
    ns = {"gnm": "http://www.gnumeric.org/v10.dtd"}
    root = ET.fromstring(gzip.open(out).read())
    for n in root.findall("gnm:Names/gnm:Name", ns):
        print("name", n.find("gnm:name", ns).text, n.find("gnm:value", ns).text)
    for sheet in root.findall("gnm:Sheets/gnm:Sheet", ns):
        print("sheet", sheet.find("gnm:Name", ns).text)
        for n in sheet.findall("gnm:Names/gnm:Name", ns):
            name = n.find("gnm:name", ns).text
            # Gnumeric gives every sheet a print area of its own, #REF! when
            # the file has none for the sheet.
            if name != "Sheet_Title" and n.find("gnm:value", ns).text != "#REF!":
                print("name", name, n.find("gnm:value", ns).text)
        cols = sheet.find("gnm:Cols", ns)
        default = float(cols.get("DefaultSizePts")) if cols is not None else 0
        for ci in sheet.findall("gnm:Cols/gnm:ColInfo", ns):
            first = int(ci.get("No"))
            for c in range(first, first + int(ci.get("Count", "1"))):
                if ci.get("Hidden") == "1":
                    print("hidden", column_letters(c))
                elif abs(float(ci.get("Unit")) - default) > 0.01:
                    print("width %s %.2f" % (column_letters(c), float(ci.get("Unit"))))
        styles = []
        for region in sheet.findall("gnm:Styles/gnm:StyleRegion", ns):
            style = region.find("gnm:Style", ns)
            font = style.find("gnm:Font", ns)
            border = style.find("gnm:StyleBorder", ns)
            lined = border is not None and any(side.get("Style", "0") != "0" for side in border)
            styles.append((int(region.get("startCol")), int(region.get("endCol")), int(region.get("startRow")),
                           int(region.get("endRow")), style.get("Format"), font.get("Bold") == "1",
                           font.get("Italic") == "1", style.get("HAlign"), lined))
        for cell in sheet.findall("gnm:Cells/gnm:Cell", ns):
            r, c = int(cell.get("Row")), int(cell.get("Col"))
            ref = "%s%d" % (column_letters(c), r + 1)
            print("cell", ref, cell.text if cell.text is not None else "")
            for sc, ec, sr, er, fmt, bold, italic, halign, lined in styles:
                if sc <= c <= ec and sr <= r <= er:
                    if halign not in (None, "GNM_HALIGN_GENERAL"):
                        print("align", ref, halign)
                    if lined:
                        print("border", ref)
                    if fmt != "General":
                        print("format", ref, fmt)
                    if bold:
                        print("bold", ref)
                    if italic:
                        print("italic", ref)


def gnumeric_values(path, work):
    """The values Gnumeric shows, sheet by sheet (its CSV export)."""
    ssconvert = shutil.which("ssconvert")
    if not ssconvert:
        sys.exit(3)
    out = os.path.join(work, "gn")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    subprocess.run([ssconvert, "-S", path, os.path.join(out, "sheet_%n.csv")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
    files = sorted(glob.glob(os.path.join(out, "sheet_*.csv")),
                   key=lambda f: int(os.path.splitext(f)[0].rsplit("_", 1)[1]))
    for i, f in enumerate(files):
        print("sheet", i)
        with open(f, encoding="utf-8") as fh:
            for r, row in enumerate(csv.reader(fh)):
                for c, v in enumerate(row):
                    if v != "":
                        print("value %s%d %s" % (column_letters(c), r + 1, v))


def main():
    judge, path, work = sys.argv[1:4]
    {"libreoffice": libreoffice, "libreoffice-shown": lambda p, w: libreoffice(p, w, True), "gnumeric": gnumeric,
     "gnumeric-values": gnumeric_values}[judge](path, work)


if __name__ == "__main__":
    main()
