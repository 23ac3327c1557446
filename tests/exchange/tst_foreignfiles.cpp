// Other programs' card and calendar files (tests/exchange/data/foreign,
// written by python3-vobject, python3-icalendar, khard, khal and todoman
// through make-files.py there, and tests/exchange/data, written by
// python3-icalendar through other-calendars.py there) through every path
// of the running program that reads them: 文件 › 导入 › 人脉 › vCard,
// 文件 › 导入 › 人脉 › OutLook联系人 (the folder's cards), OutLook同步 from a
// vdir folder, and, after an edit in the account, OutLook同步 back to the
// folder. Each row says what each path does with its file: stores the same
// values, or skips it and names it with its reason leaving it as it is, or
// is not a path of the program for that kind. The file written back keeps
// every line the edit did not touch, reads back into another account with
// the edit, and is read by the other program's library. One row a file: a
// form one path reads and another does not fails its row.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "exchange/VcardImportMenu.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "exchange/VcardCodec.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/DbTime.h"
#include "platform/SqlCursor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// A file of the tests' data by its path under tests/exchange/data.
QString foreignFile(const QString& name)
{
    return QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/") + name;
}

// What each collection of the folder is in the account.
struct ForeignKind {
    const char* collection;
    const char* table;
    const char* where; // the rows of the kind
    const char* order; // the first of them
    const char* menu;  // the OutLook同步 and 导入 submenu
};

const ForeignKind* foreignKindOf(const QString& collection)
{
    static const ForeignKind kinds[] = {
        {"contacts", "userinfo", "nodetype=2", "keyid", "人脉"},
        {"tasks", "mytask", "1=1", "id", "任务"},
        {"calendar", "rctable", "1=1", "startdate", "日程"},
    };
    for (const ForeignKind& k : kinds)
        if (collection == QLatin1String(k.collection)) return &k;
    return nullptr;
}

// The lines an edited column rewrites; the first is the one the other
// program's reading is compared with (none for a column whose lines it does
// not print). Add a column here with the rows that edit it.
QByteArrayList foreignLinesOf(const QString& column)
{
    static const QHash<QString, QByteArrayList> lines{
        {QStringLiteral("uname"), {"FN", "N"}},
        {QStringLiteral("ufz"), {"NOTE"}},
        {QStringLiteral("umtel"), {"TEL"}},
        {QStringLiteral("uwkaddress"), {"ORG"}},
        {QStringLiteral("ubm2"), {"ORG"}},
        // A changed address loses the label that stated the old one.
        {QStringLiteral("ujtdz"), {"ADR", "LABEL"}},
        {QStringLiteral("rctitle"), {"SUMMARY"}},
        {QStringLiteral("qvtext4"), {"DESCRIPTION"}},
        {QStringLiteral("remarck"), {"DESCRIPTION"}},
        {QStringLiteral("startdate"), {"", "DTSTART", "DTEND", "DURATION"}},
        {QStringLiteral("enddate"), {"", "DTEND", "DURATION"}},
    };
    return lines.value(column);
}

bool foreignMoment(const QString& column)
{
    static const QSet<QString> moments{"glrq", "startdate", "enddate", "alarmdate", "startdtime", "enddtime"};
    return moments.contains(column);
}

// The stored value of a column, a date column by its day and time as the
// program reads it (the paths store the same moment in either text form).
QString foreignStored(const SqlCursor& c, const QString& column)
{
    const int at = c.column(QLatin1StringView(column.toLatin1()));
    if (at < 0) return QStringLiteral("<no column>");
    if (foreignMoment(column)) {
        const QDateTime t = DbTime::fromDb(c.textOr(at));
        return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
    }
    return c.textOr(at);
}

// python-vobject or python-icalendar reading files as their programs do
// (lines unfolded per the standard, a fold inside a character too): of each
// file, the card's FN, NOTE and telephone numbers, the item's SUMMARY and
// DESCRIPTION, or why the library refused it; a JSON list.
const char* const kForeignReadScript = R"PY(
import sys, re, json


