#!/usr/bin/env python3
"""Writes a small Jet 4 database file (.mdb) of our own rows.

The Access import reads .mdb files through libmdb; no Debian tool writes one,
so this builds a minimal file by hand from the format notes in Debian's
libmdb3 package (/usr/share/doc/libmdb3/HACKING.md.gz): 4 KiB pages, the
database definition page with its RC4-masked header, one data page of usage
maps, the catalog table MSysObjects and one user table "任务" with fixed and
variable columns (Text, DateTime, Long Integer, Memo) and NULL values.

    python3 tools/jet4gen/jet4gen.py OUT.mdb          # write the file
    python3 tools/jet4gen/jet4gen.py --check OUT.mdb  # write it, then read it
                                                       # back with mdb-tables
                                                       # and mdb-export

The committed copy lives at tests/exchange/data/tasks-jet4.mdb.

Page layout of the output:
    0  database definition page
    1  data page: the usage maps of both tables (type 0 maps)
    2  table definition of MSysObjects (the catalog)
    3  table definition of 任务
    4  data page of 任务
    5  data page of MSysObjects
No indexes, no long-value pages: every memo is stored inline in its row.
"""
import datetime
import struct
import subprocess
import sys

PAGE = 4096

# Column types (HACKING.md, "Column Type").
T_INT = 0x03     # Integer, 2 bytes
T_LONG = 0x04    # Long Integer, 4 bytes
T_DATE = 0x08    # DateTime, 8-byte double: days since 1899-12-30
T_TEXT = 0x0A    # Text, UCS-2, variable
T_OLE = 0x0B     # OLE, variable
T_MEMO = 0x0C    # Memo, variable

FIXED_SIZE = {T_INT: 2, T_LONG: 4, T_DATE: 8}

TASKS = "任务"
TASK_COLUMNS = [
    ("主题", T_TEXT, 200),
    ("开始日期", T_DATE, 8),
    ("结束日期", T_DATE, 8),
    ("完成百分比", T_TEXT, 20),
    ("轻重缓急", T_LONG, 4),
    ("行动备注", T_MEMO, 0),
]
TASK_ROWS = [
    ["季度报告", datetime.datetime(2024, 6, 1, 9, 0), datetime.datetime(2024, 6, 3, 18, 0), "0.35", 2,
     "第一行\r\n第二行"],
    ["年度总结", datetime.datetime(2024, 6, 2), datetime.datetime(2024, 6, 2), "1", 1, None],
    ["下月计划", None, datetime.datetime(2024, 6, 5), "0", None, "只有一行"],
]

CATALOG = "MSysObjects"
CATALOG_COLUMNS = [
    ("Id", T_LONG, 4),
    ("ParentId", T_LONG, 4),
    ("Name", T_TEXT, 256),
    ("Type", T_INT, 2),
    ("Flags", T_LONG, 4),
    ("LvProp", T_OLE, 0),
]
TDEF_CATALOG, TDEF_TASKS, DATA_TASKS, DATA_CATALOG = 2, 3, 4, 5
CATALOG_ROWS = [
    # Type 1 is a table; flags 0x80000002 mark a system table.
    [TDEF_CATALOG, 0, CATALOG, 1, -0x7FFFFFFE, None],
    [TDEF_TASKS, 0, TASKS, 1, 0, None],
]


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


def definition_page():
    p = bytearray(PAGE)
    p[0:4] = b"\x00\x01\x00\x00"
    p[4:20] = b"Standard Jet DB\x00"
    struct.pack_into("<I", p, 0x14, 1)            # Jet 4
    struct.pack_into("<H", p, 0x3C, 936)          # code page
    struct.pack_into("<I", p, 0x3E, 0)            # database key 0: pages are plain
    struct.pack_into("<I", p, 0x6E, 0x0804)       # sort order
    # The 128 bytes from 0x18 are stored masked with RC4 under a fixed key.
    p[0x18:0x18 + 128] = rc4(struct.pack("<I", 0x6B39DAC7), bytes(p[0x18:0x18 + 128]))
    return bytes(p)


def data_page(owner, rows):
    """A data page of owner's rows, stored from the end of the page."""
    p = bytearray(PAGE)
    p[0] = 0x01
    p[1] = 0x01
    struct.pack_into("<I", p, 4, owner)
    struct.pack_into("<H", p, 12, len(rows))
    end = PAGE
    for i, row in enumerate(rows):
        start = end - len(row)
        p[start:end] = row
        struct.pack_into("<H", p, 14 + 2 * i, start)
        end = start
    free = end - (14 + 2 * len(rows))
    assert free >= 0, "rows do not fit one page"
    struct.pack_into("<H", p, 2, free)
    return bytes(p)


