// The example account as a new user meets it: its 委派事项 page has rows,
// every text it holds is one that code page 936 writes as it is, and so its
// own CSV export (导出当前窗口数据 of the review list) is plain code page 936.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/WhenShown.h"
#include "support/TestMain.h"

#include "contacts/ContactPickerDialog.h"
#include "core/AccountService.h"
#include "core/ExampleAccount.h"
#include "core/InstallSettings.h"
#include "core/ModuleRegistry.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/ExportFileDialogs.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/SqlCursor.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"
#include "tasks/DelegatedListPage.h"
#include "tasks/TaskEditor.h"
#include "tasks/ReviewPage.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskListPages.h"
#include "tasks/TodoListView.h"
#include "tasks/TasksPage.h"

#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// Installs the example account, dated from this fixed day, and looks at it in two ways: through
// the real main window, by clicking tabs, menus and buttons, and through the database file itself.
// The window tests go through openExample(), which needs the services and modules that init() sets
// up. The encoding tests share firstNonGbkByte(), once on every stored text and once on an
// exported file. The same day feeds the clock and the installation, so expected dates can be
// written relative to it.
const QDate kToday(2026, 3, 2);

// The offset of the first byte sequence that is not a character of code
// page 936 (a four-byte GB18030 sequence, a broken pair); -1 when there is
// none.
int firstNonGbkByte(const QByteArray& bytes)
{
    // The index moves by whole characters. For 41 D6 D0 it goes 0, 1, 3 and the result is -1; for
    // the four-byte sequence 81 30 81 30 the second byte is too low and the result is 0.
    for (int i = 0; i < bytes.size();) {
        // Plain char may be signed, and then a byte such as 0x81 would be negative and pass for
        // ASCII in the next test.
        const auto lead = uchar(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length test also guards the read of the next byte: a lead byte at the very end is
        // reported here as a broken pair.
        if (lead == 0xFF || i + 1 >= bytes.size()) return i;
        const auto trail = uchar(bytes[i + 1]);
        // Second bytes run from 0x40 to 0xFE without 0x7F. The second byte of a four-byte GB18030
        // sequence is a digit, 0x30 to 0x39, so such a sequence stops here.
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return i;
        i += 2;
    }
    return -1;
}

QString examplePath() { return AccountService::pathForName(ExampleAccount::name()); }

} // namespace

// Every slot gets a fresh set of these objects from init(). The main window is left out of that:
// it stays null until openExample() makes it.
class TestExampleAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    // Collects the texts of the message boxes, which the export test reads afterwards.
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<DataModule> data_;
    std::unique_ptr<MainWindow> main_;

    // Needs main_ to be set; the result is null when the task view is of another type.
    TasksPage* taskView() const { return qobject_cast<TasksPage*>(main_->view(ViewKind::Task)); }

    // Finds the tab by its raw caption and clicks its middle, as a user would, so the page changes
    // through the tab bar's own handling.
    void clickTab(const QString& caption)
    {
        QTabBar* bar = taskView()->pages()->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) != caption) continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return;
        }
        QFAIL(qPrintable("no tab " + caption));
    }

    // The example opened in the main window with the task view shown.
    void openExample()
    {
        // Succeeds only while there is no account, which the reset in init() provides for.
        QVERIFY(ExampleAccount::installIfNoAccount(kToday));
        main_ = std::make_unique<MainWindow>();
        QVERIFY(main_->openAccount(examplePath(), false));
        main_->resize(1200, 760);
        main_->show();
        // The tests send mouse clicks, so the window has to be on screen before they go on.
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        QVERIFY(main_->showView(ViewKind::Task));
        QVERIFY(taskView());
    }

