// The CSV files of the programs users come from (tests/exchange/data/foreign,
// written by Python's csv module through make-csv-files.py there: Google
// Contacts in both its forms, Thunderbird, Outlook with English and Chinese
// headings for contacts, tasks and the calendar, a spreadsheet's ";" file and
// its tab-separated "Unicode text") through 文件 › 导入 › 人脉/任务/日程 › CSV
// in the running main window, with the mapping the wizard proposes: every
// column that holds a value is mapped or named in the result, every row
// comes in, and every value a row holds is in its stored row or named.
// Beside that sweep: the dates of an en-US file, the rows that are written
// whole or left out whatever the duplicate option, the family names of two
// characters.
#include "CsvProgram.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "contacts/ContactEditorStore.h"
#include "core/DataModule.h"
#include "core/PersonName.h"
#include "exchange/SyncPasses.h"
#include "exchange/VcardCodec.h"
#include "exchange/ColumnMapPage.h"
#include "exchange/CsvImportWizard.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/SqlCursor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

namespace {

QString foreignCsv(const QString& name) { return QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/foreign/") + name; }

// What an import through the wizard showed.
struct WizardRun {
    bool shown = false;
    QStringList headings; // as the wizard read them
    QStringList targets;  // the proposed mapping
    QString summary;
    QStringList lines; // the result's named columns and rows
};

QString tableOfKind(const QString& kind)
{
    if (kind == QStringLiteral("任务")) return QStringLiteral("mytask");
    if (kind == QStringLiteral("日程")) return QStringLiteral("rctable");
    return QStringLiteral("userinfo");
}

} // namespace

class TestCsvForeign : public QObject, protected CsvProgram {
    Q_OBJECT

    // 文件 › 导入 › kind › CSV with the file, the mapping as proposed (or as
    // mapping changes it) and the duplicate option.
    WizardRun importFile(const QString& kind, const QString& path, const QString& option = QStringLiteral("不导入重复项目"))
    {
        WizardRun run;
        CsvImportWizard::chooseFile = [path](QWidget*) { return path; };
        WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
            run.shown = true;
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            if (d->step() != 2) return d->reject();
            run.headings = d->columns->sources();
            run.targets = d->columns->tickedTargets();
            QTest::mouseClick(d->nextButton, Qt::LeftButton);
            for (QRadioButton* b : d->findChildren<QRadioButton*>())
                if (b->text() == option) b->setChecked(true);
            QTest::mouseClick(d->nextButton, Qt::LeftButton);
            run.summary = d->resultLabel->text();
            for (int r = 0; r < d->resultList->model()->rowCount(); ++r)
                run.lines << d->resultList->model()->index(r, 0).data().toString();
            QTest::mouseClick(d->nextButton, Qt::LeftButton);
        });
        QAction* command = csvCommand(QStringLiteral("导入"), kind);
        if (command) command->trigger();
        return run;
    }

    static void forgetLastMappings()
    {
        IniFile ini(ConfigIniPath());
        for (const char* key : {"ContactColumns", "TaskColumns", "ScheduleColumns"})
            ini.writeString(QStringLiteral("CsvImport"), QLatin1String(key), QString());
    }

    // Every value of the stored rows of a kind whose key is key.
    static QList<QStringList> storedRows(const QString& kind, const QString& key)
    {
        const QString table = tableOfKind(kind);
        const QString sql = table == QLatin1String("userinfo")
                                ? QStringLiteral("select * from userinfo where nodetype=2 and uname=?")
                                : QStringLiteral("select * from ") + table + QStringLiteral(" where rctitle=?");
        QList<QStringList> out;
        SqlCursor c(Db(), sql, {key});
        const int columns = int(c.columnNames().size());
        while (c.next()) {
            QStringList row;
            for (int i = 0; i < columns; ++i) row << c.textOr(i);
            out << row;
        }
        return out;
    }

    static bool namesColumn(const WizardRun& run, const QString& heading)
    {
        return run.lines.contains(QStringLiteral("列“%1”未导入").arg(heading));
    }
    // Whether the result names the value of the row on line (the row's
    // own lines, by its value or its column).
    static bool namesValue(const WizardRun& run, int line, const QString& heading, const QString& value)
    {
        const QString prefix = QStringLiteral("第 %1 行：").arg(line);
        for (const QString& l : run.lines)
            if (l.startsWith(prefix) && (l.contains(value) || l.contains(heading))) return true;
        return false;
    }

