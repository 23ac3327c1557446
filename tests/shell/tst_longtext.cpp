// A record holding a very long pasted text, in the running main window: the
// today page, the in-basket, the task view and the planners each lay out a
// bounded first part of it (never the whole), and the text itself stays
// whole in the account.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/SharedServices.h"
#include "core/DataModule.h"
#include "core/TextRoutines.h"
#include "gtd/InBasketCsvExport.h"
#include "gtd/InBasketListModel.h"
#include "gtd/InBasketPage.h"
#include "gtd/TodayPage.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "schedule/PlannerItem.h"
#include "schedule/ScheduleEntry.h"
#include "schedule/ScheduleItemSource.h"
#include "schedule/SchedulePage.h"
#include "shell/MainWindow.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskTreeModel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeView>
#include <functional>
#include <memory>

namespace {

// The one moment the whole test lives in. The clock is fixed to it and the three records are dated
// from it, so they belong to "today", and the date in the exported file of inBasket() comes from
// it too: a change here must be made there as well.
const QDateTime kNow(QDate(2026, 3, 4), QTime(9, 0));

// One line of about a megabyte, as a paste brings it.
QString longText(const QString& head)
{
    // The head gives each record a beginning of its own, so a view that showed another record's
    // text would fail the comparison. The size is checked before each append, so the text ends at
    // or just past the limit: a head of 2 characters and 95325 pieces of 11 make 1048577, which
    // the reserved 1048576 + 11 covers.
    QString text = head;
    const QString piece = QStringLiteral("墨舟长文本测试abc ");
    text.reserve(1024 * 1024 + piece.size());
    while (text.size() < 1024 * 1024) text += piece;
    return text;
}

qint64 insert(const QString& sql, const QVariantList& params)
{
    // Gives -1 when the statement fails, so a caller can tell failure from an id.
    if (!Db().exec(sql, params)) return -1;
    return Db().lastInsertId();
}

// What a view lays out of the text may carry a short prefix of its own (a
// time, a date) but never more than the bounded part of the text.
bool bounded(const QString& shown, const QString& text)
{
    // The two 40s are separate things: here the characters that must be found, below the room left
    // for what a view adds of its own. The head is searched for anywhere because a prefix may
    // stand before it, and an empty caption fails because the head is never empty.
    const QString head = text.left(40);
    return shown.contains(head) && shown.size() <= kDisplayPrefixChars + 40;
}

// The entry of a pop-up menu by its caption.
QAction* longTextMenuAction(QMenu* menu, const QString& text)
{
    // Looks at the menu's direct entries only and compares the caption exactly, so a text with an
    // "&" in it would not match. Callers check for null.
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

} // namespace

// One window, one account and one set of records serve all the tests, which Qt Test runs in the
// order they are declared. textsStayWhole() has to remain last, since it checks what the views
// before it left in the database.
class TestLongText : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;
    // The full texts as inserted, kept as the reference for every comparison; the ids below find
    // the same records again in links and models.
    QString task_, item_, note_;
    qint64 taskId_ = 0, itemId_ = 0;

private Q_SLOTS:
    void initTestCase()
    {
        TestHome::reset();
        // The modules are connected before the main window is made, and the clock is fixed before
        // anything can ask for the time.
        InstallModules();
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("long");
        task_ = longText(QStringLiteral("任务"));
        item_ = longText(QStringLiteral("日程"));
        note_ = longText(QStringLiteral("收集"));
        // Task and schedule entry run from 9:00 to 10:00 of the fixed day, so neither crosses
        // midnight.
        const QString today = DbTime::toText(kNow);
        const QString later = DbTime::toText(kNow.addSecs(3600));
        taskId_ = insert("insert into mytask (rctitle, startdtime, enddtime, progress, parentid, nodelevel, nodeindex) "
                         "values (?, ?, ?, 0, 0, 0, 1)",
                         {task_, today, later});
        QVERIFY(taskId_ > 0);
        itemId_ = insert("insert into rctable (rctitle,startdate,enddate,groupid,isqtsj,activelevel,rwjindw,tasklevel,isgroup) "
                         "values (?,?,?,0,0,0,0,-1,0)",
                         {item_, today, later});
        QVERIFY(itemId_ > 0);
        // The key is set to 1 by hand; inBasket() and textsStayWhole() look the record up by that
        // number. The returned id is not needed, so only the -1 of a failure matters.
        QVERIFY(insert("insert into usernote (keyid, nodetitle, nodetype, createdate, updatedate, isjm, gqwtx) "
                       "values (?, ?, '2', ?, ?, '2', 0)",
                       {1, note_, today, today}) >= 0);
        main_->resize(1100, 760);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    void cleanupTestCase()
    {
        // The window goes first, while the account and the services it works with still exist.
        // Objects it left to deleteLater() are then destroyed by the next line, before those are
        // gone too.
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    void todayPage()
    {
        QVERIFY(main_->showView(ViewKind::Today));
        auto* page = qobject_cast<TodayPage*>(main_->view(ViewKind::Today));
        QVERIFY(page);
        // Painting into a pixmap forces the layout with the long texts in place; the picture
        // itself is not used.
        main_->grab();
        const struct { TodayListTag list; const QString* text; } lists[] = {
            {TodayListTag::Schedule, &item_}, {TodayListTag::Task, &task_}, {TodayListTag::InBasket, &note_}};
        for (const auto& l : lists) {
            const QStringList shown = page->shownTexts(l.list);
            QCOMPARE(shown.size(), 1);
            // The message is cut to 60 characters, so a failure does not print the whole text into
            // the log.
            QVERIFY2(bounded(shown.first(), *l.text), qPrintable(shown.first().left(60)));
            const QString tip = page->model(l.list)->index(0, 0).data(Qt::ToolTipRole).toString();
            QVERIFY(bounded(tip, *l.text));
            // The page read no more of the text than it shows.
            const TodayRow& row = page->model(l.list)->rows().first();
            // The row must know that its title is incomplete, and the title must be a true
            // beginning of the text, at most one character over the reading limit.
            QVERIFY(row.titleCut);
            QVERIFY(l.text->startsWith(row.title));
            QVERIFY(row.title.size() <= kDisplayReadChars + 1);
        }
        // 复制链接地址 from the pop-up menu carries the whole title.
        const struct { TodayListTag list; const QString* text; QString kind; qint64 id; } links[] = {
            {TodayListTag::Schedule, &item_, QStringLiteral("{日程}"), itemId_},
            {TodayListTag::Task, &task_, QStringLiteral("{任务}"), taskId_}};
        for (const auto& l : links) {
            // Emptied first, so that the link of the previous round cannot pass for this one.
            QGuiApplication::clipboard()->clear();
            QTreeView* v = page->list(l.list);
            // visualRect() is in viewport coordinates, which is why the event is sent to the
            // viewport and not to the list.
            const QPoint at = v->visualRect(v->model()->index(0, 0)).center();
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
            QApplication::sendEvent(v->viewport(), &e);
            QVERIFY(page->popupMenu->isVisible());
            QAction* copy = longTextMenuAction(page->popupMenu, QStringLiteral("复制链接地址"));
            // Hidden before the check, so a failed check leaves no menu open; the action can be
            // triggered without it.
            page->popupMenu->hide();
            QVERIFY(copy && copy->isEnabled());
            copy->trigger();
            const QString copied = QGuiApplication::clipboard()->text();
            // The text is compared whole at the front, and the record's id at the end: id 7 must
            // end in "_7 ".
            QVERIFY(copied.startsWith(QStringLiteral(" ") + l.kind + *l.text + QLatin1Char(' ')));
            QVERIFY(copied.endsWith(QStringLiteral("_%1 ").arg(l.id)));
        }
    }

    void inBasket()
    {
        QVERIFY(main_->showView(ViewKind::InBasket));
        auto* page = qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket));
        QVERIFY(page);
        main_->grab();
        InBasketListModel* m = page->model();
        int found = 0;
        // The items sit under their date groups.
        std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex i = m->index(r, 0, parent);
                visit(i);
                // Passes over date groups and anything but the record with key 1. The test for
                // children is needed because a group might answer with the same number.
                if (m->data(i, InBasketListModel::KeyRole).toInt() != 1 || m->hasChildren(i)) continue;
                ++found;
                // The list read no more of the text than it shows.
                const InBasketRow* rec = m->record(i);
                // A failed QVERIFY leaves only this lambda, but the test still counts as failed.
                QVERIFY(rec && rec->titleCut && note_.startsWith(rec->title) && rec->title.size() <= kDisplayReadChars + 1);
                QVERIFY(bounded(m->data(i, Qt::DisplayRole).toString(), note_));
                QVERIFY(bounded(m->data(i, Qt::ToolTipRole).toString(), note_));
            }
        };
        visit({});
        // Shows that the checks above ran at all, and that the record is listed once.
        QCOMPARE(found, 1);

        // 导出当前窗口内容 writes the whole text, not the part the list shows.
        QTemporaryDir dir;
        const QString chosen = dir.filePath("收集.csv");
        // Takes the place of the file dialog, which would wait for a user. The lambda refers to
        // local variables, so it is taken out again right after the export.
        InBasketCsvExport::pickFile() = [&](QWidget*) { return chosen; };
        QAction* exportAction = longTextMenuAction(page->popupMenu, QStringLiteral("导出当前窗口内容"));
        QVERIFY(exportAction);
        exportAction->trigger();
        InBasketCsvExport::pickFile() = nullptr;
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString written = Gbk::decode(f.readAll());
        // The file is compared as a whole, so a further record or a cut text would show. The text
        // stands without quotes; it holds no comma, quote or line break.
        QCOMPARE(written, QStringLiteral("内容,创建日期\r\n") + note_ + QStringLiteral(",2026-03-04\r\n"));
    }

    void taskView()
    {
        QVERIFY(main_->showView(ViewKind::Task));
        main_->grab();
        auto* model = main_->view(ViewKind::Task)->findChild<TaskTreeModel*>();
        QVERIFY(model);
        QModelIndex row;
        // Only top-level rows are searched, which is enough because the task was inserted with
        // parentid 0. If it is missing, row stays invalid and the next check fails.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data(TaskItemRoles::TaskIdRole).toLongLong() == taskId_) row = model->index(r, 0);
        QVERIFY(row.isValid());
        const QModelIndex subject = row.siblingAtColumn(TaskRowRules::Subject);
        QVERIFY(bounded(subject.data(Qt::DisplayRole).toString(), task_));
        QVERIFY(bounded(subject.data(Qt::ToolTipRole).toString(), task_));
        // The tree holds only the first characters of the subject ...
        const TaskRow* held = model->forest().task(int(taskId_));
        QVERIFY(held);
        // Here the limit is exact, without the extra character the today page and the in-basket
        // may hold.
        QVERIFY2(held->subject.size() <= kDisplayReadChars, qPrintable(QString::number(held->subject.size())));
        QVERIFY(held->subjectCut);
        // ... while exports and copies still take the whole text.
        QCOMPARE(subject.data(TaskItemRoles::CellTextRole).toString(), task_);
        auto* tree = main_->view(ViewKind::Task)->findChild<QTreeView*>(QStringLiteral("tasktreelist"));
        QVERIFY(tree);
        tree->setCurrentIndex(row);
        // Selects the whole row and drops any earlier selection, so the copied text can hold this
        // one task only.
        tree->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QGuiApplication::clipboard()->clear();
        QVERIFY(TestWidgets::triggerAction(main_->view(ViewKind::Task), QStringLiteral("复制内部链接地址")));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("\r\n{任务}") + task_ + QStringLiteral(" \\\\Quillmarch:Task_") + QString::number(taskId_) +
                     QStringLiteral("\r\n "));
    }

    void planners()
    {
        QVERIFY(main_->showView(ViewKind::Schedule));
        auto* view = qobject_cast<SchedulePage*>(main_->view(ViewKind::Schedule));
        QVERIFY(view);
        main_->grab();
        ScheduleItemSource* source = view->plannerSource();
        QVERIFY(source);
        int found = 0;
        for (int i = 0; i < source->count(); ++i) {
            const PlannerItem* it = source->getItem(i);
            // An item carrying no ScheduleEntry yields a default one here, so it is passed over
            // like any other entry.
            if (it->data().value<ScheduleEntry>().id != itemId_) continue;
            ++found;
            // Two limits apply: the caption as drawn, which may have a prefix, and below it the
            // stored caption, which must be a plain beginning of the title.
            QVERIFY(bounded(it->displayCaption(), item_));
            // Only the first characters of the title are read.
            QVERIFY2(it->caption().size() <= kDisplayReadChars, qPrintable(QString::number(it->caption().size())));
            QVERIFY(item_.startsWith(it->caption()));
        }
        QCOMPARE(found, 1);
    }

    // Nothing of the views wrote the texts back cut.
    void textsStayWhole()
    {
        // Read from the database and not from the models, which hold only cut titles.
        QCOMPARE(Db().scalar("select rctitle from mytask where id=?", {taskId_}).toString(), task_);
        QCOMPARE(Db().scalar("select rctitle from rctable where id=?", {itemId_}).toString(), item_);
        QCOMPARE(Db().scalar("select nodetitle from usernote where keyid=1").toString(), note_);
    }
};

QM_TEST_MAIN(TestLongText)
#include "tst_longtext.moc"
