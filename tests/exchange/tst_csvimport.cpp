// 文件 › 导入 › 人脉, 任务 and 日程 › CSV in the running main window: the four
// pages of "导入 CSV 文件", the column mapping, the duplicate options, the
// rows as they reach the account, the rows left out with their lines, an
// import that fails as a whole, and the way back from each export.
#include "CsvProgram.h"
#include "support/TestMain.h"
#include "support/ProgressWatch.h"
#include "support/StatementTrace.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactsPage.h"
#include "core/ChangeNotices.h"
#include "core/CsvImportRun.h"
#include "core/LongWork.h"
#include "core/ModuleRegistry.h"
#include "core/DataModule.h"
#include "core/ExportFileDialogs.h"
#include "exchange/ColumnMapPage.h"
#include "exchange/CsvImportWizard.h"
#include "exchange/ImportKeyRead.h"
#include "exchange/ColumnMapDialog.h"
#include "platform/Database.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/SqlCursor.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TasksPage.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <sqlite3.h>

// Runs the import wizard for CSV files inside the started program and checks what it shows against
// what it leaves in the account database. A test starts the program under a folder name, writes a
// file there, puts its path into the static CsvImportWizard::chooseFile and then triggers the menu
// command. A handler armed beforehand with WhenShown clicks through the four steps while the
// command is still running, so results are gathered in local variables and compared after it
// returns. Most tests go through importFile, which leads to importWith and resultOf; those that
// look at the pages themselves carry their own handler. Rows are read back over Db(), the running
// program's own connection.
class TestCsvImport : public QObject, protected CsvProgram {
    Q_OBJECT

    // The visible title of the wizard's page.
    static QString pageTitle(CsvImportWizard* d)
    {
        // The label is looked up below the stack's current page and not below the dialog, because
        // a search over the whole dialog could find the title of a page that is not showing. A
        // page without such a label gives an empty string, which fails a comparison instead of
        // crashing.
        auto* pages = d->findChild<QStackedWidget*>();
        auto* title = pages->currentWidget()->findChild<QLabel*>(QStringLiteral("pageTitle"));
        return title ? title->text() : QString();
    }
    // A click here is a real mouse press and release, so a disabled button does not react to it.
    // The wizard acts within the click: when 下一步 starts an import, click returns after the import
    // has ended and the next line may read the result.
    static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The last page as read: the summary, then each row left out on a line.
    static QString resultOf(CsvImportWizard* d)
    {
        // The lines of the list are appended with a line feed before each, so a clean import gives
        // the summary alone and one duplicate gives "共导入 0 条人脉记录，跳过 1 条\n第 2 行：重复项目". Expected
        // texts in the tests are written in that form. A hidden list is left out even if its model
        // holds rows.
        QString s = d->resultLabel->text();
        if (d->resultList->isVisibleTo(d))
            for (int r = 0; r < d->resultList->model()->rowCount(); ++r)
                s += QLatin1Char('\n') + d->resultList->model()->index(r, 0).data().toString();
        return s;
    }

    // A file of the lines (CR LF) in code page 936, or UTF-8 when asked.
    QString csvFile(const QString& name, const QStringList& lines, bool utf8 = false)
    {
        // The lines go into the file as they are, without quoting, so a caller writes its own
        // quotes. One element may also be only part of a record: a quoted field opened in one
        // element and closed in the next becomes a field with a CR LF in it. The last line is
        // ended too. Nothing tells the wizard which encoding was used.
        const QString path = outFolder() + name;
        const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        writeFile(path, utf8 ? text.toUtf8() : Gbk::encode(text));
        return path;
    }

    // 文件 › 导入 › kind › CSV with the file: 浏览, the mapping as read (or
    // as mapping changes it), the duplicate option, 下一步; the result line.
    QString importFile(const QString& kind, const QString& path, DuplicateRule rule = DuplicateRule::Skip,
                       const std::function<void(CsvImportWizard*)>& mapping = {})
    {
        // The mapping callback runs on step 2, after the file's headings were read and before 下一步,
        // so it can both look at the proposed mapping and change it. With no callback the proposal
        // is imported as it stands.
        return importWith(csvCommand(QStringLiteral("导入"), kind), path, rule, mapping);
    }
    // The same through another command that opens the wizard.
    QString importWith(QAction* command, const QString& path, DuplicateRule rule = DuplicateRule::Skip,
                       const std::function<void(CsvImportWizard*)>& mapping = {})
    {
        // The result stays empty when the wizard does not accept the file, which tells that case
        // from the two marker texts returned at the end.
        QString result;
        // The path is captured by value because chooseFile is static and stays set after this call
        // has returned.
        CsvImportWizard::chooseFile = [path](QWidget*) { return path; };
        // The handler has to be armed before the command is triggered. The wizard runs inside
        // trigger(), so code after that call sees it already closed and could no longer click
        // anything in it.
        WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            // 浏览 moves on to step 2 by itself once the file is accepted. On any other step the
            // clicks below would hit the wrong page, and a wizard left open would keep trigger()
            // from returning, so it is rejected here.
            if (d->step() != 2) {
                d->reject();
                return;
            }
            if (mapping) mapping(d);
            // This leads to step 3, where the duplicate option is chosen. The option is set after
            // the click and before the next one, since the next click starts the import with
            // whatever is checked then.
            click(d->nextButton);
            (rule == DuplicateRule::Allow ? d->allowDuplicates : rule == DuplicateRule::Replace ? d->replaceDuplicates
                                                                                                : d->skipDuplicates)
                ->setChecked(true);
            // The import runs within this click. The result is read straight after it, before the
            // wizard is closed.
            click(d->nextButton);
            result = resultOf(d);
            // Step 4 is left with 完成, which is the same button. An import that refused to start,
            // for example for want of a key column, leaves the wizard on an earlier step, and
            // there it must be rejected so that the command ends.
            if (d->step() == 4) click(d->nextButton);
            else d->reject();
        });
        // Both marker texts differ from anything the wizard shows, so a comparison with an
        // expected result fails and its message tells whether the command or the wizard was
        // missing.
        if (!command) return QStringLiteral("<no command>");
        command->trigger();
        return wizard.fired() ? result : QStringLiteral("<no wizard>");
    }

    static int count(const QString& sql, const QVariantList& params = {}) { return Db().scalar(sql, params).toInt(); }

    // No import of any kind mapped a file before.
    static void forgetLastMappings()
    {
        // A mapping kept from an earlier import goes before the one proposed from the headings. A
        // test that checks the proposal therefore clears the keys of all three kinds first, after
        // startProgram and before the wizard opens.
        IniFile ini(ConfigIniPath());
        for (const char* key : {"ContactColumns", "TaskColumns", "ScheduleColumns"})
            ini.writeString(QStringLiteral("CsvImport"), QLatin1String(key), QString());
    }

    // Filled by position in contacts(), so the order of the fields here and the order of the
    // values there must change together. The numbers start at -1, which no expected value in these
    // tests equals, so a null column cannot pass for a stored 0.
    struct ContactRow {
        QString uname, text30, text44, kzfield1, udtfmt, uhsr, glrq, umtel;
        qint64 parent = -1;
        int level = -1, index = -1, type = -1;
        QString kz2;
    };
    // The default condition takes the contacts and leaves out the group rows, which the tests
    // insert with nodetype 1. A caller's own condition replaces it altogether and does not add to
    // it.
    static QList<ContactRow> contacts(const QString& where = QStringLiteral("nodetype=2"), const QVariantList& params = {})
    {
        // Ordering by keyid gives the rows in the order they were inserted, so after an import
        // into an empty account rows[0] is the file's first record.
        QList<ContactRow> out;
        SqlCursor c(Db(), QStringLiteral("select * from userinfo where ") + where + QStringLiteral(" order by keyid"), params);
        // The columns are found by name once, before the loop, because "select *" promises nothing
        // about their positions.
        const int cName = c.column(QLatin1StringView("uname")), c30 = c.column(QLatin1StringView("text30")),
                  c44 = c.column(QLatin1StringView("text44")), cKz1 = c.column(QLatin1StringView("kzfield1")),
                  cFmt = c.column(QLatin1StringView("udtfmt")), cLunar = c.column(QLatin1StringView("uhsr")),
                  cSolar = c.column(QLatin1StringView("glrq")), cTel = c.column(QLatin1StringView("umtel")),
                  cParent = c.column(QLatin1StringView("nodeparentkey")), cLevel = c.column(QLatin1StringView("nodelevel")),
                  cIndex = c.column(QLatin1StringView("nodeindex")), cType = c.column(QLatin1StringView("nodetype")),
                  cKz2 = c.column(QLatin1StringView("kzfield2"));
        // The values follow the declaration order of ContactRow, with kzfield2 last, after the
        // four numbers.
        while (c.next())
            out.append({c.textOr(cName), c.textOr(c30), c.textOr(c44), c.textOr(cKz1), c.textOr(cFmt), c.textOr(cLunar),
                        c.textOr(cSolar), c.textOr(cTel), c.integerOr(cParent, -1), int(c.integerOr(cLevel, -1)),
                        int(c.integerOr(cIndex, -1)), int(c.integerOr(cType, -1)), c.textOr(cKz2)});
        return out;
    }