def read(path):
    data = open(path, "rb").read()
    out = {}
    if path.endswith(".vcf"):
        import vobject
        text = re.sub(rb"(\r\n|\r|\n)[ \t]", b"", data).decode("utf-8")
        card = vobject.readOne(text)
        out["FN"] = card.fn.value
        out["NOTE"] = card.note.value if hasattr(card, "note") else ""
        out["TEL"] = ",".join(t.value for t in getattr(card, "tel_list", []))
        out["ORG"] = ";".join(card.org.value) if hasattr(card, "org") else ""
        adr = getattr(card, "adr_list", [])
        parts = []
        if adr:
            a = adr[0].value
            for p in (a.box, a.extended, a.street, a.city, a.region, a.code, a.country):
                parts += [x for x in (p if isinstance(p, list) else [p]) if x.strip()]
        out["ADR"] = " ".join(parts)
    else:
        import icalendar
        cal = icalendar.Calendar.from_ical(data)
        item = [c for c in cal.walk() if c.name in ("VEVENT", "VTODO")][0]
        out["SUMMARY"] = str(item.get("summary", ""))
        out["DESCRIPTION"] = str(item.get("description", ""))
    return out


results = []
for path in sys.argv[1:]:
    try:
        results.append(read(path))
    except Exception as e:
        # Why, not where (a file's bytes change with the edit).
        results.append({"refused": type(e).__name__ + ": " + e.reason if isinstance(e, UnicodeError) else repr(e)})
print(json.dumps(results, ensure_ascii=False))
)PY";

// What a path of the program does with a file of the table.
enum class ForeignPath {
    Stores,     // takes the file's values in; a path out writes the edit back, every other line kept
    Named,      // skips the file and names it with its reason; the file stays as it was
    NoSuchPath, // the program has no such path for the file's kind
};

// The moments the corpus's files are made around: make-files.py's lie in
// December 2026, other-calendars.py's in March and April 2027; a sync pass
// takes appointments within 100 days of the program's today.
const QDateTime kDecember(QDate(2026, 12, 17), QTime(12, 0));
const QDateTime kMarch(QDate(2027, 2, 27), QTime(12, 0));

// The 导入 menus' commands whose caption or name holds any of needles.
QStringList importCommands(QMenu* menu, const QStringList& needles)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            out += importCommands(a->menu(), needles);
            continue;
        }
        for (const QString& n : needles)
            if (a->text().contains(n, Qt::CaseInsensitive) || a->objectName().contains(n, Qt::CaseInsensitive))
                out << menu->title() + QStringLiteral(" › ") + a->text();
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(ForeignPath)

class TestForeignFiles : public QObject, protected SyncMainWindow {
    Q_OBJECT

    static void addColumns()
    {
        QTest::addColumn<QString>("file"); // under tests/exchange/data
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QDateTime>("clock");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("values"); // "column=value" each path stores
        QTest::addColumn<QString>("edit");       // "column=value" made in the account before it goes back
        QTest::addColumn<ForeignPath>("vcardImport");
        QTest::addColumn<ForeignPath>("folderImport");
        QTest::addColumn<ForeignPath>("syncIn");
        QTest::addColumn<ForeignPath>("syncOut");
        QTest::addColumn<QString>("reason"); // why a path names the file
    }
    static void row(const char* file, const char* collection, const QDateTime& clock, const QByteArray& zone,
                    const QStringList& values, const QString& edit, ForeignPath vcardImport, ForeignPath folderImport,
                    ForeignPath syncIn, ForeignPath syncOut, const char* reason = "")
    {
        QTest::newRow(file) << QString::fromLatin1(file) << QString::fromLatin1(collection) << clock << zone << values << edit
                            << vcardImport << folderImport << syncIn << syncOut << QString::fromUtf8(reason);
    }
    // A card every path takes in; it goes back with the edit.
    static void card(const char* file, const QStringList& values, const QString& edit)
    {
        row(file, "contacts", kDecember, "Asia/Shanghai", values, edit, ForeignPath::Stores, ForeignPath::Stores,
            ForeignPath::Stores, ForeignPath::Stores);
    }
    // An event or a to-do the sync takes in and sends back with the edit.
    // The program has no iCalendar import (导入 offers CSV and Access files
    // for tasks and the schedule), nor an import of the folder's tasks or
    // appointments: only the sync reads .ics files.
    static void item(const char* file, const char* collection, const QDateTime& clock, const QByteArray& zone,
                     const QStringList& values, const QString& edit)
    {
        row(file, collection, clock, zone, values, edit, ForeignPath::NoSuchPath, ForeignPath::NoSuchPath,
            ForeignPath::Stores, ForeignPath::Stores);
    }
    // An event or a to-do the sync names and leaves as it is, both ways.
    static void named(const char* file, const char* collection, const char* reason)
    {
        row(file, collection, kMarch, "Asia/Shanghai", {}, {}, ForeignPath::NoSuchPath, ForeignPath::NoSuchPath,
            ForeignPath::Named, ForeignPath::Named, reason);
    }

