#!/usr/bin/env python3
"""Builds the seed rows of the sayings and articles collections.

Reads resources/seed/sayings.txt and resources/seed/articles.txt (their format
is described at the top of each file) and writes resources/seed/collections.sql:
one INSERT per row for mz_mrmy and quillmarchinfo, in keyid order.

    python3 tools/seedgen/seedgen.py            # write collections.sql
    python3 tools/seedgen/seedgen.py --check    # write it, then load it into an
                                                # in-memory database and verify it

Layout of the rows (the same for both tables):
  - keyid counts from 1 per table: first every group in file order, then every
    item in file order, so keyid order is also the order the tree shows them in
    (groups first, then the items of each group).
  - Groups hang under the root: nodelevel 1, nodeparentkey 0, nodetype '1',
    nodeindex 1, 2, ... among the groups.
  - Items: nodelevel 2, nodeparentkey = keyid of their group, nodetype '2',
    nodeindex 1, 2, ... within their group.
  - nodetitle is written as encrypthex('text'): the template builder registers
    that SQL function and enciphers the text with the installation's key.
  - Articles: createdate = updatedate, fixed moments in 2026; msgfiles holds the
    body as an RTF document (one paragraph per body line, characters beyond
    ASCII as \\uN? escapes); groups have NULL msgfiles; imgfiles is NULL.

Only the standard library is used. The script runs by hand, not in the build.
"""

import argparse
import datetime
import os
import re
import sqlite3
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SEED_DIR = os.path.join(ROOT, "resources", "seed")

SAYINGS_ROWS = 189
ARTICLES_ROWS = 162
BODY_MIN, BODY_MAX = 80, 300
BASE_TIME = datetime.datetime(2026, 1, 5, 9, 0, 0)

RTF_HEAD = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\uc1\\pard\\f0\\fs20 "


class SeedError(Exception):
    pass


class Group:
    def __init__(self, title, line):
        self.title = title
        self.line = line
        self.items = []


class Item:
    def __init__(self, title, line):
        self.title = title
        self.line = line
        self.body = []  # articles only: one entry per paragraph


def check_text(text, where):
    if not text:
        raise SeedError(f"{where}: empty text")
    if text != text.strip():
        raise SeedError(f"{where}: text has surrounding blanks")
    try:
        text.encode("gbk")
    except UnicodeEncodeError as e:
        raise SeedError(f"{where}: character {text[e.start]!r} is outside code page 936")
    if any(ord(c) < 0x20 for c in text):
        raise SeedError(f"{where}: control character in text")


def source_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if line and not line.startswith("#"):
                yield number, line


GROUP_RE = re.compile(r"^\[(.+)\]$")


def start_group(line, number, where, groups):
    """Opens a new group for a "[title]" line; False for any other line."""
    m = GROUP_RE.match(line)
    if not m:
        return False
    title = m.group(1).strip()
    check_text(title, where)
    groups.append(Group(title, number))
    return True


def parse_sayings(path):
    name = os.path.basename(path)
    groups = []
    for number, line in source_lines(path):
        where = f"{name}:{number}"
        if start_group(line, number, where, groups):
            continue
        if not groups:
            raise SeedError(f"{where}: saying before the first group")
        check_text(line, where)
        groups[-1].items.append(Item(line, number))
    return groups


def parse_articles(path):
    name = os.path.basename(path)
    groups = []
    for number, line in source_lines(path):
        where = f"{name}:{number}"
        if start_group(line, number, where, groups):
            continue
        if line.startswith("@"):
            if not groups:
                raise SeedError(f"{where}: article before the first group")
            title = line[1:].strip()
            check_text(title, where)
            groups[-1].items.append(Item(title, number))
            continue
        if not groups or not groups[-1].items:
            raise SeedError(f"{where}: body text outside an article")
        check_text(line, where)
        groups[-1].items[-1].body.append(line)
    for group in groups:
        for item in group.items:
            length = sum(len(p) for p in item.body)
            if not BODY_MIN <= length <= BODY_MAX:
                raise SeedError(f"{name}:{item.line}: body of “{item.title}” has {length} characters,"
                                f" not {BODY_MIN} to {BODY_MAX}")
    return groups