private Q_SLOTS:
    void cleanup()
    {
        // Qt Test runs cleanup after every test function and every data row, also when a check
        // failed and the function returned early. Work that must not reach the next test, such as
        // the replaced save dialog of the export tests, is therefore undone here and not at the
        // end of a test.
        stopProgram();
        ExportFileDialogs::reset();
    }

    // ---- the wizard's pages and mapping

    void pagesAndMapping()
    {
        startProgram(QStringLiteral("pages"));
        // 电话 is a heading that names no single field, so it is proposed unmapped and serves below
        // as the column to map by hand. The heading line ends in a comma and so has a sixth, empty
        // heading, while the row has five fields.
        const QString file = csvFile(QStringLiteral("people.csv"), {QStringLiteral("名,电话,姓名,Email,备注,"),
                                                                     QStringLiteral("三,1,张三,a@b,x")});
        // A QCOMPARE that fails in the handler returns from the handler only, not from the test.
        // The flag is set after the handler's last check, so the test can tell that it got that
        // far.
        bool checked = false;
        CsvImportWizard::chooseFile = [file](QWidget*) { return file; };
        WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("导入 CSV 文件"));
            QCOMPARE(pageTitle(d), QStringLiteral("第 1 步：选择要导入的文件名"));
            QVERIFY(!d->backButton->isVisible());
            // A name that is no file: the page stays.
            d->fileEdit->setText(file + QStringLiteral(".none"));
            // The wizard tests the typed name when 下一步 is clicked, not while it is entered. The
            // refusal has to leave everything as it was: same step, still no 上一步.
            click(d->nextButton);
            QCOMPARE(boxes_->last(), QStringLiteral("选择文件不存在！"));
            // An error, said as one; 上一步 shows only where it acts.
            QCOMPARE(boxes_->requests().last().icon, QMessageBox::Critical);
            QCOMPARE(d->step(), 1);
            QVERIFY(!d->backButton->isVisible());
            // The chosen file takes the place of the bad name typed above, and the wizard goes on
            // to step 2 without a click on 下一步.
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            QCOMPARE(d->step(), 2);
            QCOMPARE(pageTitle(d), QStringLiteral("第 2 步：字段映射"));
            ColumnMapPage* page = d->columns;
            QCOMPARE(page->rowCount(), 5); // blanks gone, the trailing comma adds no column
            // 名 and 姓名 both map; the key is 姓名. Email is 电子邮件.
            QCOMPARE(page->tickedTargets(), (QStringList{"text44", "", "uname", "uemail", "ufz"}));
            // The key column is a position in the file, counted from 0: 名 is 0, 电话 1 and 姓名 2. It
            // follows the mapping, as the check after the change by hand shows.
            QCOMPARE(d->keyColumn, 2);
            QCOMPARE(page->view->currentIndex().row(), 0);
            // Two rows may map to 姓名.
            WhenShown<ColumnMapDialog> choose([](ColumnMapDialog* s) {
                QCOMPARE(s->windowTitle(), QStringLiteral("请选择"));
                // Each choice in the dialog has the name of its database column as its object
                // name, so a target is picked by column and does not depend on the caption.
                s->findChild<QRadioButton*>(QStringLiteral("uname"))->setChecked(true);
                TestWidgets::clickButton(s, QStringLiteral("确定"));
            });
            // 映射 acts on the current row, so row 1 (电话) is made current before the click.
            page->view->setCurrentIndex(page->view->model()->index(1, 0));
            TestWidgets::clickButton(page, QStringLiteral("映射"));
            QVERIFY(choose.fired());
            QCOMPARE(page->tickedTargets(), (QStringList{"text44", "uname", "uname", "uemail", "ufz"}));
            // Two columns now map to uname, at 1 and 2, and the key column is the first of them.
            QCOMPARE(d->keyColumn, 1);
            click(d->nextButton);
            QCOMPARE(pageTitle(d), QStringLiteral("第 3 步：选项"));
            QVERIFY(d->skipDuplicates->isChecked());
            // Going back and forward again must keep the mapping made by hand, since the stored
            // contact is checked at the end. The second of the two clicks that follow starts the
            // import.
            click(d->backButton);
            QCOMPARE(d->step(), 2);
            click(d->nextButton);
            click(d->nextButton);
            QCOMPARE(pageTitle(d), QStringLiteral("第 4 步：导入完成"));
            QCOMPARE(d->resultLabel->text(), QStringLiteral("共导入 1 条人脉记录"));
            QCOMPARE(d->nextButton->text(), QStringLiteral("完成"));
            // Once the rows are written there is nothing to cancel and no step to return to, so 完成
            // is the one way on.
            QVERIFY(!d->cancelButton->isEnabled());
            QVERIFY(!d->backButton->isVisible());
            checked = true;
            click(d->nextButton);
        });
        QVERIFY(runCsv(QStringLiteral("导入"), QStringLiteral("人脉")));
        QVERIFY(wizard.fired());
        QVERIFY(checked);
        QVERIFY(!TestWidgets::topLevel<CsvImportWizard>() || !TestWidgets::topLevel<CsvImportWizard>()->isVisible());
        // The second 姓名 column (电话's "1") came later and wins.
        QCOMPARE(contacts().size(), 1);
        // Both column 1 (电话, "1") and column 2 (姓名, "张三") were mapped to uname. Columns are
        // applied in file order, so the later one, 张三, is the name stored, although the key column
        // is 1.
        QCOMPARE(contacts().first().uname, QStringLiteral("张三"));
    }

    // Covers what the mapping page does with targets and ticks, then the refusal to import without
    // a key. The file is chosen for that: 状态 is the one heading that maps, and no heading stands
    // for the subject.
    void taskChoicesAndKey()
    {
        startProgram(QStringLiteral("choices"));
        const QString file = csvFile(QStringLiteral("t.csv"), {QStringLiteral("编号,状态,其他"), QStringLiteral("a,b,c")});
        CsvImportWizard::chooseFile = [file](QWidget*) { return file; };
        bool checked = false;
        WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            ColumnMapPage* page = d->columns;
            QCOMPARE(page->tickedTargets(), (QStringList{"", "txxxmsg", ""}));
            // 全选 with nothing else mapped ticks nothing more; 清空 unticks.
            TestWidgets::clickButton(page, QStringLiteral("清空"));
            // 清空 took the tick off 状态 but not its target, which is why 全选 can bring txxxmsg back
            // without asking. The two rows that have no target stay unticked.
            TestWidgets::clickButton(page, QStringLiteral("全选"));
            QCOMPARE(page->tickedTargets(), (QStringList{"", "txxxmsg", ""}));
            // The mapped 17th choice opens scrolled into sight; 取消 keeps it.
            int choices = 0;
            bool inSight = false;
            {
                // The handlers for the two dialogs live in blocks of their own, so the first is
                // gone before the second is armed and cannot answer in its place.
                WhenShown<ColumnMapDialog> choose([&](ColumnMapDialog* s) {
                    choices = int(s->buttons().size());
                    QRadioButton* last = s->findChild<QRadioButton*>(QStringLiteral("txxxmsg"));
                    // The button's y counts from the top of the scrolled content, so subtracting
                    // the scroll position gives its place in the visible part. It is in sight when
                    // its upper edge is at 0 or below and its lower edge does not pass the
                    // viewport's height.
                    const int top = last->y() - s->scrollBox->verticalScrollBar()->value();
                    inSight = last->isChecked() && top >= 0 && top + last->height() <= s->scrollBox->viewport()->height();
                    TestWidgets::clickButton(s, QStringLiteral("取消"));
                });
                page->view->setCurrentIndex(page->view->model()->index(1, 0));
                TestWidgets::clickButton(page, QStringLiteral("映射"));
                QVERIFY(choose.fired());
            }
            QCOMPARE(choices, 17);
            QVERIFY(inSight);
            // Leaving the dialog with 取消 keeps both the tick and the target that the row had.
            QVERIFY(page->isTicked(1));
            // Ticking an unmapped row asks at once; 取消 unticks it.
            {
                WhenShown<ColumnMapDialog> choose([](ColumnMapDialog* s) { TestWidgets::clickButton(s, QStringLiteral("取消")); });
                // Setting the check state in the model has the effect of a click on the box. The
                // dialog opens and is answered inside this call, so the handler must be armed
                // before and can be asked whether it fired right after.
                static_cast<QStandardItemModel*>(page->view->model())->item(2, 0)->setCheckState(Qt::Checked);
                QVERIFY(choose.fired());
                QVERIFY(!page->isTicked(2));
            }
            // No key: the import does not start.
            click(d->nextButton);
            // The mapping page let the wizard go on to step 3 without a key, as the check comes
            // when the import starts. Earlier boxes are forgotten here so that the list compared
            // below holds what the next click brings up and nothing else.
            boxes_->clear();
            click(d->nextButton);
            QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("请先映射项目关键字段")});
            // A refused start leaves the wizard on the options page, from where the user can go
            // back and map the key.
            QCOMPARE(d->step(), 3);
            checked = true;
            click(d->cancelButton);
        });
        QVERIFY(runCsv(QStringLiteral("导入"), QStringLiteral("任务")));
        QVERIFY(wizard.fired() && checked);
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), 0);
    }

    // ---- headings other programs write, and the last mapping of a kind

    // A heading that means a field maps to it though it is not the field's
    // caption (手机 is 移动电话), a caption first.
    void commonHeadingsMapBySynonym_data()
    {
        // The targets stand in the order of the file's headings, one for each, with an empty
        // string for a heading that is to stay unmapped.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("手机 is 移动电话") << "人脉" << QStringList{"姓名,手机,邮箱,公司", "张三,13800000000,z@s.cn,某公司"}
                                     << QStringList{"uname", "umtel", "uemail", "uwkaddress"};
        // text44 takes the given name and text30 the family name, so "First Name,Last Name" maps
        // to them in that order.
        QTest::newRow("Outlook's contacts")
            << "人脉" << QStringList{"First Name,Last Name,Mobile Phone,E-mail Address,Business Phone", "San,Zhang,139,a@b,010"}
            << QStringList{"text44", "text30", "umtel", "uemail", "uwtlp"};
        // Both headings mean umtel. The caption 移动电话 gets it although the synonym 手机 comes first
        // in the file, and 手机 is then left unmapped instead of sharing the target.
        QTest::newRow("a caption before a synonym") << "人脉" << QStringList{"手机,移动电话,姓名", "1,2,李四"}
                                                   << QStringList{"", "umtel", "uname"};
        QTest::newRow("a heading that names nothing") << "人脉" << QStringList{"姓名,电话", "王五,3"}
                                                     << QStringList{"uname", ""};
        QTest::newRow("Outlook's tasks") << "任务"
                                         << QStringList{"Subject,Start Date,Due Date,% Complete,Notes", "写报告,2026-01-02,2026-01-05,0.5,无"}
                                         << QStringList{"rctitle", "startdtime", "enddtime", "progress", "remarck"};
        // The date and the time of a moment are separate targets here, startdate with starttime
        // and enddate with endtime, although the table keeps each pair in one column.
        QTest::newRow("Outlook's calendar")
            << "日程" << QStringList{"Subject,Start Date,Start Time,End Date,End Time,All day event", "周会,2026-03-07,10:00,2026-03-07,11:00,False"}
            << QStringList{"rctitle", "startdate", "starttime", "enddate", "endtime", "isqtsj"};
    }
    void commonHeadingsMapBySynonym()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, targets);
        startProgram(QStringLiteral("synonyms"));
        // Without this, a mapping remembered from an earlier import of the same kind could supply
        // the targets, and the synonyms would not be tested at all.
        forgetLastMappings();
        QStringList mapped;
        // The proposal is copied on step 2 and the import then runs to its end, so the stored row
        // can be looked at as well.
        importFile(kind, csvFile(QStringLiteral("s.csv"), lines), DuplicateRule::Skip,
                   [&mapped](CsvImportWizard* d) { mapped = d->columns->tickedTargets(); });
        QCOMPARE(mapped, targets);
        // The check of the stored contact belongs to the first data row and is tied to it by its
        // name. Renaming that row would silently drop the check.
        if (QTest::currentDataTag() == QByteArray("手机 is 移动电话")) {
            QCOMPARE(contacts().size(), 1);
            QCOMPARE(contacts().first().umtel, QStringLiteral("13800000000"));
        }
    }

    // The next import of a kind maps the headings it saw as this one did,
    // by hand or left out alike (a heading with the list's marks in it
    // too); the other kinds keep their own.
    void theLastMappingIsOfferedAgain()
    {
        startProgram(QStringLiteral("remember"));
        forgetLastMappings();
        // The fourth heading holds both "=" and ",". Mappings are kept as text of the form
        // 电话=umtel, so such a heading shows whether its marks are kept apart from the list's own.
        // The quotes make it one heading in the CSV file.
        const QString first = csvFile(QStringLiteral("first.csv"), {QStringLiteral("姓名,电话,备注,\"单位=公司,部门\""),
                                                                    QStringLiteral("张三,123,x,某处")});
        importFile(QStringLiteral("人脉"), first, DuplicateRule::Skip, [](CsvImportWizard* d) {
            ColumnMapPage* page = d->columns;
            // Maps one row as a user does: make it current, press 映射, pick the target, confirm.
            // The dialog has closed when the click returns, so the helper can be called again at
            // once.
            auto byHand = [page](int row, const char* column) {
                WhenShown<ColumnMapDialog> choose([column](ColumnMapDialog* s) {
                    s->findChild<QRadioButton*>(QLatin1String(column))->setChecked(true);
                    TestWidgets::clickButton(s, QStringLiteral("确定"));
                });
                page->view->setCurrentIndex(page->view->model()->index(row, 0));
                TestWidgets::clickButton(page, QStringLiteral("映射"));
                QVERIFY(choose.fired());
            };
            byHand(1, "umtel");
            byHand(3, "uwkaddress");
            // 备注 left out, as the user unticks it.
            static_cast<QStandardItemModel*>(page->view->model())->item(2, 0)->setCheckState(Qt::Unchecked);
            // 姓名 was mapped by the wizard, rows 1 and 3 by hand, and 备注 counts as unmapped
            // although its target was proposed, because an unticked row yields an empty target.
            QCOMPARE(page->tickedTargets(), (QStringList{"uname", "umtel", "", "uwkaddress"}));
        });
        QCOMPARE(contacts().size(), 1);
        QCOMPARE(contacts().first().umtel, QStringLiteral("123"));

        // Another file with those headings in another order, and 手机 (which
        // would mean 移动电话, already taken by 电话).
        const QString again = csvFile(QStringLiteral("again.csv"), {QStringLiteral("备注,\"单位=公司,部门\",姓名,电话,手机"),
                                                                    QStringLiteral("y,某地,李四,456,789")});
        QStringList mapped;
        importFile(QStringLiteral("人脉"), again, DuplicateRule::Skip,
                   [&mapped](CsvImportWizard* d) { mapped = d->columns->tickedTargets(); });
        // In this file's order: 备注 stays left out as before, the heading with the marks keeps
        // uwkaddress, 姓名 maps to uname and 电话 keeps umtel. 手机 was not seen before and its field is
        // taken, so it gets nothing.
        QCOMPARE(mapped, (QStringList{"", "uwkaddress", "uname", "umtel", ""}));
        // The tasks' own: 备注 still maps as the list and the common headings say.
        importFile(QStringLiteral("任务"), csvFile(QStringLiteral("t.csv"), {QStringLiteral("主题,备注"), QStringLiteral("a,b")}),
                   DuplicateRule::Skip, [&mapped](CsvImportWizard* d) { mapped = d->columns->tickedTargets(); });
        // 备注 was unticked for contacts, yet it maps for tasks, which shows that the kinds do not
        // share what they remember.
        QCOMPARE(mapped, (QStringList{"rctitle", "remarck"}));
        // Kept in config.ini, a key of its own per kind.
        const IniFile ini(ConfigIniPath());
        // The entry is a heading and its target joined by "=". The contacts' key is checked for
        // the choice made by hand, the tasks' key just for being written.
        QVERIFY(ini.readString(QStringLiteral("CsvImport"), QStringLiteral("ContactColumns")).contains(QStringLiteral("电话=umtel")));
        QVERIFY(!ini.readString(QStringLiteral("CsvImport"), QStringLiteral("TaskColumns")).isEmpty());
    }

    // ---- rows

    void contactRows()
    {
        startProgram(QStringLiteral("contacts"));
        // The record of nothing but commas is no blank line: it has four empty fields and comes in
        // as a contact without a name, so three contacts are expected. The last record quotes its
        // name to show that the quotes are not stored.
        const QString file = csvFile(QStringLiteral("c.csv"),
                                     {QStringLiteral("姓名,阴历生日,阳历生日,移动电话"), QStringLiteral(",,,"),
                                      QStringLiteral("王五,腊月初八,1990-5-6,13900000000"),
                                      QStringLiteral("\"Lee\",八月十五,,")});
        QCOMPARE(importFile(QStringLiteral("人脉"), file), QStringLiteral("共导入 3 条人脉记录"));
        const QList<ContactRow> rows = contacts();
        QCOMPARE(rows.size(), 3);
        // No name: the placeholder, no 姓 or 名 made of it.
        QCOMPARE(rows[0].uname, QStringLiteral("无姓名"));
        QCOMPARE(rows[0].text30, QString());
        QCOMPARE(rows[0].text44, QString());
        QCOMPARE(rows[0].kzfield1, QStringLiteral("WXM"));
        // 阴历生日 before 阳历生日: both kept, the solar one counts.
        QCOMPARE(rows[1].uhsr, QStringLiteral("腊月初八"));
        // "1990-5-6" is stored in full form with leading zeros and midnight as its time.
        QCOMPARE(rows[1].glrq, QStringLiteral("1990-05-06 00:00:00"));
        QCOMPARE(rows[1].udtfmt, QStringLiteral("阳历"));
        QCOMPARE(rows[1].text30, QStringLiteral("王"));
        QCOMPARE(rows[1].text44, QStringLiteral("五"));
        QCOMPARE(rows[1].umtel, QStringLiteral("13900000000"));
        // With the solar column empty the lunar birthday is the one that counts, so the kind of
        // calendar differs from the row above.
        QCOMPARE(rows[2].udtfmt, QStringLiteral("阴历"));
        for (const ContactRow& r : rows) {
            // No group was selected in the contacts page, so the rows go to the top level: parent
            // 0, level 1. The import does not number them, and the index is 0 for each.
            QCOMPARE(r.parent, 0);
            QCOMPARE(r.level, 1);
            QCOMPARE(r.index, 0);
            QCOMPARE(r.type, 2);
            QCOMPARE(r.kz2, QStringLiteral("2"));
        }
        // 阳历生日 first: the lunar one is not stored.
        const QString second = csvFile(QStringLiteral("c2.csv"), {QStringLiteral("姓名,阳历生日,阴历生日"),
                                                                   QStringLiteral("钱七,1988-1-2,正月初一")});
        QCOMPARE(importFile(QStringLiteral("人脉"), second), QStringLiteral("共导入 1 条人脉记录"));
        // value(0) returns a default ContactRow when nothing was found, so a failed import shows
        // up as a failed comparison and not as an access beyond the list.
        const ContactRow qian = contacts(QStringLiteral("uname=?"), {QStringLiteral("钱七")}).value(0);
        QCOMPARE(qian.udtfmt, QStringLiteral("阳历"));
        QCOMPARE(qian.uhsr, QString());
    }

    // Imports one file three times over two stored contacts of the same name, under each duplicate
    // rule in turn. The order matters: skipping must leave the rows as they were for the
    // replacement, and the count after the last import builds on both.
    void replaceChangesTheFirstOnly()
    {
        startProgram(QStringLiteral("replace"));
        QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                                         "values ('老地方',1,0,1,0,'2')")));
        // The key has to be taken before the contacts are inserted, because each further insert
        // changes what lastInsertId returns.
        const qint64 group = Db().lastInsertId();
        for (int i = 0; i < 2; ++i)
            QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2,umtel) "
                                             "values ('张三',2,?,2,?,'2','old')"),
                              {group, i + 1}));
        const QString file = csvFile(QStringLiteral("r.csv"), {QStringLiteral("姓名,移动电话"), QStringLiteral("张三,new")});
        QCOMPARE(importFile(QStringLiteral("人脉"), file, DuplicateRule::Skip), QStringLiteral("共导入 0 条人脉记录，跳过 1 条\n第 2 行：重复项目"));
        QCOMPARE(importFile(QStringLiteral("人脉"), file, DuplicateRule::Replace), QStringLiteral("共导入 1 条人脉记录"));
        const QList<ContactRow> rows = contacts();
        QCOMPARE(rows.size(), 2);
        // The contact is changed in place: it is still the first by keyid and the number of
        // contacts has not grown. The namesake keeps its old number and its group.
        QCOMPARE(rows[0].umtel, QStringLiteral("new"));
        QCOMPARE(rows[0].parent, 0); // into the import's group (the top level here)
        QCOMPARE(rows[0].level, 1);
        QCOMPARE(rows[1].umtel, QStringLiteral("old"));
        QCOMPARE(rows[1].parent, group);
        QCOMPARE(importFile(QStringLiteral("人脉"), file, DuplicateRule::Allow), QStringLiteral("共导入 1 条人脉记录"));
        QCOMPARE(contacts().size(), 3);
    }

    // Follows values in other programs' spellings to the stored task: a share of 1 as percent, -1
    // and 0 as on and off, a time with 下午 and a date with slashes. The same file is then imported
    // twice more, to see it skipped as a whole and taken as a whole.
    void taskRows()
    {
        startProgram(QStringLiteral("tasks"));
        const QString file = csvFile(QStringLiteral("t.csv"),
                                     {QStringLiteral("主题,结束日期,完成百分比,提醒开关,提醒日期,提醒时间"),
                                      QStringLiteral("写报告,2026-03-10,0.35,-1,2099-03-09,下午 2:30"),
                                      QStringLiteral("开会,2026/3/11 9:00,1,0,,"),
                                      QStringLiteral("无期限,,0.5,0,,")});
        // A task without its due is an ordinary task.
        QCOMPARE(importFile(QStringLiteral("任务"), file), QStringLiteral("共导入 3 条任务记录"));
        // Twice: nothing more.
        QCOMPARE(importFile(QStringLiteral("任务"), file),
                 QStringLiteral("共导入 0 条任务记录，跳过 3 条\n第 2 行：重复项目\n第 3 行：重复项目\n第 4 行：重复项目"));
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), 3);
        SqlCursor c(Db(), QStringLiteral("select * from mytask where rctitle=?"), {QStringLiteral("写报告")});
        QVERIFY(c.next());
        // 0.35 becomes 35. Further down the plain 1 of 开会 becomes 100, so a value of 1 is read as
        // the whole and not as one percent.
        QCOMPARE(c.integer(c.column(QLatin1StringView("progress"))), 35);
        QCOMPARE(c.integer(c.column(QLatin1StringView("isalarm"))), 1);
        QCOMPARE(c.integer(c.column(QLatin1StringView("parentid"))), 0);
        // The reminder's date and time come from two columns and are joined: 2099-03-09 with 下午
        // 2:30 gives 14:30 on that day. The far year keeps the reminder in the future.
        QCOMPARE(c.moment(c.column(QLatin1StringView("alarmdate"))), QDateTime(QDate(2099, 3, 9), QTime(14, 30)));
        // A due date without a time is stored as midnight of its day.
        QCOMPARE(c.moment(c.column(QLatin1StringView("enddtime"))), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        // No start date given: none stored (not a day in 1899).
        QVERIFY(c.isNull(c.column(QLatin1StringView("startdtime"))));
        // The reminder gets its row, so it comes.
        QCOMPARE(count(QStringLiteral("select count(*) from rwtable where groupid=(select id from mytask where rctitle=?)"),
                       {QStringLiteral("写报告")}),
                 1);
        // This record also has its time in the date column, "2026/3/11 9:00", which does not keep
        // it from being read.
        QCOMPARE(count(QStringLiteral("select progress from mytask where rctitle=?"), {QStringLiteral("开会")}), 100);
        // 允许创建重复项目 takes every row again.
        QCOMPARE(importFile(QStringLiteral("任务"), file, DuplicateRule::Allow), QStringLiteral("共导入 3 条任务记录"));
        // Three tasks from the first import and three from this one. The skipped import between
        // them added none.
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), 6);
    }

    // Checks every whole percentage from 0 to 100 written as a fraction with two decimals. Many
    // such fractions have no exact binary form: 0.29 times 100 gives slightly less than 29, so
    // cutting off the decimals would store 28. The conversion has to round.
    void sharesImportExactly()
    {
        startProgram(QStringLiteral("shares"));
        QStringList lines{QStringLiteral("主题,完成百分比")};
        for (int p = 0; p <= 100; ++p)
            lines << QStringLiteral("t%1,%2").arg(p).arg(p == 100 ? QStringLiteral("1.00") : QStringLiteral("0.%1").arg(p, 2, 10, QLatin1Char('0')));
        QCOMPARE(importFile(QStringLiteral("任务"), csvFile(QStringLiteral("p.csv"), lines), DuplicateRule::Allow),
                 QStringLiteral("共导入 101 条任务记录"));
        // Each subject is "t" followed by its percentage, so substr from the second character
        // gives the expected number: "t29" must have progress 29. A count of 101 means that no
        // value was off by one.
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where progress = cast(substr(rctitle,2) as integer)")), 101);
    }

    // Shows how items get along without an end or without a start, and that duplicates are
    // recognised by moments and not by the text that wrote them. 00:00:00 is used as a start on
    // purpose, since midnight must count as a given time.
    void scheduleRows()
    {
        startProgram(QStringLiteral("schedule"));
        const QString noEnd = csvFile(QStringLiteral("s.csv"), {QStringLiteral("主题,开始日期,开始时间,提醒开关,提醒日期,提醒时间"),
                                                                 QStringLiteral("晨会,2026-03-05,00:00:00,-1,2020-01-01,08:00"),
                                                                 QStringLiteral("晚会,2026-03-06,19:00,0,,")});
        // Without an end an item ends at its start, under every option; the
        // second time they are the same items.
        QCOMPARE(importFile(QStringLiteral("日程"), noEnd), QStringLiteral("共导入 2 条日程记录"));
        // The stored end was made up from the start, so the second import must arrive at the same
        // end before it compares, or both rows would come in again.
        QCOMPARE(importFile(QStringLiteral("日程"), noEnd),
                 QStringLiteral("共导入 0 条日程记录，跳过 2 条\n第 2 行：重复项目\n第 3 行：重复项目"));
        QCOMPARE(importFile(QStringLiteral("日程"), noEnd, DuplicateRule::Allow), QStringLiteral("共导入 2 条日程记录"));
        // The subject is stored twice by now, from the same line under two options. Looking at one
        // of the two rows is enough.
        SqlCursor c(Db(), QStringLiteral("select * from rctable where rctitle=?"), {QStringLiteral("晨会")});
        QVERIFY(c.next());
        QCOMPARE(c.moment(c.column(QLatin1StringView("startdate"))), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
        QCOMPARE(c.moment(c.column(QLatin1StringView("enddate"))), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
        QCOMPARE(c.integer(c.column(QLatin1StringView("isalarm"))), 1);
        // A reminder long past is marked shown, so it does not burst out.
        QCOMPARE(c.integer(c.column(QLatin1StringView("gqwtx"))), 1);
        // With the end mapped, the same items are found again.
        const QString withEnd = csvFile(QStringLiteral("e.csv"), {QStringLiteral("主题,结束日期,结束时间"),
                                                                   QStringLiteral("周会,2026-03-07,10:00"),
                                                                   QStringLiteral("周会,2026-03-07,10:00:00")});
        // 10:00 and 10:00:00 are the same moment, so the second record repeats the first. The
        // stored match was written by this very import, which shows that the check covers rows
        // added a moment ago and not just those present at the start.
        QCOMPARE(importFile(QStringLiteral("日程"), withEnd),
                 QStringLiteral("共导入 1 条日程记录，跳过 1 条\n第 3 行：重复项目"));
    }

    void badRowsAreListed()
    {
        startProgram(QStringLiteral("bad"));
        const QString file = csvFile(QStringLiteral("bad.csv"),
                                     {QStringLiteral("主题,开始日期,结束日期"),
                                      QStringLiteral("好一,2026-01-01,2026-01-02"),
                                      QStringLiteral(",2026-01-01,2026-01-03"),
                                      QStringLiteral("好一,2026-01-01,2026-01-02"),
                                      QStringLiteral("坏日,2026-02-30,2026-03-01"),
                                      QStringLiteral("\"引号,2026-01-01,2026-01-05"),
                                      QStringLiteral("好二,2026-01-01,2026-01-09")},
                                     true);
        // A date that cannot be read leaves its row out: it is never written
        // without it.
        QCOMPARE(importFile(QStringLiteral("任务"), file),
                 QStringLiteral("共导入 2 条任务记录，跳过 4 条\n第 3 行：主题为空\n第 4 行：重复项目\n"
                                "第 5 行：开始日期“2026-02-30”无法识别\n第 6 行：引号没有配对"));
        // The two are 好一, once, and 好二.
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle=?"), {QStringLiteral("坏日")}), 0);
    }

    // A file whose writer quoted with "'" (Python's csv, quotechar="'"): a
    // field holding a comma splits into more fields than the heading has.
    // Through every CSV import of contacts, tasks and schedule items (the
    // File menu's and the contacts page's) the row is left out and named
    // with its line, never cut to fit; the other rows come in.
    void rowsLongerThanTheHeadingAreNamed_data()
    {
        // The expected numbers are alike in all four data rows: a heading of three columns, a
        // first record whose last field holds a comma, and a second one that is in order.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fromPage");
        QTest::addColumn<QString>("rows"); // as JSON, for Python's csv
        QTest::addColumn<QString>("check"); // counts the rows that came in; ?1 the long row's key
        QTest::addColumn<QString>("summary");
        const QString note = QStringLiteral("\n第 2 行：有 4 个字段，多于标题行的 3 列，未导入此行");
        QTest::newRow("contacts") << "人脉" << false
                                  << R"([["姓名","移动电话","备注"],["王五","131","说明, 带逗号"],["赵六","132","普通"]])"
                                  << "select count(*)*10+sum(uname=?1) from userinfo where nodetype=2"
                                  << QStringLiteral("共导入 1 条人脉记录，跳过 1 条") + note;
        QTest::newRow("contacts page") << "人脉" << true
                                       << R"([["姓名","移动电话","备注"],["王五","131","说明, 带逗号"],["赵六","132","普通"]])"
                                       << "select count(*)*10+sum(uname=?1) from userinfo where nodetype=2"
                                       << QStringLiteral("共导入 1 条人脉记录，跳过 1 条") + note;
        QTest::newRow("tasks") << "任务" << false
                               << R"([["主题","结束日期","行动备注"],["写报告","2026-03-10","要点, 两条"],["开会","2026-03-11","无"]])"
                               << "select count(*)*10+sum(rctitle=?1) from mytask"
                               << QStringLiteral("共导入 1 条任务记录，跳过 1 条") + note;
        QTest::newRow("schedule") << "日程" << false
                                  << R"([["主题","结束日期","行动备注"],["周会","2026-03-07","带, 材料"],["晚会","2026-03-08","无"]])"
                                  << "select count(*)*10+sum(rctitle=?1) from rctable"
                                  << QStringLiteral("共导入 1 条日程记录，跳过 1 条") + note;
    }
    void rowsLongerThanTheHeadingAreNamed()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fromPage);
        QFETCH(QString, rows);
        QFETCH(QString, check);
        QFETCH(QString, summary);
        startProgram(QStringLiteral("long"));
        const QString file = outFolder() + QStringLiteral("quoted.csv");
        QProcess python;
        // The path and the rows go to the script as arguments. newline='' keeps Python from
        // changing the line ends that the csv module writes itself.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral("import csv, json, sys\n"
                                                           "with open(sys.argv[1], 'w', encoding='utf-8', newline='') as f:\n"
                                                           "    csv.writer(f, quotechar=\"'\").writerows(json.loads(sys.argv[2]))\n"),
                      file, rows});
        QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);
        // Makes sure that the writer did quote the field. Without a "'" in the file the record
        // would not have the extra field and the test would check nothing.
        QVERIFY(readAll(file).contains("'"));
        QAction* command = csvCommand(QStringLiteral("导入"), kind);
        if (fromPage) {
            // The contacts page has its own CSV command in the menu of its group tree. The page is
            // shown and its tree loaded first, then the menu is opened and hidden again before the
            // command is taken from it.
            main_->findNavButton(QStringLiteral("toolbar06"))->click();
            auto* page = qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact));
            QVERIFY(page);
            page->loadGroupTree();
            page->popupTreeMenu(page->tree()->mapToGlobal(QPoint(5, 5)));
            page->treePopup()->hide();
            command = actionIn(page->importMenu(), QStringLiteral("CSV"));
        }
        QCOMPARE(importWith(command, file), summary);
        // One row came in, and not the long one cut to fit.
        const QString longKey = QJsonDocument::fromJson(rows.toUtf8()).array().at(1).toArray().at(0).toString();
        // The query counts the stored rows times ten and adds the number of them that have the
        // long record's key. 10 means one row and it is the other one; 11 would mean that the long
        // record came in instead, and 21 that both did.
        QCOMPARE(count(check, {longKey}), 10);
    }

    // A write that fails partway must take back the rows already written. One task exists
    // beforehand, so that the test can also see that the import does not remove what it did not
    // bring.
    void failedWriteImportsNothing()
    {
        startProgram(QStringLiteral("failing"));
        QVERIFY(Db().exec(QStringLiteral("insert into mytask (rctitle,parentid,nodelevel) values ('原有',0,0)")));
        // With one task stored, 一 and 二 go in and make three, and the insert of 三 is the one that
        // aborts. A temporary trigger belongs to the connection that made it, so it acts on the
        // import because both use Db().
        QVERIFY(Db().exec(QStringLiteral("create temp trigger third_fails before insert on mytask "
                                         "when (select count(*) from mytask) >= 3 begin select raise(abort, 'full'); end")));
        const QString file = csvFile(QStringLiteral("f.csv"), {QStringLiteral("主题"), QStringLiteral("一"), QStringLiteral("二"),
                                                                QStringLiteral("三")});
        QCOMPARE(importFile(QStringLiteral("任务"), file, DuplicateRule::Allow), QStringLiteral("导入失败！"));
        // The count is back to the one task from before, so 一 and 二 were rolled back with the
        // failed row.
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), 1);
        QVERIFY(Db().exec(QStringLiteral("drop trigger third_fails")));
    }

    // ---- files other programs write

    // Files written by Python's csv module (code page 936 with CR LF, UTF-8
    // with its mark) come in field for field: quoted commas, quotes, line
    // breaks and outer blanks as written. A line with a quote left open,
    // put in the middle, is left out and named with its line; the rows
    // after it come in as rows.
    void pythonFilesComeInFieldForField_data()
    {
        // The rows column is the number of good records. The script adds the broken line to these,
        // so it is not part of the number.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("rows");
        QTest::newRow("tasks, code page 936") << "任务" << "gbk" << 40;
        QTest::newRow("contacts, UTF-8 with its mark") << "人脉" << "utf-8-sig" << 40;
        QTest::newRow("tasks, 10 000 rows") << "任务" << "gbk" << 10000;
    }
    void pythonFilesComeInFieldForField()
    {
        QFETCH(QString, kind);
        QFETCH(QString, encoding);
        QFETCH(int, rows);
        // The data row's name holds blanks and commas. Its hash gives a plain number for the
        // folder and differs from one data row to the next.
        startProgram(QStringLiteral("python-%1").arg(qHash(QByteArray(QTest::currentDataTag()))));
        // The same flag picks the heading and the fields in the script and the query below, so the
        // columns compared at the end stand in the order in which they were written.
        const bool tasks = kind == QStringLiteral("任务");
        const QString file = outFolder() + QStringLiteral("python.csv");
        // The script writes the file and tells what it wrote: the rows as
        // Python's csv module has them, and the line of the broken one.
        const QString script = QStringLiteral(
            "import csv, io, json, sys\n"
            "path, encoding, rows, tasks = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == '1'\n"
            "specials = ['a,b', '他说\"好\"', '一\\n二', '三\\r\\n四', '  两端空白  ', ' \"开头引号', '末尾,逗号,']\n"
            "buf = io.StringIO(newline='')\n"
            "w = csv.writer(buf, lineterminator='\\r\\n')\n"
            "w.writerow(['主题', '行动备注', '总结', '结束日期'] if tasks else ['姓名', '备注', '移动电话'])\n"
            "written, stray = [], 0\n"
            "for i in range(rows):\n"
            "    if i == rows // 2:\n"
            "        stray = buf.getvalue().count('\\n') + 1\n"
            "        buf.write('\"坏行,没有配对的引号,x\\r\\n')\n"
            "    note = specials[i % len(specials)] + ' %d' % i\n"
            "    if tasks:\n"
            "        row = [' 任务 %d ' % i if i % 3 == 0 else '任务 %d' % i, note, '总结 %d' % i, '2026-%02d-%02d' % (i % 12 + 1, i % 28 + 1)]\n"
            "    else:\n"
            "        row = ['联系人%d' % i, note, ' 139%08d' % i]\n"
            "    w.writerow(row)\n"
            "    written.append(row)\n"
            "open(path, 'w', encoding=encoding, newline='').write(buf.getvalue())\n"
            "json.dump({'rows': written, 'stray': stray}, sys.stdout)\n");
        // The script reports the broken line by counting the line feeds before it. With 40 rows it
        // stands before record 20: the heading gives 1, twenty records give 20, and six of those
        // hold a line break in quotes (2, 3, 9, 10, 16 and 17), so 27 line feeds come first and
        // the broken line is 28.
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, file, encoding, QString::number(rows),
                                                  tasks ? QStringLiteral("1") : QStringLiteral("0")});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonObject told = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        const QJsonArray written = told.value(QStringLiteral("rows")).toArray();
        // Guards the rest of the test: if the script's answer could not be parsed, the list would
        // be empty and the comparison below would have nothing to compare with.
        QCOMPARE(written.size(), rows);
        const int strayLine = told.value(QStringLiteral("stray")).toInt();
        QVERIFY(strayLine > 2);

        QCOMPARE(importFile(kind, file),
                 QStringLiteral("共导入 %1 条%2记录，跳过 1 条\n第 %3 行：引号没有配对").arg(rows).arg(kind).arg(strayLine));
        // Ordering by the key gives the stored rows in the order of the file. The due day is
        // reduced to its date because the script writes no time.
        const QString sql = tasks ? QStringLiteral("select rctitle,remarck,text5,date(enddtime) from mytask order by id")
                                  : QStringLiteral("select uname,ufz,umtel from userinfo where nodetype=2 order by keyid");
        SqlCursor c(Db(), sql);
        int at = 0;
        while (c.next()) {
            // Checked before the element is taken, so a surplus stored row fails the test instead
            // of reading beyond the list.
            QVERIFY(at < written.size());
            const QJsonArray expected = written[at].toArray();
            for (int col = 0; col < expected.size(); ++col)
                QVERIFY2(c.textOr(col) == expected[col].toString(),
                         qPrintable(QStringLiteral("row %1 column %2: %3 instead of %4")
                                        .arg(at)
                                        .arg(col)
                                        .arg(c.textOr(col), expected[col].toString())));
            ++at;
        }
        // The loop alone would pass with too few stored rows, as it compares just those that
        // exist.
        QCOMPARE(at, rows);
    }

    // Files written by Python's csv module with a CR alone ending each
    // line: the rows are named by the file's own lines (a quoted line break
    // counts, the last row is named by the file's last line); a NUL is
    // dropped with a note on its row; a contact without a name gets 无姓名,
    // no 姓 or 名; 轻重缓急 takes the program's captions as well as numbers.
    // "{i}" in the result stands for the line of row i, as Python wrote it.
    void pythonFilesWithCrAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("heading");
        QTest::addColumn<QList<QStringList>>("rows"); // "@" stands for a NUL
        // A number in braces counts the records from 0 without the heading, and is replaced by the
        // line on which that record begins before the result is compared.
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<QStringList>>("stored");
        // The four captions stand for the levels 0 to 3, and a number is taken as it is. 很急 is
        // neither: the row still comes in, without a level and with a note. In the query "-"
        // stands for no level, so that it cannot be mistaken for level 0.
        QTest::newRow("tasks")
            << "任务" << QStringList{"主题", "行动备注", "轻重缓急"}
            << QList<QStringList>{{"甲", "第一行\r第二行", "重要且紧急"}, {"乙", "含@空字符", "重要不紧急"},
                                  {"", "x", "1"},        {"丙", "备注", "不重要紧急"},
                                  {"丁", "备注", "不紧急不重要"}, {"戊", "备注", "2"},
                                  {"己", "末行", "很急"}}
            << "共导入 6 条任务记录，跳过 1 条\n第 {1} 行：含有空字符（NUL），已删除\n第 {2} 行：主题为空\n"
               "第 {6} 行：“很急”无法识别为轻重缓急，未导入此项"
            << "select rctitle,remarck,coalesce(tasklevel,'-') from mytask order by id"
            << QList<QStringList>{{"甲", "第一行\r第二行", "0"}, {"乙", "含空字符", "1"}, {"丙", "备注", "2"},
                                  {"丁", "备注", "3"},          {"戊", "备注", "2"},     {"己", "末行", "-"}};
        QTest::newRow("contacts")
            << "人脉" << QStringList{"姓名", "移动电话", "备注"}
            << QList<QStringList>{{"张三", "13900000001", "一\r二\r三"}, {"", "13900000002", "没有姓名"},
                                  {"李@四", "13900000003", "末行"}}
            << "共导入 3 条人脉记录\n第 {2} 行：含有空字符（NUL），已删除"
            << "select uname,coalesce(text30,''),coalesce(text44,''),umtel,ufz from userinfo "
               "where nodetype=2 and umtel like '139%' order by keyid"
            << QList<QStringList>{{"张三", "张", "三", "13900000001", "一\r二\r三"},
                                  {"无姓名", "", "", "13900000002", "没有姓名"},
                                  {"李四", "李", "四", "13900000003", "末行"}};
        // For schedule items the level is stored twice, as a caption and as a number, and both are
        // checked. The caption is the program's own whatever the file wrote: "3" is kept as
        // 不紧急不重要, and 重要紧急 as 重要且紧急.
        QTest::newRow("schedule items")
            << "日程" << QStringList{"主题", "结束日期", "轻重缓急", "行动备注"}
            << QList<QStringList>{{"会一", "2026-03-01 10:00", "重要不紧急", "a\rb"}, {"会二", "2026-03-02 10:00", "3", ""},
                                  {"会三", "2026-03-03 10:00", "重要紧急", ""},      {"会@四", "2026-03-04 10:00", "", "末行"}}
            << "共导入 4 条日程记录\n第 {3} 行：含有空字符（NUL），已删除"
            << "select rctitle,coalesce(qvtext2,''),coalesce(tasklevel,'-') from rctable order by id"
            << QList<QStringList>{{"会一", "重要不紧急", "1"}, {"会二", "不紧急不重要", "3"},
                                  {"会三", "重要且紧急", "0"}, {"会四", "", "-"}};
    }
    void pythonFilesWithCrAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, heading);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, result);
        QFETCH(QString, query);
        QFETCH(QList<QStringList>, stored);
        startProgram(QStringLiteral("cr-%1").arg(qHash(QByteArray(QTest::currentDataTag()))));
        // The heading is the first entry and the records follow, because the script writes the
        // entries in order and drops the first line number it noted as the heading's.
        QJsonArray table{QJsonArray::fromStringList(heading)};
        for (const QStringList& r : rows) {
            QStringList withNul = r;
            // The NUL is put in here, as text in the data tables would end at one. It reaches
            // Python escaped within the JSON.
            for (QString& f : withNul) f.replace(QLatin1Char('@'), QChar(0));
            table.append(QJsonArray::fromStringList(withNul));
        }
        // The script writes the rows and tells each row's line and the
        // file's number of lines, counting CRs as any editor does.
        const QString file = outFolder() + QStringLiteral("cr.csv");
        const QString script = QStringLiteral(
            "import csv, io, json, sys\n"
            "rows = json.loads(sys.stdin.read())\n"
            "buf = io.StringIO(newline='')\n"
            "w = csv.writer(buf, lineterminator='\\r')\n"
            "lines = []\n"
            "for row in rows:\n"
            "    lines.append(buf.getvalue().count('\\r') + 1)\n"
            "    w.writerow(row)\n"
            "assert '\\n' not in buf.getvalue()\n"
            "open(sys.argv[1], 'w', encoding='utf-8', newline='').write(buf.getvalue())\n"
            "json.dump({'lines': lines[1:], 'total': buf.getvalue().count('\\r')}, sys.stdout)\n");
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, file});
        python.write(QJsonDocument(table).toJson(QJsonDocument::Compact));
        // The script reads its input to the end before it does anything. Without closing the
        // channel it would go on waiting and the test would run into its timeout.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonObject told = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        const QJsonArray lines = told.value(QStringLiteral("lines")).toArray();
        QCOMPARE(lines.size(), rows.size());
        // The last row ends the file: its line is the file's last.
        QCOMPARE(lines.last().toInt() + int(rows.last().join(QString()).count(QLatin1Char('\r'))),
                 told.value(QStringLiteral("total")).toInt());
        // result is this data row's own fetched copy, so it can be changed in place. The number
        // written is the line where the record starts, even if a field of it runs over several
        // lines.
        for (int i = 0; i < lines.size(); ++i)
            result.replace(QStringLiteral("{%1}").arg(i), QString::number(lines[i].toInt()));

        QCOMPARE(importFile(kind, file), result);
        SqlCursor c(Db(), query);
        QList<QStringList> read;
        while (c.next()) {
            QStringList row;
            // The number of columns to read is taken from the expected rows, so a query and its
            // expected rows must have the same width.
            for (int col = 0; col < stored.first().size(); ++col) row << c.textOr(col);
            read << row;
        }
        QCOMPARE(read, stored);
    }

    // 不导入重复项目: the same file a second time adds nothing, for every
    // kind; contacts named by 姓 and 名 alone are found by the name they got.
    void sameFileTwiceAddsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("row"); // %1: the row's number
        // The number goes into every place marked %1, so the seventh record reads 任务7,2026-3-7 and
        // differs from the others both in its subject and in its due day.
        QTest::newRow("tasks") << "任务" << "主题,结束日期,行动备注" << "任务%1,2026-3-%1,备注";
        QTest::newRow("tasks without an end date") << "任务" << "主题,行动备注" << "任务%1,备注";
        QTest::newRow("schedule items") << "日程" << "主题,开始日期,结束日期,结束时间" << "日程%1,2026-3-1,2026-3-%1,10:00";
        QTest::newRow("contacts by 姓名") << "人脉" << "姓名,移动电话" << "张%1,139";
        QTest::newRow("contacts by 姓 and 名") << "人脉" << "姓,名,移动电话" << "张,三%1,139";
    }
    void sameFileTwiceAddsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, heading);
        QFETCH(QString, row);
        startProgram(QStringLiteral("twice-%1").arg(qHash(QByteArray(QTest::currentDataTag()))));
        QStringList lines{heading};
        // The numbers stop at 20, so they are valid days of March wherever the data uses them as
        // such.
        for (int i = 1; i <= 20; ++i) lines << row.arg(i);
        const QString file = csvFile(QStringLiteral("twice.csv"), lines);
        const QString table = kind == QStringLiteral("任务")   ? QStringLiteral("mytask")
                              : kind == QStringLiteral("日程") ? QStringLiteral("rctable")
                                                               : QStringLiteral("userinfo");
        QCOMPARE(importFile(kind, file), QStringLiteral("共导入 20 条%1记录").arg(kind));
        // The whole table is counted, contact groups included, so the account must hold no rows of
        // that table before the first import.
        QCOMPARE(count(QStringLiteral("select count(*) from ") + table), 20);
        const QString second = importFile(kind, file);
        // Twenty skipped lines follow the summary. Checking the first is enough, as the summary
        // already gives their number.
        QVERIFY2(second.startsWith(QStringLiteral("共导入 0 条%1记录，跳过 20 条\n第 2 行：重复项目").arg(kind)), qPrintable(second));
        QCOMPARE(count(QStringLiteral("select count(*) from ") + table), 20);
    }

    // The rows that exist are read once for the duplicate check, not looked
    // up row by row: an import of many rows into a table of as many runs a
    // handful of reads of that table, however many rows there are.
    void duplicatesAreFoundInOneRead()
    {
        startProgram(QStringLiteral("oneread"));
        // One recursive query makes 400 tasks, 任务1 to 任务400, all due on the same day. The due
        // moment is stored as the import would store 2026-1-1, so the first 400 of the file's 800
        // records are duplicates.
        QVERIFY(Db().exec(QStringLiteral("insert into mytask (rctitle,enddtime,parentid,nodelevel) "
                                         "with recursive k(i) as (select 1 union all select i+1 from k where i<400) "
                                         "select '任务' || i, '2026-01-01 00:00:00', 0, 0 from k")));
        QStringList lines{QStringLiteral("主题,结束日期")};
        for (int i = 1; i <= 800; ++i) lines << QStringLiteral("任务%1,2026-1-1").arg(i);
        const QString file = csvFile(QStringLiteral("many.csv"), lines);
        int reads = 0;
        QString result;
        {
            sqlite3* const account = Db().handle();
            // The listener sees the statements of every connection, so those of others are passed
            // over. It lives in a block around the import, and the statements of the checks after
            // it are not counted.
            StatementListener listener([&reads, account](sqlite3* connection, sqlite3_stmt* stmt) {
                if (connection != account) return;
                const QString sql = QString::fromUtf8(sqlite3_sql(stmt)).toLower();
                if (sql.startsWith(QLatin1String("select")) && sql.contains(QLatin1String("from mytask"))) ++reads;
            });
            result = importFile(QStringLiteral("任务"), file);
        }
        QVERIFY2(result.startsWith(QStringLiteral("共导入 400 条任务记录，跳过 400 条")), qPrintable(result));
        // The limit leaves room for the reads that a view makes when tasks change. A lookup for
        // each record would take at least 800 and go far beyond it.
        QVERIFY2(reads < 20, qPrintable(QStringLiteral("%1 reads of the tasks").arg(reads)));
    }

    // The keys of the rows that exist are read while the columns show: the
    // import then reads none of them, unless a row of the account changed
    // after their read began (in this window or another connection), when it
    // reads them again and finds the changed row.
    void keysReadWhileTheColumnsShow_data()
    {
        // All data rows share one shape: the file names two stored rows, the first and the last,
        // and one that may be saved while the wizard is open. If it was saved the import brings in
        // nothing and skips three, otherwise it brings in one and skips two.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("rows");    // the rows that exist
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("saved");   // a row saved while the wizard is open
        QTest::addColumn<QString>("when");    // none, before (the read's first turn), after (it), elsewhere
        QTest::addColumn<QString>("keyRead"); // the statements that read the keys
        QTest::addColumn<QString>("result");
        const QString tasks = QStringLiteral(
            "insert into mytask (rctitle,enddtime,parentid,nodelevel) with recursive k(i) as (select 1 union all select i+1 "
            "from k where i<3000) select '任务' || i, '2026-01-01 00:00:00', 0, 0 from k");
        const QString newTask = QStringLiteral(
            "insert into mytask (rctitle,enddtime,parentid,nodelevel) values ('季度盘点','2026-01-01 09:00:00',0,0)");
        // Tasks without a due day, looked up by subject and start day.
        const QString undatedTasks = QStringLiteral(
            "insert into mytask (rctitle,parentid,nodelevel) with recursive k(i) as (select 1 union all select i+1 "
            "from k where i<3000) select '任务' || i, 0, 0 from k");
        const QString newUndatedTask = QStringLiteral("insert into mytask (rctitle,parentid,nodelevel) values ('季度盘点',0,0)");
        const QStringList taskFile{QStringLiteral("主题,结束日期"), QStringLiteral("任务1,2026-1-1"),
                                   QStringLiteral("任务3000,2026-1-1"), QStringLiteral("季度盘点,2026-1-1")};
        // This file has no due column at all, so its tasks are compared with the undated ones.
        const QStringList subjectFile{QStringLiteral("主题"), QStringLiteral("任务1"), QStringLiteral("任务3000"),
                                      QStringLiteral("季度盘点")};
        const QString schedule = QStringLiteral(
            "insert into rctable (rctitle,enddate) with recursive k(i) as (select 1 union all select i+1 from k where "
            "i<3000) select '日程' || i, '2026-03-07 10:00:00' from k");
        const QString newItem = QStringLiteral("insert into rctable (rctitle,enddate) values ('新日程','2026-03-07 10:00:00')");
        const QStringList scheduleFile{QStringLiteral("主题,结束日期,结束时间"), QStringLiteral("日程1,2026-03-07,10:00"),
                                       QStringLiteral("日程3000,2026-03-07,10:00"), QStringLiteral("新日程,2026-03-07,10:00")};
        const QString contacts = QStringLiteral(
            "insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) with recursive k(i) as "
            "(select 1 union all select i+1 from k where i<300) select '张' || i, 2, 0, 1, i, '2' from k");
        const QString newContact = QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,"
                                                  "kzfield2) values ('新朋友',2,0,1,0,'2')");
        const QStringList contactFile{QStringLiteral("姓名,移动电话"), QStringLiteral("张1,139"), QStringLiteral("张300,139"),
                                      QStringLiteral("新朋友,139")};
        // These are the beginnings of the statements that read the keys. They are compared with
        // what the import runs, so a change to the text of those queries has to be made here as
        // well, or the check that they did not run would pass without meaning.
        const QString taskKeys = QStringLiteral("select id,rctitle,"),
                      subjects = QStringLiteral("select id,rctitle,case when startdtime"),
                      itemKeys = QStringLiteral("select id,rctitle,"), names = QStringLiteral("select keyid,uname from userinfo");
        const QString twoLeftOut = QStringLiteral("，跳过 2 条\n第 2 行：重复项目\n第 3 行：重复项目");
        const QString threeLeftOut = QStringLiteral("，跳过 3 条\n第 2 行：重复项目\n第 3 行：重复项目\n第 4 行：重复项目");
        struct Kind {
            const char* name;
            QString kind, rows, saved, keys, word;
            QStringList file;
        };
        for (const Kind& k : {Kind{"tasks by due", QStringLiteral("任务"), tasks, newTask, taskKeys, QStringLiteral("任务"), taskFile},
                              Kind{"undated tasks", QStringLiteral("任务"), undatedTasks, newUndatedTask, subjects,
                                   QStringLiteral("任务"), subjectFile},
                              Kind{"schedule", QStringLiteral("日程"), schedule, newItem, itemKeys, QStringLiteral("日程"),
                                   scheduleFile},
                              Kind{"contacts", QStringLiteral("人脉"), contacts, newContact, names, QStringLiteral("人脉"),
                                   contactFile}}) {
            const QString imported1 = QStringLiteral("共导入 1 条%1记录").arg(k.word) + twoLeftOut;
            const QString imported0 = QStringLiteral("共导入 0 条%1记录").arg(k.word) + threeLeftOut;
            // The statement that saves the new row is passed along here too, but "none" keeps it
            // from being run.
            QTest::addRow("%s, nothing saved", k.name) << k.kind << k.rows << k.file << k.saved << "none" << k.keys << imported1;
            QTest::addRow("%s, saved after the read", k.name)
                << k.kind << k.rows << k.file << k.saved << "after" << k.keys << imported0;
        }
        QTest::addRow("tasks, saved before the read's first turn")
            << QStringLiteral("任务") << tasks << taskFile << newTask << "before" << taskKeys
            << QStringLiteral("共导入 0 条任务记录") + threeLeftOut;
        QTest::addRow("tasks, saved by another connection")
            << QStringLiteral("任务") << tasks << taskFile << newTask << "elsewhere" << taskKeys
            << QStringLiteral("共导入 0 条任务记录") + threeLeftOut;
    }
    void keysReadWhileTheColumnsShow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, rows);
        QFETCH(QStringList, file);
        QFETCH(QString, saved);
        QFETCH(QString, when);
        QFETCH(QString, keyRead);
        QFETCH(QString, result);
        startProgram(QStringLiteral("keysahead-%1").arg(qHash(QByteArray(QTest::currentDataTag()))));
        QVERIFY(Db().exec(rows));
        CsvImportWizard::chooseFile = [path = csvFile(QStringLiteral("ahead.csv"), file)](QWidget*) { return path; };
        // Saves the new row either over the program's own connection or over a second one to the
        // same file with the same key. The second connection is closed when the lambda returns,
        // before the import starts.
        const auto save = [&saved, &when] {
            if (when != QLatin1String("elsewhere")) return Db().exec(saved);
            Database other;
            return other.open(Db().path(), Db().key()) && other.exec(saved);
        };
        QString shown;
        QStringList runByImport;
        bool readAhead = false;
        WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            // The handler has not gone back to the event loop since the click, so the read has not
            // had its first turn yet. A row saved at this point is one that the read must still
            // pick up.
            if (d->step() != 2 || !d->keysAhead() || (when == QLatin1String("before") && !save())) return d->reject();
            // Read over turns of the event loop, never within the click.
            if (d->keysAhead()->done()) return d->reject();
            // Waiting lets the event loop turn, and that is what moves the read forward. Any
            // return before this line leaves readAhead false, and the test fails on it after the
            // wizard has closed.
            readAhead = QTest::qWaitFor([d] { return d->keysAhead()->done(); }, 20000);
            if (!readAhead || ((when == QLatin1String("after") || when == QLatin1String("elsewhere")) && !save()))
                return d->reject();
            // The first click goes to the options page. Only the second, which runs the import, is
            // watched for statements, so the read made ahead does not count against it.
            click(d->nextButton);
            runByImport = StatementsRunBy([d] { click(d->nextButton); });
            shown = resultOf(d);
            click(d->nextButton);
        });
        QAction* command = csvCommand(QStringLiteral("导入"), kind);
        QVERIFY(command);
        command->trigger();
        QVERIFY(wizard.fired());
        QVERIFY(readAhead);
        QCOMPARE(shown, result);
        const bool readsKeys = std::any_of(runByImport.cbegin(), runByImport.cend(), [&keyRead](const QString& sql) {
            return sql.startsWith(keyRead, Qt::CaseInsensitive);
        });
        // A row saved before the read began is part of what was read, so "before" behaves like
        // "none" and needs no second read. A change after it, from this connection or another,
        // makes the keys out of date and they must be read again.
        QCOMPARE(readsKeys, when == QLatin1String("after") || when == QLatin1String("elsewhere"));
    }

    // The check for contacts that exist reads every name once, from the
    // index of the names rather than from the whole rows.
    void contactNamesAreReadFromTheirIndex()
    {
        startProgram(QStringLiteral("keyindex"));
        QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                                         "values ('张1',2,0,1,0,'2')")));
        QString result;
        // The statements are gathered over the whole way through the wizard and not just over the
        // last click, because the names are read while the columns show.
        const QStringList run = StatementsRunBy([&] {
            result = importFile(QStringLiteral("人脉"), csvFile(QStringLiteral("keys.csv"), {QStringLiteral("姓名,移动电话"),
                                                                                          QStringLiteral("张1,139"),
                                                                                          QStringLiteral("张2,139")}));
        });
        QCOMPARE(result, QStringLiteral("共导入 1 条人脉记录，跳过 1 条\n第 2 行：重复项目"));
        int nameReads = 0;
        for (const QString& sql : run) {
            const QString lower = sql.toLower();
            if (!lower.startsWith(QLatin1String("select keyid,uname from userinfo"))) continue;
            ++nameReads;
            // SQLite's plan says COVERING INDEX when a query is answered from the index alone,
            // without going to the table's rows. A query that asked for a further column outside
            // the index would lose this.
            const QString plan = QueryPlanOf(sql).join(" | ");
            QVERIFY2(plan.contains(QLatin1String("COVERING INDEX ix_userinfo_importkey")), qPrintable(sql + "\n" + plan));
        }
        // One read means that the import used the names read ahead and did not fetch them again.
        QCOMPARE(nameReads, 1);
    }

    // A row without its due (empty, or too short to reach the due column)
    // is an undated task: looked up by its subject and start day among the
    // undated tasks that exist and those the import wrote before it, never
    // among the dated ones.
    void aRowWithoutItsDueIsAnUndatedTask()
    {
        startProgram(QStringLiteral("shortrow"));
        QVERIFY(Db().exec(QStringLiteral("insert into mytask (rctitle,startdtime,enddtime,parentid,nodelevel) values "
                                         "('周报',null,'2026-03-05 00:00:00',0,0),('月报 ',null,null,0,0),"
                                         "('季报','2026-03-01 00:00:00',null,0,0)")));
        const QString file = csvFile(QStringLiteral("short.csv"),
                                     {QStringLiteral("主题,开始日期,结束日期"), QStringLiteral("周报,,2026-3-5"), QStringLiteral("周报"),
                                      QStringLiteral("月报"), QStringLiteral("季报,2026-3-1"), QStringLiteral("季报,2026-3-2"),
                                      QStringLiteral("新报,,"), QStringLiteral("新报")});
        QCOMPARE(importFile(QStringLiteral("任务"), file),
                 QStringLiteral("共导入 3 条任务记录，跳过 4 条\n第 2 行：重复项目\n第 4 行：重复项目\n第 5 行：重复项目\n"
                                "第 8 行：重复项目"));
        // Three stored beforehand and three imported.
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), 6);
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle='周报' and enddtime is null")), 1);
    }

    // A stored name or subject is the same key as the file's without the
    // blanks at its ends (ASCII, ideographic, no-break); blanks inside, and
    // characters that are no blanks (full-width brackets, U+FEFF), keep it
    // apart.
    void storedBlanksAreNoPartOfTheKey()
    {
        startProgram(QStringLiteral("blanks"));
        struct Case {
            QString stored, inFile;
            bool duplicate;
        };
        // The first six pairs must be found as duplicates and the last three must not: the
        // brackets differ in width, the blank stands inside the name, or the last character is no
        // blank.
        const QList<Case> cases = {
            {QStringLiteral("  张三 "), QStringLiteral("张三"), true},
            {QStringLiteral("\t李四"), QStringLiteral("李四"), true},
            {QStringLiteral("\u3000王五\u3000"), QStringLiteral("王五"), true},
            {QStringLiteral("赵六\u00A0"), QStringLiteral("赵六"), true},
            {QStringLiteral("Zhang "), QStringLiteral("Zhang"), true},
            {QStringLiteral("会议（一）"), QStringLiteral("会议（一）"), true},
            {QStringLiteral("会议（二）"), QStringLiteral("会议(二)"), false},
            {QStringLiteral("钱 七"), QStringLiteral("钱七"), false},
            {QStringLiteral("孙八\uFEFF"), QStringLiteral("孙八"), false},
        };
        QStringList lines{QStringLiteral("姓名")};
        QStringList skipped;
        for (const Case& c : cases) {
            // The name is bound as a parameter and stored exactly as given. Going through the
            // wizard could already change the blanks that this test is about.
            QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                                             "values (?,2,0,1,0,'2')"),
                              {c.stored}));
            lines << c.inFile;
            if (c.duplicate) skipped << QStringLiteral("第 %1 行：重复项目").arg(lines.size());
        }
        const QString result = importFile(QStringLiteral("人脉"), csvFile(QStringLiteral("blanks.csv"), lines));
        QCOMPARE(result, QStringLiteral("共导入 %1 条人脉记录，跳过 %2 条\n")
                             .arg(cases.size() - skipped.size())
                             .arg(skipped.size()) +
                             skipped.join(QLatin1Char('\n')));
        // A task's subject with its due day, the same.
        QVERIFY(Db().exec(QStringLiteral("insert into mytask (rctitle,enddtime,parentid,nodelevel) "
                                         "values ('\u3000周报 ','2026-03-01 00:00:00',0,0)")));
        const QString tasks = csvFile(QStringLiteral("blank-tasks.csv"),
                                      {QStringLiteral("主题,结束日期"), QStringLiteral("周报,2026-3-1"), QStringLiteral("周报,2026-3-2")});
        QCOMPARE(importFile(QStringLiteral("任务"), tasks), QStringLiteral("共导入 1 条任务记录，跳过 1 条\n第 2 行：重复项目"));
    }

    // ---- the last page and the progress

    // However many rows are left out, the window stays on the screen with
    // its summary and 完成 in sight; the rows scroll in their list. A failed
    // import says 导入失败！ alone.
    void resultListFitsTheScreen()
    {
        startProgram(QStringLiteral("fits"));
        // 某天 is no date, so every one of the 2000 records is left out with a line of its own,
        // which fills the list as far as the test needs.
        QStringList lines{QStringLiteral("主题,结束日期")};
        for (int i = 1; i <= 2000; ++i) lines << QStringLiteral("任务%1,某天").arg(i);
        const QString file = csvFile(QStringLiteral("unreadable.csv"), lines);
        CsvImportWizard::chooseFile = [file](QWidget*) { return file; };
        QString summary;
        int listed = -1;
        bool fits = false, scrolls = false, done = false;
        WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            click(d->nextButton);
            click(d->nextButton);
            // Pending layout and resize events are handled first, since the sizes read below would
            // otherwise be those from before the last page was filled.
            QCoreApplication::processEvents();
            summary = d->resultLabel->text();
            listed = d->resultList->model()->rowCount();
            const QRect screen = d->screen()->availableGeometry();
            auto inWindow = [d](QWidget* w) {
                // The widget's corner is translated into the dialog's coordinates, so a widget
                // counts as in sight if its whole area lies within the window.
                return w->isVisible() && d->rect().contains(QRect(w->mapTo(d, QPoint(0, 0)), w->size()));
            };
            // The frame includes the title bar, and the available geometry leaves out the space
            // that the desktop keeps for itself, so the whole window must be reachable.
            fits = screen.contains(d->frameGeometry()) && inWindow(d->nextButton) && inWindow(d->resultLabel);
            // A scroll bar whose maximum is above 0 has something to scroll, which means that the
            // list did not grow to show all its rows.
            scrolls = d->resultList->isVisible() && d->resultList->verticalScrollBar()->maximum() > 0;
            done = d->doneLabel->isVisible();
            click(d->nextButton);
        });
        QVERIFY(runCsv(QStringLiteral("导入"), QStringLiteral("任务")));
        QVERIFY(wizard.fired());
        QCOMPARE(summary, QStringLiteral("共导入 0 条任务记录，跳过 2000 条"));
        QCOMPARE(listed, 2000);
        QVERIFY(fits);
        QVERIFY(scrolls);
        QVERIFY(done);

        // A write that fails: 导入失败！ alone.
        QVERIFY(Db().exec(QStringLiteral("create temp trigger no_tasks before insert on mytask "
                                         "begin select raise(abort, 'full'); end")));
        const QString good = csvFile(QStringLiteral("good.csv"), {QStringLiteral("主题"), QStringLiteral("一"), QStringLiteral("二")});
        CsvImportWizard::chooseFile = [good](QWidget*) { return good; };
        WhenShown<CsvImportWizard> failing([&](CsvImportWizard* d) {
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            click(d->nextButton);
            click(d->nextButton);
            summary = d->resultLabel->text();
            // The variables of the first run are used again, so its checks have to stand before
            // this handler runs.
            done = d->doneLabel->isVisible();
            scrolls = d->resultList->isVisible();
            click(d->nextButton);
        });
        QVERIFY(runCsv(QStringLiteral("导入"), QStringLiteral("任务")));
        QVERIFY(failing.fired());
        QVERIFY(Db().exec(QStringLiteral("drop trigger no_tasks")));
        QCOMPARE(summary, QStringLiteral("导入失败！"));
        QVERIFY(!done);
        QVERIFY(!scrolls);
    }

    // A long file shows the progress with 取消 before a row is read (its
    // lines counted first); 取消 at once writes nothing.
    void longFileShowsProgressFromTheStart()
    {
        startProgram(QStringLiteral("long"));
        QStringList lines{QStringLiteral("主题,结束日期")};
        // The number of records is tied to the program's own limit for a long import, so the test
        // keeps its meaning if that limit changes.
        for (int i = 1; i <= LongWork::kLongRows; ++i) lines << QStringLiteral("任务%1,2026-1-1").arg(i);
        const QString file = csvFile(QStringLiteral("long.csv"), lines);
        ProgressWatch watch(60000); // only a dialog shown from the start is seen
        watch.restart(true);
        QCOMPARE(importFile(QStringLiteral("任务"), file), QStringLiteral("导入已取消，没有导入任何记录。"));
        // Nothing but the watch reacts while importFile runs, so the cancelled result above and
        // the dialog seen here belong together.
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), 0);
    }

    // A long file cancelled near its end, after its first rows' pages went
    // to the account file (the commit then has little left to write): the
    // account holds what it held before and the file passes its check; the
    // same file imported to its end brings every row in.
    void lateCancelOfALongFileWritesNothing()
    {
        startProgram(QStringLiteral("late"));
        const QString account = Db().path();
        const qint64 sizeBefore = QFileInfo(account).size();
        // Past the rows whose pages are written in one go.
        const int n = DirtyPagePacer::kRows + LongWork::kLongRows;
        QStringList lines{QStringLiteral("主题,结束日期")};
        for (int i = 1; i <= n; ++i) lines << QStringLiteral("任务%1,2026-1-1").arg(i);
        const QString file = csvFile(QStringLiteral("late.csv"), lines);
        // The interval is a static shared by the whole process. The old value is put back right
        // after the import and before the first check, because a failing check returns from the
        // test.
        const int every = LongWork::eventsEveryMs;
        LongWork::eventsEveryMs = 0; // the dialog's bar follows every line
        qint64 sizeMidway = -1;
        QTimer look;
        // With an interval of 0 the timer fires whenever events are handled, also in the turns
        // that the import gives to its progress window.
        look.setInterval(0);
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QProgressDialog*>(w);
                // Cancelling waits until at most 200 steps are left, and a size already taken
                // keeps it from happening twice. The window's value must move in small steps for
                // this to be hit, hence the changed interval.
                if (!d || !d->isVisible() || d->value() < n - 200 || sizeMidway >= 0) continue;
                // A new QFileInfo is made for each look, as an existing one may return the size it
                // saw first. The size is taken before cancel() so that the rollback cannot affect
                // it.
                sizeMidway = QFileInfo(account).size();
                d->cancel();
            }
        });
        look.start();
        const QString cancelled = importFile(QStringLiteral("任务"), file);
        look.stop();
        LongWork::eventsEveryMs = every;
        QCOMPARE(cancelled, QStringLiteral("导入已取消，没有导入任何记录。"));
        // Without growth before the cancel, the rollback would have had nothing in the file to
        // take back and the checks below would prove little.
        QVERIFY2(sizeMidway > sizeBefore, "no page went to the file before the commit");
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), 0);
        QCOMPARE(Db().scalar(QStringLiteral("pragma quick_check")).toString(), QStringLiteral("ok"));

        // The cancelled run must leave nothing behind that would make these records look like
        // duplicates, as this import skips duplicates and still has to bring in all of them.
        QCOMPARE(importFile(QStringLiteral("任务"), file), QStringLiteral("共导入 %1 条任务记录").arg(n));
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle like ?"), {QStringLiteral("任务%")}), n);
    }

    // ---- each export comes back

    void exportsComeBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        // The start and due of a task are compared by their day alone, while the reminder is
        // compared in full.
        QTest::newRow("tasks") << "任务" << "mytask"
                               << "rctitle,remarck,text5,title,text1,text2,text3,text4,activelevel,progress,tasklevel,"
                                  "date(startdtime),date(enddtime),isalarm,alarmdate,txxxmsg";
        QTest::newRow("schedule") << "日程" << "rctable"
                                  << "rctitle,startdate,enddate,isalarm,alarmdate,rwjindw,qvtext2,qvtext4,qvtext5,isqtsj,qvtext3";
        QTest::newRow("contacts") << "人脉" << "userinfo" << "uname,text30,text44,umtel,ufz,glrq,uxb,field1";
    }
    void exportsComeBack()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QString, columns);
        startProgram(QStringLiteral("back"));
        if (table == QLatin1String("mytask")) {
            // 57 and the 29 of the next task are percentages whose fractions are not exact in
            // binary, so a conversion that cuts off instead of rounding would bring back 56 or 28.
            QVERIFY(Db().exec(QStringLiteral("insert into mytask (rctitle,remarck,text5,title,text1,text2,text3,text4,activelevel,"
                                             "progress,tasklevel,startdtime,enddtime,isalarm,alarmdate,txxxmsg,parentid,nodelevel) "
                                             "values ('任务一','备注','总结','目标','成果','标准','资源','行动',2,57,3,"
                                             "'2026-03-01 00:00:00','2026-03-09 00:00:00',1,'2099-03-08 07:45:00','进行中',0,0)")));
            // The subject holds quotes and a comma, which both have to be escaped by the export
            // and undone by the import.
            QVERIFY(Db().exec(QStringLiteral("insert into mytask (rctitle,progress,isalarm,parentid,nodelevel) values ('他说\"好\",然后',29,0,0,0)")));
        } else if (table == QLatin1String("rctable")) {
            // 轻重缓急 holds a text that names no level (高 would be read as
            // the first level, as other programs' priorities are).
            QVERIFY(Db().exec(QStringLiteral("insert into rctable (rctitle,startdate,enddate,isalarm,alarmdate,rwjindw,qvtext2,qvtext4,"
                                             "qvtext5,isqtsj,qvtext3) values ('晨会','2026-03-05 00:00:00','2026-03-05 01:30:00',1,"
                                             "'2099-03-04 23:50:00',40,'较高','一\r\n二','总结',0,'会议')")));
            QVERIFY(Db().exec(QStringLiteral("insert into rctable (rctitle,startdate,enddate,isalarm,rwjindw,isqtsj) values "
                                             "('全天','2026-03-06 00:00:00','2026-03-06 23:59:00',0,0,1)")));
        } else {
            QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,text30,text44,umtel,ufz,glrq,uxb,field1,nodetype,nodeparentkey,"
                                             "nodelevel,nodeindex,kzfield2) values ('张三','张','三','139','一\r\n二\r\n三',"
                                             "'1990-05-06 00:00:00','男','围棋',2,0,1,0,'2')")));
            QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,text30,text44,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                                             "values ('Lee \"Q\"','L','ee \"Q\"',2,0,1,0,'2')")));
        }
        // Reads the compared columns as one text a row. They are ordered by the first column and
        // not by the key, because the rows get new keys when they come back.
        auto rows = [&] {
            QStringList out;
            SqlCursor c(Db(), QStringLiteral("select ") + columns + QStringLiteral(" from ") + table +
                                  (table == QLatin1String("userinfo") ? QStringLiteral(" where nodetype=2") : QString()) +
                                  QStringLiteral(" order by 1"));
            const int n = int(c.columnNames().size());
            while (c.next()) {
                QStringList cells;
                for (int i = 0; i < n; ++i) cells << c.textOr(i);
                out << cells.join(QLatin1Char('|'));
            }
            return out;
        };
        const QStringList before = rows();
        QCOMPARE(before.size(), 2);
        const QString file = outFolder() + QStringLiteral("out.csv");
        ExportFileDialogs::save = [file](QWidget*, const QString&, const QStringList&, int*, bool) { return file; };
        QVERIFY(runCsv(QStringLiteral("导出"), kind));
        // The end names the file and its records.
        QCOMPARE(boxes_->last(), QStringLiteral("导出完成！\n共导出 2 条记录到文件：") + file);
        // The table is emptied so that what is read afterwards can only have come from the file.
        // The reminder rows go too, or those of the deleted records would remain.
        QVERIFY(Db().exec(QStringLiteral("delete from ") + table));
        QVERIFY(Db().exec(QStringLiteral("delete from rwtable")));
        QCOMPARE(importFile(kind, file, DuplicateRule::Allow), QStringLiteral("共导入 2 条%1记录").arg(kind));
        QCOMPARE(rows(), before);
    }

    // ---- the views follow

    void taskViewShowsTheImport()
    {
        startProgram(QStringLiteral("view"));
        QVERIFY(main_->showView(ViewKind::Task));
        auto* view = qobject_cast<TasksPage*>(main_->view(ViewKind::Task));
        QVERIFY(view);
        const int before = view->model()->rowCount();
        // The signals have to be watched before the import, and the page has to exist by then,
        // which is why the view is shown first.
        QSignalSpy refreshed(view, &TasksPage::tasksRefreshed);
        QSignalSpy reloaded(view, &TasksPage::tasksReloaded);
        QSignalSpy reset(view->model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
        const QString file = csvFile(QStringLiteral("three.csv"), {QStringLiteral("主题,结束日期"), QStringLiteral("甲,2026-1-1"),
                                                                    QStringLiteral("乙,2026-1-2"), QStringLiteral("丙,2026-1-3")});
        QCOMPARE(importFile(QStringLiteral("任务"), file), QStringLiteral("共导入 3 条任务记录"));
        // The view took the three rows in one refresh, without a reset.
        QCOMPARE(view->model()->rowCount(), before + 3);
        QCOMPARE(refreshed.count(), 1);
        // rowsInserted comes once for each of the three tasks, while the page reports one refresh
        // for them together. A reset would also end with the right number of rows, but it would
        // show in the last two counts.
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(reset.count(), 0);
    }

    // 取消 in the progress window midway: the transaction rolls back, so no
    // row of the file is in the account, no notice went out, and the last
    // page says the import was cancelled.
    void cancelMidwayWritesNothing()
    {
        startProgram(QStringLiteral("cancel"));
        QVERIFY(main_->showView(ViewKind::Task));
        auto* view = qobject_cast<TasksPage*>(main_->view(ViewKind::Task));
        QVERIFY(view);
        const int viewRows = view->model()->rowCount();
        const int before = count(QStringLiteral("select count(*) from mytask"));
        QStringList lines{QStringLiteral("主题,结束日期")};
        for (int i = 1; i <= 200; ++i) lines << QStringLiteral("导入%1,2026-1-1").arg(i);
        const QString file = csvFile(QStringLiteral("many.csv"), lines);
        CsvImportWizard::chooseFile = [file](QWidget*) { return file; };
        // The delay is shared by the whole process, so it is kept here and put back as soon as the
        // command has returned, before any check can leave the test.
        const int delay = LongWork::delayMs;
        LongWork::delayMs = 0; // the progress window shows from the first row
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        int cancelledAt = -1;
        QString result, finish, title;
        bool cancelEnabled = true;
        WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            QCOMPARE(d->step(), 2);
            click(d->nextButton);
            QCOMPARE(d->step(), 3);
            // The slot runs inside the import, from the click on 下一步 further down, so it is
            // connected before that click. It acts at 50 of 200 records and not again, which
            // leaves written rows for the rollback to undo.
            connect(d->progress, &QProgressBar::valueChanged, d, [&, d](int done) {
                if (done != 50 || cancelledAt >= 0) return;
                auto* box = d->findChild<QProgressDialog*>();
                QPushButton* cancel = nullptr;
                if (box && box->isVisible())
                    for (QPushButton* b : box->findChildren<QPushButton*>())
                        if (b->text() == QStringLiteral("取消")) cancel = b;
                // If the progress window or its button is not there, cancelledAt stays at -1, the
                // import runs to its end and the comparison with 50 fails.
                if (!cancel) return;
                cancelledAt = done;
                click(cancel);
            });
            click(d->nextButton);
            QCOMPARE(d->step(), 4);
            result = resultOf(d);
            title = pageTitle(d);
            finish = d->nextButton->text();
            cancelEnabled = d->cancelButton->isEnabled();
            click(d->nextButton);
        });
        QAction* command = csvCommand(QStringLiteral("导入"), QStringLiteral("任务"));
        QVERIFY(command);
        command->trigger();
        LongWork::delayMs = delay;
        QVERIFY(wizard.fired());
        QCOMPARE(cancelledAt, 50);
        QCOMPARE(result, QStringLiteral("导入已取消，没有导入任何记录。"));
        QCOMPARE(title, QStringLiteral("第 4 步：导入已取消"));
        QCOMPARE(finish, QStringLiteral("完成"));
        QVERIFY(!cancelEnabled);
        // Fifty records had been handled when the cancel came, and the table is as large as
        // before. The notices and the rows of the view are checked as well, since a view told too
        // early would show tasks that do not exist.
        QCOMPARE(count(QStringLiteral("select count(*) from mytask")), before);
        QCOMPARE(count(QStringLiteral("select count(*) from mytask where rctitle like ?"), {QStringLiteral("导入%")}), 0);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(view->model()->rowCount(), viewRows);
    }

    // Follows a group picked in the contacts page through both ways into the wizard, the main menu
    // and the group's own menu, and the imported contacts back out through the export.
    void contactsPageGroupEndToEnd()
    {
        startProgram(QStringLiteral("page"));
        QVERIFY(Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                                         "values ('同事',1,0,1,0,'2')")));
        const qint64 group = Db().lastInsertId();
        main_->findNavButton(QStringLiteral("toolbar06"))->click();
        auto* page = qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact));
        QVERIFY(page);
        page->loadGroupTree();
        // A row inside a collapsed branch has no area on the screen, so the tree is expanded
        // before the group's rectangle is asked for.
        page->tree()->expandAll();
        const QModelIndex at = page->treeModel()->indexOfKey(group);
        // The click goes to the viewport because that is the widget of an item view that receives
        // the mouse, and visualRect is given in its coordinates.
        QTest::mouseClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(at).center());
        QCOMPARE(Contacts::SelectedGroupKey(), std::optional<qint64>(group));

        // The second and third elements are one record: the quote opened after 131 is closed on
        // the next line, so the note of 赵一 has a line break in it. Four lines after the heading
        // therefore make three contacts.
        const QString file = csvFile(QStringLiteral("colleagues.csv"),
                                     {QStringLiteral("姓名,移动电话,备注"), QStringLiteral("赵一,131,\"第一行"),
                                      QStringLiteral("第二行\""), QStringLiteral("钱二,132,"), QStringLiteral("孙三,133,")},
                                     true);
        QCOMPARE(importFile(QStringLiteral("人脉"), file), QStringLiteral("共导入 3 条人脉记录"));
        const QList<ContactRow> rows = contacts();
        QCOMPARE(rows.size(), 3);
        for (const ContactRow& r : rows) {
            QCOMPARE(r.parent, group);
            // The group itself is on level 1, so contacts in it are on level 2, where an import
            // without a group gives level 1.
            QCOMPARE(r.level, 2);
        }
        // The tree shows them under 同事.
        QTRY_VERIFY(page->treeModel()->findNode(group) && page->treeModel()->findNode(group)->children.size() == 3);

        // 导入人脉到此组 › CSV starts the same wizard into the group.
        const QString more = csvFile(QStringLiteral("more.csv"), {QStringLiteral("姓名"), QStringLiteral("李四")});
        CsvImportWizard::chooseFile = [more](QWidget*) { return more; };
        qint64 seenGroup = -1;
        {
            WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
                // The group is copied while the wizard is open and compared after it has closed.
                // Starting from -1, it cannot match by accident if the handler did not run.
                // Rejecting the wizard leaves the account as it is.
                seenGroup = d->parentGroupKey;
                QCOMPARE(d->importMode, ImportMode::Contacts);
                d->reject();
            });
            QTest::mouseClick(page->tree()->viewport(), Qt::LeftButton, {},
                              page->tree()->visualRect(page->treeModel()->indexOfKey(group)).center());
            page->popupTreeMenu(page->tree()->mapToGlobal(QPoint(5, 5)));
            page->treePopup()->hide();
            actionIn(page->importMenu(), QStringLiteral("CSV"))->trigger();
            QVERIFY(wizard.fired());
        }
        QCOMPARE(seenGroup, group);

        // 文件 › 导出 › 人脉 › CSV writes them.
        const QString out = outFolder() + QStringLiteral("out.csv");
        ExportFileDialogs::save = [out](QWidget*, const QString&, const QStringList&, int*, bool) { return out; };
        QVERIFY(runCsv(QStringLiteral("导出"), QStringLiteral("人脉")));
        // The export writes code page 936, so the bytes are decoded before they are searched. The
        // line break inside the note must still be the CR LF that was imported.
        const QString text = Gbk::decode(readAll(out));
        QVERIFY(text.contains(QStringLiteral("\"赵一\",")));
        QVERIFY(text.contains(QStringLiteral("\"第一行\r\n第二行\",")));
        QVERIFY(text.contains(QStringLiteral("\"孙三\",")));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after it.
QM_TEST_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
