#!/usr/bin/python3
# Writes the files of other programs that tests/exchange/tst_foreignfiles.cpp
# runs through every path that reads them (the vCard import, the sync from
# and to a vdir folder). Cards are written by python3-vobject, calendars by
# python3-icalendar, some then shaped as writers in the wild shape their
# files (folded at 75 octets inside a character, cut before its END, CR
# alone ending lines); khard, khal and todoman write one file each as their
# users add a record (those three get new UIDs and stamps on every run).
# Run it from anywhere: ./make-files.py
import datetime
import glob
import os
import re
import shutil
import subprocess
import tempfile

import icalendar
import vobject

HERE = os.path.dirname(os.path.abspath(__file__))


def save(name, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def qp(text, charset="utf-8"):
    """Quoted-printable of the text's bytes, as 2.1 writers encode them."""
    return "".join(chr(b) if (48 <= b <= 57 or 65 <= b <= 90 or 97 <= b <= 122) else "=%02X" % b
                   for b in text.encode(charset))


def card(version="3.0", uid=None):
    c = vobject.vCard()
    c.add("version").value = version
    if uid:
        c.add("uid").value = uid
    return c


def raw_line(c, name, value, params):
    # vobject writes a value it is given encoded as it is, under its head.
    line = c.add(name)
    line.value = value
    line.encoded = True
    line.isNative = False
    for key, param in params:
        line.params[key] = [param]
    return line


def qp_line(c, name, value):
    return raw_line(c, name, value, (("CHARSET", "UTF-8"), ("ENCODING", "QUOTED-PRINTABLE")))


def tel(c, number, kind):
    t = c.add("tel")
    t.value = number
    t.type_param = kind


def address(c, kind, **parts):
    a = c.add("adr")
    a.value = vobject.vcard.Address(**parts)
    a.type_param = kind
    return a


def gbk_card(c, name):
    """A card as a phone in code page 936 saves it."""
    c.add("rev").value = "20200101T000000Z"
    save(name, c.serialize().encode("gbk"))


def fold_octets(data):
    """Folds every line longer than 75 octets at 75 octets, wherever that
    falls (inside a UTF-8 sequence too), as RFC 6350 counts them."""
    out = []
    for line in data.split(b"\r\n"):
        while len(line) > 75:
            out.append(line[:75])
            line = b" " + line[75:]
        out.append(line)
    return b"\r\n".join(out)


# A 2.1 card whose texts are quoted-printable UTF-8 with CHARSET, as phones
# export them; a "=" in the note, a line break, and a long value vobject folds.
c = card("2.1", "qp-21-1")
qp_line(c, "fn", qp("李四光"))
qp_line(c, "n", qp("李") + ";" + qp("四光") + ";;;")
qp_line(c, "note", qp("价格=100元\r\n第二行：地质学家的笔记"))
tel(c, "13900000001", "CELL")
adr = qp_line(c, "adr", ";;" + qp("中关村大街1号") + ";" + qp("北京") + ";;100080;" + qp("中国"))
adr.params["TYPE"] = ["HOME"]
c.add("rev").value = "20200101T000000Z"
save("qp-21-charset.vcf", c.serialize())

# A 2.1 card in code page 936 as older phones (and the program's own vCard
# export) write it: 8-bit GBK text under no CHARSET.
c = card("2.1", "gbk-21-1")
c.add("fn").value = "欧阳修"
c.add("n").value = vobject.vcard.Name(family="欧阳", given="修")
c.add("note").value = "醉翁亭记"
tel(c, "13900000011", "CELL")
address(c, "HOME", street="庐陵路1号", city="吉安", country="中国")
gbk_card(c, "gbk-21.vcf")

# A 2.1 card whose name names its charset (GB2312, 8-bit), whose note is
# quoted-printable GBK under no CHARSET, and whose address is 8-bit GBK.
c = card("2.1", "gb2312-1")
for name, value in (("fn", "苏轼"), ("n", "苏;轼;;;")):
    raw_line(c, name, value, (("CHARSET", "GB2312"),))
raw_line(c, "note", qp("赤壁赋\r\n前后两篇", "gbk"), (("ENCODING", "QUOTED-PRINTABLE"),))
tel(c, "13900000012", "CELL")
address(c, "HOME", street="东坡路2号", city="眉山", country="中国")
gbk_card(c, "gb2312-charset.vcf")

# A 3.0 card with an address in its parts and a LABEL parameter that states it.
c = card("3.0", "adr-label-1")
c.add("fn").value = "王五"
c.add("n").value = vobject.vcard.Name(family="王", given="五")
a = c.add("adr")
a.value = vobject.vcard.Address(street="人民路8号", city="杭州", region="浙江", code="310000", country="中国")
a.params["LABEL"] = ["人民路8号, 杭州 浙江 310000, 中国"]
a.type_param = "HOME"
tel(c, "13700000002", "CELL")
c.add("rev").value = "20200101T000000Z"
save("adr-label.vcf", c.serialize())

# A 3.0 card whose address has a LABEL line of its own beside it.
c = card("3.0", "adr-label-line-1")
c.add("fn").value = "冯三"
c.add("n").value = vobject.vcard.Name(family="冯", given="三")
a = c.add("adr")
a.value = vobject.vcard.Address(street="湖滨路3号", city="杭州", code="310001", country="中国")
a.type_param = "HOME"
label = c.add("label")
label.value = "湖滨路3号\n杭州 310001\n中国"
label.type_param = "HOME"
c.add("rev").value = "20200101T000000Z"
save("adr-label-line.vcf", c.serialize())

# A card whose long LABEL parameter vobject folds inside the parameter.
c = card("3.0", "label-folded-1")
c.add("fn").value = "褚二"
c.add("n").value = vobject.vcard.Name(family="褚", given="二")
a = c.add("adr")
a.value = vobject.vcard.Address(street="1 Long Road", city="北京", country="中国")
a.params["LABEL"] = ["1 Long Road; Beijing, Peoples Republic of China: the long label goes on and on"]
a.type_param = "WORK"
c.add("note").value = "标签很长"
tel(c, "13200000008", "CELL")
save("label-folded.vcf", c.serialize())

# A card folded at 75 octets, inside the bytes of a character.
c = card("3.0", "byte-folded-1")
c.add("fn").value = "赵六"
c.add("n").value = vobject.vcard.Name(family="赵", given="六")
c.add("note").value = "这是一段很长的说明文字，" * 4 + "结束"
tel(c, "13600000003", "CELL")
c.add("rev").value = "20200101T000000Z"
save("byte-folded.vcf", fold_octets(c.serialize().encode("utf-8")))

# More values than the contact has fields for: three mobiles, two mails,
# an address and a nickname.
c = card("3.0", "three-mobiles-1")
c.add("fn").value = "钱七"
c.add("n").value = vobject.vcard.Name(family="钱", given="七")
for n in ("13500000001", "13500000002", "13500000003"):
    tel(c, n, "CELL")
for m in ("qian@example.com", "qian7@example.org"):
    e = c.add("email")
    e.value = m
    e.type_param = "INTERNET"
a = c.add("adr")
a.value = vobject.vcard.Address(street="解放路2号", city="南京", country="中国")
a.type_param = "HOME"
c.add("nickname").value = "老七"
c.add("rev").value = "20200101T000000Z"
save("three-mobiles.vcf", c.serialize())

# A card with every field the contact has: an organisation with its unit,
# the preferred mail second, a spouse, telephones of every kind.
c = card("3.0", "every-field-1")
c.add("fn").value = "卫五"
c.add("n").value = vobject.vcard.Name(family="卫", given="五")
c.add("org").value = ["墨舟公司", "研发部"]
c.add("title").value = "工程师"
c.add("url").value = "http://example.cn/wei"
c.add("x-spouse").value = "卫太太"
c.add("nickname").value = "小五"
for number, kind in (("010-1111", "WORK"), ("010-2222", "HOME"), ("13900000009", "CELL"), ("010-3333", ["WORK", "FAX"])):
    tel(c, number, kind)
for m, kind in (("wei@example.org", "INTERNET"), ("wei@example.cn", ["INTERNET", "PREF"])):
    e = c.add("email")
    e.value = m
    e.type_param = kind
a = c.add("adr")
a.value = vobject.vcard.Address(street="科技路5号", city="西安", country="中国")
a.type_param = "WORK"
c.add("note").value = "每个字段都有"
c.add("rev").value = "20200101T000000Z"
save("every-field.vcf", c.serialize())

# A card cut before its END (the copy lost the rest).
c = card("3.0", "cut-1")
c.add("fn").value = "孙八"
c.add("n").value = vobject.vcard.Name(family="孙", given="八")
tel(c, "13300000004", "CELL")
text = c.serialize()
save("cut-no-end.vcf", text[: text.index("END:VCARD")])

# A 2.1 card with an AGENT: the agent's card inside the card.
c = card("2.1", "agent-1")
c.add("fn").value = "周九"
c.add("n").value = vobject.vcard.Name(family="周", given="九")
c.add("title").value = "经理"
text = c.serialize().replace("END:VCARD\r\n", "")
agent = card("2.1")
agent.add("fn").value = "秘书"
agent.add("n").value = vobject.vcard.Name(family="秘", given="书")
tel(agent, "01000000005", "WORK")
save("agent-21.vcf", text + "AGENT:\r\n" + agent.serialize() + "END:VCARD\r\n")

# A lunar birthday as X-ALTBDAY;CALSCALE=chinese and a year-less BDAY.
c = card("4.0", "birthdays-1")
c.add("fn").value = "吴十"
c.add("n").value = vobject.vcard.Name(family="吴", given="十")
c.add("bday").value = "--0515"
alt = c.add("x-altbday")
alt.value = "19400815"
alt.params["CALSCALE"] = ["chinese"]
save("birthdays.vcf", c.serialize())

# A card a Windows editor saved: a UTF-8 byte order mark before BEGIN.
c = card("3.0", "utf8-bom-1")
c.add("fn").value = "何二"
c.add("n").value = vobject.vcard.Name(family="何", given="二")
c.add("note").value = "带字节序标记"
tel(c, "13100000013", "CELL")
c.add("rev").value = "20200101T000000Z"
save("utf8-bom.vcf", b"\xef\xbb\xbf" + c.serialize().encode("utf-8"))

# A card whose lines end in CR alone.
c = card("3.0", "cr-only-1")
c.add("fn").value = "郑一"
c.add("n").value = vobject.vcard.Name(family="郑", given="一")
c.add("note").value = "第一行\n第二行"
tel(c, "13100000006", "CELL")
save("cr-only.vcf", c.serialize().replace("\r\n", "\r"))


def calendar():
    cal = icalendar.Calendar()
    cal.add("prodid", "-//other//py//EN")
    cal.add("version", "2.0")
    return cal


# An event with an alarm 15 minutes before its start.
cal = calendar()
ev = icalendar.Event()
ev.add("uid", "event-lead-1")
ev.add("summary", "周会")
ev.add("description", "带上周报")
ev.add("dtstart", datetime.datetime(2026, 12, 21, 9, 0))
ev.add("dtend", datetime.datetime(2026, 12, 21, 10, 30))
al = icalendar.Alarm()
al.add("action", "DISPLAY")
al.add("description", "周会")
al.add("trigger", datetime.timedelta(minutes=-15))
ev.add_component(al)
cal.add_component(ev)
save("event-lead.ics", cal.to_ical())

# A task due on a day, its alarm a day before the due date, lines ended by
# CR alone.
cal = calendar()
td = icalendar.Todo()
td.add("uid", "todo-due-1")
td.add("summary", "交房租")
td.add("dtstart", datetime.date(2026, 12, 20))
td.add("due", datetime.date(2026, 12, 25))
al = icalendar.Alarm()
al.add("action", "DISPLAY")
al.add("trigger", datetime.timedelta(days=-1), parameters={"RELATED": "END"})
td.add_component(al)
cal.add_component(td)
save("todo-cr-only.ics", cal.to_ical().replace(b"\r\n", b"\r"))

# An all-day event with a long description that python-icalendar folds.
cal = calendar()
ev = icalendar.Event()
ev.add("uid", "event-folded-1")
ev.add("summary", "年会")
ev.add("description", "议程：" + "第一项，第二项，第三项。" * 6)
ev.add("dtstart", datetime.date(2026, 12, 24))
ev.add("dtend", datetime.date(2026, 12, 25))
cal.add_component(ev)
save("event-allday-folded.ics", cal.to_ical())

# An event with a long ATTENDEE that python-icalendar folds inside its CN.
cal = calendar()
ev = icalendar.Event()
ev.add("uid", "py-attendee-1@example.com")
ev.add("summary", "评审会")
ev.add("dtstart", datetime.datetime(2026, 12, 22, 14, 0))
ev.add("dtend", datetime.datetime(2026, 12, 22, 15, 0))
who = icalendar.vCalAddress("mailto:zhang.participant@example.com")
who.params["cn"] = icalendar.vText("张参会者 Very Long Participant Name, Department: Something; Room 3")
who.params["ROLE"] = "REQ-PARTICIPANT"
ev.add("attendee", who, encode=0)
cal.add_component(ev)
save("event-attendee-folded.ics", cal.to_ical())


# Calendar files the sync cannot take as they are, each shaped from one
# python-icalendar wrote as writers in the wild shape theirs: a start on
# 30 February, in month 13, at hour 25, no start at all, an end before the
# start, a DURATION that is none, a file cut after its start, and a file of
# two events.
def bad_event(uid, summary, start, end=None, duration=None):
    cal = calendar()
    ev = icalendar.Event()
    ev.add("uid", uid)
    ev.add("dtstart", start)
    ev.add("summary", summary)
    if end:
        ev.add("dtend", end)
    if duration:
        ev.add("duration", duration)
    cal.add_component(ev)
    return cal, ev


nine = datetime.datetime(2026, 12, 21, 9, 0)
for name, bad in (("event-feb-30.ics", b"DTSTART:20270230T090000"), ("event-month-13.ics", b"DTSTART:20261321T090000"),
                  ("event-hour-25.ics", b"DTSTART:20261221T250000"), ("event-no-dtstart.ics", b"")):
    cal, ev = bad_event(name[:-4], "日期坏了", nine, nine + datetime.timedelta(hours=1))
    text = re.sub(rb"DTSTART[;:][^\r\n]*\r\n", bad + b"\r\n" if bad else b"", cal.to_ical())
    save(name, text)
cal, ev = bad_event("event-end-before-start", "倒着的会", nine, nine - datetime.timedelta(hours=1))
save("event-end-before-start.ics", cal.to_ical())
cal, ev = bad_event("event-bad-duration", "时长坏了", nine, duration=datetime.timedelta(hours=1))
save("event-bad-duration.ics", cal.to_ical().replace(b"DURATION:PT1H", b"DURATION:1H"))
cal, ev = bad_event("event-cut", "剪断的会", nine, nine + datetime.timedelta(hours=1))
text = cal.to_ical()
cut = text.index(b"DTSTART")
save("event-cut.ics", text[: text.index(b"\r\n", cut) + 2])
cal, ev = bad_event("event-two-1", "第一个会", nine, nine + datetime.timedelta(hours=1))
second = icalendar.Event()
second.add("uid", "event-two-2")
second.add("dtstart", nine + datetime.timedelta(days=1))
second.add("dtend", nine + datetime.timedelta(days=1, hours=1))
second.add("summary", "第二个会")
cal.add_component(second)
save("event-two-events.ics", cal.to_ical())

# Cards whose values the import and the sync take alike: an organisation
# with a comma in its name and a unit; no name but an organisation; no name
# at all; Apple's birthday without a year (the year it omits said in a
# parameter); a Gregorian birthday.
c = card("3.0", "org-unit-1")
c.add("fn").value = "严七"
c.add("n").value = vobject.vcard.Name(family="严", given="七")
c.add("org").value = ["公司, 有限", "部门"]
tel(c, "13100000021", "CELL")
c.add("rev").value = "20200101T000000Z"
save("org-unit.vcf", c.serialize())
c = card("3.0", "no-name-org-1")
c.add("fn").value = "-"
c.add("org").value = ["某某有限公司"]
tel(c, "01000000022", "WORK")
save("no-name-org.vcf", re.sub(r"FN:-\r\n", "", c.serialize()))
c = card("3.0", "no-name-tel-1")
c.add("fn").value = "-"
c.add("note").value = "只有电话"
tel(c, "13100000023", "CELL")
save("no-name-tel.vcf", re.sub(r"FN:-\r\n", "", c.serialize()))
c = card("3.0", "bday-apple-1")
c.add("fn").value = "苹果"
c.add("n").value = vobject.vcard.Name(family="苹", given="果")
b = c.add("bday")
b.value = "1604-03-04"
b.params["X-APPLE-OMIT-YEAR"] = ["1604"]
tel(c, "13100000024", "CELL")
save("bday-apple.vcf", c.serialize())
c = card("3.0", "bday-solar-1")
c.add("fn").value = "孔阳"
c.add("n").value = vobject.vcard.Name(family="孔", given="阳")
c.add("bday").value = "1990-05-06"
tel(c, "13100000025", "CELL")
save("bday-solar.vcf", c.serialize())

# Damage inside a card another program wrote: a NUL byte in the name, and
# a note whose UTF-8 lost a byte of a character.
c = card("3.0", "nul-name-1")
c.add("fn").value = "张@三"
c.add("n").value = vobject.vcard.Name(family="张", given="三")
tel(c, "13100000026", "CELL")
save("nul-name.vcf", c.serialize().encode("utf-8").replace(b"@", b"\x00"))
c = card("3.0", "bad-bytes-1")
c.add("fn").value = "田七"
c.add("n").value = vobject.vcard.Name(family="田", given="七")
c.add("note").value = "笔记本"
tel(c, "13100000027", "CELL")
save("bad-bytes.vcf", c.serialize().encode("utf-8").replace("记".encode("utf-8"), "记".encode("utf-8")[:2]))

# An event whose first alarm sends an e-mail half an hour before and whose
# second shows a pop-up 15 minutes before; a task whose start lies after
# its due date; an event with a NUL byte in its summary.
cal = calendar()
ev = icalendar.Event()
ev.add("uid", "event-email-alarm-1")
ev.add("summary", "发邮件的会")
ev.add("description", "两个提醒")
ev.add("dtstart", datetime.datetime(2026, 12, 21, 14, 0))
ev.add("dtend", datetime.datetime(2026, 12, 21, 15, 0))
for action, minutes in (("EMAIL", 30), ("DISPLAY", 15)):
    al = icalendar.Alarm()
    al.add("action", action)
    al.add("summary", "提醒")
    al.add("description", "发邮件的会")
    if action == "EMAIL":
        al.add("attendee", "mailto:me@example.com")
    al.add("trigger", datetime.timedelta(minutes=-minutes))
    ev.add_component(al)
cal.add_component(ev)
save("event-email-alarm.ics", cal.to_ical())
cal = calendar()
td = icalendar.Todo()
td.add("uid", "todo-start-after-due-1")
td.add("summary", "倒着的任务")
td.add("dtstart", datetime.date(2026, 12, 24))
td.add("due", datetime.date(2026, 12, 22))
cal.add_component(td)
save("todo-start-after-due.ics", cal.to_ical())
cal, ev = bad_event("event-nul-summary", "空@字符", nine, nine + datetime.timedelta(hours=1))
save("event-nul-summary.ics", cal.to_ical().replace("空@字符".encode("utf-8"), "空\x00字符".encode("utf-8")))

# A birthday without a year (RFC 6350's --MMDD), and 10 000 cards each
# begun inside the one before (a writer that never ended them).
c = card("4.0", "yearless-1")
c.add("fn").value = "钱年"
c.add("n").value = vobject.vcard.Name(family="钱", given="年")
c.add("bday").value = "--0228"
tel(c, "13100000014", "CELL")
save("bday-yearless.vcf", c.serialize())
save("nested-cards.vcf", "BEGIN:VCARD\r\n" * 10000 + "END:VCARD\r\n" * 10000)


# khard, khal and todoman writing into folders of their own, as their users
# add a contact, an event in Berlin's zone with an alarm, and a task.
def run(args, text=None):
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", XDG_DATA_HOME=tmp, XDG_CACHE_HOME=tmp)
    subprocess.run(args, input=text, env=env, check=True, capture_output=True, text=True)


def only_file(folder):
    return glob.glob(os.path.join(folder, "**", "*.*"), recursive=True)[0]


with tempfile.TemporaryDirectory() as tmp:
    for sub in ("contacts", "calendar", "tasks"):
        os.makedirs(os.path.join(tmp, sub))
    conf = os.path.join(tmp, "khard.conf")
    with open(conf, "w") as f:
        f.write("[addressbooks]\n[[qm]]\npath = %s/contacts/\n\n[general]\ndefault_action = list\n"
                "editor = /bin/true\nmerge_editor = /bin/true\n" % tmp)
    run(["khard", "-c", conf, "new", "-a", "qm"],
        "Formatted name : 韩梅梅\nFirst name : 梅梅\nLast name : 韩\nNickname : 梅子\n"
        "Phone :\n    cell : 13800000007\nEmail :\n    home : han@example.com\n"
        "Address :\n    home :\n        Street : 滨江路7号\n        City : 重庆\n"
        "        Code : \"400000\"\n        Country : 中国\nNote : 第一行\n")
    shutil.copy(only_file(os.path.join(tmp, "contacts")), os.path.join(HERE, "khard-new.vcf"))
    # A birthday in the year 712, which khard writes with three digits.
    os.remove(only_file(os.path.join(tmp, "contacts")))
    run(["khard", "-c", conf, "new", "-a", "qm"],
        "Formatted name : 唐明\nFirst name : 明\nLast name : 唐\nBirthday : 0712-02-12\n"
        "Phone :\n    cell : 13100000015\n")
    shutil.copy(only_file(os.path.join(tmp, "contacts")), os.path.join(HERE, "khard-bday-712.vcf"))
    conf = os.path.join(tmp, "khal.conf")
    with open(conf, "w") as f:
        f.write("[calendars]\n[[qm]]\npath = %s/calendar/\ntype = calendar\n\n[locale]\n"
                "timeformat = %%H:%%M\ndateformat = %%Y-%%m-%%d\nlongdateformat = %%Y-%%m-%%d\n"
                "datetimeformat = %%Y-%%m-%%d %%H:%%M\nlongdatetimeformat = %%Y-%%m-%%d %%H:%%M\n"
                "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n\n"
                "[default]\ndefault_calendar = qm\n" % tmp)
    run(["khal", "-c", conf, "new", "-a", "qm", "-m", "30m", "2026-12-22", "09:00", "10:00", "Europe/Berlin",
         "年终评审", "::", "带上材料"])
    shutil.copy(only_file(os.path.join(tmp, "calendar")), os.path.join(HERE, "khal-zone.ics"))
    conf = os.path.join(tmp, "todoman.py")
    with open(conf, "w") as f:
        f.write('path = "%s/tasks"\ndate_format = "%%Y-%%m-%%d"\ntime_format = "%%H:%%M"\n'
                'default_list = "tasks"\nhumanize = False\n' % tmp)
    run(["todoman", "-c", conf, "new", "-l", "tasks", "--due", "2026-12-23", "买年货"])
    shutil.copy(only_file(os.path.join(tmp, "tasks")), os.path.join(HERE, "todoman-due.ics"))
