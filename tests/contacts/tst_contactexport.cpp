// The contacts page's exports and imports in the running main window: the
// list, the selection and a group as CSV files, one contact as a vCard file,
// and the import items of the group tree.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/ProgressWatch.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ContactRows.h"
#include "ContactsPageProgram.h"

#include "contacts/ContactDetailPane.h"
#include "contacts/ContactExport.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactsPage.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/Gbk.h"
#include "platform/TempDir.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTreeView>

using namespace ContactRows;

namespace {

// Compares the whole caption and returns the first match. Hidden and disabled items are found too,
// so a case that cares about their state asks isVisible() or isEnabled() on the result. An unknown
// caption gives nullptr, and several callers trigger the result without a check, so the captions
// here must follow those of the menus.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// A missing or unreadable file gives the same empty array as an empty file; cases that must tell
// them apart ask QFileInfo or list the folder.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString outFolder()
{
    // A folder of this test function (and data row) alone.
    QString tag = QString::fromUtf8(QTest::currentTestFunction());
    // Row names hold spaces, commas and Chinese text, so their hash, a plain number, goes into the
    // folder name instead.
    if (QTest::currentDataTag()) tag += QLatin1Char('-') + QString::number(qHash(QByteArray(QTest::currentDataTag())));
    // The closing slash is part of the result: callers append a file name directly, and the vCard
    // export takes such a path as a folder.
    const QString dir = TempDir() + QStringLiteral("/out-") + tag + QLatin1Char('/');
    // mkpath also succeeds on a folder that is already there, so a second call within one case
    // gives the same folder with its files kept.
    QDir().mkpath(dir);
    return dir;
}

// A python3 that can import vobject; empty when there is none.
QString pythonWithVobject()
{
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        // The absolute path counts only if the file exists, while the bare name is looked up in
        // PATH; both ways a missing program ends as an empty string and is skipped.
        const QString exe = candidate.startsWith('/') ? (QFileInfo::exists(candidate) ? candidate : QString())
                                                      : QStandardPaths::findExecutable(candidate);
        if (exe.isEmpty()) continue;
        QProcess p;
        p.start(exe, {"-c", "import vobject"});
        // The import itself is the test: a python3 without vobject ends with a non-zero exit code,
        // and one that fails to start or takes over 20 seconds makes waitForFinished return false.
        // In these cases the next candidate is tried.
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return exe;
    }
    return {};
}

} // namespace