def usage_map(page):
    """A type 0 usage map naming one page."""
    bitmap = bytearray(4)
    bitmap[page // 8] |= 1 << (page % 8)
    return b"\x00" + struct.pack("<I", 0) + bytes(bitmap)


def layout(columns):
    """Per column: (fixed offset or -1, variable index or -1)."""
    fixed_at = 0
    var_index = 0
    out = []
    for _, kind, _ in columns:
        if kind in FIXED_SIZE:
            out.append((fixed_at, -1))
            fixed_at += FIXED_SIZE[kind]
        else:
            out.append((-1, var_index))
            var_index += 1
    return out, fixed_at, var_index


def table_definition(columns, num_rows, system, map_row):
    places, _, num_var = layout(columns)
    body = bytearray()
    for n, ((name, kind, size), (fixed_at, var_index)) in enumerate(zip(columns, places)):
        fixed = kind in FIXED_SIZE
        flags = 0x03 if fixed else 0x02           # 0x01 fixed length, 0x02 may be NULL
        misc = 0x0409 if kind in (T_TEXT, T_MEMO) else 0
        body += struct.pack("<BIHHHHHBBIHH", kind, 0, n, max(var_index, 0), n, misc, 0, flags, 0, 0,
                            max(fixed_at, 0), size)
    for name, _, _ in columns:
        encoded = name.encode("utf-16-le")
        body += struct.pack("<H", len(encoded)) + encoded
    body += b"\xff\xff"                           # no per-column usage maps

    head = bytearray(63)
    head[0] = 0x02
    head[1] = 0x01
    head[2:4] = b"VC"
    struct.pack_into("<I", head, 4, 0)            # no next page
    struct.pack_into("<I", head, 8, 63 + len(body))
    struct.pack_into("<I", head, 16, num_rows)
    head[40] = 0x53 if system else 0x4E
    struct.pack_into("<HHH", head, 41, len(columns), num_var, len(columns))
    struct.pack_into("<II", head, 47, 0, 0)       # no indexes
    struct.pack_into("<II", head, 55, (1 << 8) | map_row, (1 << 8) | (map_row + 1))
    p = bytearray(PAGE)
    p[:63 + len(body)] = head + body
    return bytes(p)


def jet_date(moment):
    delta = moment - datetime.datetime(1899, 12, 30)
    return delta.days + delta.seconds / 86400.0


def fixed_value(kind, value):
    if kind == T_INT:
        return struct.pack("<h", value or 0)
    if kind == T_LONG:
        return struct.pack("<i", value or 0)
    return struct.pack("<d", jet_date(value) if value is not None else 0.0)


def var_value(kind, value):
    if value is None:
        return b""
    if kind == T_MEMO:
        text = value.encode("utf-16-le")
        # Inline memo: length with bit 31 set, no long-value pointer.
        return struct.pack("<III", len(text) | 0x80000000, 0, 0) + text
    if kind == T_OLE:
        return bytes(value)
    return value.encode("utf-16-le")


def row(columns, values):
    places, fixed_len, num_var = layout(columns)
    fixed = bytearray(fixed_len)
    nulls = bytearray((len(columns) + 7) // 8)
    var_data = []
    for n, ((_, kind, _), (fixed_at, var_index), value) in enumerate(zip(columns, places, values)):
        if value is not None:
            nulls[n // 8] |= 1 << (n % 8)      # a set bit: not NULL
        if fixed_at >= 0:
            v = fixed_value(kind, value)
            fixed[fixed_at:fixed_at + len(v)] = v
        else:
            var_data.append(var_value(kind, value))
    out = bytearray(struct.pack("<H", len(columns))) + fixed
    offsets = []
    for v in var_data:
        offsets.append(len(out))
        out += v
    eod = len(out)
    # Offsets follow the data in reverse order, then their count.
    out += struct.pack("<H", eod)
    for o in reversed(offsets):
        out += struct.pack("<H", o)
    out += struct.pack("<H", num_var)
    out += nulls
    return bytes(out)


def build():
    maps = [usage_map(DATA_CATALOG), usage_map(0)[:5] + bytes(4), usage_map(DATA_TASKS), usage_map(0)[:5] + bytes(4)]
    pages = [
        definition_page(),
        data_page(0, maps),
        table_definition(CATALOG_COLUMNS, len(CATALOG_ROWS), True, 0),
        table_definition(TASK_COLUMNS, len(TASK_ROWS), False, 2),
        data_page(TDEF_TASKS, [row(TASK_COLUMNS, r) for r in TASK_ROWS]),
        data_page(TDEF_CATALOG, [row(CATALOG_COLUMNS, r) for r in CATALOG_ROWS]),
    ]
    return b"".join(pages)


def check(path):
    tables = subprocess.run(["mdb-tables", "-1", path], check=True, capture_output=True, text=True).stdout.split()
    assert tables == [TASKS], tables
    out = subprocess.run(["mdb-export", "-T", "%Y-%m-%d %H:%M:%S", path, TASKS], check=True,
                         capture_output=True, text=True).stdout
    print(out, end="")
    lines = out.splitlines()
    assert lines[0] == ",".join(c[0] for c in TASK_COLUMNS), lines[0]
    assert '"季度报告","2024-06-01 09:00:00","2024-06-03 18:00:00","0.35",2,"第一行' in out, out
    assert '"下月计划",,"2024-06-05 00:00:00","0",,"只有一行"' in out, out


def main(argv):
    args = [a for a in argv if a != "--check"]
    if len(args) != 1:
        print(__doc__)
        return 2
    with open(args[0], "wb") as f:
        f.write(build())
    if "--check" in argv:
        check(args[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
