// The pages that read many rows when they first open (the in-basket, the
// goals, the tasks, the contacts, the documents, the memos, the sayings and
// articles, and the safe's entries), reached as the user reaches them in the running program: a
// page whose count of rows says it is large shows at once with its busy
// sign, reads over turns of the event loop, and then shows what the same
// page shows when it reads everything at once. The choice is made by the
// count, never by a time, so these cases set the limit. What a page shows
// is every row of every list and tree of it (its cells, which branches are
// open, which rows are hidden, which is current) and the texts of its
// status line.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"
#include "support/TestMain.h"
#include "../gtd/TodayRows.h"

#include "contacts/ContactsPage.h"
#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/ReadInTurns.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "records/MemoEditor.h"
#include "records/MemosPage.h"
#include "records/SafeWindow.h"
#include "shell/MainWindow.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <memory>

using TodayRows::insert;

using AddRecord = std::function<void()>;
Q_DECLARE_METATYPE(AddRecord)

namespace {

// The web views of the documents page share the application's GL
// contexts: set before the application object is made.
const bool kPageReadsShareGl = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QString moment(int day, int minute)
{
    return QDateTime(QDate(2026, 11, 1).addDays(day), QTime(8, 0).addSecs(minute * 60)).toString("yyyy-MM-dd HH:mm:ss");
}

// Rows of every kind the pages list, with groups inside groups, equal
// positions and equal times (whose order the reads must keep), a row whose
// parent is missing, labels and links.
void fillEveryKind()
{
    // In-basket items, a third of them under one of two labels.
    for (int l = 0; l < 2; ++l) insert("noteplaces", {{"placesname", QString("标签%1").arg(l)}, {"indexnum", l}});
    for (int i = 0; i < 14; ++i) {
        const QString label = i % 3 == 0 ? QString("标签%1").arg(i % 2) : QString();
        const qint64 key = 100 + i;
        insert("usernote", {{"keyid", key}, {"nodetitle", QString("想法%1").arg(i)}, {"nodetype", "2"}, {"nodelevel", 1},
                            {"createdate", moment(i / 2 * 9, i % 2 ? 0 : 30)}, {"updatedate", moment(i, 0)},
                            {"placenames", label}, {"isjm", "2"}, {"gqwtx", 0}});
        if (!label.isEmpty()) insert("notelinkplace", {{"noteid", key}, {"placename", label}});
    }
    // Goals: two trees, equal positions, a goal whose parent is missing,
    // one done.
    qint64 top = 0;
    for (int i = 0; i < 12; ++i) {
        const qint64 pid = i < 3 ? 0 : (i == 11 ? 9999 : top);
        const qint64 id = insert("target", {{"pid", pid}, {"nodelevel", pid ? 2 : 1}, {"nodeindex", i % 4},
                                            {"tagname", QString("目标%1").arg(i)}, {"startdate", moment(i, 0)},
                                            {"enddate", moment(i + 30, 0)}, {"tagstate", i == 5 ? "已完成" : "进行中"},
                                            {"tagjd", i == 5 ? 100 : i * 7}});
        if (i == 1) top = id;
    }
    // Tasks: subtasks, equal positions, labels.
    qint64 parent = 0;
    for (int i = 0; i < 12; ++i) {
        const qint64 id = insert("mytask", {{"rctitle", QString("任务%1").arg(i)}, {"parentid", i > 6 ? parent : 0},
                                            {"nodelevel", i > 6 ? 1 : 0}, {"nodeindex", i % 3}, {"progress", i * 9},
                                            {"enddtime", moment(i, 0)}});
        if (i == 2) parent = id;
        if (i % 4 == 0) insert("tasklinkplace", {{"taskid", id}, {"placename", "工作"}});
    }
    // Contacts in groups, one inside another.
    const qint64 friends = insert("userinfo", {{"nodetype", 1}, {"nodeparentkey", 0}, {"nodelevel", 1}, {"nodeindex", 0},
                                               {"uname", "朋友"}, {"kzfield2", "2"}});
    const qint64 team = insert("userinfo", {{"nodetype", 1}, {"nodeparentkey", friends}, {"nodelevel", 2},
                                            {"nodeindex", 0}, {"uname", "同学"}, {"kzfield2", "2"}});
    for (int i = 0; i < 10; ++i)
        insert("userinfo", {{"nodetype", 2}, {"nodeparentkey", i % 2 ? friends : team}, {"nodelevel", i % 2 ? 2 : 3},
                            {"nodeindex", i % 3}, {"uname", QString("联系人%1").arg(i)}, {"kzfield2", "2"}});
    // Documents: reference groups with documents, diary entries of this
    // month and of earlier ones.
    qint64 next = 500;
    const qint64 group = next;
    for (int i = 0; i < 14; ++i) {
        const bool isGroup = i == 0 || i == 5;
        const bool diary = i >= 8;
        const QString created = diary ? moment(i % 3 ? 30 + i : i * 11, i % 2 * 60) : moment(i, 0);
        insert("dydoc", {{"id", next++}, {"title", EncryptHex(diary ? QString("%1-日记%2").arg(10 + i).arg(i)
                                                                    : QString("资料%1").arg(i))},
                         {"createdate", created}, {"updatedate", moment(i % 4, 0)}, {"nodelevel", isGroup || diary ? 1 : 2},
                         {"parentid", isGroup || diary ? 0 : group}, {"indexnum", i % 3},
                         {"nodetype", isGroup ? "1" : "2"}, {"bhdoc", 0}, {"bhpsd", ""}, {"docmode", diary ? 1 : 0}});
    }
    // Memos in groups, equal positions.
    const qint64 memoGroup = insert("newnote", {{"nodetype", 1}, {"nodeparentkey", 0}, {"nodelevel", 1}, {"nodeindex", 0},
                                                {"nodetitle", "分组"}, {"createdate", moment(0, 0)}, {"updatedate", moment(0, 0)}});
    for (int i = 0; i < 12; ++i)
        insert("newnote", {{"nodetype", 2}, {"nodeparentkey", i % 3 ? memoGroup : 0}, {"nodelevel", i % 3 ? 2 : 1},
                           {"nodeindex", i % 2}, {"nodetitle", QString("备忘%1").arg(i)}, {"createdate", moment(i, 0)},
                           {"updatedate", moment(i, 5)}, {"stime", "08:00:00"}, {"etime", "18:00:00"}, {"jgfz", 0},
                           {"istx", 0}, {"istimetx", 0}, {"gqwtx", 0}, {"remark", i == 7 ? "正文里的暗号" : ""}});
    // Sayings and articles in groups, equal levels and types.
    for (int i = 0; i < 12; ++i) {
        const bool group = i % 4 == 0;
        insert("mz_mrmy", {{"keyid", 800 + i}, {"nodetitle", EncryptHex(QString("名言%1").arg(i))}, {"nodelevel", group ? 1 : 2},
                           {"nodeparentkey", group ? 0 : 800 + i / 4 * 4}, {"nodetype", group ? "1" : "2"},
                           {"nodeindex", i % 3}});
        insert("quillmarchinfo", {{"keyid", 800 + i}, {"nodetitle", EncryptHex(QString("文章%1").arg(i))},
                                  {"nodelevel", group ? 1 : 2}, {"nodeparentkey", group ? 0 : 800 + i / 4 * 4},
                                  {"nodetype", group ? "1" : "2"}, {"nodeindex", i % 3}, {"createdate", moment(i, 0)},
                                  {"updatedate", moment(i, 9)}});
    }
    // Safe entries under two labels (网站 first).
    for (int l = 0; l < 2; ++l) insert("psdboxpls", {{"plname", l ? "邮箱" : "网站"}, {"indexnum", l}});
    for (int i = 0; i < 10; ++i) {
        const QString label = i % 4 ? "网站" : "邮箱";
        const qint64 id = insert("psdbox", {{"boxtype", EncryptHex(label)}, {"boxtitle", EncryptHex(QString("账号%1").arg(i))},
                                            {"boxname", EncryptHex(QString("user%1").arg(i))},
                                            {"boxpsd1", EncryptHex(QString("pw%1").arg(i))},
                                            {"boxurl", EncryptHex(QString("www.site%1.com").arg(i))},
                                            {"boxremark", EncryptHex(QString("备注%1").arg(i))},
                                            {"updatetime", moment(i, 0)}, {"psdwordtow", EncryptHex("")}});
        insert("psdboxplace", {{"psdboxid", id}, {"placename", label}, {"indexnum", 0}});
    }
}

// Every row of a model below parent: its cells, and in a tree view whether
// it is open or hidden.
void describeRows(const QAbstractItemModel* m, const QModelIndex& parent, const QTreeView* tree, int depth, QStringList& out)
{
    for (int r = 0; r < m->rowCount(parent); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(parent); ++c) cells << m->index(r, c, parent).data().toString();
        const QModelIndex i = m->index(r, 0, parent);
        QString line = QString(depth * 2, ' ') + cells.join('|');
        if (tree && tree->isExpanded(i)) line += " [open]";
        if (tree && tree->isRowHidden(r, parent)) line += " [hidden]";
        out << line;
        describeRows(m, i, tree, depth + 1, out);
    }
}

