#!/usr/bin/env python3
"""Writes the API reference in docs/api from the code's own tables and the hand-written
meanings in docs/api/src.

The tables (names of properties and methods, argument rules and their failure texts, events
and their listener arguments, option defaults, manifest and config.ini keys) come from the
program duvo3-api-tables, which links the real tables and prints them as JSON. Each page in
docs/api/src gives the meanings: the text before its first "## " heading opens the page, and a
section "## NAME" describes the property, method or event NAME (or, on the options and
start-up pages, the key NAME). A section naming something the tables do not hold is an error,
so stale text cannot stay.

    scripts/api-docs.py --tables build/tools/api_tables/duvo3-api-tables   # rewrite docs/api
    scripts/api-docs.py --tables ... --check   # exit 1 when docs/api differs from the tables
"""
import argparse
import difflib
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "docs", "api", "src")
OUT = os.path.join(ROOT, "docs", "api")

# The page of each kind word of the tables, and its title.
KIND_PAGES = {
    "app": ("dapp", "dapp: the application"),
    "win": ("dwin", "dwin: a window"),
    "page": ("dpage", "dpage: a page inside a window"),
    "duvo": ("duvo", "duvo: the system object"),
    "db": ("db", "Database (dapp.createDB)"),
    "reg": ("reg", "Key store (dapp.createReg)"),
    "textfile": ("textfile", "Text file (dapp.createTextFile)"),
    "xls": ("xls", "Workbook (dapp.createXls)"),
    "dt": ("downloadtask", "Download task (dapp.createDownloadTask)"),
    "ut": ("uploadtask", "Upload task (dapp.createUploadTask)"),
    "tray": ("tray", "Tray icon (dapp.createTray)"),
    "iepage": ("iepage", "IE page (dwin.createIEPage)"),
}

GENERATED_NOTE = ("<!-- Written by scripts/api-docs.py from the code's tables and docs/api/src/{src}; "
                  "edit those and run the script, not this file. -->")

NO_TEXT = "_Not described yet._"


class SourceError(Exception):
    pass


