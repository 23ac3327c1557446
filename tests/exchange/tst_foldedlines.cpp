// Content lines of vCard and iCalendar files as the standards write them:
// unfolded before they are split wherever the fold falls (inside a name, a
// quoted parameter or a UTF-8 sequence; CR LF, LF or CR), files written by
// python3-icalendar and python3-vobject with long parameters read field for
// field, our own saves that keep other writers' lines as they came in and
// read back equal, cards that lost their END, lunar and year-less
// birthdays, durations out of range, and vdir cards that are UTF-8 only
// once unfolded.
#include "support/TestMain.h"

#include "exchange/VcardCodec.h"
#include "exchange/VdirItem.h"
#include "platform/Gbk.h"
#include "platform/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

QByteArray foldedRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool foldedWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Runs a script of the system's python3 with its packages; its output, or a
// null text when it failed.
QString foldedPython(const char* script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QStringLiteral("") + QString::fromUtf8(p.readAllStandardOutput());
}

const char* const kAttendeeCn = "张参会者 Very Long Participant Name, Department: Something; Room 3";

// python-icalendar writing an event with one long ATTENDEE (argv: the file);
// it folds the line inside the CN parameter.
const char* const kIcalendarScript = R"PY(
import sys, datetime, icalendar
cal = icalendar.Calendar()
cal.add("prodid", "-/" "/other/" "/py/" "/EN")
cal.add("version", "2.0")
ev = icalendar.Event()
ev.add("summary", "评审会")
ev.add("dtstart", datetime.datetime(2026, 12, 20, 9, 0))
ev.add("dtend", datetime.datetime(2026, 12, 20, 10, 30))
ev.add("uid", "py-attendee-1@example.com")
a = icalendar.vCalAddress("mailto:zhang.participant@example.com")
a.params["cn"] = icalendar.vText(sys.argv[2])
a.params["ROLE"] = "REQ-PARTICIPANT"
a.params["RSVP"] = "TRUE"
ev.add("attendee", a, encode=0)
ev.add("description", "议程：" + "第一项，第二项，第三项。" * 6)
cal.add_component(ev)
open(sys.argv[1], "wb").write(cal.to_ical())
)PY";

// python-vobject writing a card with a long ADR LABEL (argv: the file); it
// folds the line inside the LABEL parameter.
const char* const kVobjectScript = R"PY(
import sys, vobject
c = vobject.vCard()
c.add("fn").value = "李四"
c.add("n").value = vobject.vcard.Name(family="李", given="四")
adr = c.add("adr")
adr.value = vobject.vcard.Address(street="1 Long Road", city="北京", country="中国")
adr.params["LABEL"] = ["1 Long Road; Beijing, Peoples Republic of China: the long label goes on and on"]
adr.type_param = "HOME"
t = c.add("tel")
t.value = "13700000000"
t.type_param = "CELL"
c.add("uid").value = "vobject-card-1"
open(sys.argv[1], "w", encoding="utf-8", newline=str()).write(c.serialize())
)PY";

// What python-icalendar reads of an event file: UID, SUMMARY, DTSTART,
// DTEND and the attendee with its CN, as JSON.
const char* const kIcalendarReadScript = R"PY(
import sys, json, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
ev = [c for c in cal.walk() if c.name == "VEVENT"][0]
a = ev.get("attendee")
print(json.dumps({"uid": str(ev.get("uid")), "summary": str(ev.get("summary")),
                  "start": ev.decoded("dtstart").isoformat(), "end": ev.decoded("dtend").isoformat(),
                  "attendee": str(a), "cn": str(a.params.get("CN"))}, ensure_ascii=False))
)PY";

std::shared_ptr<VdirItem> foldedItem(StoreFolderKind kind, const QString& path)
{
    FileStamp stamp;
    if (!ReadFileStamp(path, stamp)) return {};
    return std::make_shared<VdirItem>(kind, QFileInfo(path).absolutePath() + QLatin1Char('/'), stamp);
}

} // namespace

class TestFoldedLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One line folded anywhere, written with any line break: the name, the
    // parameters (quoted ones holding ":", ";" and ",") and the value.
    void unfoldsBeforeSplitting_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("cn");
        QTest::addColumn<QString>("value");
        const QByteArray zh = "评审"; // six octets
        QTest::newRow("inside the name") << QByteArray("SUMM\r\n ARY:x\r\n") << QByteArray("SUMMARY") << "" << "x";
        QTest::newRow("before the colon") << QByteArray("SUMMARY\r\n :x\r\n") << QByteArray("SUMMARY") << "" << "x";
        QTest::newRow("inside a UTF-8 sequence")
            << QByteArray("SUMMARY:" + zh.left(4) + "\r\n " + zh.mid(4) + "\r\n") << QByteArray("SUMMARY") << ""
            << QStringLiteral("评审");
        QTest::newRow("LF and a tab") << QByteArray("SUMMARY:a\n\tb\n") << QByteArray("SUMMARY") << "" << "ab";
        QTest::newRow("CR alone") << QByteArray("SUMMARY:a\r b\rUID:u\r") << QByteArray("SUMMARY") << "" << "ab";
        QTest::newRow("quoted : ; ,")
            << QByteArray("ATTENDEE;CN=\"Li: A; B, C\";RSVP=TRUE:mailto:li@example.com\r\n") << QByteArray("ATTENDEE")
            << "\"LI: A; B, C\"" << "mailto:li@example.com";
        QTest::newRow("folded inside the quotes")
            << QByteArray("ATTENDEE;CN=\"Li: A;\r\n  B, C\";RSVP=TR\r\n UE:mailto:li@exa\r\n mple.com\r\n")
            << QByteArray("ATTENDEE") << "\"LI: A; B, C\"" << "mailto:li@example.com";
        QTest::newRow("a group") << QByteArray("item1.TEL;TYPE=CELL:1\r\n 23\r\n") << QByteArray("TEL") << "" << "123";
    }
    void unfoldsBeforeSplitting()
    {
        QFETCH(QByteArray, bytes);
        const QList<VcardCodec::ContentLine> lines = VcardCodec::contentLines(bytes);
        QVERIFY(!lines.isEmpty());
        QTEST(lines.first().name, "name");
        QString cn;
        for (const QByteArray& p : lines.first().params)
            if (p.startsWith("CN=")) cn = QString::fromUtf8(p.mid(3));
        QTEST(cn, "cn");
        QTEST(QString::fromUtf8(lines.first().value), "value");
    }

    // python-icalendar's event with a long ATTENDEE and python-vobject's card
    // with a long LABEL, both folded inside the parameter: read field for
    // field, the UID exact.
    void readsOtherWritersFields()
    {
        const QString dir = TempDir() + QStringLiteral("/others/");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QString ics = dir + QStringLiteral("event.ics"), vcf = dir + QStringLiteral("card.vcf");
        QVERIFY(!foldedPython(kIcalendarScript, {ics, QString::fromUtf8(kAttendeeCn)}).isNull());
        QVERIFY(!foldedPython(kVobjectScript, {vcf}).isNull());
        // The writers did fold inside the parameters.
        QVERIFY(foldedRead(ics).contains("\r\n ") && !foldedRead(ics).contains("RSVP=TRUE:mailto:zhang.participant@example.com"));
        const QByteArray cardBytes = foldedRead(vcf);
        const QByteArray adr = cardBytes.mid(cardBytes.indexOf("ADR;"), cardBytes.indexOf("\r\n", cardBytes.indexOf("ADR;")) - cardBytes.indexOf("ADR;"));
        QVERIFY2(adr.startsWith("ADR;LABEL=\"") && adr.count('"') == 1, cardBytes.constData());

        const auto event = foldedItem(StoreFolderKind::Calendar, ics);
        QVERIFY(event && event->problem().isEmpty());
        QCOMPARE(event->uid(), QStringLiteral("py-attendee-1@example.com"));
        QCOMPARE(event->text(QStringLiteral("Subject")), QStringLiteral("评审会"));
        QCOMPARE(event->moment(QStringLiteral("Start")), QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
        QCOMPARE(event->moment(QStringLiteral("End")), QDateTime(QDate(2026, 12, 20), QTime(10, 30)));
        QVERIFY(event->text(QStringLiteral("Body")).endsWith(QStringLiteral("第三项。")));

        const auto card = foldedItem(StoreFolderKind::Contacts, vcf);
        QVERIFY(card && card->problem().isEmpty());
        QCOMPARE(card->uid(), QStringLiteral("vobject-card-1"));
        QCOMPARE(card->text(QStringLiteral("MobileTelephoneNumber")), QStringLiteral("13700000000"));
        QCOMPARE(card->text(QStringLiteral("HomeAddress")), QStringLiteral("1 Long Road 北京 中国"));
        QCOMPARE(card->text(QStringLiteral("Subject")), QStringLiteral("李四"));

        const QList<VcardContact> cards = VcardCodec::readAll(foldedRead(vcf));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0].uname, QStringLiteral("李四"));
        QCOMPARE(cards[0].umtel, QStringLiteral("13700000000"));
        QVERIFY(cards[0].ended);
    }

    // Saved three times by the program (a long summary, a long property name
    // of another writer's, other lines left alone): every save reads back
    // equal, the other writer's lines go out byte for byte as they came in,
    // python-icalendar reads the UID and the attendee unchanged.
    void ownSavesReadBackEqual()
    {
        const QString dir = TempDir() + QStringLiteral("/saves/");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QString ics = dir + QStringLiteral("event.ics");
        QVERIFY(!foldedPython(kIcalendarScript, {ics, QString::fromUtf8(kAttendeeCn)}).isNull());
        // A long name of another program's property, folded inside its name.
        QByteArray bytes = foldedRead(ics);
        const QByteArray longName = "X-SOME-OTHER-PROGRAM-WITH-A-VERY-LONG-PROPERTY-NAME-THAT-GOES-ON-AND-O\r\n N;X-P=1:保留";
        bytes.replace("END:VEVENT", longName + "\r\nEND:VEVENT");
        QVERIFY(foldedWrite(ics, bytes));
        const QByteArray original = foldedRead(ics);
        const qsizetype from = original.indexOf("ATTENDEE"), to = original.indexOf("\r\nDESCRIPTION");
        QVERIFY(from > 0 && to > from);
        const QByteArray attendee = original.mid(from, to - from);

        const QString summary = QStringLiteral("评审会：") + QStringLiteral("一个很长的标题，").repeated(5);
        for (int save = 1; save <= 3; ++save) {
            const auto item = foldedItem(StoreFolderKind::Calendar, ics);
            QVERIFY(item && item->problem().isEmpty());
            QVERIFY(item->setProperty(QStringLiteral("Subject"), summary + QString::number(save)));
            QVERIFY(item->setProperty(QStringLiteral("End"), QDateTime(QDate(2026, 12, 20), QTime(10 + save, 0))));
            QVERIFY(item->save());

            const QByteArray saved = foldedRead(ics);
            QVERIFY2(saved.contains(attendee), saved.constData());
            QVERIFY(saved.contains(longName));
            // Our lines are folded at 75 octets, never inside a character.
            for (const QByteArray& line : saved.split('\n')) {
                QVERIFY(line.size() <= 76 || line.contains("X-SOME-OTHER"));
                QVERIFY(VcardCodec::isUtf8Text(line));
            }
            const auto back = foldedItem(StoreFolderKind::Calendar, ics);
            QVERIFY(back && back->problem().isEmpty());
            QCOMPARE(back->uid(), QStringLiteral("py-attendee-1@example.com"));
            QCOMPARE(back->text(QStringLiteral("Subject")), summary + QString::number(save));
            QCOMPARE(back->moment(QStringLiteral("Start")), QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
            QCOMPARE(back->moment(QStringLiteral("End")), QDateTime(QDate(2026, 12, 20), QTime(10 + save, 0)));
        }
        const QString json = foldedPython(kIcalendarReadScript, {ics});
        QVERIFY(!json.isNull());
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(o.value("uid").toString(), QStringLiteral("py-attendee-1@example.com"));
        QCOMPARE(o.value("summary").toString(), summary + QStringLiteral("3"));
        QCOMPARE(o.value("attendee").toString(), QStringLiteral("mailto:zhang.participant@example.com"));
        QCOMPARE(o.value("cn").toString(), QString::fromUtf8(kAttendeeCn));
        QCOMPARE(o.value("end").toString(), QStringLiteral("2026-12-20T13:00:00"));
    }

    // A vdir card is UTF-8 text once its lines are unfolded (a fold may cut
    // a character's bytes); a value it marks quoted-printable is read in the
    // CHARSET it names. A card in code page 936 itself is read as the vCard
    // import reads it, its file left alone until the account changes it; a
    // calendar file that is not UTF-8 is skipped.
    void vdirCardsAreUtf8OnceUnfolded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("kind");
        const int card = int(StoreFolderKind::Contacts);
        const QByteArray note = QStringLiteral("说明文字").toUtf8();
        QTest::newRow("folded inside a character")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:甲\r\nNOTE:" + note.left(4) + "\r\n " + note.mid(4) +
                          "\r\nEND:VCARD\r\n")
            << QString() << QStringLiteral("说明文字") << card;
        QTest::newRow("quoted-printable in code page 936")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:甲\r\nNOTE;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:=C4=AB=D6=DB\r\n"
                          "END:VCARD\r\n")
            << QString() << QStringLiteral("墨舟") << card;
        QTest::newRow("code page 936 itself")
            << Gbk::encode(QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:甲\r\nNOTE;CHARSET=GBK:墨舟\r\nEND:VCARD\r\n"))
            << QString() << QStringLiteral("墨舟") << card;
        QTest::newRow("a calendar in code page 936")
            << Gbk::encode(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:墨舟\r\n"
                                          "DTSTART:20261220T090000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"))
            << QStringLiteral("不是 UTF-8 文本") << QString() << int(StoreFolderKind::Calendar);
    }
    void vdirCardsAreUtf8OnceUnfolded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QFETCH(QString, body);
        QFETCH(int, kind);
        const QString path = TempDir() + QStringLiteral("/utf8/") + QString::fromLatin1(QTest::currentDataTag()) +
                             (kind == int(StoreFolderKind::Contacts) ? QStringLiteral(".vcf") : QStringLiteral(".ics"));
        QVERIFY(foldedWrite(path, bytes));
        const auto item = foldedItem(StoreFolderKind(kind), path);
        QVERIFY(item);
        QCOMPARE(item->problem(), problem);
        if (problem.isEmpty()) QCOMPARE(item->text(QStringLiteral("Body")), body);
        QCOMPARE(foldedRead(path), bytes);
    }

    // A card ends at its END or at the next BEGIN:VCARD outside a 2.1 AGENT
    // value; the card that lost its end is read as far as it goes.
    void cardsEndWhereTheNextBegins()
    {
        const QByteArray file = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:甲\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:坏卡\r\nTEL;TYPE=CELL:13800000000\r\n"
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:后一张\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:乙\r\nAGENT:\r\n"
                                "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:秘书\r\nEND:VCARD\r\nTEL;CELL:139\r\nEND:VCARD\r\n";
        const QList<VcardContact> cards = VcardCodec::readAll(file);
        QCOMPARE(cards.size(), 4);
        QStringList names;
        for (const VcardContact& c : cards) names << c.uname;
        QCOMPARE(names, (QStringList{"甲", "坏卡", "后一张", "乙"}));
        QCOMPARE(cards[1].umtel, QStringLiteral("13800000000"));
        QVERIFY(!cards[1].ended);
        QCOMPARE(cards[1].line, 5);
        QVERIFY(cards[0].ended && cards[2].ended && cards[3].ended);
        QCOMPARE(cards[2].line, 9);
        QCOMPARE(cards[3].umtel, QStringLiteral("139"));
        // The last card of a file without its END.
        const QList<VcardContact> last = VcardCodec::readAll("BEGIN:VCARD\nFN:甲\nEND:VCARD\nBEGIN:VCARD\nFN:丙\n");
        QCOMPARE(last.size(), 2);
        QVERIFY(!last[1].ended);
        QCOMPARE(last[1].uname, QStringLiteral("丙"));
    }

    // Lunar birthdays in both forms; a birthday without a year, or one that
    // is no date, is named by its line; the writers put a lunar birthday out
    // as the sync does.
    void birthdays_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<QString>("lunar");
        QTest::addColumn<QString>("note");
        QTest::newRow("X-ALTBDAY lunar") << QByteArray("X-ALTBDAY;CALSCALE=chinese:19400815") << QDate() << "1940-08-15" << "";
        QTest::newRow("BDAY lunar") << QByteArray("BDAY;CALSCALE=chinese:1940-08-15") << QDate() << "1940-08-15" << "";
        QTest::newRow("lunar wins over BDAY")
            << QByteArray("BDAY:1990-01-02\r\nX-ALTBDAY;CALSCALE=chinese:19891206") << QDate() << "1989-12-06" << "";
        QTest::newRow("X-ALTBDAY Gregorian") << QByteArray("X-ALTBDAY:19400815") << QDate() << "" << "";
        QTest::newRow("no year") << QByteArray("BDAY:--0515") << QDate() << ""
                                 << QStringLiteral("4 生日“--0515”没有年份，未导入此项");
        QTest::newRow("no year, 4.0 dashes") << QByteArray("BDAY:--05-15") << QDate() << ""
                                             << QStringLiteral("4 生日“--05-15”没有年份，未导入此项");
        QTest::newRow("no date") << QByteArray("BDAY:soon") << QDate() << ""
                                 << QStringLiteral("4 “soon”无法识别为日期，未导入此项");
        QTest::newRow("lunar out of range") << QByteArray("X-ALTBDAY;CALSCALE=chinese:18000101") << QDate() << ""
                                            << QStringLiteral("4 “18000101”无法识别为农历日期，未导入此项");
    }
    void birthdays()
    {
        QFETCH(QByteArray, line);
        const QList<VcardContact> cards = VcardCodec::readAll("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:x\r\n" + line + "\r\nEND:VCARD\r\n");
        QCOMPARE(cards.size(), 1);
        QTEST(cards[0].glrq, "gregorian");
        QTEST(cards[0].lunarBirthday, "lunar");
        QStringList notes;
        for (const VcardContact::Note& n : cards[0].notes) notes << QString::number(n.line) + QLatin1Char(' ') + n.text;
        QTEST(notes.join(QLatin1Char('\n')), "note");
    }
    void writesLunarBirthdays()
    {
        VcardContact c;
        c.uname = QStringLiteral("王");
        c.lunarBirthday = QStringLiteral("1940-08-15");
        for (const QByteArray& card : {VcardCodec::write21(c), VcardCodec::write30(c)}) {
            QVERIFY(card.contains("\r\nX-ALTBDAY;CALSCALE=chinese:19400815\r\n"));
            QVERIFY(!card.contains("BDAY:"));
            VcardContact back;
            QVERIFY(VcardCodec::read(card, back));
            QCOMPARE(back.lunarBirthday, QStringLiteral("1940-08-15"));
        }
        c.glrq = QDate(1940, 9, 16);
        QVERIFY(!VcardCodec::write30(c).contains("X-ALTBDAY"));
    }

    // A card of the vdir folder with a birthday without a year: no birthday
    // is read, and a save of another field keeps the line as it was.
    void yearlessBirthdayKeptInTheFile()
    {
        const QString vcf = TempDir() + QStringLiteral("/yearless/c.vcf");
        QVERIFY(foldedWrite(vcf, "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c-1\r\nFN:丁\r\nBDAY:--0515\r\nEND:VCARD\r\n"));
        const auto item = foldedItem(StoreFolderKind::Contacts, vcf);
        QVERIFY(item && item->problem().isEmpty());
        QVERIFY(IsStoreNoDate(item->moment(QStringLiteral("Birthday"))));
        QVERIFY(item->setProperty(QStringLiteral("Subject"), QStringLiteral("丁一")));
        QVERIFY(item->save());
        const QByteArray saved = foldedRead(vcf);
        QVERIFY2(saved.contains("\r\nBDAY:--0515\r\n") && saved.contains("FN:丁一"), saved.constData());
    }

    // A DURATION or TRIGGER too long for any calendar (20 digits overflow a
    // 64-bit number) is refused: the item keeps its other fields and the
    // line stays as written when the item is saved.
    void durationsOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("duration");
        QTest::addColumn<QDateTime>("end");
        // The same value as the alarm's lead: a refused one sets no lead.
        QTest::addColumn<int>("lead");
        const QDateTime start(QDate(2026, 12, 20), QTime(9, 0));
        QTest::newRow("one hour") << QByteArray("PT1H") << start.addSecs(3600) << 60;
        QTest::newRow("weeks and days") << QByteArray("P1W2DT3H") << start.addSecs(9 * 86400 + 3 * 3600) << 9 * 1440 + 180;
        QTest::newRow("20 digits") << QByteArray("PT99999999999999999999S") << start << 0;
        QTest::newRow("20 digits of weeks") << QByteArray("P12345678901234567890W") << start << 0;
        QTest::newRow("beyond any calendar") << QByteArray("P999999999D") << start << 0;
        QTest::newRow("no number") << QByteArray("PTH") << start << 0;
        QTest::newRow("no unit") << QByteArray("PT15") << start << 0;
        QTest::newRow("empty") << QByteArray("P") << start << 0;
    }
    void durationsOutOfRange()
    {
        QFETCH(QByteArray, duration);
        const QString dir = TempDir() + QStringLiteral("/durations/");
        QDir(dir).removeRecursively();
        const QString ics = dir + QStringLiteral("d.ics");
        const QByteArray trigger = "TRIGGER:-" + duration;
        QVERIFY(foldedWrite(ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:d-1\r\nSUMMARY:体检\r\n"
                                 "DTSTART:20261220T090000\r\nDURATION:" + duration + "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n" +
                                 trigger + "\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
        const auto item = foldedItem(StoreFolderKind::Calendar, ics);
        QVERIFY(item && item->problem().isEmpty());
        QCOMPARE(item->uid(), QStringLiteral("d-1"));
        QCOMPARE(item->text(QStringLiteral("Subject")), QStringLiteral("体检"));
        QCOMPARE(item->moment(QStringLiteral("Start")), QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
        QTEST(item->moment(QStringLiteral("End")), "end");
        QTEST(item->property(QStringLiteral("ReminderMinutesBeforeStart")).toInt(), "lead");
        QVERIFY(item->setProperty(QStringLiteral("Subject"), QStringLiteral("复查")));
        QVERIFY(item->save());
        const QByteArray saved = foldedRead(ics);
        QVERIFY(saved.contains("\r\nDURATION:" + duration + "\r\n"));
        QVERIFY(saved.contains("\r\n" + trigger + "\r\n"));
        const auto back = foldedItem(StoreFolderKind::Calendar, ics);
        QCOMPARE(back->text(QStringLiteral("Subject")), QStringLiteral("复查"));
        QTEST(back->moment(QStringLiteral("End")), "end");
    }
};

QM_TEST_MAIN(TestFoldedLines)
#include "tst_foldedlines.moc"
