#!/usr/bin/env python3
"""Fidelity and speed of the document readers, measured against LibreOffice.

    bench/documents_fidelity.py [--build build] [--corpus DIR] [--work DIR]

1. Writes source documents (flat OpenDocument: several languages, tables
   with empty cells, nested tables, text boxes, tracked changes, hidden text,
   symbol-font characters, emoji, headers, footers, footnotes) together with
   the words a presenter should see in each, and has LibreOffice (headless)
   convert every source into .doc, .docx and .rtf.
2. Reads each with documents_extract and compares with the expected words;
   for the shared corpus, whose expected text is not known, LibreOffice's own
   plain-text export is the reference (it differs from a script by design in
   places: it keeps footnote numbers and leaves text boxes out). Comparison
   is word by word (white space collapsed, typographic quotes and dashes
   folded, list bullets and numbers dropped, as the readers leave them out).
   A document counts as faithful at a similarity of 0.95 or more.
3. Times every reading (each must answer within 2 s) and reads one large
   .doc with catdoc and with documents_extract side by side.

Prints one line per format and the speed comparison.
"""

import argparse
import difflib
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

LANGS = {
    "en": "The presenter reads every word of this paragraph aloud, slowly and clearly, to the camera.",
    "ru": "Добрый вечер. Сегодня в программе новости, погода и спорт, а также интервью с гостем студии.",
    "el": "Καλησπέρα σας. Απόψε στο πρόγραμμα έχουμε ειδήσεις, καιρό και αθλητικά νέα από όλη τη χώρα.",
    "he": "ערב טוב. הערב בתוכנית חדשות, מזג האוויר וספורט, וגם ראיון עם אורח מיוחד באולפן.",
    "zh": "晚上好。今晚的节目有新闻、天气和体育，还有一位特别嘉宾的访谈。",
    "ja": "こんばんは。今夜の番組はニュース、天気、スポーツ、そしてスタジオゲストへのインタビューです。",
    "de": "Guten Abend. Heute im Programm: Nachrichten, Wetter und Sport – „präzise“ und übersichtlich.",
}


NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:dc="http://purl.org/dc/elements/1.1/"')


