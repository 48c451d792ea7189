"""Parses HTML summaries with html5lib in strict mode; each argument is PAGE=STACKUP_FILE_NAME.
Exits non-zero, naming the page, at the first parse error or missing part."""
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"
# Attributes HTML5 made obsolete in favour of style sheets.
OBSOLETE = {"align", "bgcolor", "border", "cellspacing", "cellpadding", "valign", "width"}


def check(page, stackup):
    with open(page, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=True)
    try:
        root = parser.parse(data)
    except html5lib.html5parser.ParseError as e:
        return f"{page}: not valid HTML5: {e}"
    if root.get("lang") != "en":
        return f"{page}: <html> has no lang"
    head = root.find(NS + "head")
    metas = head.findall(NS + "meta") if head is not None else []
    if not any((m.get("charset") or "").lower() == "utf-8" for m in metas):
        return f"{page}: no <meta charset=\"utf-8\"> in <head>"
    title = head.find(NS + "title")
    want = "Stakwise Technology File Editor - " + stackup
    if title is None or title.text != want:
        return f"{page}: title {title.text if title is not None else None!r}, not {want!r}"
    for element in root.iter():
        bad = OBSOLETE.intersection(element.keys())
        if bad:
            return f"{page}: <{element.tag[len(NS):]}> has obsolete {sorted(bad)}"
    return None


def main():
    failed = False
    for arg in sys.argv[1:]:
        page, _, stackup = arg.rpartition("=")
        problem = check(page, stackup)
        if problem:
            print(problem)
            failed = True
        else:
            print(f"{page}: valid HTML5")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