def read_source(name):
    """The page's opening text and its sections by name."""
    path = os.path.join(SRC, name + ".md")
    if not os.path.exists(path):
        return "", {}
    intro, sections, current = [], {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                current = line[3:].strip()
                if current in sections:
                    raise SourceError(f"{path}: section '{current}' twice")
                sections[current] = []
            elif current is None:
                intro.append(line)
            else:
                sections[current].append(line)
    return "".join(intro).strip(), {k: "".join(v).strip() for k, v in sections.items()}


def check_sections(page, sections, known):
    unknown = sorted(set(sections) - set(known))
    if unknown:
        raise SourceError(f"docs/api/src/{page}.md describes what the tables do not hold: "
                          + ", ".join(unknown))


def signature(name, rule):
    if rule["forms"]:
        shapes = []
        for form in rule["forms"]:
            types = list(form["types"]) + (["..."] if form["moreIgnored"] else [])
            shapes.append(f"`{name}({', '.join(types)})`")
        return " or ".join(shapes)
    if rule["op"] == "unchecked":
        return f"`{name}(...)`"
    types = list(rule["types"])
    extra = rule["count"] - len(types)
    types += ["any"] * max(extra, 0)
    if rule["op"] == "atLeast":
        types.append("...")
    shape = f"`{name}({', '.join(types)})`"
    return shape


def rule_line(rule):
    op, count = rule["op"], rule["count"]
    if op == "unchecked":
        return "Arguments: not checked by count or kind; any the method does not use are ignored."
    if rule["forms"]:
        # The forms say what passes; the count only chooses the text of a call that fits none,
        # so the count can be below what a form takes (printToPDF's 1 with its two-argument form).
        counts = {"exactly": f"other than {count}", "atMost": f"more than {count}",
                  "atLeast": f"fewer than {count}"}[op]
        noun = "argument" if count == 1 and op != "exactly" else "arguments"
        if not rule["countText"]:
            return 'Arguments: one of the forms above; a call that fits none throws "The parameters is invalid.".'
        return (f'Arguments: one of the forms above; a call that fits none throws "{rule["countText"]}" '
                f'when it has {counts} {noun}, else "The parameters is invalid.".')
    words = {"exactly": "exactly", "atMost": "at most", "atLeast": "at least"}[op]
    line = f"Arguments: {words} {count}"
    texts = []
    if rule["countText"]:
        texts.append(f'"{rule["countText"]}"')
    if rule["types"] or rule["forms"]:
        texts.append('"The parameters is invalid."')
    if texts:
        line += "; a call that breaks the rule throws " + " or ".join(texts)
    return line + "."


def kind_page(kind, page, title):
    intro, sections = read_source(page)
    names = ([p["name"] for p in kind["properties"]] + [m["name"] for m in kind["methods"]]
             + [e["event"] for e in kind["events"]])
    check_sections(page, sections, names)
    out = [f"# {title}", "", GENERATED_NOTE.format(src=page + ".md"), ""]
    if intro:
        out += [intro, ""]
    if kind["properties"]:
        out += ["## Properties", ""]
        out += ["| property | access |", "| --- | --- |"]
        for p in kind["properties"]:
            access = "read and write" if p["writable"] else "read only"
            if p.get("takes"):
                access += f" (`{p['takes']}`)"
            if p.get("live"):
                access += ", read live from the browser"
            out.append(f"| [`{p['name']}`](#{p['name'].lower()}) | {access} |")
        out.append("")
        for p in kind["properties"]:
            out += [f"### {p['name']}", "", sections.get(p["name"], NO_TEXT), ""]
    if kind["methods"]:
        out += ["## Methods", ""]
        for m in kind["methods"]:
            out += [f"### {m['name']}", "", signature(m["name"], m["rule"]), "",
                    rule_line(m["rule"]), "", sections.get(m["name"], NO_TEXT), ""]
    if kind["events"]:
        out += ["## Events", "",
                "A listener is added with `addListener(event, function)`; it is called with the "
                "object first, then the arguments listed.", ""]
        for e in kind["events"]:
            arguments = ", ".join(["object"] + e["arguments"])
            out += [f"### {e['event']}", "", f"`listener({arguments})`", ""]
            if "objectMembers" in e:
                members = ", ".join(f"`{m}`" for m in e["objectMembers"])
                out += [f"The last argument is an object with the members {members}.", ""]
            out += [sections.get(e["event"], NO_TEXT), ""]
    texts = kind["texts"]
    listed = [("a method called once the object has gone", texts["methodGone"]),
              ("a property read once the object has gone", texts["propertyGone"]),
              ("an unexpected failure reading a property", texts["getError"]),
              ("an unexpected failure writing a property", texts["setError"])]
    listed = [(what, text) for what, text in listed if text]
    if listed:
        out += ["## Failure texts of every member", ""]
        out += [f'- {what}: "{text}"' for what, text in listed]
        out.append("")
    return "\n".join(out).rstrip() + "\n"


def value_text(value):
    if value == -2147483648:
        return "the system's default"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str) and value.startswith(("screen ", "(")):
        return value
    return json.dumps(value)


def option_table(title, defaults, sections):
    out = [f"## {title}", "", "| option | default |", "| --- | --- |"]
    for key in sorted(defaults):
        out.append(f"| `{key}` | {value_text(defaults[key])} |")
    out.append("")
    for key in sorted(defaults):
        if key in sections:
            out += [f"### {key}", "", sections[key], ""]
    return out


def options_page(tables):
    intro, sections = read_source("options")
    window, page = tables["windowOptions"], tables["pageOptions"]
    check_sections("options", sections, list(window) + ["page." + key for key in page])
    out = ["# Window and page options", "", GENERATED_NOTE.format(src="options.md"), ""]
    if intro:
        out += [intro, ""]
    out += option_table("Window options (dapp.createWin)", window, sections)
    page_sections = {key[5:]: text for key, text in sections.items() if key.startswith("page.")}
    out += option_table("Page options (dwin.createPage, dwin.createIEPage)", page, page_sections)
    return "\n".join(out).rstrip() + "\n"