def check_tree(groups, rows, name):
    if not groups:
        raise SeedError(f"{name}: no groups")
    for group in groups:
        if not group.items:
            raise SeedError(f"{name}:{group.line}: group “{group.title}” has no items")
    total = len(groups) + sum(len(g.items) for g in groups)
    if total != rows:
        raise SeedError(f"{name}: {len(groups)} groups + {total - len(groups)} items = {total} rows, expected {rows}")


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def rtf_escape(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif 0x20 <= code < 0x80:
            out.append(ch)
        else:
            if code > 0xFFFF:
                raise SeedError(f"character {ch!r} outside the basic plane")
            # RTF takes \u with a signed 16-bit number; '?' is the one-character fallback (\uc1).
            out.append(f"\\u{code - 0x10000 if code > 0x7FFF else code}?")
    return "".join(out)


def article_rtf(paragraphs):
    return RTF_HEAD + "".join(rtf_escape(p) + "\\par\n" for p in paragraphs) + "}"


def stamp(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S")


def tree_rows(groups):
    """Yields (keyid, group, item, nodelevel, nodeparentkey, nodetype, nodeindex)."""
    group_keys = {}
    for index, group in enumerate(groups, 1):
        group_keys[id(group)] = index
        yield index, group, None, 1, 0, "1", index
    keyid = len(groups)
    for group in groups:
        for index, item in enumerate(group.items, 1):
            keyid += 1
            yield keyid, group, item, 2, group_keys[id(group)], "2", index


def sayings_sql(groups):
    lines = []
    for keyid, group, item, level, parent, nodetype, index in tree_rows(groups):
        title = (item or group).title
        lines.append("INSERT INTO mz_mrmy (keyid, nodetitle, nodelevel, nodeparentkey, nodetype, nodeindex) "
                     f"VALUES ({keyid}, encrypthex({sql_text(title)}), {level}, {parent}, '{nodetype}', {index});")
    return lines


def articles_sql(groups):
    lines = []
    for keyid, group, item, level, parent, nodetype, index in tree_rows(groups):
        title = (item or group).title
        moment = stamp(BASE_TIME + datetime.timedelta(minutes=keyid - 1))
        if item is None:
            body = "NULL"
        else:
            body = "X'" + article_rtf(item.body).encode("ascii").hex().upper() + "'"
        lines.append("INSERT INTO quillmarchinfo (keyid, nodetitle, nodelevel, nodeparentkey, nodetype, nodeindex, "
                     "createdate, updatedate, msgfiles, imgfiles) "
                     f"VALUES ({keyid}, encrypthex({sql_text(title)}), {level}, {parent}, '{nodetype}', {index}, "
                     f"'{moment}', '{moment}', {body}, NULL);")
    return lines


def generate():
    sayings = parse_sayings(os.path.join(SEED_DIR, "sayings.txt"))
    articles = parse_articles(os.path.join(SEED_DIR, "articles.txt"))
    check_tree(sayings, SAYINGS_ROWS, "sayings.txt")
    check_tree(articles, ARTICLES_ROWS, "articles.txt")
    out = [
        "-- Seed rows of the sayings (mz_mrmy) and articles (quillmarchinfo) collections.",
        "-- Generated by tools/seedgen/seedgen.py from resources/seed/sayings.txt and",
        "-- resources/seed/articles.txt; edit those and run the script again.",
        "-- encrypthex(text) is registered by the template builder and enciphers the title.",
        f"-- mz_mrmy: {len(sayings)} groups + {sum(len(g.items) for g in sayings)} sayings = {SAYINGS_ROWS} rows.",
        f"-- quillmarchinfo: {len(articles)} groups + {sum(len(g.items) for g in articles)} articles"
        f" = {ARTICLES_ROWS} rows.",
        "",
    ]
    out += sayings_sql(sayings)
    out.append("")
    out += articles_sql(articles)
    path = os.path.join(SEED_DIR, "collections.sql")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    return path, sayings, articles


# ---- verification -------------------------------------------------------------------------

def rtf_to_paragraphs(data):
    """Reads back the small RTF documents written above (not a general RTF reader)."""
    text = data.decode("ascii")
    if not text.startswith(RTF_HEAD) or not text.endswith("}"):
        raise SeedError("unexpected RTF frame")
    text = text[len(RTF_HEAD):-1]
    paragraphs, current, i = [], [], 0
    while i < len(text):
        ch = text[i]
        if ch == "\\":
            nxt = text[i + 1]
            if nxt in "\\{}":
                current.append(nxt)
                i += 2
                continue
            m = re.compile(r"u(-?\d+)\?").match(text, i + 1)
            if m:
                current.append(chr(int(m.group(1)) % 0x10000))
                i = m.end()
                continue
            if text.startswith("par\n", i + 1):
                paragraphs.append("".join(current))
                current = []
                i += 5
                continue
            raise SeedError(f"unexpected control word at {text[i:i + 10]!r}")
        current.append(ch)
        i += 1
    if current:
        raise SeedError("text after the last paragraph")
    return paragraphs


def rebuild_tree(rows):
    """Loads rows the way the info view does: ordered by nodelevel, nodetype; each row is
    placed under the node at depth nodelevel-1 whose id is nodeparentkey, else under the root."""
    root = {"id": 0, "level": 0, "children": []}

    def find_parent(start, parent_key, level):
        for child in start["children"]:
            if child["level"] >= level:
                return None
            if child["level"] < level - 1:
                found = find_parent(child, parent_key, level)
                if found:
                    return found
            elif child["id"] == parent_key:
                return child
        return None

    for keyid, title, parent_key, level, nodetype in rows:
        parent = find_parent(root, parent_key, level) or root
        node = {"id": keyid, "level": parent["level"] + 1, "title": title, "type": nodetype, "children": []}
        if node["level"] != level:
            # New rows get their parent's depth + 1 and moves re-level from the tree, so the
            # stored depth must be the depth the row takes in the rebuilt tree.
            raise SeedError(f"row {keyid} is stored at depth {level} but lands at depth {node['level']}")
        parent["children"].append(node)
    return root


def verify(path, sayings, articles):
    con = sqlite3.connect(":memory:")
    con.create_function("encrypthex", 1, lambda s: "ENC:" + s, deterministic=True)
    con.executescript("""
        create table mz_mrmy (keyid integer, nodetitle text, nodelevel integer, nodeparentkey integer,
                              nodetype varchar(1), nodeindex integer);
        create table quillmarchinfo (keyid integer, nodetitle text, nodelevel integer, nodeparentkey integer,
                                     nodetype varchar(1), nodeindex integer, createdate text, updatedate text,
                                     msgfiles blob, imgfiles blob);
    """)
    with open(path, encoding="utf-8") as f:
        con.executescript(f.read())

    for table, groups, expected in (("mz_mrmy", sayings, SAYINGS_ROWS),
                                    ("quillmarchinfo", articles, ARTICLES_ROWS)):
        count, low, high, distinct = con.execute(
            f"select count(*), min(keyid), max(keyid), count(distinct keyid) from {table}").fetchone()
        if (count, low, high, distinct) != (expected, 1, expected, expected):
            raise SeedError(f"{table}: keyids {count} rows {low}..{high} ({distinct} distinct)")
        rows = con.execute(f"select keyid, nodetitle, nodeparentkey, nodelevel, nodetype from {table} "
                           "order by nodelevel, nodetype").fetchall()
        root = rebuild_tree(rows)
        got = [(g["title"], g["type"], [(c["title"], c["type"], c["children"]) for c in g["children"]])
               for g in root["children"]]
        want = [("ENC:" + g.title, "1", [("ENC:" + i.title, "2", []) for i in g.items]) for g in groups]
        if got != want:
            raise SeedError(f"{table}: the rebuilt tree differs from the source")
        print(f"{table}: {count} rows, {len(groups)} groups, {count - len(groups)} items; tree rebuilds as written")

    bodies = {i.title: i.body for g in articles for i in g.items}
    if len(bodies) != ARTICLES_ROWS - len(articles):
        raise SeedError("quillmarchinfo: article titles are not unique")
    for title, nodetype, msg, created, updated, img in con.execute(
            "select nodetitle, nodetype, msgfiles, createdate, updatedate, imgfiles from quillmarchinfo"):
        if img is not None or not re.fullmatch(r"2026-\d\d-\d\d \d\d:\d\d:\d\d", created or "") or created != updated:
            raise SeedError(f"quillmarchinfo: bad columns in {title}")
        if nodetype == "1":
            if msg is not None:
                raise SeedError(f"quillmarchinfo: group {title} has a body")
        elif rtf_to_paragraphs(msg) != bodies[title[4:]]:
            raise SeedError(f"quillmarchinfo: body of {title} does not read back")
    print("quillmarchinfo: every article body reads back from its RTF")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="load the written SQL into an in-memory database and verify it")
    args = parser.parse_args()
    try:
        path, sayings, articles = generate()
        print(f"wrote {os.path.relpath(path, ROOT)}")
        if args.check:
            verify(path, sayings, articles)
    except SeedError as e:
        print(f"seedgen: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
