#!/usr/bin/env python3
"""Fidelity and speed of the document readers, measured against LibreOffice.

    bench/documents_fidelity.py [--build build] [--corpus DIR] [--work DIR]

1. Writes source documents (several languages, tables with empty cells,
   formatting, lists) as HTML and has LibreOffice (headless) convert each one
   into .doc, .docx and .rtf.
2. For those and for every document of the shared corpus, takes LibreOffice's
   own plain-text export as the reference, reads the document with
   documents_extract, and compares the two word by word (white space
   collapsed, typographic quotes and dashes folded, list bullets and numbers
   dropped, as the readers leave them out). A document counts as faithful at
   a similarity of 0.95 or more.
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


def source_html(n):
    langs = list(LANGS)
    body = [f"<h1>Script number {n}</h1>"]
    for i in range(3 + n % 5):
        text = LANGS[langs[(n + i) % len(langs)]]
        style = ["", "<b>", "<i>", "<u>"][i % 4]
        close = style.replace("<", "</")
        body.append(f"<p>{style}{text}{close} Line {i}.</p>")
    if n % 3 == 0:
        rows = []
        for r in range(2 + n % 3):
            cells = "".join(f"<td>{'' if (r + c) % 4 == 3 else f'R{r}C{c} cue'}</td>" for c in range(3))
            rows.append(f"<tr>{cells}</tr>")
        body.append(f"<table border='1'>{''.join(rows)}</table>")
    if n % 4 == 1:
        items = "".join(f"<li>Point {k}: {LANGS['en'][:40]}</li>" for k in range(3))
        body.append(f"<ul>{items}</ul><ol>{items}</ol>")
    if n % 5 == 2:
        body.append("<p>See <a href='https://example.org/'>the web site</a> for more.</p>")
    body.append("<p>End of script.</p>")
    return "<html><head><meta charset='utf-8'></head><body>" + "\n".join(body) + "</body></html>"


def soffice(args, cwd):
    subprocess.run(["soffice", "--headless", "--norestore"] + args, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)


def generate(work, count):
    src = work / "src"
    src.mkdir(parents=True, exist_ok=True)
    for n in range(count):
        (src / f"gen{n:02}.html").write_text(source_html(n), encoding="utf-8")
    out = work / "generated"
    out.mkdir(exist_ok=True)
    html = sorted(str(p) for p in src.glob("*.html"))
    for target in ("docx:MS Word 2007 XML", "doc:MS Word 97", "rtf:Rich Text Format"):
        soffice(["--infilter=HTML (StarWriter)", "--convert-to", target, "--outdir", str(out)] + html, work)
    return sorted(p for p in out.iterdir() if p.suffix in (".doc", ".docx", ".rtf"))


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
BULLET = re.compile(r"^([•◦▪·\-\*o]|\d+[.)]|[a-z][.)]|[ivx]+[.)])$")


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
    results = {}
    slowest = 0.0
    for f in files:
        ref_path = refs[f]
        reference = ref_path.read_text(encoding="utf-8", errors="replace") if ref_path.exists() else ""
        code, ours, error, seconds = read_ours(extract, f)
        slowest = max(slowest, seconds)
        if not words(reference):
            continue  # nothing to compare: LibreOffice shows no text either
        score = similarity(ours, reference) if code == 0 else 0.0
        results.setdefault(f.suffix, []).append((score, f.name, error))
    for ext, scores in sorted(results.items()):
        good = sum(1 for s, _, _ in scores if s >= 0.95)
        print(f"{label:10} {ext:6} {good}/{len(scores)} at >= 0.95 ({100.0 * good / len(scores):.0f}%)")
        for s, name, error in sorted(scores)[:3]:
            if s < 0.95:
                print(f"           below: {name} {s:.3f} {error}")
    print(f"{label:10} slowest reading {slowest:.3f} s")
    return slowest


def speed(extract, work):
    src = work / "big"
    src.mkdir(exist_ok=True)
    paragraphs = "".join(f"<p>{LANGS['en']} {LANGS['de']} {i}</p>" for i in range(20000))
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
    parser.add_argument("--count", type=int, default=30)
    args = parser.parse_args()
    extract = str(pathlib.Path(args.build) / "bench" / "documents_extract")
    work = pathlib.Path(args.work or tempfile.mkdtemp(prefix="cw-fidelity-"))
    work.mkdir(parents=True, exist_ok=True)

    generated = generate(work, args.count)
    refs = references(generated, work)
    slow = measure(extract, generated, refs, "generated")
    corpus = pathlib.Path(args.corpus)
    if corpus.is_dir():
        files = sorted(p for p in corpus.iterdir() if p.suffix in (".doc", ".docx", ".rtf"))
        slow = max(slow, measure(extract, files, references(files, work), "corpus"))
    speed(extract, work)
    return 0 if slow < 2.0 else 1


if __name__ == "__main__":
    sys.exit(main())