// What a page shows: every list and tree of it, and its status line.
QStringList describe(QWidget* page)
{
    QStringList out;
    for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QHeaderView*>(v) || !v->model()) continue;
        out << "== " + v->objectName();
        const QModelIndex current = v->currentIndex();
        out << "current " + current.data().toString();
        describeRows(v->model(), QModelIndex(), qobject_cast<QTreeView*>(v), 0, out);
    }
    for (QStatusBar* bar : page->findChildren<QStatusBar*>()) {
        for (QToolButton* b : bar->findChildren<QToolButton*>()) out << "status " + b->text();
        for (QLabel* l : bar->findChildren<QLabel*>()) out << "status " + l->text();
    }
    return out;
}

// Whether a busy sign shows over one of the page's views.
bool showsBusySign(QWidget* page)
{
    for (QLabel* l : page->findChildren<QLabel*>("viewBusySign"))
        if (!l->isHidden()) return true;
    return false;
}

} // namespace

class TestPageReads : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<MainWindow> main_;
    const int savedLimit_ = ReadInTurns::rowsReadInTurns;
    const int savedContactLimit_ = ContactsPage::treeRowsReadInSlices;

    // Pages read over turns from limit rows on.
    static void readInTurnsFrom(int limit)
    {
        ReadInTurns::rowsReadInTurns = limit;
        ContactsPage::treeRowsReadInSlices = limit;
    }

    // The main window shown and the page's button clicked: the page (the
    // safe's own window), or nullptr when none came.
    QWidget* openPage(const QString& button, int kind)
    {
        main_ = std::make_unique<MainWindow>();
        main_->resize(1000, 760);
        main_->show();
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        QToolButton* b = main_->findNavButton(button);
        if (!b) b = main_->findChild<QToolButton*>(button);
        if (!b || !b->isVisible()) return nullptr;
        b->click();
        if (kind < 0) return SafeWindow::instance() && SafeWindow::instance()->isVisible() ? SafeWindow::instance() : nullptr;
        QWidget* page = main_->view(ViewKind(kind));
        return page && page->isVisible() ? page : nullptr;
    }

    bool loading(QWidget* page, int kind) const
    {
        if (kind < 0) return static_cast<SafeWindow*>(page)->loading();
        return static_cast<ModuleView*>(page)->loading();
    }

    void closeProgram()
    {
        if (SafeWindow* safe = SafeWindow::instance()) safe->close();
        main_.reset();
    }

    // The pages; withSafe: the sayings page and the safe's window too
    // (nothing but their own windows write their rows, so they have no
    // record to add).
    static void pages(bool withSafe)
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<AddRecord>("addRecord");
        const auto announce = [](RecordKind kind, qint64 id) { ChangeNotices::announce(kind, id, ChangeKind::Inserted); };
        QTest::newRow("工作篮") << "toolbar02" << int(ViewKind::InBasket) << AddRecord([announce] {
            insert("usernote", {{"keyid", 900}, {"nodetitle", "新想法"}, {"nodetype", "2"}, {"nodelevel", 1},
                                {"createdate", moment(40, 0)}, {"updatedate", moment(40, 0)}, {"isjm", "2"}, {"gqwtx", 0}});
            announce(RecordKind::InBasket, 900);
        });
        QTest::newRow("目标") << "toolbar03" << int(ViewKind::Goal) << AddRecord([announce] {
            announce(RecordKind::Goal, insert("target", {{"pid", 0}, {"nodelevel", 1}, {"nodeindex", 9}, {"tagname", "新目标"},
                                                         {"tagstate", "进行中"}, {"tagjd", 0}}));
        });
        QTest::newRow("任务") << "toolbar05" << int(ViewKind::Task) << AddRecord([announce] {
            announce(RecordKind::Task, insert("mytask", {{"rctitle", "新任务"}, {"parentid", 0}, {"nodelevel", 0},
                                                         {"nodeindex", 9}, {"progress", 0}}));
        });
        QTest::newRow("人脉") << "toolbar06" << int(ViewKind::Contact) << AddRecord([announce] {
            announce(RecordKind::Contact, insert("userinfo", {{"nodetype", 2}, {"nodeparentkey", 0}, {"nodelevel", 1},
                                                             {"nodeindex", 9}, {"uname", "新来的"}, {"kzfield2", "2"}}));
        });
        QTest::newRow("日记资料") << "toolbar07" << int(ViewKind::Document) << AddRecord([announce] {
            insert("dydoc", {{"id", 990}, {"title", EncryptHex("新资料")}, {"createdate", moment(3, 0)},
                             {"updatedate", moment(3, 0)}, {"nodelevel", 1}, {"parentid", 0}, {"indexnum", 9},
                             {"nodetype", "2"}, {"bhdoc", 0}, {"bhpsd", ""}, {"docmode", 0}});
            announce(RecordKind::Document, 990);
        });
        QTest::newRow("备忘录") << "toolbar08" << int(ViewKind::Memo) << AddRecord([] {
            const qint64 key = insert("newnote", {{"nodetype", 2}, {"nodeparentkey", 0}, {"nodelevel", 1}, {"nodeindex", 9},
                                                  {"nodetitle", "新备忘"}, {"createdate", moment(4, 0)},
                                                  {"updatedate", moment(4, 0)}});
            // As the memo editor tells the page of a memo it stored.
            MemosPage::memoSaved(key, true, "新备忘", QDateTime(), QDateTime(), false);
        });
        if (!withSafe) return;
        QTest::newRow("墨舟资讯") << "infoButton" << int(ViewKind::Sayings) << AddRecord();
        QTest::newRow("密码箱") << "safeButton" << -1 << AddRecord();
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        account_ = std::make_unique<TestAccount>("pagereads");
        fillEveryKind();
    }

    void cleanup()
    {
        readInTurnsFrom(savedLimit_);
        ContactsPage::treeRowsReadInSlices = savedContactLimit_;
        closeProgram();
        account_.reset();
        services_.reset();
        boxes_.reset();
    }

    void largePageReadsOverTurnsAndShowsTheSameRows_data() { pages(true); }
    void largePageReadsOverTurnsAndShowsTheSameRows()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        // Read at once.
        readInTurnsFrom(1 << 30);
        QWidget* page = openPage(button, kind);
        QVERIFY(page);
        QVERIFY(!loading(page, kind));
        QVERIFY(!showsBusySign(page));
        const QStringList atOnce = describe(page);
        QVERIFY(atOnce.size() > 10);
        closeProgram();

        // Over turns: right after the click, before the event loop turns
        // again, the page shows and reads under its busy sign.
        readInTurnsFrom(1);
        page = openPage(button, kind);
        QVERIFY(page);
        QVERIFY(loading(page, kind));
        QVERIFY(showsBusySign(page));
        QVERIFY(page->cursor().shape() == Qt::BusyCursor);
        QTRY_VERIFY(!loading(page, kind));
        QVERIFY(!showsBusySign(page));
        QVERIFY(page->cursor().shape() != Qt::BusyCursor);
        QCOMPARE(describe(page), atOnce);
    }

    // A record saved elsewhere while the page reads is shown once it has
    // read, as a page opened afterwards shows it.
    void recordSavedWhileReadingIsShown_data() { pages(false); }
    void recordSavedWhileReadingIsShown()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(AddRecord, addRecord);
        readInTurnsFrom(1);
        QWidget* page = openPage(button, kind);
        QVERIFY(page);
        QVERIFY(loading(page, kind));
        addRecord();
        QTRY_VERIFY(!loading(page, kind));
        QVERIFY(!showsBusySign(page));
        const QStringList read = describe(page);
        closeProgram();
        readInTurnsFrom(1 << 30);
        page = openPage(button, kind);
        QVERIFY(page);
        QCOMPARE(read, describe(page));
    }

    // A page's search (and the in-basket's label filter) lists what it lists
    // at once when the page's table is large, over turns under the busy
    // sign: a keyword, one no row holds, one only a memo's text holds, a
    // blank search (all), a label chosen and 全部 again. A search started
    // while another reads replaces it.
    void pageSearchReadsOverTurns_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("label");
        // A row the list shows then (none: the list is empty).
        QTest::addColumn<QString>("shows");
        const int inBasket = int(ViewKind::InBasket), memos = int(ViewKind::Memo);
        QTest::newRow("工作篮: a keyword") << "toolbar02" << inBasket << "Edit1" << "findAction" << "想法1" << QString() << "想法12";
        QTest::newRow("工作篮: a keyword no item holds")
            << "toolbar02" << inBasket << "Edit1" << "findAction" << "没有这个" << QString() << QString();
        QTest::newRow("工作篮: a blank search lists all") << "toolbar02" << inBasket << "Edit1" << "findAction" << "  " << QString() << "想法3";
        QTest::newRow("工作篮: a label") << "toolbar02" << inBasket << "Edit1" << "findAction" << QString() << "标签0" << "想法6";
        QTest::newRow("工作篮: 全部") << "toolbar02" << inBasket << "Edit1" << "findAction" << QString() << "全部" << "想法5";
        QTest::newRow("备忘录: a keyword") << "toolbar08" << memos << "findEdit1" << "searchAction" << "备忘1" << QString() << "备忘11";
        QTest::newRow("备忘录: a keyword in a memo's text")
            << "toolbar08" << memos << "findEdit1" << "searchAction" << "暗号" << QString() << "备忘7";
        QTest::newRow("备忘录: a keyword no memo holds")
            << "toolbar08" << memos << "findEdit1" << "searchAction" << "没有这个" << QString() << QString();
        QTest::newRow("备忘录: a blank search lists all")
            << "toolbar08" << memos << "findEdit1" << "searchAction" << "  " << QString() << "备忘3";
    }
    void pageSearchReadsOverTurns()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(QString, edit);
        QFETCH(QString, find);
        QFETCH(QString, keyword);
        QFETCH(QString, label);
        QFETCH(QString, shows);
        const auto search = [&](QWidget* page, const QString& text) {
            auto* box = page->findChild<QLineEdit*>(edit);
            QAction* go = page->findChild<QAction*>(find);
            QVERIFY(box && go);
            box->setText(text);
            go->trigger();
        };
        const auto run = [&](QWidget* page) {
            if (label.isEmpty()) return search(page, keyword);
            auto* menu = page->findChild<QMenu*>("labelMenu");
            QVERIFY(menu);
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == label || a->data().toString() == label) chosen = a;
            QVERIFY(chosen);
            chosen->trigger();
        };
        readInTurnsFrom(1 << 30);
        QWidget* page = openPage(button, kind);
        QVERIFY(page);
        run(page);
        QVERIFY(!loading(page, kind));
        const QStringList atOnce = describe(page);
        const QString listed = atOnce.join(QLatin1Char('\n'));
        if (shows.isEmpty()) {
            auto* list = page->findChild<QAbstractItemView*>(kind == int(ViewKind::Memo) ? "ListView1" : "vtNote");
            QVERIFY(list && list->model());
            QCOMPARE(list->model()->rowCount(), 0);
        } else QVERIFY2(listed.contains(shows), qPrintable(listed));
        closeProgram();

        readInTurnsFrom(1);
        page = openPage(button, kind);
        QVERIFY(page);
        QTRY_VERIFY(!loading(page, kind));
        // A search over another still reading: only the last one lists.
        search(page, QStringLiteral("一"));
        QVERIFY(loading(page, kind));
        run(page);
        QVERIFY(loading(page, kind));
        QVERIFY(showsBusySign(page));
        QTRY_VERIFY(!loading(page, kind));
        QVERIFY(!showsBusySign(page));
        QCOMPARE(describe(page), atOnce);
    }

    // The account closing while a page reads: the read stops there (the
    // page goes, or stays without its sign), and nothing of it runs on.
    void accountClosingStopsTheRead_data() { pages(true); }
    void accountClosingStopsTheRead()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        readInTurnsFrom(1);
        QPointer<QWidget> page = openPage(button, kind);
        QVERIFY(page);
        QVERIFY(loading(page, kind));
        ChangeNotices::announceAccountClosing();
        QTest::qWait(100);
        if (page) {
            QVERIFY(!loading(page, kind));
            QVERIFY(!showsBusySign(page));
            QVERIFY(page->cursor().shape() != Qt::BusyCursor);
        }
    }
};

QM_TEST_MAIN(TestPageReads)
#include "tst_pagereads.moc"