private Q_SLOTS:
    void cleanup() { stopProgram(); }

    // One row a file of the table make-csv-files.py wrote (every file it
    // lists): each column that holds a value somewhere is mapped or named;
    // each row comes in, under its key, with each value its file held (or
    // that value named on its line).
    void everyValueMappedOrNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("rows");
        const QJsonObject files = QJsonDocument::fromJson(readAll(foreignCsv(QStringLiteral("csv-expectations.json")))).object();
        QVERIFY(!files.isEmpty());
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            const QJsonObject f = it.value().toObject();
            QTest::newRow(qPrintable(it.key())) << it.key() << f.value(QStringLiteral("kind")).toString()
                                                << QJsonDocument(f.value(QStringLiteral("rows")).toArray()).toJson();
        }
    }
    void everyValueMappedOrNamed()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QByteArray, rows);
        startProgram(QStringLiteral("foreign-%1").arg(qHash(file)));
        forgetLastMappings();
        const WizardRun run = importFile(kind, foreignCsv(file));
        QVERIFY(run.shown);
        const QJsonArray expected = QJsonDocument::fromJson(rows).array();
        QVERIFY2(run.summary.startsWith(QStringLiteral("共导入 %1 条%2记录").arg(expected.size()).arg(kind)) &&
                     !run.summary.contains(QStringLiteral("跳过")),
                 qPrintable(run.summary + QLatin1Char('\n') + run.lines.join(QLatin1Char('\n'))));
        QStringList faults;
        for (const QJsonValue& r : expected) {
            const QJsonObject row = r.toObject();
            const int line = row.value(QStringLiteral("line")).toInt();
            const QString key = row.value(QStringLiteral("key")).toString();
            for (const QJsonValue& h : row.value(QStringLiteral("held")).toArray()) {
                const qsizetype column = run.headings.indexOf(h.toString());
                if (column < 0) faults << QStringLiteral("heading “%1” not read").arg(h.toString());
                else if (run.targets.value(column).isEmpty() && !namesColumn(run, h.toString()))
                    faults << QStringLiteral("column “%1” holds a value, neither mapped nor named").arg(h.toString());
            }
            const QList<QStringList> stored = storedRows(kind, key);
            if (stored.size() != 1) {
                faults << QStringLiteral("%1 rows stored as “%2”").arg(stored.size()).arg(key);
                continue;
            }
            for (const QJsonValue& v : row.value(QStringLiteral("values")).toArray()) {
                const QString heading = v.toArray().at(0).toString(), value = v.toArray().at(1).toString();
                if (!stored.first().contains(value) && !namesColumn(run, heading) && !namesValue(run, line, heading, value))
                    faults << QStringLiteral("“%1”: %2 “%3” neither stored nor named").arg(key, heading, value);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n')) + QStringLiteral("\n-- result:\n") + run.summary +
                                              QLatin1Char('\n') + run.lines.join(QLatin1Char('\n'))));
    }

    // The mapping the wizard proposes for headings that look alike but are
    // not the same words, and for the numbered columns by their types.
    void headingsAreComparedAsWords_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("pairs"); // heading=target
        QTest::newRow("Thunderbird's birthday in parts")
            << "thunderbird.csv" << "人脉"
            << QStringList{"Birth Year=#byear", "Birth Month=#bmonth", "Birth Day=#bday", "Display Name=uname",
                           "Primary Email=uemail", "Secondary Email=text1", "Mobile Number=umtel", "Fax Number=uwcz",
                           "Work Address="};
        QTest::newRow("Google's numbered columns")
            << "google-contacts.csv" << "人脉"
            << QStringList{"E-mail 1 - Value=#email", "E-mail 1 - Label=#type", "Phone 2 - Value=#phone",
                           "Phone 3 - Label=#type", "Organization Name=uwkaddress", "Organization Title=uzw",
                           "Address 1 - Formatted=#address", "Address 1 - Street=", "Labels="};
        QTest::newRow("Outlook's Chinese headings")
            << "outlook-contacts-zh.csv" << "人脉"
            << QStringList{"电子邮件地址=uemail", "商务电话=uwtlp", "商务传真=uwcz", "附注=ufz", "配偶=upo", "姓=text30",
                           "名=text44", "住宅地址 街道=ujtdz", "商务地址 街道="};
        QTest::newRow("Outlook's Chinese calendar")
            << "outlook-calendar-zh.csv" << "日程"
            << QStringList{"提醒开/关=isalarm", "说明=qvtext4", "全天事件=isqtsj", "地点="};
        QTest::newRow("Outlook's Chinese tasks") << "outlook-tasks-zh.csv" << "任务"
                                                  << QStringList{"完成率=progress", "截止日期=enddtime", "附注=remarck"};
    }
    void headingsAreComparedAsWords()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QStringList, pairs);
        startProgram(QStringLiteral("words-%1").arg(qHash(file)));
        forgetLastMappings();
        const WizardRun run = importFile(kind, foreignCsv(file));
        for (const QString& p : pairs) {
            const QString heading = p.section(QLatin1Char('='), 0, 0), target = p.section(QLatin1Char('='), 1);
            const qsizetype at = run.headings.indexOf(heading);
            QVERIFY2(at >= 0, qPrintable(heading));
            QCOMPARE(run.targets.value(at), target);
        }
    }

    // An en-US calendar file: month first, 12-hour times; "0/0/00" is no
    // date; one day beyond 12 in the first place turns the file day first.
    void datesAsTheFileWritesThem_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("month first, PM") << QStringList{"Subject,Start Date,Start Time,End Date,End Time",
                                                      "a,3/4/2026,2:00:00 PM,3/4/2026,11:30:00 PM"}
                                         << "2026-03-04 14:00:00" << "2026-03-04 23:30:00";
        QTest::newRow("12 AM is midnight") << QStringList{"Subject,Start Date,Start Time,End Date,End Time",
                                                         "a,12/21/2026,12:00:00 AM,12/22/2026,12:00:00 PM"}
                                           << "2026-12-21 00:00:00" << "2026-12-22 12:00:00";
        QTest::newRow("day first where a first part exceeds 12")
            << QStringList{"Subject,Start Date,End Date", "a,3/4/2026,5/4/2026", "b,21/4/2026,21/4/2026"}
            << "2026-04-03 00:00:00" << "2026-04-05 00:00:00";
        QTest::newRow("no date ends on its start") << QStringList{"Subject,Start Date,Start Time,End Date,End Time",
                                                                 "a,2026-03-04,9:00,0/0/00,"}
                                                   << "2026-03-04 09:00:00" << "2026-03-04 09:00:00";
    }
    void datesAsTheFileWritesThem()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, start);
        QFETCH(QString, end);
        startProgram(QStringLiteral("dates-%1").arg(qHash(QByteArray(QTest::currentDataTag()))));
        const QString path = outFolder() + QStringLiteral("dates.csv");
        QVERIFY(writeFile(path, lines.join(QStringLiteral("\r\n")).toUtf8()));
        const WizardRun run = importFile(QStringLiteral("日程"), path);
        QVERIFY2(run.lines.isEmpty(), qPrintable(run.summary + QLatin1Char('\n') + run.lines.join(QLatin1Char('\n'))));
        SqlCursor c(Db(), QStringLiteral("select startdate,enddate from rctable where rctitle='a'"));
        QVERIFY(c.next());
        QCOMPARE(c.textOr(0), start);
        QCOMPARE(c.textOr(1), end);
    }

    // Under every duplicate option a row is written whole or left out and
    // named alike: a schedule item without a readable start is never
    // stored, an undated task is an ordinary task (duplicates among them by
    // subject and start), a date that cannot be read leaves its row out.
    void rowsAreWholeUnderEveryOption_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("skip") << "不导入重复项目";
        QTest::newRow("allow") << "允许创建重复项目";
        QTest::newRow("replace") << "用导入的项目替换重复项目";
    }
    void rowsAreWholeUnderEveryOption()
    {
        QFETCH(QString, option);
        startProgram(QStringLiteral("whole-%1").arg(qHash(option)));
        const QString schedule = outFolder() + QStringLiteral("s.csv");
        QVERIFY(writeFile(schedule, QStringLiteral("主题,开始日期,开始时间,结束日期\r\n"
                                                   "好,2026-03-05,9:00,2026-03-05\r\n"
                                                   "无日期,,9:00,\r\n"
                                                   "坏始,2026-02-30,9:00,2026-03-05\r\n"
                                                   "坏终,2026-03-05,9:00,昨天\r\n")
                                        .toUtf8()));
        const WizardRun items = importFile(QStringLiteral("日程"), schedule, option);
        QCOMPARE(items.summary, QStringLiteral("共导入 1 条日程记录，跳过 3 条"));
        QCOMPARE(items.lines, (QStringList{"第 3 行：没有开始日期", "第 4 行：开始日期“2026-02-30”无法识别",
                                           "第 5 行：结束日期“昨天”无法识别"}));
        QCOMPARE(count(QStringLiteral("select count(*) from rctable where startdate is null or enddate is null")), 0);

        const QString tasks = outFolder() + QStringLiteral("t.csv");
        QVERIFY(writeFile(tasks, QStringLiteral("主题,开始日期,结束日期,提醒开关\r\n"
                                                "无期限,,,否\r\n"
                                                "有开始,2026-03-01,,否\r\n"
                                                "有期限,,2026-03-09,否\r\n"
                                                "坏期限,,2026-13-01,否\r\n"
                                                "无期限,,,否\r\n")
                                     .toUtf8()));
        // The second 无期限 is a duplicate of the first: left out, replacing
        // it, or another task.
        const bool allow = option == QStringLiteral("允许创建重复项目");
        const bool skip = option == QStringLiteral("不导入重复项目");
        const WizardRun first = importFile(QStringLiteral("任务"), tasks, option);
        QCOMPARE(first.summary, skip ? QStringLiteral("共导入 3 条任务记录，跳过 2 条") : QStringLiteral("共导入 4 条任务记录，跳过 1 条"));
        QStringList named{QStringLiteral("第 5 行：结束日期“2026-13-01”无法识别")};
        if (skip) named << QStringLiteral("第 6 行：重复项目");
        QCOMPARE(first.lines, named);
        // Undated tasks among themselves: the same subject and start is the
        // same task, a start apart another.
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle='无期限'")), allow ? 2 : 1);
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle in ('有开始','有期限')")), 2);
        importFile(QStringLiteral("任务"), tasks, option);
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle='无期限'")), allow ? 4 : 1);
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle='有开始'")), allow ? 2 : 1);
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle='坏期限'")), 0);
    }

    // A name given whole is split after its family name, of two characters
    // where it is one of the common two-character ones; a Latin first and
    // last name keep their blank.
    void familyNamesOfTwoCharacters()
    {
        startProgram(QStringLiteral("names"));
        const QString path = outFolder() + QStringLiteral("n.csv");
        QVERIFY(writeFile(path, QStringLiteral("姓名,姓,名\r\n欧阳修,,\r\n司马相如,,\r\n诸葛亮,,\r\n张三,,\r\n王,,\r\n"
                                               ",Smith,John\r\n,欧阳,询\r\n")
                                    .toUtf8()));
        const WizardRun run = importFile(QStringLiteral("人脉"), path);
        QCOMPARE(run.summary, QStringLiteral("共导入 7 条人脉记录"));
        QList<QStringList> rows;
        SqlCursor c(Db(), QStringLiteral("select uname,coalesce(text30,''),coalesce(text44,'') from userinfo where nodetype=2 "
                                         "order by keyid"));
        while (c.next()) rows << QStringList{c.textOr(0), c.textOr(1), c.textOr(2)};
        QCOMPARE(rows, (QList<QStringList>{{"欧阳修", "欧阳", "修"},
                                           {"司马相如", "司马", "相如"},
                                           {"诸葛亮", "诸葛", "亮"},
                                           {"张三", "张", "三"},
                                           {"王", "", ""},
                                           {"John Smith", "Smith", "John"},
                                           {"欧阳询", "欧阳", "询"}}));
        // Every path that splits a whole name takes every family name of
        // the one list: the import (above), the sync's new cards, the card
        // writer's N line, the contact editor.
        const QPair<QString, QString> zhang{QStringLiteral("张"), QStringLiteral("三明")};
        for (const QString& family : PersonName::twoCharacterFamilyNames()) {
            QCOMPARE(family.size(), 2);
            const QString name = family + QStringLiteral("明");
            const QPair<QString, QString> parts{family, QStringLiteral("明")};
            QCOMPARE(PersonName::split(name), parts);
            QCOMPARE(SyncPasses::nameParts(name), parts);
            QCOMPARE(VcardCodec::splitName(name), parts);
            const auto [surname, given] = ContactEditorStore::splitName(name);
            QCOMPARE((QPair<QString, QString>{surname, given}), parts);
        }
        QCOMPARE(SyncPasses::nameParts(QStringLiteral("张三明")), zhang);
        QCOMPARE(VcardCodec::splitName(QStringLiteral("张三明")), zhang);
    }

private:
    static int count(const QString& sql) { return Db().scalar(sql).toInt(); }
};

QM_TEST_MAIN(TestCsvForeign)
#include "tst_csvforeign.moc"
