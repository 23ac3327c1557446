// 文件 › 导出 › 人脉, 任务 and 日程 › CSV in the running main window: the caption
// line, the values of each kind, quotes and line breaks, the questions and
// messages, and a failure that leaves an earlier file whole.
#include "CsvProgram.h"
#include "support/TestMain.h"

#include "core/CsvReader.h"
#include "core/ProgramSettings.h"
#include "core/DataModule.h"
#include "core/ExportFileDialogs.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// The tests share one pattern: start the program under an account name, fix the answer of the save
// dialog with answerSave(), run the menu command, then compare the message boxes and the file's
// content. The replaced dialog is global state, so cleanup() has to undo it.
class TestCsvExport : public QObject, protected CsvProgram {
    Q_OBJECT

    // The save dialog answers name and records its title.
    QString askedTitle_;
    // Replaces the global save dialog until the next call or reset(), so one call can serve
    // several exports. The name is captured by value because the function runs only later, when
    // the command fires. An empty name stands for a cancelled dialog.
    void answerSave(const QString& name)
    {
        ExportFileDialogs::save = [this, name](QWidget*, const QString& title, const QStringList&, int*, bool) {
            askedTitle_ = title;
            return name;
        };
    }
    // Splits at every CRLF, inside quotes too, so it suits only files whose values hold no line
    // breaks; the others are read with CsvReader. The break that ends the file leaves one empty
    // piece, which is dropped: "a\r\nb\r\n" gives two lines.
    static QStringList fileLines(const QByteArray& bytes)
    {
        QStringList lines = Gbk::decode(bytes).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    // The values come in the order title, note, progress, alarm switch, alarm time, startdtime,
    // enddtime, startdate. The tasks are put at the top level.
    static void addTask(const QVariantList& v)
    {
        QVERIFY(Db().exec(QStringLiteral("insert into mytask (rctitle,remarck,progress,isalarm,alarmdate,startdtime,enddtime,"
                                         "startdate,parentid,nodelevel) values (?,?,?,?,?,?,?,?,0,0)"),
                          v));
    }

private Q_SLOTS:
    void cleanup()
    {
        stopProgram();
        ExportFileDialogs::reset();
    }

    void commandsWaitForAnAccount()
    {
        // The false starts the window without an open account. The two menu items are fetched once
        // and looked at again after the account opens, so they must be the same actions, now
        // enabled, and not new ones.
        startProgram(QStringLiteral("menus"), false);
        QAction* exportItem = actionIn(main_->fileMenu(), QStringLiteral("导出"));
        QAction* importItem = actionIn(main_->fileMenu(), QStringLiteral("导入"));
        QVERIFY(exportItem && importItem);
        QVERIFY(!exportItem->isEnabled());
        QVERIFY(!importItem->isEnabled());
        QVERIFY(openAccountInWindow(QStringLiteral("menus")));
        QVERIFY(exportItem->isEnabled());
        QVERIFY(importItem->isEnabled());
        for (const QString& top : {QStringLiteral("导入"), QStringLiteral("导出")})
            for (const QString& kind : {QStringLiteral("人脉"), QStringLiteral("任务"), QStringLiteral("日程")})
                QVERIFY2(csvCommand(top, kind), qPrintable(top + kind));
    }

    // The four tasks differ in progress and reminder so that each format is seen: 100, 0, 7 and 80
    // percent must come out as 1.0, 0.00, 0.07 and 0.80.
    void taskFile()
    {
        startProgram(QStringLiteral("tasks"));
        addTask({QStringLiteral("他说\"好\",然后"), QStringLiteral("第一行\r\n第二行\r\n第三行"), 100, 1,
                 QStringLiteral("2026-03-05 08:30:00"), QStringLiteral("2026-03-01 00:00:00"),
                 QStringLiteral("2026-03-10 00:00:00"), QStringLiteral("2026-03-01")});
        // startdate is set here while startdtime and enddtime are null. The export must leave both
        // date fields empty, which shows that the start date is taken from startdtime.
        addTask({QStringLiteral("无提醒"), QString(), 0, 0, QVariant(), QVariant(), QVariant(), QStringLiteral("2026-03-02")});
        addTask({QStringLiteral("七"), QString(), 7, 0, QVariant(), QVariant(), QVariant(), QStringLiteral("2026-03-03")});
        addTask({QStringLiteral("八十"), QString(), 80, 0, QVariant(), QVariant(), QVariant(), QStringLiteral("2026-03-04")});
        // Given without an extension; the message and the file read below show that the export
        // adds ".csv" itself.
        const QString file = outFolder() + QStringLiteral("tasks");
        answerSave(file);
        QAction* command = csvCommand(QStringLiteral("导出"), QStringLiteral("任务"));
        QVERIFY(command);
        command->trigger();
        QCOMPARE(askedTitle_, QStringLiteral("导出..."));
        // The end names the file and its records.
        QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("导出完成！\n共导出 4 条记录到文件：") + file + QStringLiteral(".csv")});
        const QByteArray bytes = readAll(file + QStringLiteral(".csv"));
        // Compared as GBK bytes, so the encoding is checked along with the text. A comma follows
        // the last of the 17 captions too.
        const QByteArray first = Gbk::encode(QStringLiteral(
            "\"主题\",\"行动备注\",\"总结\",\"目标\",\"任务成果\",\"量化标准\",\"可利用资源\",\"需采取行动\",\"级别\","
            "\"完成百分比\",\"轻重缓急\",\"开始日期\",\"结束日期\",\"提醒开关\",\"提醒日期\",\"提醒时间\",\"状态\",\r\n"));
        QVERIFY(bytes.startsWith(first));
        const QStringList lines = fileLines(bytes);
        // One caption line and four tasks. The three-line note adds none, as its breaks are turned
        // into blanks. The tasks stand in the order they were inserted.
        QCOMPARE(lines.size(), 5);
        // The quoted title keeps its quote doubled; the note's lines are
        // joined by one blank each.
        QVERIFY(lines[1].startsWith(QStringLiteral("\"他说\"\"好\"\",然后\",\"第一行 第二行 第三行\",")));
        QVERIFY(lines[1].contains(QStringLiteral(",\"1.0\",")));
        // The reminder switch is -1 for on and stands without quotes. The one stored alarm time is
        // split into a date field and a time field.
        QVERIFY(lines[1].contains(QStringLiteral(",\"2026-03-01\",\"2026-03-10\",-1,\"2026-03-05\",\"08:30:00\",")));
        QVERIFY(lines[2].contains(QStringLiteral(",\"0.00\",")));
        // No reminder: two empty quoted fields.
        QVERIFY(lines[2].contains(QStringLiteral(",\"\",\"\",0,\"\",\"\",\"\",")));
        // The padding matters: 7 percent written as 0.7 would read as 70.
        QVERIFY(lines[3].contains(QStringLiteral(",\"0.07\",")));
        QVERIFY(lines[4].contains(QStringLiteral(",\"0.80\",")));