private Q_SLOTS:
    // The order matters: the home is emptied and the clock fixed before anything that may read
    // them is built, and the modules are installed before a slot creates the main window.
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(QDateTime(kToday, QTime(9, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        data_ = std::make_unique<DataModule>();
        InstallModules();
    }
    // Tears down in the reverse order, the window first because it works on the data and services.
    // Qt Test calls this after a failed slot too, so the replaced save dialog does not reach the
    // next one.
    void cleanup()
    {
        main_.reset();
        data_.reset();
        services_.reset();
        ExportFileDialogs::reset();
        boxes_.reset();
        clock_.reset();
    }

    void delegatedPageHasRows()
    {
        openExample();
        clickTab(QStringLiteral("委派事项"));
        TodoListView* list = taskView()->listPages()->delegatedPage()->list();
        QVERIFY(list->isVisible());
        QStringList subjects;
        // Subjects are compared trimmed, so padding in the displayed text does not matter.
        for (int r = 0; r < list->model()->rowCount(); ++r) subjects << list->model()->index(r, 0).data().toString().trimmed();
        for (const char* s : {"收集各部门的数据", "请同事审阅初稿", "准备小礼物"})
            QVERIFY2(subjects.contains(QString::fromUtf8(s)), qPrintable(subjects.join('|')));
        // Each names its contact, as the task editor reads it.
        QCOMPARE(Db().scalar(QStringLiteral("select count(*) from useraction ua, userinfo ui where ua.flag=1 and "
                                            "ua.useruid=ui.keyid and ui.nodetype=2"))
                     .toInt(),
                 4);
        QCOMPARE(Db().scalar(QStringLiteral("select wprnum from mytask where rctitle=?"), {QStringLiteral("请同事审阅初稿")}).toInt(), 1);
        // Their delegation dates moved with the rest of the example.
        QCOMPARE(Db().scalar(QStringLiteral("select max(createdate) from useraction")).toString().left(10),
                 kToday.addDays(-2).toString(Qt::ISODate));
    }

    // The example's contacts stand under their groups, as the task editor's
    // contact picker (委派人's 添加) shows them.
    void contactsStandUnderTheirGroups()
    {
        openExample();
        QAction* newTask = nullptr;
        // The action is looked up by its caption, so renaming the menu entry fails the check
        // below.
        for (QAction* a : main_->operationMenu()->actions())
            if (a->text() == QStringLiteral("新建任务")) newTask = a;
        QVERIFY(newTask);
        newTask->trigger();
        TaskEditor* editor = nullptr;
        // Triggering the action returns no pointer to the editor, so it is searched for among the
        // visible top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<TaskEditor*>(w); t && t->isVisible()) editor = t;
        QVERIFY(editor);
        QVERIFY(editor->addDelegateButton->isVisible());
        QStringList shown;
        // Set up before the click, because the tree is read and the dialog rejected from inside
        // this callback. Asking fired() after the click keeps the test from passing when no picker
        // appeared.
        WhenShown<ContactPickerDialog> picker([&shown](ContactPickerDialog* d) {
            QAbstractItemModel* m = d->groupTree()->model();
            // A std::function, because the lambda calls itself for the children of each row.
            std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
                for (int r = 0; r < m->rowCount(parent); ++r) {
                    const QModelIndex i = m->index(r, 0, parent);
                    // Two spaces per level: the root 分组 has none, a group two, a contact four, so
                    // the list compared below shows both nesting and order.
                    shown << QString(2 * depth, QLatin1Char(' ')) + i.data().toString();
                    walk(i, depth + 1);
                }
            };
            walk(QModelIndex(), 0);
            d->reject();
        });
        editor->addDelegateButton->click();
        QVERIFY(picker.fired());
        QCOMPARE(shown, QStringList({"分组", "  同事", "    王芳", "    陈刚", "  家人", "    李敏"}));
        // Clears the changed mark so that close() finds nothing unsaved to ask about.
        editor->clearModified();
        editor->close();
    }

    // Every text of every table (the template's seed rows and the example's
    // own) is a text of code page 936.
    void everyTextIsCodePage936()
    {
        // Needs no window: the account is installed and its file read through a separate
        // connection.
        QVERIFY(ExampleAccount::installIfNoAccount(kToday));
        Database db;
        QVERIFY(db.open(examplePath(), DbPassword()));
        int texts = 0;
        for (const QString& table : db.tables()) {
            // Skips SQLite's own internal tables, which are not part of the account's schema.
            if (table.startsWith(QLatin1String("sqlite_"))) continue;
            // Table names from the account's own schema.
            SqlCursor c(db, QStringLiteral("select * from ") + table);
            const int columns = c.columnNames().size();
            while (c.next()) {
                for (int col = 0; col < columns; ++col) {
                    // Only values held as text are encoded; other values have no characters to
                    // check.
                    if (!c.isText(col)) continue;
                    const QString text = c.text(col);
                    // Encoding alone proves little, since a character outside the code page comes
                    // out as a four-byte sequence; the byte scan below finds those.
                    const QByteArray bytes = Gbk::encode(text);
                    ++texts;
                    QVERIFY2(firstNonGbkByte(bytes) < 0,
                             qPrintable(table + '.' + c.columnNames().at(col) + ": " + text));
                    // Catches what the scan cannot: a character replaced by a question mark would
                    // be valid bytes but would not decode to the same text.
                    QCOMPARE(Gbk::decode(bytes), text);
                }
            }
            QVERIFY2(!c.failed(), qPrintable(table));
        }
        // Guards against passing on an empty account or on a loop that read nothing.
        QVERIFY(texts > 100);
    }

    void csvExportOfEveryTaskIsPlainGbk()
    {
        openExample();
        // The doubled ampersand is how Qt writes a literal one in a tab caption, and tabText()
        // returns it doubled.
        clickTab(QStringLiteral("回顾&&搜索"));
        ReviewPage* review = taskView()->reviewPage();
        review->timeFieldBox()->setCurrentIndex(0);
        QTest::mouseClick(review->searchButton(), Qt::LeftButton);
        QTreeView* list = review->list();
        QVERIFY(list->model()->rowCount() > 0);
        // The menu request below is placed at the current row, so one has to be chosen first.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("例子.csv"));
        // Stands in for the save dialog: it picks the first file type and returns the path, which
        // is captured by value. The index pointer may be null. cleanup() puts the original back.
        ExportFileDialogs::save = [path](QWidget*, const QString&, const QStringList&, int* index, bool) {
            if (index) *index = 0;
            return path;
        };
        // The list's menu, as a right click opens it: 导出当前窗口数据.
        Q_EMIT list->customContextMenuRequested(list->visualRect(list->currentIndex()).center());
        QMenu* menu = taskView()->listPages()->listMenu();
        // The request has already set the menu up for this row; the action is triggered directly,
        // so the popup need not stay open.
        menu->hide();
        QAction* exportData = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("导出当前窗口数据")) exportData = a;
        QVERIFY(exportData && exportData->isVisible() && exportData->isEnabled());
        exportData->trigger();
        // The end names the file and its records.
        QCOMPARE(boxes_->texts().size(), 1);
        QVERIFY2(boxes_->texts().first().startsWith(QStringLiteral("导出完成！\n共导出 ")) &&
                     boxes_->texts().first().endsWith(QStringLiteral("条记录到文件：") + path),
                 qPrintable(boxes_->texts().first()));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const int bad = firstNonGbkByte(bytes);
        // On failure the message shows up to 40 bytes before the bad one and 80 in all: for offset
        // 100, bytes 60 to 139. The max() keeps the start from going negative near the beginning.
        QVERIFY2(bad < 0, qPrintable(QStringLiteral("not code page 936 at %1: ").arg(bad) +
                                     Gbk::decode(bytes.mid(std::max(0, bad - 40), 80))));
        // Clean bytes could also come from an export that lost its rows, so known texts are looked
        // for, among them the curved quotation marks around menu names.
        const QString text = Gbk::decode(bytes);
        // The tasks whose notes name menus, and a delegated one.
        for (const char* s : {"新建一个自己的账户", "“文件”菜单", "“工具”菜单", "设置自动备份的文件夹", "请同事审阅初稿"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }
};

QM_TEST_MAIN(TestExampleAccount)
#include "tst_exampleaccount.moc"