def startup_page(tables):
    intro, sections = read_source("manifest")
    keys = [m["key"] for m in tables["manifest"]]
    config_keys = [k for s in tables["config"] for k in s["keys"]] + [s["section"] for s in tables["config"]]
    check_sections("manifest", sections, keys + ["[" + k + "]" for k in config_keys])
    out = ["# manifest.json and config.ini", "", GENERATED_NOTE.format(src="manifest.md"), ""]
    if intro:
        out += [intro, ""]
    out += ["## manifest.json", "", "| key | default |", "| --- | --- |"]
    for m in tables["manifest"]:
        out.append(f"| `{m['key']}` | {value_text(m['default'])} |")
    out.append("")
    for m in tables["manifest"]:
        out += [f"### {m['key']}", "", sections.get(m["key"], NO_TEXT), ""]
    out += ["## config.ini", ""]
    for s in tables["config"]:
        out += [f"### [{s['section']}]", ""]
        if "[" + s["section"] + "]" in sections:
            out += [sections["[" + s["section"] + "]"], ""]
        for key in s["keys"]:
            out += [f"- `{key}`: " + sections.get("[" + key + "]", NO_TEXT)]
        out.append("")
    return "\n".join(out).rstrip() + "\n"


def index_page(tables):
    intro, _ = read_source("index")
    out = ["# API reference", "", GENERATED_NOTE.format(src="index.md"), ""]
    if intro:
        out += [intro, ""]
    out += ["| page | properties | methods | events |", "| --- | --- | --- | --- |"]
    for kind in tables["kinds"]:
        page, title = KIND_PAGES[kind["kind"]]
        events = str(len(kind["events"]))
        if not kind["events"] and any(m["name"] == "addListener" for m in kind["methods"]):
            events = "on its page"  # events delivered without a schema table
        out.append(f"| [{title}]({page}.md) | {len(kind['properties'])} | {len(kind['methods'])} "
                   f"| {events} |")
    out += ["", "- [Window and page options](options.md)",
            "- [manifest.json and config.ini](manifest.md)", ""]
    return "\n".join(out)


def write_pages(tables, folder):
    pages = {"README.md": index_page(tables), "options.md": options_page(tables),
             "manifest.md": startup_page(tables)}
    for kind in tables["kinds"]:
        if kind["kind"] not in KIND_PAGES:
            raise SourceError(f"the tables hold a kind no page is named for: {kind['kind']} "
                              "(add it to KIND_PAGES in scripts/api-docs.py)")
        page, title = KIND_PAGES[kind["kind"]]
        pages[page + ".md"] = kind_page(kind, page, title)
    for name, text in pages.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    return sorted(pages)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tables", required=True,
                        help="the duvo3-api-tables program (or a JSON file it wrote)")
    parser.add_argument("--check", action="store_true",
                        help="compare docs/api with the tables instead of writing it")
    args = parser.parse_args()

    if args.tables.endswith(".json"):
        with open(args.tables, encoding="utf-8") as f:
            tables = json.load(f)
    else:
        tables = json.loads(subprocess.run([args.tables], check=True, capture_output=True,
                                           text=True).stdout)
    try:
        if not args.check:
            for name in write_pages(tables, OUT):
                print("wrote docs/api/" + name)
            return 0
        with tempfile.TemporaryDirectory() as folder:
            names = write_pages(tables, folder)
            stale = False
            for name in names:
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    fresh = f.read().splitlines(keepends=True)
                kept_path = os.path.join(OUT, name)
                kept = []
                if os.path.exists(kept_path):
                    with open(kept_path, encoding="utf-8") as f:
                        kept = f.read().splitlines(keepends=True)
                if fresh != kept:
                    stale = True
                    sys.stdout.writelines(difflib.unified_diff(kept, fresh, "docs/api/" + name,
                                                               "generated/" + name, n=1))
        if stale:
            print("docs/api differs from the code's tables: run "
                  "scripts/api-docs.py --tables build/tools/api_tables/duvo3-api-tables "
                  "and commit docs/api with the change")
            return 1
        print("docs/api matches the code's tables")
        return 0
    except SourceError as error:
        print(error, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
