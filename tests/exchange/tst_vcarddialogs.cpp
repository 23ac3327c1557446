// 文件 › 导出 › 人脉 › vCard(名片) and 文件 › 导入 › 人脉 › vCard(名片) in the
// running main window, and 导出 › 日程 › ICalendar: the export dialog's pages
// and choices, the files it writes, and the import dialog putting the
// contacts of a file's cards on the contacts page (from the contacts page,
// into its group), their birthdays kept by the contact editor.
#include "exchange/ExportMenu.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"
#include "contacts/ContactRows.h"
#include "contacts/ContactsPageProgram.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactEditor.h"
#include "core/DataModule.h"
#include "exchange/VcardExportWizard.h"
#include "exchange/VcardImportDialog.h"
#include "exchange/VcardCodec.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QDateEdit>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeView>

using namespace ContactRows;

namespace {

QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    return names;
}

QVariant contactValue(const QString& column, const QString& name)
{
    // column is one of the test's own fixed names.
    return Db().scalar(QStringLiteral("select ") + column + QStringLiteral(" from userinfo where uname=? and nodetype=2"),
                       {name});
}

// A 3.0 card as python3-vobject writes it (UTF-8, folded, escaped).
QByteArray vobjectCard()
{
    const char* script =
        "import sys, vobject\n"
        "c = vobject.vCard()\n"
        "c.add('n').value = vobject.vcard.Name(family='张', given='伟')\n"
        "c.add('fn').value = '张伟'\n"
        "c.add('bday').value = '1985-01-20'\n"
        "t = c.add('tel'); t.value = '13900001111'; t.type_param = 'CELL'\n"
        "e = c.add('email'); e.value = 'zhang@example.cn'; e.type_param = 'INTERNET'\n"
        "c.add('org').value = ['墨舟公司']\n"
        "c.add('note').value = '第一行\\n第二行, 逗号; 分号'\n"
        "sys.stdout.buffer.write(c.serialize().encode('utf-8'))\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput();
}

QList<ContactEditor*> shownEditors()
{
    QList<ContactEditor*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<ContactEditor*>(w); e && e->isVisible()) out << e;
    return out;
}

} // namespace

class TestVcardDialogs : public QObject, protected ContactsPageProgram {
    Q_OBJECT

    QTemporaryDir home_;

    // The folder tree of the dialog shows the home folder; a click on one of
    // its folders makes it the target.
    static void chooseFolder(VcardExportWizard* d, const QString& folder)
    {
        const QModelIndex i = d->folders->index(folder);
        d->folderTree->scrollTo(i);
        d->folderTree->setCurrentIndex(i);
    }
    // A command of 文件 › 导入 or 导出, triggered where the user finds it; act
    // drives the dialog it opens.
    void runMenu(const QString& name, const std::function<void(QDialog*)>& act)
    {
        runFileMenuCommand(main_.get(), name, act);
    }

    // The contacts page's 导入人脉到此组 › vCard(名片), as its tree's pop-up
    // menu offers it for the selected node.
    QAction* pageImportItem()
    {
        page()->popupTreeMenu(page()->tree()->mapToGlobal(QPoint(5, 5)));
        page()->treePopup()->hide();
        for (QAction* a : page()->importMenu()->actions())
            if (a->text() == QStringLiteral("vCard(名片)")) return a;
        return nullptr;
    }