    // The values of the kind's one row, or a note of how many rows there
    // are; "starts" expects the rows of one series and gives their starts.
    static QStringList storedValues(const ForeignKind& k, const QStringList& expected)
    {
        // The table, its condition and order are the test's own fixed texts.
        SqlCursor c(Db(), QStringLiteral("select * from ") + QLatin1String(k.table) + QStringLiteral(" where ") +
                              QLatin1String(k.where) + QStringLiteral(" order by ") + QLatin1String(k.order));
        const qsizetype series = expected.indexOf(QRegularExpression(QStringLiteral("starts=.*")));
        QStringList out, starts;
        QSet<QString> groups;
        int rows = 0;
        while (c.next()) {
            if (series >= 0) {
                starts << foreignStored(c, QStringLiteral("startdate"));
                groups << foreignStored(c, QStringLiteral("groupid"));
            }
            if (++rows > 1) continue;
            for (const QString& e : expected) {
                const QString column = e.section(QLatin1Char('='), 0, 0);
                if (column != QLatin1String("starts")) out << column + QLatin1Char('=') + foreignStored(c, column);
            }
        }
        if (series >= 0) {
            const qint64 group = groups.size() == 1 ? groups.begin()->toLongLong() : 0;
            const bool one = group > 0 && Db().scalar(QStringLiteral("select count(*) from rcmytask where id=? and "
                                                                     "activelevel between 1 and 4"),
                                                      {group})
                                                  .toInt() == 1;
            out.insert(series, one ? QStringLiteral("starts=") + starts.join(QStringLiteral(", "))
                           : QStringLiteral("<rows of %1 series>").arg(groups.size()));
        } else if (rows != 1) {
            out << QStringLiteral("<%1 rows>").arg(rows);
        }
        return out;
    }

    // Every column of the kind's first row, by name (the bookkeeping
    // columns aside), to compare what two paths stored.
    static QStringList storedRow(const ForeignKind& k)
    {
        static const QSet<QString> bookkeeping{"keyid", "id", "updatetime", "inserttime", "readcount"};
        SqlCursor c(Db(), QStringLiteral("select * from ") + QLatin1String(k.table) + QStringLiteral(" where ") +
                              QLatin1String(k.where) + QStringLiteral(" order by ") + QLatin1String(k.order));
        QStringList out;
        if (!c.next()) return out;
        for (const QString& column : c.columnNames())
            if (!bookkeeping.contains(column)) out << column + QLatin1Char('=') + foreignStored(c, column);
        return out;
    }

    static int storedRows(const ForeignKind& k)
    {
        return Db().scalar(QStringLiteral("select count(*) from ") + QLatin1String(k.table) + QStringLiteral(" where ") +
                           QLatin1String(k.where))
            .toInt();
    }

    static void emptyTable(const ForeignKind& k)
    {
        QVERIFY(Db().exec(QStringLiteral("delete from ") + QLatin1String(k.table) + QStringLiteral(" where ") +
                          QLatin1String(k.where)));
    }

    // python-vobject or python-icalendar's readings of files, one a file
    // ("refused" says why it refused one); empty when Python did not run.
    static QJsonArray libraryReads(const QStringList& paths, QString* err)
    {
        const QString out = VdirClients::run(QStringLiteral("/usr/bin/python3"),
                                             QStringList{QStringLiteral("-c"), QString::fromLatin1(kForeignReadScript)} + paths,
                                             err);
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }

    // The lines of before, other than those of the touched names and the
    // stamps, that after does not hold as they were.
    static QByteArrayList linesLost(const QByteArray& before, const QByteArray& after, QByteArrayList touched)
    {
        touched << "REV" << "LAST-MODIFIED" << "DTSTAMP";
        QSet<QByteArray> now;
        for (const VcardCodec::ContentLine& l : VcardCodec::contentLines(after)) now.insert(l.raw);
        QByteArrayList out;
        // A line in another code page cannot stay as it was (the library's
        // reading checks what it became).
        for (const VcardCodec::ContentLine& l : VcardCodec::contentLines(before))
            if (!touched.contains(l.name) && !now.contains(l.raw) && VcardCodec::isUtf8Text(l.raw)) out << l.raw;
        return out;
    }