def source_fodt(n):
    """A flat OpenDocument text and the words a presenter should see in it.

    Every source has paragraphs in a few languages; by its number it also
    gets a table with empty cells, a nested table, a text box, tracked
    changes, hidden text, a symbol-font character, emoji, a header and footer
    and a footnote (the last two are page furniture and never expected)."""
    langs = list(LANGS)
    body, expected, changes = [], [], []
    for i in range(2 + n % 4):
        text = LANGS[langs[(n + i) % len(langs)]] + f" Line {i}."
        body.append(f"<text:p>{text}</text:p>")
        expected.append(text)
    if n % 2 == 0:
        rows = []
        for r in range(2 + n % 3):
            cells = [("" if (r + c) % 4 == 3 else f"R{r}C{c} cue") for c in range(3)]
            xml = "".join(f'<table:table-cell office:value-type="string"><text:p>{c}</text:p></table:table-cell>'
                          for c in cells)
            rows.append(f"<table:table-row>{xml}</table:table-row>")
            expected.append(" ".join(c for c in cells if c))
        body.append('<table:table table:name="T1"><table:table-column table:number-columns-repeated="3"/>'
                    + "".join(rows) + "</table:table>")
    if n % 5 == 1:
        inner = ('<table:table table:name="T3"><table:table-column table:number-columns-repeated="2"/><table:table-row>'
                 '<table:table-cell office:value-type="string"><text:p>In1</text:p></table:table-cell>'
                 '<table:table-cell office:value-type="string"><text:p>In2</text:p></table:table-cell>'
                 '</table:table-row></table:table>')
        body.append('<table:table table:name="T2"><table:table-column table:number-columns-repeated="2"/><table:table-row>'
                    f'<table:table-cell office:value-type="string"><text:p>Outer</text:p>{inner}</table:table-cell>'
                    '<table:table-cell office:value-type="string"><text:p>Right</text:p></table:table-cell>'
                    '</table:table-row></table:table>')
        expected.append("Outer In1 In2 Right")
    if n % 3 == 1:
        changes.append('<text:changed-region text:id="ct1"><text:deletion><office:change-info><dc:creator>A</dc:creator>'
                       '<dc:date>2024-01-01T00:00:00</dc:date></office:change-info><text:p>removed words </text:p>'
                       '</text:deletion></text:changed-region>')
        changes.append('<text:changed-region text:id="ct2"><text:insertion><office:change-info><dc:creator>A</dc:creator>'
                       '<dc:date>2024-01-01T00:00:00</dc:date></office:change-info></text:insertion></text:changed-region>')
        body.append('<text:p>Keep <text:change text:change-id="ct1"/>this <text:change-start text:change-id="ct2"/>'
                    'added words <text:change-end text:change-id="ct2"/>text.</text:p>')
        expected.append("Keep this added words text.")
    if n % 4 == 2:
        body.append('<text:p>Say this <text:span text:style-name="Hidden">secret director note </text:span>aloud.</text:p>')
        expected.append("Say this aloud.")
    if n % 4 == 3:
        body.append('<text:p>Angle <text:span text:style-name="Sym">a</text:span> and arrow '
                    '<text:span text:style-name="Sym">\uf0ae</text:span> symbols, emoji \U0001F600 too.</text:p>')
        expected.append("Angle \u03b1 and arrow \u2192 symbols, emoji \U0001F600 too.")
    if n % 6 == 0:
        body.append('<text:p>With a note<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation>'
                    '<text:note-body><text:p>Footnote words never read</text:p></text:note-body></text:note> here.</text:p>')
        expected.append("With a note here.")
    closing = "End of script."
    if n % 3 == 2:
        # The text box sits in the last paragraph, where every format puts it.
        body.append(f'<text:p>{closing}<draw:frame draw:name="F{n}" text:anchor-type="paragraph" svg:width="6cm" '
                    'svg:height="2cm" draw:z-index="0"><draw:text-box><text:p>Words in a box</text:p></draw:text-box>'
                    '</draw:frame></text:p>')
        expected += [closing, "Words in a box"]
    else:
        body.append(f"<text:p>{closing}</text:p>")
        expected.append(closing)
    header = ("<style:header><text:p>HEADER WORDS</text:p></style:header>"
              "<style:footer><text:p>FOOTER WORDS</text:p></style:footer>") if n % 2 == 1 else ""
    xml = ('<?xml version="1.0" encoding="UTF-8"?>'
           f'<office:document {NS} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
           '<office:font-face-decls><style:font-face style:name="Symbol" svg:font-family="Symbol" '
           'style:font-charset="x-symbol"/></office:font-face-decls><office:styles/>'
           '<office:automatic-styles><style:style style:name="Hidden" style:family="text">'
           '<style:text-properties text:display="none"/></style:style><style:style style:name="Sym" style:family="text">'
           '<style:text-properties style:font-name="Symbol"/></style:style><style:page-layout style:name="pm1"/>'
           '</office:automatic-styles><office:master-styles><style:master-page style:name="Standard" '
           f'style:page-layout-name="pm1">{header}</style:master-page></office:master-styles>'
           '<office:body><office:text>'
           + (f"<text:tracked-changes>{''.join(changes)}</text:tracked-changes>" if changes else "")
           + "".join(body) + "</office:text></office:body></office:document>")
    return xml, "\n".join(expected)


def soffice(args, cwd):
    subprocess.run(["soffice", "--headless", "--norestore"] + args, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)


def generate(work, count):
    """Sources and their expected text; LibreOffice turns each into .doc, .docx and .rtf."""
    src = work / "src"
    src.mkdir(parents=True, exist_ok=True)
    expected = {}
    for n in range(count):
        xml, text = source_fodt(n)
        (src / f"gen{n:02}.fodt").write_text(xml, encoding="utf-8")
        expected[f"gen{n:02}"] = text
    out = work / "generated"
    out.mkdir(exist_ok=True)
    sources = sorted(str(p) for p in src.glob("*.fodt"))
    for target in ("docx:MS Word 2007 XML", "doc:MS Word 97", "rtf:Rich Text Format"):
        soffice(["--convert-to", target, "--outdir", str(out)] + sources, work)
    files = sorted(p for p in out.iterdir() if p.suffix in (".doc", ".docx", ".rtf"))
    return files, {f: expected[f.stem] for f in files}


