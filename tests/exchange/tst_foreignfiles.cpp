// Other programs' card and calendar files (tests/exchange/data/foreign,
// written by python3-vobject, python3-icalendar, khard, khal and todoman
// through make-files.py there)
// through every path of the running program that reads them: 文件 › 导入 ›
// 人脉 › vCard, OutLook同步 from a vdir folder, and, after an edit in the
// account, OutLook同步 back to the folder. Each path must store the same
// values; the file written back keeps every line the edit did not touch,
// reads back into another account with the edit, and is read by the
// other program's library. One row a file: a form one path reads and
// another does not fails its row.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "exchange/VcardImportMenu.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestMain.h"

#include "core/TCustomerData.h"
#include "exchange/VcardCodec.h"
#include "platform/AppDir.h"
#include "platform/DbTime.h"
#include "platform/SqlCursor.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>

namespace {

QString foreignFile(const QString& name)
{
    return QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/foreign/") + name;
}

// What each collection of the folder is in the account.
struct ForeignKind {
    const char* collection;
    const char* table;
    const char* where; // the rows of the kind
    const char* menu;  // the OutLook同步 submenu
};

const ForeignKind* foreignKindOf(const QString& collection)
{
    static const ForeignKind kinds[] = {
        {"contacts", "userinfo", "nodetype=2", "人脉"},
        {"tasks", "mytask", "1=1", "任务"},
        {"calendar", "rctable", "1=1", "日程"},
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

// The stored value of a column, a date column by its day and time as the
// program reads it (the paths store the same moment in either text form).
QString foreignStored(const SqlCursor& c, const QString& column)
{
    const int at = c.column(QLatin1StringView(column.toLatin1()));
    if (at < 0) return QStringLiteral("<no column>");
    static const QSet<QString> moments{"glrq", "startdate", "enddate", "alarmdate", "startdtime", "enddtime"};
    if (moments.contains(column)) {
        const QDateTime t = DbTime::fromDb(c.textOr(at));
        return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
    }
    return c.textOr(at);
}

// python-vobject or python-icalendar reading a file as its programs do
// (lines unfolded per the standard, a fold inside a character too): the
// card's FN, NOTE and telephone numbers, the item's SUMMARY and
// DESCRIPTION, as JSON.
const char* const kForeignReadScript = R"PY(
import sys, re, json
data = open(sys.argv[1], "rb").read()
out = {}
if sys.argv[1].endswith(".vcf"):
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
print(json.dumps(out, ensure_ascii=False))
)PY";

} // namespace

class TestForeignFiles : public QObject, protected SyncMainWindow {
    Q_OBJECT

    // One file of the corpus: the values each path must store ("column=value"),
    // and an edit made in the account before it goes back ("column=value").
    static void row(const char* file, const char* collection, const QStringList& values, const QString& edit)
    {
        QTest::newRow(file) << QString::fromLatin1(file) << QString::fromLatin1(collection) << values << edit;
    }

    // The values of the kind's one row, or a note of how many rows there are.
    static QStringList storedValues(const ForeignKind& k, const QStringList& expected)
    {
        // The table and its condition are the test's own fixed texts.
        SqlCursor c(Db(), QStringLiteral("select * from ") + QLatin1String(k.table) + QStringLiteral(" where ") +
                              QLatin1String(k.where));
        QStringList out;
        int rows = 0;
        while (c.next()) {
            if (++rows > 1) continue;
            for (const QString& e : expected) {
                const QString column = e.section(QLatin1Char('='), 0, 0);
                out << column + QLatin1Char('=') + foreignStored(c, column);
            }
        }
        if (rows != 1) out << QStringLiteral("<%1 rows>").arg(rows);
        return out;
    }