    // The result box of the last command names the file with its reason.
    void verifyNamed(const QString& collection, const QString& file, const QString& reason)
    {
        const QString result = boxes_->last();
        const QString line = collection + QLatin1Char('/') + QFileInfo(file).fileName() + QStringLiteral("：");
        const qsizetype at = result.indexOf(line);
        QVERIFY2(at >= 0 && result.mid(at).section(QLatin1Char('\n'), 0, 0).contains(reason), qPrintable(result));
    }

    // 文件 › 导入 › 人脉 › OutLook联系人, as the user picks it.
    void runFolderImport()
    {
        QStringList found;
        for (QAction* a : main_->importMenu()->actions())
            if (a->menu() && a->menu()->objectName() == QLatin1String("importContacts"))
                for (QAction* c : a->menu()->actions())
                    if (c->text() == QStringLiteral("OutLook联系人") && c->isEnabled()) {
                        c->trigger();
                        return;
                    }
        QFAIL("文件 › 导入 › 人脉 › OutLook联系人 is not offered");
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup()
    {
        VcardImportDialog::resetPicker();
        closeProgram();
    }

    void everyPathStoresTheSame_data()
    {
        addColumns();
        // Cards.
        card("foreign/qp-21-charset.vcf",
             {"uname=李四光", "text30=李", "text44=四光", "ufz=价格=100元\r\n第二行：地质学家的笔记", "umtel=13900000001",
              "ujtdz=中关村大街1号 北京 100080 中国"},
             "ufz=价格=200元\n换了一行");
        card("foreign/adr-label.vcf", {"uname=王五", "umtel=13700000002", "ujtdz=人民路8号 杭州 浙江 310000 中国"},
             "ujtdz=人民路9号 杭州 浙江 310000 中国");
        card("foreign/adr-label-line.vcf", {"uname=冯三", "ujtdz=湖滨路3号 杭州 310001 中国"},
             "ujtdz=湖滨路3号 西湖区 杭州 310001 中国");
        card("foreign/label-folded.vcf", {"uname=褚二", "text2=1 Long Road 北京 中国", "ufz=标签很长", "umtel=13200000008"},
             "ufz=新的说明");
        card("foreign/khard-new.vcf",
             {"uname=韩梅梅", "text30=韩", "text44=梅梅", "unc=梅子", "umtel=13800000007", "uemail=han@example.com",
              "ujtdz=滨江路7号 重庆 400000 中国", "ufz=第一行"},
             "umtel=13800000008");
        card("foreign/byte-folded.vcf",
             {"uname=赵六", "ufz=这是一段很长的说明文字，这是一段很长的说明文字，这是一段很长的说明文字，这是一段很长的说明文字，结束",
              "umtel=13600000003"},
             "umtel=13600000009");
        card("foreign/three-mobiles.vcf",
             {"uname=钱七", "umtel=13500000001", "uemail=qian@example.com", "text1=qian7@example.org", "unc=老七",
              "ujtdz=解放路2号 南京 中国"},
             "ufz=新的备注");
        card("foreign/every-field.vcf",
             {"uname=卫五", "uwkaddress=墨舟公司", "ubm2=研发部", "uzw=工程师", "uhtml=http://example.cn/wei", "upo=卫太太", "unc=小五",
              "uwtlp=010-1111", "uhtlp=010-2222", "umtel=13900000009", "uwcz=010-3333", "uemail=wei@example.cn",
              "text1=wei@example.org", "text2=科技路5号 西安 中国", "ufz=每个字段都有"},
             "uwkaddress=墨舟科技");
        // ORG's organisation is 单位 (a comma in it kept) and its unit 部门.
        card("foreign/org-unit.vcf", {"uname=严七", "uwkaddress=公司, 有限", "ubm2=部门", "umtel=13100000021"}, "ubm2=研发部");
        // A card without a name is named by its organisation, else 无姓名;
        // neither gives 姓 and 名.
        card("foreign/no-name-org.vcf", {"uname=某某有限公司", "text30=", "text44=", "uwtlp=01000000022"},
             "umtel=13100000029");
        card("foreign/no-name-tel.vcf", {"uname=无姓名", "text30=", "text44=", "umtel=13100000023", "ufz=只有电话"},
             "ufz=只有电话和备注");
        // A Gregorian birthday as the contact editor keeps it.
        card("foreign/bday-solar.vcf", {"uname=孔阳", "glrq=1990-05-06 00:00", "udtfmt=阳历", "uhsr=1990-05-06"},
             "umtel=13100000030");
        // A note whose UTF-8 lost a byte: the note is left out, the rest of
        // the card read as UTF-8.
        card("foreign/bad-bytes.vcf", {"uname=田七", "text30=田", "text44=七", "ufz=", "umtel=13100000027"},
             "umtel=13100000032");
        card("foreign/cut-no-end.vcf", {"uname=孙八", "umtel=13300000004"}, "umtel=13300000009");
        card("foreign/agent-21.vcf", {"uname=周九", "uzw=经理", "uwtlp="}, "ufz=代理人另有名片");
        card("foreign/birthdays.vcf", {"uname=吴十", "udtfmt=阴历", "uhsr=1940-08-15", "glrq="}, "ufz=生日没有年份");
        // Birthdays no contact can hold: named by every path, the rest taken.
        card("foreign/khard-bday-712.vcf", {"uname=唐明", "umtel=13100000015", "glrq="}, "umtel=13100000016");
        card("foreign/bday-yearless.vcf", {"uname=钱年", "umtel=13100000014", "glrq="}, "ufz=生日没有年份");
        card("foreign/bday-apple.vcf", {"uname=苹果", "umtel=13100000024", "glrq="}, "ufz=生日没有年份");
        // Cards each begun inside the one before, none with a name or a
        // value: no path takes a contact from them.
        row("foreign/nested-cards.vcf", "contacts", kDecember, "Asia/Shanghai", {}, {}, ForeignPath::Named,
            ForeignPath::Named, ForeignPath::Named, ForeignPath::Named, "没有姓名也没有任何内容");
        // Cards in code page 936: read as the vCard import reads them, and
        // written back in UTF-8 once the account changes them.
        card("foreign/gbk-21.vcf",
             {"uname=欧阳修", "text30=欧阳", "text44=修", "ufz=醉翁亭记", "umtel=13900000011", "ujtdz=庐陵路1号 吉安 中国"},
             "ufz=醉翁亭记和秋声赋");
        card("foreign/gb2312-charset.vcf",
             {"uname=苏轼", "text30=苏", "text44=轼", "ufz=赤壁赋\r\n前后两篇", "umtel=13900000012", "ujtdz=东坡路2号 眉山 中国"},
             "ufz=赤壁赋\n前后两篇，又一篇");
        card("foreign/utf8-bom.vcf", {"uname=何二", "ufz=带字节序标记", "umtel=13100000013"}, "uname=何二二");
        card("foreign/cr-only.vcf", {"uname=郑一", "ufz=第一行\n第二行", "umtel=13100000006"}, "uname=郑一一");

        // Events and to-dos of December 2026, in Shanghai.
        item("foreign/event-lead.ics", "calendar", kDecember, "Asia/Shanghai",
             {"rctitle=周会", "startdate=2026-12-21 09:00", "enddate=2026-12-21 10:30", "qvtext4=带上周报", "isalarm=1",
              "alarmdate=2026-12-21 08:45"},
             "qvtext4=带上周报和计划");
        item("foreign/todo-cr-only.ics", "tasks", kDecember, "Asia/Shanghai",
             {"rctitle=交房租", "startdtime=2026-12-20 00:00", "enddtime=2026-12-25 00:00", "isalarm=1",
              "alarmdate=2026-12-24 00:00"},
             "remarck=转账");
        item("foreign/event-allday-folded.ics", "calendar", kDecember, "Asia/Shanghai",
             {"rctitle=年会", "isqtsj=1", "startdate=2026-12-24 00:00",
              "qvtext4=议程：第一项，第二项，第三项。第一项，第二项，第三项。第一项，第二项，第三项。第一项，第二项，第三项。"
              "第一项，第二项，第三项。第一项，第二项，第三项。"},
             "rctitle=年会改期");
        item("foreign/event-attendee-folded.ics", "calendar", kDecember, "Asia/Shanghai",
             {"rctitle=评审会", "startdate=2026-12-22 14:00", "enddate=2026-12-22 15:00"}, "rctitle=评审会改期");
        item("foreign/khal-zone.ics", "calendar", kDecember, "Asia/Shanghai",
             {"rctitle=年终评审", "startdate=2026-12-22 16:00", "enddate=2026-12-22 17:00", "qvtext4=带上材料", "isalarm=1",
              "alarmdate=2026-12-22 15:30"},
             "qvtext4=带上材料和报告");
        item("foreign/todoman-due.ics", "tasks", kDecember, "Asia/Shanghai",
             {"rctitle=买年货", "enddtime=2026-12-23 00:00", "isalarm=0"}, "rctitle=买年货和礼物");
        // An end before the start is taken at the start (the file keeps its
        // own); of a file of two events the first is taken.
        item("foreign/event-end-before-start.ics", "calendar", kDecember, "Asia/Shanghai",
             {"rctitle=倒着的会", "startdate=2026-12-21 09:00", "enddate=2026-12-21 09:00"}, "rctitle=倒着的会改");
        item("foreign/event-two-events.ics", "calendar", kDecember, "Asia/Shanghai",
             {"rctitle=第一个会", "startdate=2026-12-21 09:00", "enddate=2026-12-21 10:00"}, "rctitle=第一个会改");
        // The pop-up is the reminder, not the e-mail alarm before it; a NUL
        // in a subject is left out; a to-do that starts after it is due is
        // taken as written.
        item("foreign/event-email-alarm.ics", "calendar", kDecember, "Asia/Shanghai",
             {"rctitle=发邮件的会", "startdate=2026-12-21 14:00", "isalarm=1", "alarmdate=2026-12-21 13:45"},
             "qvtext4=两个提醒改");
        item("foreign/event-nul-summary.ics", "calendar", kDecember, "Asia/Shanghai",
             {"rctitle=空字符", "startdate=2026-12-21 09:00"}, "qvtext4=说明");
        item("foreign/todo-start-after-due.ics", "tasks", kDecember, "Asia/Shanghai",
             {"rctitle=倒着的任务", "startdtime=2026-12-24 00:00", "enddtime=2026-12-22 00:00"}, "remarck=说明");

        // Events of March and April 2027. Zones only the file's VTIMEZONE
        // defines, read on a machine in New York (in Shanghai, a zone read
        // as local time would pass): moved in the account, they go back in
        // their own zone and come into another account at the moved time.
        item("event-outlook-zone.ics", "calendar", kMarch, "America/New_York",
             {"rctitle=北京会议", "startdate=2027-02-28 20:00", "enddate=2027-02-28 21:00"}, "startdate=2027-02-28 20:30");
        item("event-evolution-zone.ics", "calendar", kMarch, "America/New_York",
             {"rctitle=上海会议", "startdate=2027-03-01 01:00", "enddate=2027-03-01 02:30"}, "startdate=2027-03-01 00:30");
        item("event-outlook-summer-zone.ics", "calendar", kMarch, "America/New_York",
             {"rctitle=柏林会议", "startdate=2027-04-05 03:00", "enddate=2027-04-05 04:00"}, "startdate=2027-04-05 03:30");
        // Alarms: triggers that give no moment set none and keep their line;
        // one 15 minutes after the start keeps its form after an edit.
        item("event-trigger-20-digits.ics", "calendar", kMarch, "Asia/Shanghai",
             {"rctitle=大数提醒", "startdate=2027-03-01 09:00", "isalarm=0"}, "rctitle=大数提醒改");
        item("todo-trigger-20-digits.ics", "tasks", kMarch, "Asia/Shanghai",
             {"rctitle=大数提醒任务", "startdtime=2027-03-01 09:00", "enddtime=2027-03-01 17:00", "isalarm=0"},
             "rctitle=大数提醒任务改");
        item("todo-trigger-without-start.ics", "tasks", kMarch, "Asia/Shanghai",
             {"rctitle=无开始的提醒", "enddtime=2027-03-01 17:00", "isalarm=0"}, "rctitle=无开始的提醒改");
        item("event-trigger-pt15m.ics", "calendar", kMarch, "Asia/Shanghai",
             {"rctitle=开始后提醒", "startdate=2027-03-01 09:00", "isalarm=1", "alarmdate=2027-03-01 09:15"},
             "rctitle=开始后提醒（改）");
        // A weekly series: one repeating item, renamed whole.
        item("event-weekly-mo-we.ics", "calendar", kMarch, "Asia/Shanghai",
             {"rctitle=周一周三例会",
              "starts=2027-03-01 09:00, 2027-03-03 09:00, 2027-03-08 09:00, 2027-03-10 09:00, 2027-03-15 09:00, "
              "2027-03-17 09:00",
              "enddate=2027-03-01 10:00"},
             "rctitle=周一周三例会改");
        // What the program cannot hold: named, and left as it is both ways.
        named("event-undefined-zone.ics", "calendar", "Office Time");
        named("todo-recurring.ics", "tasks", "重复任务不同步");
        named("event-series-override.ics", "calendar", "单独修改");
        named("event-rule-beyond-editor.ics", "calendar", "编辑器不能表示");
        named("foreign/event-feb-30.ics", "calendar", "开始时间“20270230T090000”无法识别");
        named("foreign/event-month-13.ics", "calendar", "开始时间“20261321T090000”无法识别");
        named("foreign/event-hour-25.ics", "calendar", "开始时间“20261221T250000”无法识别");
        named("foreign/event-no-dtstart.ics", "calendar", "没有开始时间");
        named("foreign/event-cut.ics", "calendar", "文件不完整");
    }
    void everyPathStoresTheSame()
    {
        QFETCH(QString, file);
        QFETCH(QString, collection);
        QFETCH(QDateTime, clock);
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, values);
        QFETCH(QString, edit);
        QFETCH(ForeignPath, vcardImport);
        QFETCH(ForeignPath, folderImport);
        QFETCH(ForeignPath, syncIn);
        QFETCH(ForeignPath, syncOut);
        QFETCH(QString, reason);
        const ForeignKind* kind = foreignKindOf(collection);
        QVERIFY(kind);
        QFile source(foreignFile(file));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
        const QByteArray bytes = source.readAll();
        LocalZone local(zone);
        FixedClock fixed(clock);
        QVERIFY(openProgram(QStringLiteral("foreign"), false));
        const QString name = QFileInfo(file).fileName();
        const QString stored = AppDir() + QStringLiteral("pim/") + collection + QLatin1Char('/') + name;

        // The vCard import.
        QStringList imported;
        switch (vcardImport) {
        case ForeignPath::Stores: {
            runVcardImport(main_.get(), foreignFile(file));
            const QString result = boxes_->last();
            QVERIFY2(result.startsWith(QStringLiteral("导入完成！共导入 1 条人脉记录")), qPrintable(result));
            QCOMPARE(storedValues(*kind, values), values);
            // The other paths must store every column as this one did.
            imported = storedRow(*kind);
            QVERIFY(imported.size() > values.size());
            emptyTable(*kind);
            break;
        }
        case ForeignPath::Named:
            runVcardImport(main_.get(), foreignFile(file));
            QVERIFY2(boxes_->last().contains(reason), qPrintable(boxes_->last()));
            QCOMPARE(storedRows(*kind), 0);
            break;
        case ForeignPath::NoSuchPath:
            QCOMPARE(importCommands(main_->importMenu(), {QStringLiteral("ical"), QStringLiteral("ics"),
                                                          QStringLiteral("日历")}),
                     QStringList());
            break;
        }

        // The import of the folder's cards, into an account of its own;
        // the contact it made then goes back to its file, changing none of
        // the file's values.
        QVERIFY(VdirClients::write(stored, bytes));
        switch (folderImport) {
        case ForeignPath::Stores: {
            TestAccount folder(QStringLiteral("folder"), false);
            QVERIFY(main_->openAccount(folder.path(), false));
            runFolderImport();
            const QString result = boxes_->last();
            QVERIFY2(result.startsWith(QStringLiteral("共导入 1 条人脉记录")) && !result.contains(QStringLiteral("跳过")),
                     qPrintable(result));
            QCOMPARE(storedValues(*kind, values), values);
            QCOMPARE(storedRow(*kind), imported);
            QCOMPARE(VdirClients::read(stored), bytes);
            QVERIFY(runSync(QString::fromUtf8(kind->menu), QStringLiteral("从墨舟同步到outlook")));
            QCOMPARE(linesLost(bytes, VdirClients::read(stored), {}), QByteArrayList());
            QVERIFY(main_->openAccount(account_->path(), false));
            QVERIFY(VdirClients::write(stored, bytes));
            break;
        }
        case ForeignPath::Named:
            runFolderImport();
            verifyNamed(collection, file, reason);
            QCOMPARE(storedRows(*kind), 0);
            break;
        case ForeignPath::NoSuchPath:
            QVERIFY(collection != QLatin1String("contacts"));
            QCOMPARE(importCommands(main_->importMenu(), {QStringLiteral("OutLook")}),
                     QStringList{QStringLiteral("人脉 › OutLook联系人")});
            break;
        }

        // The sync from the folder.
        QVERIFY(runSync(QString::fromUtf8(kind->menu), QStringLiteral("从outlook同步到墨舟")));
        if (syncIn == ForeignPath::Stores) {
            QVERIFY2(!boxes_->last().contains(QStringLiteral("跳过")), qPrintable(boxes_->last()));
            QCOMPARE(storedValues(*kind, values), values);
            if (!imported.isEmpty()) QCOMPARE(storedRow(*kind), imported);
            QCOMPARE(VdirClients::read(stored), bytes);
        } else {
            QCOMPARE(syncIn, ForeignPath::Named);
            verifyNamed(collection, file, reason);
            QCOMPARE(storedRows(*kind), 0);
            QCOMPARE(VdirClients::read(stored), bytes);
        }

        // The sync back to the folder: a file named coming in stays as it is.
        if (syncOut != ForeignPath::Stores) {
            QCOMPARE(syncOut, ForeignPath::Named);
            QVERIFY(runSync(QString::fromUtf8(kind->menu), QStringLiteral("从墨舟同步到outlook")));
            QCOMPARE(VdirClients::files(collection), QStringList{stored});
            QCOMPARE(VdirClients::read(stored), bytes);
            QCOMPARE(storedRows(*kind), 0);
            return;
        }
        QCOMPARE(syncIn, ForeignPath::Stores);

        // Edited in the account and sent back.
        const QString column = edit.section(QLatin1Char('='), 0, 0), value = edit.section(QLatin1Char('='), 1);
        const QVariant put = foreignMoment(column)
                                 ? QVariant(DbTime::toText(QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm"))))
                                 : QVariant(value);
        const QDateTime later = std::max(QDateTime::currentDateTime(), Clock::now()).addSecs(3600);
        // The table and column are the test's own fixed texts.
        QVERIFY(Db().exec(QStringLiteral("update ") + QLatin1String(kind->table) + QStringLiteral(" set ") + column +
                              QStringLiteral("=?,updatetime=?"),
                          {put, DbTime::toText(later)}));
        QVERIFY(runSync(QString::fromUtf8(kind->menu), QStringLiteral("从墨舟同步到outlook")));
        QVERIFY2(!boxes_->last().contains(QStringLiteral("跳过")), qPrintable(boxes_->last()));
        QCOMPARE(VdirClients::files(collection), QStringList{stored});
        const QByteArray after = VdirClients::read(stored);
        QVERIFY(after != bytes);
        // Every line the edit did not touch is as it was.
        const QByteArrayList touched = foreignLinesOf(column);
        QVERIFY2(!touched.isEmpty(), qPrintable(column));
        QCOMPARE(linesLost(bytes, after, touched), QByteArrayList());

        // The other program's library reads the edit, wherever it read the
        // file as it came (python-icalendar refuses a 20-digit trigger).
        QString err;
        const QString original = AppDir() + QStringLiteral("original-") + name;
        QVERIFY(VdirClients::write(original, bytes));
        // The values the account holds after the edit.
        QStringList back = values;
        for (QString& v : back)
            if (v.section(QLatin1Char('='), 0, 0) == column) v = edit;
        if (back.filter(QRegularExpression(QLatin1Char('^') + column + QLatin1Char('='))).isEmpty()) back << edit;
        const QJsonArray reads = libraryReads({original, stored}, &err);
        QVERIFY2(reads.size() == 2, qPrintable(err));
        const QJsonObject seen = reads.at(1).toObject();
        const QString read = QString::fromUtf8(QJsonDocument(seen).toJson());
        const QString refused = QStringLiteral("refused");
        if (seen.contains(refused)) {
            QCOMPARE(seen.value(refused), reads.at(0).toObject().value(refused));
        } else {
            const QByteArray edited = touched.first();
            if (!edited.isEmpty()) {
                const QString shown = seen.value(QString::fromLatin1(edited)).toString();
                QVERIFY2(edited == "TEL" || edited == "ORG" ? shown.contains(value) : shown == value, qPrintable(read));
            }
            // The name and the address as the account holds them.
            for (const auto& [line, column] : {std::pair{"FN", "uname"}, std::pair{"ADR", "ujtdz"}}) {
                const QStringList held = back.filter(QRegularExpression(QLatin1Char('^') + QLatin1String(column) + '='));
                if (!held.isEmpty())
                    QCOMPARE(seen.value(QLatin1String(line)).toString(), held.first().section(QLatin1Char('='), 1));
            }
        }

        // Another account takes the file in with the edit.
        TestAccount other(QStringLiteral("back"), false);
        QVERIFY(main_->openAccount(other.path(), false));
        QVERIFY(runSync(QString::fromUtf8(kind->menu), QStringLiteral("从outlook同步到墨舟")));
        QCOMPARE(storedValues(*kind, back), back);
    }
};

QM_TEST_MAIN(TestForeignFiles)
#include "tst_foreignfiles.moc"