def references(files, work):
    ref = work / "reference"
    ref.mkdir(exist_ok=True)
    by_name = {}
    for f in files:
        # One folder per source so documents of the same name do not clash.
        d = ref / f.suffix[1:] / f.parent.name
        d.mkdir(parents=True, exist_ok=True)
        by_name.setdefault(d, []).append(f)
    for d, group in by_name.items():
        soffice(["--convert-to", "txt:Text (encoded):UTF8", "--outdir", str(d)] + [str(f) for f in group], work)
    return {f: ref / f.suffix[1:] / f.parent.name / (f.stem + ".txt") for f in files}


FOLD = str.maketrans({"‘": "'", "’": "'", "“": '"', "”": '"', "„": '"', "–": "-", "—": "-",
                      "\u00a0": " ", "\ufeff": " "})
BULLET = re.compile(r"^([•◦▪·\-\*o]|\d+(\.\d+)*[.)]|[a-z][.)]|[ivx]+[.)])$")


def words(text):
    out = []
    for line in text.translate(FOLD).splitlines():
        tokens = line.split()
        if tokens and BULLET.match(tokens[0]):
            tokens = tokens[1:]
        out.extend(tokens)
    return out


def similarity(ours, reference):
    a, b = words(ours), words(reference)
    if not a and not b:
        return 1.0
    return difflib.SequenceMatcher(None, a, b, autojunk=False).ratio()


def read_ours(extract, path):
    start = time.perf_counter()
    r = subprocess.run([extract, str(path)], capture_output=True, timeout=30)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode().strip(), time.perf_counter() - start


def measure(extract, files, refs, label):
    """refs maps each file to its reference: a text, or the path of LibreOffice's export."""
    results = {}
    slowest = 0.0
    for f in files:
        ref = refs[f]
        if isinstance(ref, str):
            reference = ref
        else:
            reference = ref.read_text(encoding="utf-8", errors="replace") if ref.exists() else ""
        code, ours, error, seconds = read_ours(extract, f)
        slowest = max(slowest, seconds)
        if not words(reference):
            continue  # nothing to compare: LibreOffice shows no text either
        score = similarity(ours, reference) if code == 0 else 0.0
        results.setdefault(f.suffix, []).append((score, f.name, error))
    for ext, scores in sorted(results.items()):
        good = sum(1 for s, _, _ in scores if s >= 0.95)
        print(f"{label:10} {ext:6} {good}/{len(scores)} at >= 0.95 ({100.0 * good / len(scores):.0f}%)")
        for s, name, error in sorted(scores):
            if s < 0.95:
                print(f"           below: {name} {s:.3f} {error}")
    print(f"{label:10} slowest reading {slowest:.3f} s")
    return slowest


def speed(extract, work):
    src = work / "big"
    src.mkdir(exist_ok=True)
    paragraphs = "".join(f"<p>{LANGS['en']} {LANGS['de']} {i}</p>" for i in range(6000))
    (src / "big.html").write_text(f"<html><body>{paragraphs}</body></html>", encoding="utf-8")
    soffice(["--infilter=HTML (StarWriter)", "--convert-to", "doc:MS Word 97", "--outdir", str(src),
             str(src / "big.html")], work)
    doc = src / "big.doc"

    def best(cmd):
        times = []
        for _ in range(5):
            start = time.perf_counter()
            subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            times.append(time.perf_counter() - start)
        return min(times)

    ours = best([extract, str(doc)])
    catdoc = best(["catdoc", "-w", str(doc)]) if shutil.which("catdoc") else float("nan")
    print(f".doc speed ({doc.stat().st_size // 1024} KiB): ours {ours * 1000:.1f} ms, "
          f"catdoc {catdoc * 1000:.1f} ms, ratio {catdoc / ours:.2f}x")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--corpus", default="../shared/corpus/documents")
    parser.add_argument("--work", default=None)
    parser.add_argument("--count", type=int, default=60)
    args = parser.parse_args()
    extract = str(pathlib.Path(args.build) / "bench" / "documents_extract")
    work = pathlib.Path(args.work or tempfile.mkdtemp(prefix="cw-fidelity-"))
    work.mkdir(parents=True, exist_ok=True)

    generated, expected = generate(work, args.count)
    slow = measure(extract, generated, expected, "generated")
    corpus = pathlib.Path(args.corpus)
    if corpus.is_dir():
        files = sorted(p for p in corpus.iterdir() if p.suffix in (".doc", ".docx", ".rtf"))
        slow = max(slow, measure(extract, files, references(files, work), "corpus"))
    speed(extract, work)
    return 0 if slow < 2.0 else 1


if __name__ == "__main__":
    sys.exit(main())