    static void emptyTable(const ForeignKind& k)
    {
        QVERIFY(Db().exec(QStringLiteral("delete from ") + QLatin1String(k.table) + QStringLiteral(" where ") +
                          QLatin1String(k.where)));
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup()
    {
        Tfrmimport::resetPicker();
        closeProgram();
    }

    void everyPathStoresTheSame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("edit");
        // Cards.
        row("qp-21-charset.vcf", "contacts",
            {"uname=李四光", "text30=李", "text44=四光", "ufz=价格=100元\r\n第二行：地质学家的笔记", "umtel=13900000001",
             "ujtdz=中关村大街1号 北京 100080 中国"},
            "ufz=价格=200元\n换了一行");
        row("adr-label.vcf", "contacts", {"uname=王五", "umtel=13700000002", "ujtdz=人民路8号 杭州 浙江 310000 中国"},
            "ujtdz=人民路9号 杭州 浙江 310000 中国");
        row("adr-label-line.vcf", "contacts", {"uname=冯三", "ujtdz=湖滨路3号 杭州 310001 中国"},
            "ujtdz=湖滨路3号 西湖区 杭州 310001 中国");
        row("label-folded.vcf", "contacts",
            {"uname=褚二", "text2=1 Long Road 北京 中国", "ufz=标签很长", "umtel=13200000008"}, "ufz=新的说明");
        row("khard-new.vcf", "contacts",
            {"uname=韩梅梅", "text30=韩", "text44=梅梅", "unc=梅子", "umtel=13800000007", "uemail=han@example.com",
             "ujtdz=滨江路7号 重庆 400000 中国", "ufz=第一行"},
            "umtel=13800000008");
        row("byte-folded.vcf", "contacts",
            {"uname=赵六", "ufz=这是一段很长的说明文字，这是一段很长的说明文字，这是一段很长的说明文字，这是一段很长的说明文字，结束",
             "umtel=13600000003"},
            "umtel=13600000009");
        row("three-mobiles.vcf", "contacts",
            {"uname=钱七", "umtel=13500000001", "uemail=qian@example.com", "text1=qian7@example.org", "unc=老七",
             "ujtdz=解放路2号 南京 中国"},
            "ufz=新的备注");
        row("every-field.vcf", "contacts",
            {"uname=卫五", "uwkaddress=墨舟公司;研发部", "uzw=工程师", "uhtml=http://example.cn/wei", "upo=卫太太", "unc=小五",
             "uwtlp=010-1111", "uhtlp=010-2222", "umtel=13900000009", "uwcz=010-3333", "uemail=wei@example.cn",
             "text1=wei@example.org", "text2=科技路5号 西安 中国", "ufz=每个字段都有"},
            "uwkaddress=墨舟科技;产品部");
        row("cut-no-end.vcf", "contacts", {"uname=孙八", "umtel=13300000004"}, "umtel=13300000009");
        row("agent-21.vcf", "contacts", {"uname=周九", "uzw=经理", "uwtlp="}, "ufz=代理人另有名片");
        row("birthdays.vcf", "contacts", {"uname=吴十", "udtfmt=阴历", "uhsr=1940-08-15", "glrq="}, "ufz=生日没有年份");
        row("cr-only.vcf", "contacts", {"uname=郑一", "ufz=第一行\n第二行", "umtel=13100000006"}, "uname=郑一一");
        // Calendars.
        row("event-lead.ics", "calendar",
            {"rctitle=周会", "startdate=2026-12-21 09:00", "enddate=2026-12-21 10:30", "qvtext4=带上周报", "isalarm=1",
             "alarmdate=2026-12-21 08:45"},
            "qvtext4=带上周报和计划");
        row("todo-cr-only.ics", "tasks",
            {"rctitle=交房租", "startdtime=2026-12-20 00:00", "enddtime=2026-12-25 00:00", "isalarm=1",
             "alarmdate=2026-12-24 00:00"},
            "remarck=转账");
        row("event-allday-folded.ics", "calendar",
            {"rctitle=年会", "isqtsj=1", "startdate=2026-12-24 00:00",
             "qvtext4=议程：第一项，第二项，第三项。第一项，第二项，第三项。第一项，第二项，第三项。第一项，第二项，第三项。"
             "第一项，第二项，第三项。第一项，第二项，第三项。"},
            "rctitle=年会改期");
        row("event-attendee-folded.ics", "calendar",
            {"rctitle=评审会", "startdate=2026-12-22 14:00", "enddate=2026-12-22 15:00"}, "rctitle=评审会改期");
        row("khal-zone.ics", "calendar",
            {"rctitle=年终评审", "startdate=2026-12-22 16:00", "enddate=2026-12-22 17:00", "qvtext4=带上材料", "isalarm=1",
             "alarmdate=2026-12-22 15:30"},
            "qvtext4=带上材料和报告");
        row("todoman-due.ics", "tasks", {"rctitle=买年货", "enddtime=2026-12-23 00:00", "isalarm=0"}, "rctitle=买年货和礼物");
    }
    void everyPathStoresTheSame()
    {
        QFETCH(QString, file);
        QFETCH(QString, collection);
        QFETCH(QStringList, values);
        QFETCH(QString, edit);
        const ForeignKind* kind = foreignKindOf(collection);
        QVERIFY(kind);
        QFile source(foreignFile(file));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
        const QByteArray bytes = source.readAll();
        // The corpus's dates are in December 2026: the program's today is
        // among them, so the calendar's window holds them. Times of other
        // zones are expected as Shanghai's.
        LocalZone zone("Asia/Shanghai");
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        QVERIFY(openProgram(QStringLiteral("foreign"), false));

        // The vCard import.
        if (collection == QLatin1String("contacts")) {
            runVcardImport(main_.get(), foreignFile(file));
            const QString result = boxes_->last();
            QVERIFY2(result.startsWith(QStringLiteral("导入完成！共导入 1 条人脉记录")), qPrintable(result));
            QCOMPARE(storedValues(*kind, values), values);
            emptyTable(*kind);
        }

        // The sync from the folder.
        const QString stored = AppDir() + QStringLiteral("pim/") + collection + QLatin1Char('/') + file;
        QVERIFY(VdirClients::write(stored, bytes));
        QVERIFY(runSync(QString::fromUtf8(kind->menu), QStringLiteral("从outlook同步到墨舟")));
        QVERIFY2(!boxes_->last().contains(QStringLiteral("跳过")), qPrintable(boxes_->last()));
        QCOMPARE(storedValues(*kind, values), values);

        // Edited in the account and sent back.
        const QString column = edit.section(QLatin1Char('='), 0, 0), value = edit.section(QLatin1Char('='), 1);
        // The table and column are the test's own fixed texts.
        QVERIFY(Db().exec(QStringLiteral("update ") + QLatin1String(kind->table) + QStringLiteral(" set ") + column +
                              QStringLiteral("=?,updatetime=?"),
                          {value, DbTime::toText(QDateTime::currentDateTime().addSecs(3600))}));
        QVERIFY(runSync(QString::fromUtf8(kind->menu), QStringLiteral("从墨舟同步到outlook")));
        QCOMPARE(VdirClients::files(collection), QStringList{stored});
        const QByteArray after = VdirClients::read(stored);
        // Every line the edit did not touch is as it was.
        QSet<QByteArray> now;
        for (const VcardCodec::ContentLine& l : VcardCodec::contentLines(after)) now.insert(l.raw);
        const QByteArrayList touched = foreignLinesOf(column) + QByteArrayList{"REV", "LAST-MODIFIED", "DTSTAMP"};
        QVERIFY2(touched.size() > 3, qPrintable(column));
        for (const VcardCodec::ContentLine& l : VcardCodec::contentLines(bytes))
            if (!touched.contains(l.name)) QVERIFY2(now.contains(l.raw), l.raw.constData());

        // The other program's library reads the edit.
        QString err;
        const QString read = VdirClients::run(QStringLiteral("/usr/bin/python3"),
                                              {QStringLiteral("-c"), QString::fromLatin1(kForeignReadScript), stored}, &err);
        QVERIFY2(!read.isNull(), qPrintable(err + QString::fromUtf8(after)));
        const QJsonObject seen = QJsonDocument::fromJson(read.toUtf8()).object();
        const QByteArray edited = touched.first();
        if (!edited.isEmpty()) {
            const QString shown = seen.value(QString::fromLatin1(edited)).toString();
            QVERIFY2(edited == "TEL" ? shown.contains(value) : shown == value, qPrintable(read));
        }

        // Another account takes the file in with the edit.
        TestAccount other(QStringLiteral("back"), false);
        QVERIFY(main_->OpenAccount(other.path(), false));
        QVERIFY(runSync(QString::fromUtf8(kind->menu), QStringLiteral("从outlook同步到墨舟")));
        QStringList back = values;
        for (QString& v : back)
            if (v.section(QLatin1Char('='), 0, 0) == column) v = edit;
        if (!values.contains(QRegularExpression(QLatin1Char('^') + column + QLatin1Char('=')))) back << edit;
        QCOMPARE(storedValues(*kind, back), back);
    }
};

QM_TEST_MAIN(TestForeignFiles)
#include "tst_foreignfiles.moc"