// A case starts the program, fills the account through the ContactRows helpers, clicks a tree node
// and triggers a menu item. File dialogs are replaced by functions that return a path, and message
// boxes are answered and recorded by boxes_, so an export runs to its end inside trigger() and its
// file and texts can be checked on the next line.
class TestContactExport : public QObject, protected ContactsPageProgram {
    Q_OBJECT
    // The tree popup as a right click opens it on that node (shown, then
    // closed again).
    QMenu* treePopupOn(qint64 keyid)
    {
        // The node is chosen by this click, not by the popup's position, which is the same point
        // whichever key is given.
        clickTree(keyid);
        page()->popupTreeMenu(page()->tree()->mapToGlobal(QPoint(5, 5)));
        // Hiding the menu leaves its actions usable, so callers can read their state and trigger
        // them. The menu belongs to the page and the same one comes back from a later call, so its
        // items show the state of the latest popup.
        page()->treePopup()->hide();
        return page()->treePopup();
    }
    QMenu* listPopup()
    {
        // Nothing is selected here; the popup works on the list and the selection as the case has
        // left them.
        page()->popupListMenu(page()->list()->mapToGlobal(QPoint(5, 5)));
        page()->listPopup()->hide();
        return page()->listPopup();
    }
    static QStringList csvLines(const QByteArray& bytes)
    {
        // Splits at each CR LF, also at one inside a quoted field, so the number of lines equals
        // the records plus the header only where no field holds a line break.
        QStringList lines = Gbk::decode(bytes).split(QStringLiteral("\r\n"));
        // The closing CR LF leaves an empty last piece: "a\r\nb\r\n" splits into "a", "b" and "".
        // Without this step the counts would be one too high. An empty file ends as an empty list.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    // The end of an export: the file and its records.
    static QString exportDone(const QString& file, int records)
    {
        // The number goes in before the path. The other way round, a "%1" within the path would be
        // taken for a place to fill.
        return QStringLiteral("导出完成！\n共导出 %1 条记录到文件：%2").arg(records).arg(file);
    }

private Q_SLOTS:
    void init()
    {
        // The home is reset before the modules are installed and before a case opens its account,
        // so nothing a former case stored is read.
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        // The replaced dialogs are lambdas that hold references to locals of the test function,
        // which are gone by now; they must not stay set for the next case.
        ContactFileDialogs::reset();
        // The importers are set for the whole process as well, and one of the cases sets a lambda
        // that refers to its own locals. init() installs the modules anew for the next case.
        Contacts::SetContactCsvImporter({});
        Contacts::SetContactVCardImporter({});
        Contacts::SetOutlookContactImporter({});
        // The window goes first, while the account and the services its pages work with still
        // exist. boxes_ goes last, so a message box shown during the teardown still meets its
        // answerer.
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        // Objects handed to deleteLater() would otherwise wait for an event loop and could outlive
        // this case; they are deleted here, before the next init().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- CSV of the list and of the selection

    void listAndSelectionCsv()
    {
        QVERIFY(startProgram("export"));
        const qint64 g = addGroup("朋友");
        // The sub-group takes a row of the list but is no record of the export: 3 rows are listed
        // below, and the message names 2 records.
        addGroup("同学", g, 2, 0);
        const qint64 a = addContact("甲", g, {{"umtel", "139"}, {"uemail", "他说\"好\",行"}, {"kzfield1", "J"}});
        addContact("乙", g, {{"uwtlp", "010\r\n020"}, {"kzfield1", "Y"}});
        clickTree(g);
        QCOMPARE(page()->listModel()->rowCount(), 3);

        // "a" becomes "a.csv"; the question is about that file.
        const QString base = outFolder() + QStringLiteral("a");
        // An older a.csv with 3 known bytes makes the question appear, and shows after the answer
        // No that the file was left alone.
        QFile old(base + QStringLiteral(".csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QString title;
        QString filter;
        ContactFileDialogs::saveExport = [&](QWidget*, const QString& t, const QString& f) {
            title = t;
            filter = f;
            return base;
        };
        // Queued before the trigger, because the question is asked and answered while trigger() is
        // still running.
        boxes_->queue(QMessageBox::No);
        QVERIFY(menuAction(listPopup(), QStringLiteral("导出当前窗口人脉")));
        menuAction(listPopup(), QStringLiteral("导出当前窗口人脉"))->trigger();
        QCOMPARE(title, QStringLiteral("导出..."));
        QCOMPARE(filter, QStringLiteral("文件(*.csv)"));
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在，确认覆盖吗？"));
        QCOMPARE(readAll(base + QStringLiteral(".csv")), QByteArray("old"));

        // Clears the texts of the first run. No answer is queued this time, and the answerer's own
        // reply lets the export go on over the old file.
        boxes_->clear();
        menuAction(listPopup(), QStringLiteral("导出当前窗口人脉"))->trigger();
        // The end names the file and its records.
        QCOMPARE(boxes_->texts(), QStringList({"文件已经存在，确认覆盖吗？", exportDone(base + QStringLiteral(".csv"), 2)}));
        const QByteArray bytes = readAll(base + QStringLiteral(".csv"));
        // Code page 936, each field quoted and followed by a comma, CR LF;
        // a quote and a comma stay inside one field, a line break inside
        // its quotes.
        QCOMPARE(bytes, Gbk::encode(QStringLiteral("\"姓名\",\"移动电话\",\"办公电话\",\"重要级别\",\"电子邮件\",\r\n"
                                                   "\"甲\",\"139\",\"\",\"★\",\"他说\"\"好\"\",行\",\r\n"
                                                   "\"乙\",\"\",\"010\r\n020\",\"★\",\"\",\r\n")));

        // The selection: only the selected contacts.
        page()->list()->selectionModel()->select(page()->listModel()->index(page()->listModel()->rowOf(a), 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        boxes_->clear();
        // The suffix is recognised in capitals too: "sel.CSV" is used as it stands and no second
        // ".csv" is added.
        ContactFileDialogs::saveExport = [&](QWidget*, const QString&, const QString&) {
            return outFolder() + QStringLiteral("sel.CSV");
        };
        menuAction(listPopup(), QStringLiteral("导出当前选择人脉"))->trigger();
        QCOMPARE(boxes_->texts(), QStringList({exportDone(outFolder() + QStringLiteral("sel.CSV"), 1)}));
        const QStringList lines = csvLines(readAll(outFolder() + QStringLiteral("sel.CSV")));
        // The header and the one selected contact; 乙, which is listed but not selected, is left
        // out.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].startsWith(QStringLiteral("\"甲\",")));

        // Cancelled: nothing written, nothing said.
        boxes_->clear();
        // An empty path is how the dialog reports that it was cancelled.
        ContactFileDialogs::saveExport = [](QWidget*, const QString&, const QString&) { return QString(); };
        menuAction(listPopup(), QStringLiteral("导出当前窗口人脉"))->trigger();
        QCOMPARE(boxes_->count(), 0);
    }

    void csvShowsProgressAndCancels_data()
    {
        QTest::addColumn<bool>("group");
        // The row name is the caption of the menu item under test, and the flag tells whether it
        // is found in the tree's popup or in the list's.
        QTest::newRow("导出当前窗口人脉") << false;
        QTest::newRow("导出此组人脉") << true;
    }
    // A long list or group is written under a window-modal progress with
    // 取消; 取消 leaves no file and says nothing.
    void csvShowsProgressAndCancels()
    {
        QFETCH(bool, group);
        QVERIFY(startProgram("export"));
        const qint64 g = addGroup("客户");
        {
            // One transaction around the 300 inserts saves a commit for each. It is committed and
            // its scope left before the tree is clicked, so the page reads finished rows.
            Transaction t(Db());
            // The number is padded to three digits, 客户000 to 客户299, which keeps the names distinct
            // and of equal length.
            for (int i = 0; i < 300; ++i) addContact(QStringLiteral("客户%1").arg(i, 3, 10, QLatin1Char('0')), g);
            QVERIFY(t.commit());
        }
        clickTree(g);
        QCOMPARE(page()->listModel()->rowCount(), 300);
        const QString file = outFolder() + QStringLiteral("list.csv");
        ContactFileDialogs::saveExport = [&](QWidget*, const QString&, const QString&) { return file; };
        // Opens the popup anew for each run, so the full run and the cancelled one take the same
        // path through the menu.
        const auto exportIt = [&] {
            if (group) menuAction(treePopupOn(g), QStringLiteral("导出此组人脉"))->trigger();
            else menuAction(listPopup(), QStringLiteral("导出当前窗口人脉"))->trigger();
        };
        // Must exist before the export starts: trigger() returns only when the export is over, and
        // by then the progress dialog can no longer be observed.
        ProgressWatch watch;
        exportIt();
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(boxes_->texts(), QStringList({exportDone(file, 300)}));
        // 300 records and the header line.
        QCOMPARE(csvLines(readAll(file)).size(), 301);

        // Without the old file the second run asks no question about replacing it, and a file
        // found at the end could only come from the cancelled run.
        QVERIFY(QFile::remove(file));
        boxes_->clear();
        // Watches afresh, and with true the run is cancelled at its progress dialog; the checks
        // below expect no message and no file.
        watch.restart(true);
        exportIt();
        QVERIFY(watch.sawDialog);
        QCOMPARE(boxes_->count(), 0);
        // Lists the whole folder rather than asking for list.csv, so a partly written file under
        // another name would show up as well.
        QVERIFY(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    }

    void failedWriteLeavesNoFile()
    {
        QVERIFY(startProgram("export"));
        const qint64 g = addGroup("朋友");
        addContact("甲", g);
        clickTree(g);
        // outFolder() makes its own folder but not missing/folder below it, so the file cannot be
        // created there.
        const QString target = outFolder() + QStringLiteral("missing/folder/x.csv");
        ContactFileDialogs::saveExport = [&](QWidget*, const QString&, const QString&) { return target; };
        menuAction(listPopup(), QStringLiteral("导出当前窗口人脉"))->trigger();
        QCOMPARE(boxes_->texts(), QStringList({"导出失败!"}));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    }

    // ---- CSV of a group (end to end: 人脉, a group, 导出此组人脉)

    void groupCsv()
    {
        QVERIFY(startProgram("export"));
        const qint64 g = addGroup("朋友");
        const qint64 sub = addGroup("同学", g, 2, 0);
        // The note holds a line break and the phone field a quote and a comma, the characters that
        // need care in CSV; kzfield1 puts 甲 (J) before 乙 (Y).
        addContact("甲", g, {{"ufz", "第一行\r\n第二行"}, {"umtel", "a\"b,c"}, {"kzfield1", "J"}});
        addLegacyContact("乙", g, {{"umtel", "13800002222"}, {"kzfield1", "Y"}});
        // A member of the sub-group, which the group's export leaves out: the file has 3 lines,
        // the header, 甲 and 乙.
        addContact("丙", sub);

        const QString file = outFolder() + QStringLiteral("group.csv");
        ContactFileDialogs::saveExport = [&](QWidget*, const QString&, const QString&) { return file; };
        QMenu* menu = treePopupOn(g);
        QAction* exportGroup = menuAction(menu, QStringLiteral("导出此组人脉"));
        QVERIFY(exportGroup && exportGroup->isEnabled());
        // The two export items exclude each other: a group offers the CSV, a contact the vCard.
        QVERIFY(!menuAction(menu, QStringLiteral("导出名片"))->isEnabled());
        exportGroup->trigger();
        const QStringList lines = csvLines(readAll(file));
        // Lines less the header give the records. This holds here because the group export removes
        // line breaks from its fields, while the list export keeps them inside the quotes.
        QCOMPARE(boxes_->texts(), QStringList({exportDone(file, int(lines.size()) - 1)}));
        // The columns are the captions from the settings in their stored order. The expected
        // header is built from the same list, so it follows a change of the captions.
        const auto& fields = Settings().userFieldCaptions;
        QCOMPARE(lines.size(), 3);
        QString header;
        for (const auto& f : fields) header += QLatin1Char('"') + f.second + QStringLiteral("\",");
        QCOMPARE(lines[0], header);
        // The group's own contacts by pinyin key: 甲 then 乙 (deciphered);
        // the note's line break removed, a quote doubled.
        QVERIFY(lines[1].contains(QStringLiteral("\"甲\",")));
        QVERIFY(lines[1].contains(QStringLiteral("\"第一行第二行\",")));
        QVERIFY(lines[1].contains(QStringLiteral("\"a\"\"b,c\",")));
        QVERIFY(lines[2].contains(QStringLiteral("\"乙\",")));
        QVERIFY(lines[2].contains(QStringLiteral("\"13800002222\",")));

        // A group whose contacts all sit in a sub-group: the header only.
        const qint64 outer = addGroup("外层");
        // outer itself has no contact. The file of the first export is still there, so the header
        // standing alone also shows that the old records were replaced.
        const qint64 inner = addGroup("内层", outer, 2, 0);
        addContact("丁", inner);
        boxes_->clear();
        treePopupOn(outer);
        menuAction(page()->treePopup(), QStringLiteral("导出此组人脉"))->trigger();
        QCOMPARE(csvLines(readAll(file)), QStringList({header}));
    }

    // ---- vCard

    void vCardLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("fields");
        // Entries of "present" must equal a whole line of the card, while those of "absent" are
        // beginnings that no line may have.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // A male contact is written as 2 and a female one as 1. The ASCII name is not split, so
        // both parts of N stay empty.
        QTest::newRow("ascii name") << "Tom" << QVariantMap{{"uxb", "男"}} << QStringList{"N:;", "X-WAB-GENDER:2"}
                                    << QStringList{"BDAY:"};
        // The first character becomes the family name and the rest the given name, so 王小明 gives
        // "N:王;小明"; the birthday loses its hyphens.
        QTest::newRow("chinese name, female, birthday")
            << "王小明" << QVariantMap{{"uxb", "女"}, {"glrq", "1980-12-25"}}
            << QStringList{"FN:王小明", "N:王;小明", "X-WAB-GENDER:1", "BDAY:19801225"} << QStringList{"X-WAB-GENDER:2"};
        // Month and day are padded to two digits, 1980-5-6 becoming 19800506. A name of one
        // character leaves the given name empty.
        QTest::newRow("short birthday text still a date")
            << "李" << QVariantMap{{"glrq", "1980-5-6"}} << QStringList{"N:李;", "BDAY:19800506"} << QStringList{};
        // A lunar birthday goes out as the sync writes it.
        QTest::newRow("lunar birthday")
            << "孙" << QVariantMap{{"udtfmt", "阴历"}, {"uhsr", "1940-08-15"}, {"srmd", "08-15"}}
            << QStringList{"X-ALTBDAY;CALSCALE=chinese:19400815"} << QStringList{"BDAY"};
        // A value that is neither 男 nor 女 writes no gender line at all, rather than a third
        // number.
        QTest::newRow("neither sex") << "赵" << QVariantMap{{"uxb", "未知"}} << QStringList{}
                                     << QStringList{"X-WAB-GENDER"};
        // A note of several lines is written quoted-printable (its code page
        // 936 bytes), so the card keeps one property per line.
        QTest::newRow("note of several lines")
            << "钱" << QVariantMap{{"ufz", "一\r\n二\n三"}, {"uemail", "q@x.cn"}}
            << QStringList{"NOTE;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:=D2=BB=0D=0A=B6=FE=0A=C8=FD",
                           "EMAIL;PREF;INTERNET:q@x.cn"}
            << QStringList{"NOTE:"};
    }
    void vCardLines()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, fields);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QVERIFY(startProgram("export"));
        Fields f;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) f.insert(it.key(), it.value());
        // Group 0 puts the contact directly under the root; the export goes by the contact's key
        // and needs no group.
        const qint64 k = addContact(name, 0, f);
        const QString folder = outFolder();
        QVERIFY(page()->exportContactVCard(folder, QString::number(k)));
        QByteArray bytes = readAll(folder + name + QStringLiteral(".vcf"));
        QVERIFY(bytes.endsWith("END:VCARD\r\n"));
        // replace() changes bytes itself: with the CR LF pairs taken out, a line feed still left
        // would be a bare one. The file is read again below because bytes no longer holds the
        // card.
        QVERIFY(!bytes.replace("\r\n", "").contains('\n'));
        const QStringList lines = csvLines(readAll(folder + name + QStringLiteral(".vcf")));
        QCOMPARE(lines.first(), QStringLiteral("BEGIN:VCARD"));
        QCOMPARE(lines[1], QStringLiteral("VERSION:2.1"));
        // The revision is a fixed text, the same whenever the card is written.
        QVERIFY(lines.contains(QStringLiteral("REV:20051213T004258Z")));
        for (const QString& p : present) QVERIFY2(lines.contains(p), qPrintable(p));
        // Compares beginnings, so "BDAY" rules out a plain birthday line but not X-ALTBDAY, which
        // begins differently.
        for (const QString& a : absent)
            for (const QString& l : lines) QVERIFY2(!l.startsWith(a), qPrintable(l));
    }

    void vCardFileNames()
    {
        QVERIFY(startProgram("export"));
        // Used as it stands, "a/b" would name a file in a subfolder a. The slash becomes an
        // underscore, giving a_b.vcf.
        const qint64 k = addContact("a/b");
        // A name made of dots alone is replaced as well and ends as _.vcf.
        const qint64 dots = addContact("..");
        const qint64 plain = addContact("张三", 0, {{"umtel", "139"}});
        const QString folder = outFolder() + QStringLiteral("cards/");
        QVERIFY(QDir().mkpath(folder));
        // A path without ".vcf": the path followed by the name, which stays
        // one file name inside the folder.
        QVERIFY(page()->exportContactVCard(folder, QString::number(k)));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("a_b.vcf")));
        QVERIFY(page()->exportContactVCard(folder, QString::number(dots)));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("_.vcf")));
        // The path need not end in a slash: what follows the last one is put before the name, so
        // "pre-" and 张三 give pre-张三.vcf.
        QVERIFY(page()->exportContactVCard(folder + QStringLiteral("pre-"), QString::number(plain)));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("pre-张三.vcf")));
        // Three exports, three files, and none in the folder above, where a name that was not
        // cleaned could have landed.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
        QVERIFY(QDir(outFolder()).entryList(QDir::Files).isEmpty());
        // A name ending in ".vcf" is the file itself.
        QVERIFY(page()->exportContactVCard(folder + QStringLiteral("one.VCF"), QString::number(plain)));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("one.VCF")));
        // Code page 936.
        QVERIFY(readAll(folder + QStringLiteral("one.VCF")).contains(Gbk::encode(QStringLiteral("FN:张三"))));
        // An empty path and a key without a contact both return false.
        QVERIFY(!page()->exportContactVCard(QString(), QString::number(plain)));
        QVERIFY(!page()->exportContactVCard(folder, QStringLiteral("999999")));

        // Reads the card with a parser that shares no code with the export. The skip comes last,
        // so the checks above have run even where vobject is not installed.
        const QString python = pythonWithVobject();
        if (python.isEmpty()) QSKIP("python3-vobject is not installed");
        QProcess p;
        // card.tel is the first telephone entry of the card. It is empty here although the contact
        // has the mobile number 139, so the expected output ends right after the bar.
        p.start(python, {"-c",
                         "import sys, vobject\n"
                         "card = vobject.readOne(open(sys.argv[1], encoding='gbk').read())\n"
                         "sys.stdout.buffer.write((card.fn.value + '|' + card.tel.value).encode('utf-8'))\n",
                         folder + QStringLiteral("one.VCF")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("张三|"));
    }

    void vCardFromTreeAndGrid()
    {
        QVERIFY(startProgram("export"));
        const qint64 g = addGroup("朋友");
        const qint64 k = addContact("张三", g, {{"umtel", "139"}});
        const QString folder = outFolder();
        int asked = 0;
        // Counts how often a path was asked for, and returns the folder, to which the export adds
        // the contact's name.
        ContactFileDialogs::saveExport = [&](QWidget*, const QString&, const QString&) {
            ++asked;
            return folder;
        };
        QMenu* menu = treePopupOn(k);
        QAction* card = menuAction(menu, QStringLiteral("导出名片"));
        QVERIFY(card && card->isEnabled());
        QVERIFY(!menuAction(menu, QStringLiteral("导出此组人脉"))->isEnabled());
        card->trigger();
        QCOMPARE(asked, 1);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("张三.vcf")));

        // 导出此人脉 of the grid: the same file, asked about before it is
        // replaced.
        QCOMPARE(page()->detailPane()->currentContactId(), QString::number(k));
        boxes_->queue(QMessageBox::No);
        // Cutting the card to 3 bytes marks the old file: the size stays 3 after No and exceeds
        // 100 once the card has been written anew.
        QFile::resize(folder + QStringLiteral("张三.vcf"), 3);
        menuAction(page()->detailPane()->gridPopup(), QStringLiteral("导出此人脉"))->trigger();
        // The path is asked for first and the question about replacing follows, so a refused
        // export counts here too.
        QCOMPARE(asked, 2);
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在，确认覆盖吗？"));
        QCOMPARE(QFileInfo(folder + QStringLiteral("张三.vcf")).size(), 3);
        menuAction(page()->detailPane()->gridPopup(), QStringLiteral("导出此人脉"))->trigger();
        QVERIFY(QFileInfo(folder + QStringLiteral("张三.vcf")).size() > 100);
    }

    // ---- 导入人脉到此组

    void importItemsWaitForTheirImporters()
    {
        QVERIFY(startProgram("export"));
        // The installed importers are taken away: each item waits for its own.
        Contacts::SetContactCsvImporter({});
        Contacts::SetContactVCardImporter({});
        Contacts::SetOutlookContactImporter({});
        const qint64 g = addGroup("朋友");
        const qint64 k = addContact("张三", g);
        const qint64 top = addContact("李四");
        QMenu* menu = treePopupOn(g);
        QMenu* imports = page()->importMenu();
        // With no importer set the whole import submenu is hidden, not just its items.
        QVERIFY(!imports->menuAction()->isVisible());

        QList<qint64> targets;
        Contacts::SetContactCsvImporter([&](QWidget*, qint64 group) {
            targets << group;
            // The importer's new contact shows after the import.
            addContact("新来的", group);
        });
        // The popup is opened again after the importer is set, since the checks that follow read
        // the items as this popup leaves them.
        menu = treePopupOn(g);
        QVERIFY(imports->menuAction()->isVisible());
        QVERIFY(menuAction(imports, QStringLiteral("CSV"))->isVisible());
        QVERIFY(!menuAction(imports, QStringLiteral("vCard(名片)"))->isVisible());
        QVERIFY(!menuAction(imports, QStringLiteral("OutLook联系人"))->isVisible());
        menuAction(imports, QStringLiteral("CSV"))->trigger();
        // On a contact the import goes to the group that holds it; on a contact directly under the
        // root it goes to 0. The expected targets are therefore g, g and 0.
        treePopupOn(k);
        menuAction(imports, QStringLiteral("CSV"))->trigger();
        treePopupOn(top);
        menuAction(imports, QStringLiteral("CSV"))->trigger();
        QCOMPARE(targets, (QList<qint64>{g, g, 0}));
        // The tree was read again after each import.
        int fresh = 0;
        // Only g is searched: the third import put its contact under the root, so 2 of the 3 new
        // contacts are found here.
        for (qint64 key : {g}) {
            const ContactTreeNode* n = page()->treeModel()->findNode(key);
            QVERIFY(n);
            for (const auto& c : n->children) fresh += c->text == QStringLiteral("新来的") ? 1 : 0;
        }
        QCOMPARE(fresh, 2);
        Q_UNUSED(menu);
    }

    // ---- printing from the main window

    void ctrlPPreviewsTheList()
    {
        QVERIFY(startProgram("export"));
        const qint64 g = addGroup("朋友");
        addContact("张三", g);
        clickTree(g);
        QTest::keyClick(main_.get(), Qt::Key_P, Qt::ControlModifier);
        // The preview is waited for rather than expected at once, and it is found as a child of
        // the main window.
        QTRY_VERIFY(main_->findChild<QPrintPreviewDialog*>());
        // Closes the preview so that it does not stay open into the teardown.
        main_->findChild<QPrintPreviewDialog*>()->reject();
    }
};

QM_TEST_MAIN(TestContactExport)
#include "tst_contactexport.moc"