        // A spreadsheet's reader sees 17 values on every line (and the
        // empty field after the last comma).
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY(!python.isEmpty());
        QProcess p;
        // newline='' leaves the line breaks to the csv module. The set of row lengths has a single
        // member only if all rows are equally wide, and rows[1][0] shows the doubled quote read
        // back as one.
        p.start(python, {QStringLiteral("-c"),
                         QStringLiteral("import csv,sys\n"
                                        "rows=list(csv.reader(open(sys.argv[1],encoding='gbk',newline='')))\n"
                                        "print(len(rows), set(len(r) for r in rows), rows[1][0])\n"),
                         file + QStringLiteral(".csv")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("5 {18} 他说\"好\",然后"));
    }

    // The schedule's format differs from the task's: breaks in the note stay, the reminder switch
    // is quoted, and progress is the stored number, so 40 stays "40" and does not become 0.40.
    void scheduleFile()
    {
        startProgram(QStringLiteral("schedule"));
        QVERIFY(Db().exec(QStringLiteral("insert into rctable (rctitle,startdate,enddate,isalarm,alarmdate,rwjindw,qvtext4,isqtsj) "
                                         "values (?,?,?,?,?,?,?,?)"),
                          {QStringLiteral("晨会"), QStringLiteral("2026-03-05 00:00:00"), QStringLiteral("2026-03-05 01:30:00"), 1,
                           QStringLiteral("2026-03-04 23:50:00"), 40, QStringLiteral("甲\r\n乙"), 0}));
        // This name already has its extension, and the message must show it unchanged, without a
        // second ".csv".
        const QString file = outFolder() + QStringLiteral("schedule.csv");
        answerSave(file);
        QVERIFY(runCsv(QStringLiteral("导出"), QStringLiteral("日程")));
        QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("导出完成！\n共导出 1 条记录到文件：") + file});
        const QList<CsvReader::Record> r = CsvReader::numberedRecords(Gbk::decode(readAll(file)));
        QCOMPARE(r.size(), 2);
        // Only the 14 captions are compared; the comma after the last one gives the reader a
        // fifteenth, empty field.
        QCOMPARE(r[0].fields.mid(0, 14), (QStringList{"主题", "开始日期", "开始时间", "结束日期", "结束时间", "提醒开关", "提醒日期",
                                                       "提醒时间", "进度", "轻重缓急", "行动备注", "总结", "全天事件", "类型"}));
        // Fifteen fields again, the last from the closing comma. The empty ones before it are
        // priority, summary and type, which the insert left out.
        QCOMPARE(r[1].fields, (QStringList{"晨会", "2026-03-05", "00:00:00", "2026-03-05", "01:30:00", "-1", "2026-03-04",
                                           "23:50:00", "40", "", "甲\r\n乙", "", "0", "", ""}));
        // The reader strips quotes, so only the raw text can show that the dates and the -1 are
        // quoted.
        QVERIFY(Gbk::decode(readAll(file)).contains(QStringLiteral("\"晨会\",\"2026-03-05\",\"00:00:00\",")));
        QVERIFY(Gbk::decode(readAll(file)).contains(QStringLiteral(",\"-1\",\"2026-03-04\",")));
    }

    void contactFile()
    {
        // A caption the user gave a custom field.
        {
            // The caption has to be on disk before Settings().load() reads it below, hence the
            // block that saves the file first.
            IniFile ini(ConfigIniPath());
            ini.writeString(QStringLiteral("USERLABLE"), QStringLiteral("mylab1"), QStringLiteral("爱好"));
            QVERIFY(ini.save());
        }
        startProgram(QStringLiteral("contacts"));
        Settings().load();
        // A group (nodetype 1), which the export must neither write nor count. The kzfield2 value
        // '2' goes with plain columns here, and '1' with the enciphered row below; both kinds of
        // contact must come out readable.
        QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2,ufz,field1) "
                                         "values ('分组一',1,0,1,0,'2',NULL,NULL)")));
        QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2,ufz,field1,glrq) "
                                         "values (?,2,1,2,0,'2',?,?,?)"),
                          {QStringLiteral("张三"), QStringLiteral("一\r\n二\r\n三"), QStringLiteral("围棋"),
                           QStringLiteral("1990-05-06 00:00:00")}));
        // An older row keeps its listed columns enciphered.
        QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2,umtel) "
                                         "values (?,2,0,1,0,'1',?)"),
                          {CryptContactField(QStringLiteral("李四"), QStringLiteral("uname"), QString(), false),
                           CryptContactField(QStringLiteral("13800001111"), QStringLiteral("umtel"), QString(), false)}));
        const QString file = outFolder() + QStringLiteral("contacts.csv");
        answerSave(file);
        QVERIFY(runCsv(QStringLiteral("导出"), QStringLiteral("人脉")));
        QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("导出完成！\n共导出 2 条记录到文件：") + file});
        const QList<CsvReader::Record> r = CsvReader::numberedRecords(Gbk::decode(readAll(file)));
        // Pairs of database column and caption. Their order is the order of the columns in the
        // file, which valueOf() relies on.
        const auto& fields = Settings().userFieldCaptions;
        QCOMPARE(fields.size(), 105);
        QCOMPARE(r.size(), 3); // the group is no contact
        // 105 captions and the empty field after the last comma.
        QCOMPARE(r[0].fields.size(), 106);
        QCOMPARE(r[0].fields.first(), QStringLiteral("姓"));
        QVERIFY(r[0].fields.contains(QStringLiteral("爱好")));
        // The user's caption must take the place of the default one and not stand beside it.
        QVERIFY(!r[0].fields.contains(QStringLiteral("自定义1")));
        auto valueOf = [&](int row, const QString& column) {
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].first == column) return r[row].fields.value(i);
            return QStringLiteral("<none>");
        };
        QCOMPARE(valueOf(1, "uname"), QStringLiteral("张三"));
        // Contacts keep the breaks of a note, unlike tasks, and the date below keeps its time
        // part.
        QCOMPARE(valueOf(1, "ufz"), QStringLiteral("一\r\n二\r\n三"));
        QCOMPARE(valueOf(1, "field1"), QStringLiteral("围棋"));
        QCOMPARE(valueOf(1, "glrq"), QStringLiteral("1990-05-06 00:00:00"));
        QCOMPARE(valueOf(2, "uname"), QStringLiteral("李四"));
        QCOMPARE(valueOf(2, "umtel"), QStringLiteral("13800001111"));
    }

    void questionsAndFailures()
    {
        startProgram(QStringLiteral("answers"));
        const QString dir = outFolder();
        const QString file = dir + QStringLiteral("report.csv");
        const QByteArray before("earlier file\r\n");
        QVERIFY(writeFile(file, before));

        // The name typed without its extension: the question concerns report.csv.
        answerSave(dir + QStringLiteral("report"));
        // Queued for one question only. The next export finds no answer waiting and still goes
        // ahead, so a question without a queued answer counts as agreed.
        boxes_->queue(QMessageBox::No);
        QVERIFY(runCsv(QStringLiteral("导出"), QStringLiteral("任务")));
        QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("文件已经存在，确认覆盖吗？")});
        QCOMPARE(readAll(file), before);

        // An empty table: the caption line only.
        boxes_->clear();
        QVERIFY(runCsv(QStringLiteral("导出"), QStringLiteral("日程")));
        QCOMPARE(boxes_->texts(), (QStringList{QStringLiteral("文件已经存在，确认覆盖吗？"),
                                               QStringLiteral("导出完成！\n共导出 0 条记录到文件：") + file}));
        QCOMPARE(fileLines(readAll(file)).size(), 1);
        QVERIFY(fileLines(readAll(file)).first().startsWith(QStringLiteral("\"主题\",\"开始日期\",\"开始时间\",")));

        // The rows cannot be read: nothing written, the earlier file whole.
        QVERIFY(writeFile(file, before));
        // Renaming the table makes the query itself fail. That must be told apart from an empty
        // table, which above still replaced the file with a caption line.
        QVERIFY(Db().exec(QStringLiteral("alter table mytask rename to mytask_gone")));
        boxes_->clear();
        QVERIFY(runCsv(QStringLiteral("导出"), QStringLiteral("任务")));
        // Only the last box is compared, so it is left open whether the question about overwriting
        // came before it.
        QCOMPARE(boxes_->last(), QStringLiteral("没有任何数据可被导出！"));
        QCOMPARE(readAll(file), before);
        QVERIFY(Db().exec(QStringLiteral("alter table mytask_gone rename to mytask")));

        // The file cannot be written: "导出失败!", nothing reported done.
        answerSave(dir + QStringLiteral("no-such-folder/x/report.csv"));
        // A plain file takes the folder's name, so the path can't be made to exist even by
        // creating folders. It may come after answerSave(), which only stores the name.
        QVERIFY(writeFile(dir + QStringLiteral("no-such-folder"), "a file, not a folder"));
        boxes_->clear();
        QVERIFY(runCsv(QStringLiteral("导出"), QStringLiteral("人脉")));
        // One box in all: the target does not exist, so there is no question about overwriting,
        // and no message of success may follow the failure.
        QCOMPARE(boxes_->count(), 1);
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败!")), qPrintable(boxes_->last()));

        // Cancelled dialog: no file, no message.
        answerSave(QString());
        boxes_->clear();
        // runCsv() is true here although nothing was exported, as it was for the failures above:
        // it does not tell whether a file was written, so the boxes have to.
        QVERIFY(runCsv(QStringLiteral("导出"), QStringLiteral("日程")));
        QCOMPARE(boxes_->count(), 0);
    }
};

QM_TEST_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