    // The contact of that name, opened in the editor from the contacts
    // page's list (the group shown), shows its birthday; saved unchanged and
    // opened again it still does, and its stored birthday (udtfmt, glrq,
    // srmd, and for a lunar one uhsr) is what it was.
    void birthdaySurvivesAnUnchangedSave(const QString& name, const QStringList& stored, const QString& shown)
    {
        auto storedNow = [&] {
            QStringList out;
            for (const char* c : {"udtfmt", "glrq", "srmd", "uhsr"}) out << contactValue(c, name).toString();
            return out.mid(0, stored.size());
        };
        QCOMPARE(storedNow(), stored);
        for (int pass = 0; pass < 2; ++pass) {
            QModelIndex row;
            for (int i = 0; i < page()->listModel()->rowCount(); ++i)
                if (page()->listModel()->index(i, 0).data().toString() == name) row = page()->listModel()->index(i, 0);
            QVERIFY2(row.isValid(), qPrintable(name));
            const QRect r = page()->list()->visualRect(row);
            QTest::mouseClick(page()->list()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(page()->list()->viewport(), Qt::LeftButton, {}, r.center());
            QTRY_COMPARE(shownEditors().size(), 1);
            ContactEditor* e = shownEditors().first();
            QCOMPARE(e->birthdayText->text(), shown);
            if (pass == 0) QVERIFY(TestWidgets::triggerAction(e, "保存"));
            e->close();
            QTRY_VERIFY(shownEditors().isEmpty());
        }
        QCOMPARE(storedNow(), stored);
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        qputenv("HOME", home_.path().toLocal8Bit());
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        VcardImportDialog::resetPicker();
        VcardExportWizard::resetPicker();
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // All contacts into a folder chosen in the tree: one code page 936 card
    // each, same names kept apart, a name with "/" one file in the folder.
    void exportsEveryContact()
    {
        QVERIFY(startProgram("cards"));
        const qint64 g = addGroup("朋友");
        addContact("王小明", 0, {{"uxb", "男"}, {"glrq", "1980-12-25"}});
        addContact("王小明", g, {{"uxb", "女"}});
        addContact("a/b", g);
        addLegacyContact("李四", 0, {{"umtel", "139"}});
        const QString out = home_.path() + QStringLiteral("/cards");
        QVERIFY(QDir().mkpath(out));

        runMenu(QStringLiteral("exportContactsVCard"), [&](QDialog* w) {
            auto* d = qobject_cast<VcardExportWizard*>(w);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("导出..."));
            QVERIFY(!d->backButton->isEnabled());
            QVERIFY(d->folderTree->isVisible());
            QVERIFY(d->fileButton->isVisible());
            // Nothing chosen: Next says what to choose and stays on page1.
            d->nextButton->click();
            QCOMPARE(boxes_->last(), QStringLiteral("请选择导出名片的文件夹：在路径框中输入，或者按“文件...”选择。"));
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page1));
            chooseFolder(d, out);
            QCOMPARE(d->fileEdit->text(), out);
            d->nextButton->click();
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page4));
            QVERIFY(d->allContacts->isChecked());
            d->nextButton->click();
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page3));
            QCOMPARE(d->nextButton->text(), QStringLiteral("导出"));
            d->nextButton->click();
            QCOMPARE(d->nextButton->text(), QStringLiteral("完成"));
            QCOMPARE(d->progressBar->value(), d->progressBar->maximum());
            d->nextButton->click();
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(filesIn(out), (QStringList{"a_b.vcf", "李四.vcf", "王小明(2).vcf", "王小明.vcf"}));
        QFile f(out + QStringLiteral("/李四.vcf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray legacy = f.readAll();
        QVERIFY(legacy.contains(Gbk::encode(QStringLiteral("FN:李四\r\n"))));
        QVERIFY(legacy.contains("TEL;CELL;VOICE:139\r\n"));
    }

    // 只导出选择用户: a group gives its own contacts, not those of its
    // sub-groups; without the contacts page there is nothing selected.
    void exportsSelection()
    {
        makeProgram("cards");
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        const qint64 g = addGroup("朋友");
        const qint64 sub = addGroup("同学", g, 2, 0);
        addContact("甲", g, {{"nodelevel", 2}});
        addContact("乙", sub, {{"nodelevel", 3}});
        addContact("丙");
        const QString out = home_.path() + QStringLiteral("/sel");
        QVERIFY(QDir().mkpath(out));
        auto exportSelected = [&](bool expectDone) {
            runMenu(QStringLiteral("exportContactsVCard"), [&](QDialog* w) {
                auto* d = qobject_cast<VcardExportWizard*>(w);
                chooseFolder(d, out);
                d->nextButton->click();
                d->selectedOnly->setChecked(true);
                d->nextButton->click();
                d->nextButton->click();
                QCOMPARE(d->nextButton->text(), expectDone ? QStringLiteral("完成") : QStringLiteral("导出"));
                QCOMPARE(d->currentPage(), int(VcardExportWizard::Page3));
                QVERIFY(!d->backButton->isEnabled());
                d->exitButton->click();
            });
        };
        // The contacts page was never opened.
        exportSelected(false);
        QCOMPARE(boxes_->last(), QStringLiteral("请在人脉窗口选择用户！"));
        QVERIFY(filesIn(out).isEmpty());

        QVERIFY(showPage());
        clickTree(g);
        exportSelected(true);
        QCOMPARE(filesIn(out), QStringList{"甲.vcf"});
    }

    // 导入 › 人脉 › vCard(名片): the card's contact at the top level of the
    // tree, its icon by sex; 不导入名称重复记录 skips a known name and says so.
    // 下一步 without a file, or with one that is gone, says so and stays;
    // 上一步 goes back from the options to the file.
    void importsCard()
    {
        QVERIFY(startProgram("cards"));
        VcardContact c;
        c.uname = QStringLiteral("赵六");
        c.uxb = QStringLiteral("女");
        c.glrq = QDate(1990, 1, 2);
        c.umtel = QStringLiteral("13800000000");
        c.ufz = QStringLiteral("两行\r\n备注");
        const QString file = home_.path() + QStringLiteral("/zhao.vcf");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(VcardCodec::write21(c));
        f.close();
        QString picked = file + QStringLiteral(".gone");
        VcardImportDialog::pickOpen = [&](QWidget*, const QString& title, const QString& filter) {
            return title == QStringLiteral("选择文件...") && filter == QStringLiteral("名片|*.vcf") ? picked
                                                                                                    : QString();
        };
        auto importOnce = [&](bool skipSame) {
            runMenu(QStringLiteral("importContactsVCard"), [&](QDialog* w) {
                auto* d = qobject_cast<VcardImportDialog*>(w);
                QVERIFY(d);
                QCOMPARE(d->windowTitle(), QStringLiteral("导入 vCard 名片"));
                QVERIFY(!d->backButton->isEnabled());
                boxes_->clear();
                d->nextButton->click(); // no file yet: stays, and says what to do
                QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("请选择要导入的名片文件：按“文件...”选择。")});
                QCOMPARE(d->pages->currentIndex(), int(VcardImportDialog::Page1));
                if (picked != file) {
                    // A file that is not there: said, and the page stays.
                    QTest::mouseClick(d->fileButton, Qt::LeftButton);
                    d->nextButton->click();
                    QCOMPARE(boxes_->last(), QStringLiteral("选择文件不存在！"));
                    QCOMPARE(d->pages->currentIndex(), int(VcardImportDialog::Page1));
                    picked = file;
                }
                QTest::mouseClick(d->fileButton, Qt::LeftButton);
                QCOMPARE(d->fileEdit->text(), file);
                d->nextButton->click();
                QCOMPARE(d->pages->currentIndex(), int(VcardImportDialog::Page3));
                // 上一步 goes back to the file, and on again.
                QVERIFY(d->backButton->isEnabled());
                d->backButton->click();
                QCOMPARE(d->pages->currentIndex(), int(VcardImportDialog::Page1));
                QVERIFY(!d->backButton->isEnabled());
                QCOMPARE(d->fileEdit->text(), file);
                d->nextButton->click();
                QCOMPARE(d->pages->currentIndex(), int(VcardImportDialog::Page3));
                QVERIFY(d->importAll->isChecked());
                if (skipSame) d->skipSameName->setChecked(true);
                d->nextButton->click();
                QVERIFY(!d->isVisible());
            });
        };
        importOnce(false);
        QCOMPARE(boxes_->last(), QStringLiteral("导入完成！共导入 1 条人脉记录"));
        QCOMPARE(Db().scalar("select count(*) from userinfo where uname=?", {c.uname}).toInt(), 1);
        QCOMPARE(contactValue("umtel", c.uname).toString(), c.umtel);
        QCOMPARE(contactValue("ufz", c.uname).toString(), c.ufz);
        QCOMPARE(contactValue("uxb", c.uname).toString(), c.uxb);
        QCOMPARE(contactValue("nodeparentkey", c.uname).toInt(), 0);
        QCOMPARE(contactValue("nodelevel", c.uname).toInt(), 1);
        QCOMPARE(contactValue("kzfield2", c.uname).toString(), QStringLiteral("2"));
        QCOMPARE(QDate::fromString(contactValue("glrq", c.uname).toString().left(10), Qt::ISODate), c.glrq);
        // On the contacts page under 分组, with the icon of a woman.
        QTRY_VERIFY(page()->treeModel()->indexOfKey(contactValue("keyid", c.uname).toLongLong()).isValid());
        const QModelIndex node = page()->treeModel()->indexOfKey(contactValue("keyid", c.uname).toLongLong());
        QCOMPARE(node.parent(), page()->treeModel()->indexOfKey(0));
        QCOMPARE(page()->treeModel()->nodeOf(node)->icon, int(ContactIconFemale));

        importOnce(true);
        QCOMPARE(boxes_->last(), QStringLiteral("导入完成！共导入 0 条人脉记录，跳过 1 条\n第 1 行：重复项目"));
        QCOMPARE(Db().scalar("select count(*) from userinfo where uname=?", {c.uname}).toInt(), 1);
        importOnce(false);
        QCOMPARE(Db().scalar("select count(*) from userinfo where uname=?", {c.uname}).toInt(), 2);
    }

    // One file of three cards from three makers (python3-vobject's 3.0, a
    // 2.1 card in code page 936 with only N, a 4.0 card by hand with a
    // lunar birthday and a tel: URI), imported from the contacts page's
    // 导入人脉到此组 into the selected group: three contacts in file order,
    // each its own values, and the result says how many. Each contact then
    // opens in the editor from the page's list, is saved unchanged and still
    // has its birthday.
    void importsEveryCardIntoTheGroup()
    {
        QVERIFY(startProgram("cards"));
        const QByteArray fromVobject = vobjectCard();
        QVERIFY(fromVobject.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
        QByteArray bytes = fromVobject;
        bytes += Gbk::encode(QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN:李;娜\r\nX-WAB-GENDER:1\r\n"
                                            "TEL;CELL;VOICE:13800002222\r\nBDAY:19900315\r\nNOTE:老同学\r\nEND:VCARD\r\n"));
        bytes += QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna Smith\r\nN:Smith;Anna;;;\r\nGENDER:F\r\n"
                                "BDAY;CALSCALE=chinese:1980-08-05\r\nTEL;VALUE=uri;TYPE=\"cell,voice\":tel:+86-139-0000-3333\r\n"
                                "EMAIL;TYPE=work:anna@example.com\r\nEND:VCARD\r\n")
                     .toUtf8();
        const QString file = home_.path() + QStringLiteral("/three.vcf");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const qint64 g = addGroup("同学");
        addContact("已有", g);
        clickTree(g);
        VcardImportDialog::pickOpen = [&](QWidget*, const QString&, const QString&) { return file; };
        QAction* item = pageImportItem();
        QVERIFY(item && item->isVisible());
        WhenShown<VcardImportDialog> dialog([](VcardImportDialog* d) {
            QTest::mouseClick(d->fileButton, Qt::LeftButton);
            d->nextButton->click();
            d->nextButton->click();
        });
        item->trigger();
        QVERIFY(dialog.fired());
        QCOMPARE(boxes_->last(), QStringLiteral("导入完成！共导入 3 条人脉记录"));

        // The page keeps its group selected and lists the new contacts with
        // the one it had, without another click (once its reload, read over
        // turns of the event loop, has ended).
        QTRY_VERIFY(!page()->reloading() && page()->listModel()->rowCount() == 4);
        QCOMPARE(page()->tree()->currentIndex(), page()->treeModel()->indexOfKey(g));
        QStringList listed;
        for (int i = 0; i < page()->listModel()->rowCount(); ++i)
            listed << page()->listModel()->index(i, 0).data().toString();
        listed.sort();
        QCOMPARE(listed, (QStringList{"Anna Smith", "已有", "张伟", "李娜"}));

        // Three contacts in the group, in the file's order.
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select uname,nodeparentkey,nodelevel,inserttime from userinfo where nodetype=2 and "
                          "uname<>'已有' order by keyid"));
        QStringList names;
        for (; !q.eof(); q.next()) {
            names << q.str("uname");
            QVERIFY(QDateTime::fromString(q.str("inserttime"), "yyyy-MM-dd HH:mm:ss").isValid());
            QCOMPARE(q.toInt64("nodeparentkey"), g);
            QCOMPARE(q.toInt("nodelevel"), 2);
        }
        QCOMPARE(names, (QStringList{"张伟", "李娜", "Anna Smith"}));
        struct Expect {
            const char* name;
            const char* column;
            QString value;
        };
        const QList<Expect> values{
            {"张伟", "umtel", "13900001111"},    {"张伟", "uemail", "zhang@example.cn"},
            {"张伟", "uwkaddress", "墨舟公司"},  {"张伟", "ufz", "第一行\n第二行, 逗号; 分号"},
            {"张伟", "text30", "张"},            {"张伟", "text44", "伟"},
            {"李娜", "umtel", "13800002222"},    {"李娜", "uxb", "女"},
            {"李娜", "ufz", "老同学"},           {"李娜", "text30", "李"},
            {"Anna Smith", "umtel", "+86-139-0000-3333"}, {"Anna Smith", "uemail", "anna@example.com"},
            {"Anna Smith", "uxb", "女"},
        };
        for (const Expect& e : values)
            QVERIFY2(contactValue(e.column, e.name).toString() == e.value,
                     qPrintable(QStringLiteral("%1 %2: %3").arg(e.name, e.column, contactValue(e.column, e.name).toString())));

        // The birthdays as the editor keeps them, kept by an unchanged save.
        clickTree(g);
        birthdaySurvivesAnUnchangedSave("张伟", {"阳历", "1985-01-20 00:00:00", "01-20"}, "1985年1月20日");
        birthdaySurvivesAnUnchangedSave("李娜", {"阳历", "1990-03-15 00:00:00", "03-15"}, "1990年3月15日");
        birthdaySurvivesAnUnchangedSave("Anna Smith", {"阴历", "", "08-05", "1980-08-05"}, "阴历1980年八月初五");
    }

    // 文件 › 导入 › 人脉 › vCard(名片) of a card with a birthday: the contact
    // opened from the contacts page shows it beside 生日, and an unchanged
    // save keeps it.
    void importedBirthdayIsKept()
    {
        QVERIFY(startProgram("cards"));
        const QString file = home_.path() + QStringLiteral("/bday.vcf");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:周七\r\nN:周;七;;;\r\nBDAY:1979-11-02\r\n"
                                   "END:VCARD\r\n")
                        .toUtf8());
        }
        VcardImportDialog::pickOpen = [&](QWidget*, const QString&, const QString&) { return file; };
        runMenu(QStringLiteral("importContactsVCard"), [&](QDialog* w) {
            auto* d = qobject_cast<VcardImportDialog*>(w);
            QVERIFY(d);
            QTest::mouseClick(d->fileButton, Qt::LeftButton);
            d->nextButton->click();
            d->nextButton->click();
        });
        clickTree(0);
        birthdaySurvivesAnUnchangedSave("周七", {"阳历", "1979-11-02 00:00:00", "11-02"}, "1979年11月2日");
    }

    // 导出 › 日程 › ICalendar: "cal" becomes cal.ics; an existing cal.ics is
    // asked about (No keeps the target empty); 上一步 on the progress page
    // goes back to the period once; end before start is refused and writes
    // nothing; then the export writes the calendar.
    void icalendarTargetAndPeriod()
    {
        QVERIFY(startProgram("ical"));
        const QString cal = home_.path() + QStringLiteral("/cal.ics");
        QFile::remove(cal);
        QStringList asked;
        VcardExportWizard::pickSave = [&](QWidget*, const QString& title, const QString& filter) {
            asked << title + QLatin1Char('|') + filter;
            return home_.path() + QStringLiteral("/cal");
        };
        auto readCal = [&cal] {
            QFile f(cal);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        auto clickOn = [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
        runMenu(QStringLiteral("exportScheduleICalendar"), [&](QDialog* w) {
            auto* d = qobject_cast<VcardExportWizard*>(w);
            QVERIFY(d);
            QVERIFY(d->fileButton->isVisible());
            QVERIFY(!d->folderTree->isVisible());
            clickOn(d->fileButton);
            QCOMPARE(asked, QStringList{"另存为...|iCalendar|*.ics"});
            QCOMPARE(d->fileEdit->text(), cal);
            QCOMPARE(boxes_->count(), 0);

            // The file now exists: the question; No leaves no target.
            {
                QFile f(cal);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("old");
            }
            d->fileEdit->clear();
            boxes_->queue(QMessageBox::No);
            clickOn(d->fileButton);
            QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在，确认覆盖吗？"));
            QVERIFY(d->fileEdit->text().isEmpty());
            clickOn(d->nextButton);
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page1));
            boxes_->queue(QMessageBox::Yes);
            clickOn(d->fileButton);
            QCOMPARE(boxes_->count(), 2);
            QCOMPARE(d->fileEdit->text(), cal);

            // The period, then the progress page; back once.
            clickOn(d->nextButton);
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page2));
            QVERIFY(d->backButton->isEnabled());
            QVERIFY(!d->allRecords->isChecked());
            d->startDate->setDate(QDate(2024, 6, 2));
            d->endDate->setDate(QDate(2024, 6, 1));
            clickOn(d->nextButton);
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page3));
            QCOMPARE(d->nextButton->text(), QStringLiteral("导出"));
            clickOn(d->backButton);
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page2));
            QVERIFY(!d->backButton->isEnabled());
            QCOMPARE(d->nextButton->text(), QStringLiteral("下一步(&N)"));
            clickOn(d->backButton);
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page2));

            // End before start: the message, no file written, still there.
            clickOn(d->nextButton);
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page3));
            clickOn(d->nextButton);
            QCOMPARE(boxes_->last(), QStringLiteral("时间选择错误！"));
            QCOMPARE(readCal(), QByteArray("old"));
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page3));
            QVERIFY(d->nextButton->isEnabled());

            d->endDate->setDate(QDate(2024, 6, 2));
            clickOn(d->nextButton);
            QCOMPARE(d->exitButton->text(), QStringLiteral("完成"));
            clickOn(d->exitButton);
            QVERIFY(!d->isVisible());
        });
        const QByteArray bytes = readCal();
        QVERIFY(bytes.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(bytes.endsWith("END:VCALENDAR\r\n"));
        QCOMPARE(boxes_->count(), 3);
    }

    // The contacts page's 导入人脉到此组 › vCard(名片) opens the same dialog.
    void contactsPageOpensImport()
    {
        QVERIFY(startProgram("cards"));
        const qint64 g = addGroup("朋友");
        clickTree(g);
        QAction* item = pageImportItem();
        QVERIFY(item && item->isVisible());
        WhenShown<VcardImportDialog> dialog([](VcardImportDialog* d) { d->cancelButton->click(); });
        item->trigger();
        QVERIFY(dialog.fired());
    }
};

QM_TEST_MAIN(TestVcardDialogs)
#include "tst_vcarddialogs.moc"
