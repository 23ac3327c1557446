#!/usr/bin/env python3
"""Builds the place database of the contact editor, resources/locality.lty.

The file is a plain SQLite database with three tables:
    Country(id integer primary key, name text)
    Province(id integer primary key, cid integer, name text)
    City(id integer primary key, pid integer, name text)

Provinces and cities come from places.txt beside this script (our own list;
its format is described at its top). Country 1 is 中国, the parent of every
province; the other countries are the Chinese names of Debian's iso-codes
(ISO 3166-1 with its zh_CN translation), in code page 936 order, leaving out
the regions that places.txt lists as provinces.

    python3 tools/localitygen/localitygen.py          # write the file
    python3 tools/localitygen/localitygen.py --check  # write it, then read it back

Only the standard library is used; the script runs by hand, not in the build.
"""

import argparse
import gettext
import json
import os
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "resources", "res", "locality.lty")
PLACES = os.path.join(HERE, "places.txt")
ISO_JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
ISO_MO = "/usr/share/locale/zh_CN/LC_MESSAGES/iso_3166-1.mo"
# Regions listed among the provinces, not as countries.
SKIPPED_CODES = {"CN", "HK", "MO", "TW"}


def read_places():
    provinces = []
    with open(PLACES, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if ":" not in line:
                sys.exit("places.txt:%d: no colon" % number)
            name, cities = line.split(":", 1)
            provinces.append((name.strip(), cities.split()))
    return provinces


def read_countries():
    with open(ISO_JSON, encoding="utf-8") as f:
        entries = json.load(f)["3166-1"]
    with open(ISO_MO, "rb") as f:
        zh = gettext.GNUTranslations(f)
    names = set()
    for e in entries:
        if e["alpha_2"] in SKIPPED_CODES:
            continue
        names.add(zh.gettext(e["name"]).strip())
    return sorted(names, key=lambda n: n.encode("gb18030"))


def build():
    provinces = read_places()
    countries = ["中国"] + read_countries()
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    if os.path.exists(OUT):
        os.remove(OUT)
    db = sqlite3.connect(OUT)
    db.execute("pragma page_size=4096")
    db.execute("pragma journal_mode=delete")
    db.execute("create table Country (id integer primary key, name text)")
    db.execute("create table Province (id integer primary key, cid integer, name text)")
    db.execute("create table City (id integer primary key, pid integer, name text)")
    db.executemany("insert into Country (id, name) values (?, ?)", list(enumerate(countries, 1)))
    city_id = 0
    for pid, (name, cities) in enumerate(provinces, 1):
        db.execute("insert into Province (id, cid, name) values (?, 1, ?)", (pid, name))
        for city in cities:
            city_id += 1
            db.execute("insert into City (id, pid, name) values (?, ?, ?)", (city_id, pid, city))
    db.commit()
    db.execute("vacuum")
    db.close()
    return len(countries), len(provinces), city_id


def check(counts):
    db = sqlite3.connect(OUT)
    got = (
        db.execute("select count(*) from Country").fetchone()[0],
        db.execute("select count(*) from Province").fetchone()[0],
        db.execute("select count(*) from City").fetchone()[0],
    )
    orphans = db.execute("select count(*) from City where pid not in (select id from Province)").fetchone()[0]
    db.close()
    if got != counts or orphans:
        sys.exit("check failed: %r != %r or %d orphans" % (got, counts, orphans))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="read the written file back")
    args = parser.parse_args()
    counts = build()
    if args.check:
        check(counts)
    print("%s: %d countries, %d provinces, %d cities" % ((os.path.relpath(OUT, ROOT),) + counts))


if __name__ == "__main__":
    main()
