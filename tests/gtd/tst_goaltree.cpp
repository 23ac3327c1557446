// The goal tree page in the running main window: reaching it, completing
// goals with their check boxes, moves, copying links, printing, deleting;
// the goal picker; and a goal made in its editor that a task picks in the
// task editor's 归属目标.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/StatementTrace.h"
#include "support/TestMain.h"
#include "support/FileSizeLimit.h"
#include "support/StyleLook.h"
#include "support/Widgets.h"
#include "GoalRows.h"
#include "GtdPageProgram.h"

#include "core/ChangeNotices.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "gtd/GoalPrint.h"
#include "gtd/GoalTreeModel.h"
#include "gtd/Gtd.h"
#include "gtd/GoalPickerDialog.h"
#include "gtd/GoalsPage.h"
#include "gtd/GoalEditor.h"
#include "core/ModuleRegistry.h"
#include "core/LinkTextEdit.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QClipboard>
#include <QHeaderView>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

using namespace GtdRows;
using namespace GoalRows;

namespace {
// Typing, one key press per character (any script).
void typeInto(QWidget* w, const QString& s)
{
    for (QChar c : s) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

const QDateTime kNow(QDate(2024, 5, 22), QTime(10, 0));

// Runs action on the next modal dialog of type T once it shows.
template <typename T>
void whenDialogShows(std::function<void(T*)> action)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, tries, poll] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (T* d = qobject_cast<T*>(w); d && d->isVisible()) {
                action(d);
                return;
            }
        if (++*tries < 200) QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}
// The tables of the records a goal's related list shows: the table, its
// key, its title column, the notice's kind (fixed texts of the tests).
struct LinkedTable {
    const char* table;
    const char* key;
    const char* title;
    RecordKind kind;
    bool enciphered;
};
const LinkedTable kLinkedTables[] = {
    {"mytask", "id", "rctitle", RecordKind::Task, false},
    {"rcmytask", "id", "rctitle", RecordKind::ScheduleItem, false},
    {"dydoc", "id", "title", RecordKind::Document, true},
    {"newnote", "keyid", "nodetitle", RecordKind::Memo, false},
};

enum class LinkedChange { Renamed, Completed, Linked, Unlinked, Deleted, DeletedTogether, Inserted, OfAnotherGoal };

bool putLinked(const LinkedTable& t, qint64 id, const QString& title, qint64 goal)
{
    // The names are fixed texts of the test.
    const QString sql = QStringLiteral("insert into %1 (%2,%3,tagid) values (?,?,?)")
                            .arg(QLatin1String(t.table), QLatin1String(t.key), QLatin1String(t.title));
    return GtdRows::exec(sql, {id, t.enciphered ? EncryptHex(title) : title, goal});
}
} // namespace

class TestGoalTree : public QObject, public GtdPageProgram {
    Q_OBJECT

    GoalsPage* page() const { return qobject_cast<GoalsPage*>(main_->view(ViewKind::Goal)); }

    // The 目标 button of the navigation bar.
    GoalsPage* openPage() { return clickNavButton(QStringLiteral("toolbar03")) ? page() : nullptr; }

    QModelIndex node(qint64 id) const { return page()->findGoalNode(id); }

    void clickGoal(qint64 id, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTreeView* t = page()->tree;
        t->scrollTo(node(id));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, mods, t->visualRect(node(id)).center());
    }

    // A mouse click on a goal's check box.
    void clickCheckBox(qint64 id)
    {
        QTreeView* t = page()->tree;
        t->scrollTo(node(id));
        const QRect r = t->visualRect(node(id));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 10, r.center().y()));
    }

    // The tree as shown: "name" per visible goal, indented by two blanks a level.
    QStringList shownTree() const
    {
        QStringList out;
        for (const GoalNode& t : page()->printRows()) out << QString(2 * t.level, QLatin1Char(' ')) + t.tagname;
        return out;
    }

private Q_SLOTS:
    void init() { startProgram(kNow, "goals", QSize(1100, 700), [] { InstallModules(); }); }
    void cleanup()
    {
        for (GoalEditor* e : GoalEditor::openEditors()) {
            e->modified = false;
            delete e;
        }
        dropTaskEditor();
        stopProgram();
    }

    void pageFromNavigationViewMenuAndOperations()
    {
        addGoal(1, 0, "年度计划", 0, 0);
        addGoal(2, 1, "第一季度", 0, 1);
        QVERIFY(ModuleRegistry::has(ViewKind::Goal));
        GoalsPage* p = openPage();
        QVERIFY(p && p->isVisible());
        QCOMPARE(shownTree(), QStringList({"年度计划", "  第一季度"}));
        QCOMPARE(p->getGoalName(2), QString("第一季度"));
        QCOMPARE(Gtd::GoalName(1), QString("年度计划"));
        QVERIFY(Gtd::GoalName(99).isEmpty());
        // 视图 › 目标 (Ctrl+0) shows the same page.
        main_->showView(ViewKind::Task);
        QAction* viewItem = menuAction(main_->viewMenu(), "目标");
        QVERIFY(viewItem && viewItem->isVisible());
        QCOMPARE(viewItem->shortcut(), QKeySequence("Ctrl+0"));
        viewItem->trigger();
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(p));
        // 操作 › 新建目标 (Ctrl+Shift+G) opens an empty goal editor.
        QAction* newGoal = menuAction(main_->operationMenu(), "新建目标");
        QVERIFY(newGoal && newGoal->isVisible());
        QCOMPARE(newGoal->shortcut(), QKeySequence("Ctrl+Shift+G"));
        newGoal->trigger();
        QCOMPARE(GoalEditor::openEditors().size(), 1);
        GoalEditor* e = GoalEditor::openEditors().first();
        QVERIFY(e->isVisible());
        QCOMPARE(e->currentGoalId, qint64(0));
        QVERIFY(e->subject->text().isEmpty());
        // 打印预览 is offered on this page.
        QVERIFY(main_->printPreviewAction()->isEnabled());
    }

    void checkBoxCompletesAndReopens()
    {
        addGoal(1, 0, "目标甲", 0, 0, 20, "进行中");
        addGoal(2, 0, "目标乙", 1, 0);
        QVERIFY(openPage());
        // No: nothing changes.
        boxes_->queue(QMessageBox::No);
        clickCheckBox(1);
        QCOMPARE(boxes_->last(), QString("是否确认该目标已完成？"));
        QCOMPARE(goalValue(1, "tagjd").toInt(), 20);
        QCOMPARE(page()->model->indexOf(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        // Yes: completed now.
        boxes_->queue(QMessageBox::Yes);
        clickCheckBox(1);
        QCOMPARE(goalValue(1, "tagjd").toInt(), 100);
        QCOMPARE(goalValue(1, "tagstate").toString(), QString("已完成"));
        QCOMPARE(goalValue(1, "overdate").toString(), QString("2024-05-22 10:00:00"));
        QCOMPARE(page()->model->indexOf(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(page()->model->indexOf(1).data(Qt::FontRole).value<QFont>().strikeOut(), true);
        // Unchecking asks nothing: 50, 进行中, no completion time.
        const int asked = boxes_->count();
        clickCheckBox(1);
        QCOMPARE(boxes_->count(), asked);
        QCOMPARE(goalValue(1, "tagjd").toInt(), 50);
        QCOMPARE(goalValue(1, "tagstate").toString(), QString("进行中"));
        QVERIFY(goalValue(1, "overdate").isNull());
        // With completed goals hidden a checked goal goes at once.
        page()->showCompleted->click();
        QVERIFY(!page()->showCompleted->isChecked());
        boxes_->queue(QMessageBox::Yes);
        clickCheckBox(2);
        QCOMPARE(goalValue(2, "tagjd").toInt(), 100);
        QVERIFY(page()->tree->isRowHidden(node(2).row(), QModelIndex()));
        QCOMPARE(shownTree(), QStringList({"目标甲"}));
        page()->showCompleted->click();
        QCOMPARE(shownTree(), QStringList({"目标甲", "目标乙"}));
    }

    void treeLooksAsTheStyleDrawsIt()
    {
        addGoal(1, 0, "年度计划：一段较长的主题文字，窄列里被省略 with Latin", 0, 0, 30, "进行中");
        addGoal(2, 1, "第一季度", 0, 1, 100, "已完成");
        addGoal(3, 1, "第二季度", 1, 1);
        addGoal(4, 0, "读书", 1, 0, 100, "已完成");
        GtdRows::exec("update target set startdate='2024-05-01 00:00:00', enddate='2024-06-30 00:00:00' where id in (1,2)", {});
        GoalsPage* p = openPage();
        QVERIFY(p);
        clickGoal(3);
        clickGoal(4, Qt::ControlModifier);
        QCOMPARE(p->tree->selectionModel()->selectedRows().size(), 2);
        QVERIFY(paintsAsTheStyle(p->tree));
        p->tree->header()->resizeSection(GoalTreeModel::ColSubject, 160);
        QVERIFY(paintsAsTheStyle(p->tree));
    }

    void movesKeepTheTreeAndDoNothingAtTheEdges()
    {
        addGoal(1, 0, "甲", 0, 0);
        addGoal(2, 0, "乙", 1, 0);
        addGoal(3, 2, "乙的子目标", 0, 1);
        addGoal(4, 3, "乙的孙目标", 0, 2);
        QVERIFY(openPage());
        // 移入: 乙 with its sub-goals goes under 甲.
        clickGoal(2);
        page()->moveInButton->click();
        QCOMPARE(shownTree(), QStringList({"甲", "  乙", "    乙的子目标", "      乙的孙目标"}));
        QCOMPARE(goalValue(2, "pid").toInt(), 1);
        QCOMPARE(goalValue(2, "nodelevel").toInt(), 1);
        QCOMPARE(goalValue(3, "nodelevel").toInt(), 2);
        QCOMPARE(goalValue(4, "nodelevel").toInt(), 3);
        // Reopened, the page shows the same tree.
        main_->releaseModuleViews();
        QVERIFY(openPage());
        QCOMPARE(shownTree(), QStringList({"甲", "  乙", "    乙的子目标", "      乙的孙目标"}));
        // 上移 of a first child and 移出 at the top level do nothing.
        clickGoal(2);
        page()->moveUpButton->click();
        clickGoal(1);
        page()->moveOutButton->click();
        QCOMPARE(shownTree(), QStringList({"甲", "  乙", "    乙的子目标", "      乙的孙目标"}));
        QCOMPARE(goalValue(1, "pid").toInt(), 0);
        // 移出 by the main window's key: 乙 comes back after 甲.
        clickGoal(2);
        main_->activateWindow();
        QTest::keyClick(main_.get(), Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(shownTree(), QStringList({"甲", "乙", "  乙的子目标", "    乙的孙目标"}));
        QCOMPARE(goalValue(2, "pid").toInt(), 0);
        QCOMPARE(goalValue(2, "nodeindex").toInt(), 1);
        // 上移 exchanges the two.
        page()->moveUpButton->click();
        QCOMPARE(shownTree(), QStringList({"乙", "  乙的子目标", "    乙的孙目标", "甲"}));
        QCOMPARE(goalValue(2, "nodeindex").toInt(), 0);
        QCOMPARE(goalValue(1, "nodeindex").toInt(), 1);
        // A header sort stops the moves until 手动排序 brings the stored order back.
        page()->sortByColumn(GoalTreeModel::ColSubject);
        QVERIFY(!page()->moveUpButton->isEnabled());
        QCOMPARE(shownTree().first(), QString("甲"));
        page()->manualSortButton->click();
        QVERIFY(page()->moveUpButton->isEnabled());
        QCOMPARE(shownTree().first(), QString("乙"));
    }

    // Goals with sub-goals show them, a goal without says it has none, and a
    // goal given its first sub-goal (by a move, by a drop, after a sort)
    // opens to show it.
    void goalsWithSubGoalsAreOpen()
    {
        addGoal(1, 0, "甲", 0, 0);
        addGoal(2, 1, "甲的子目标", 0, 1);
        addGoal(3, 0, "乙", 1, 0);
        addGoal(4, 0, "丙", 2, 0);
        addGoal(5, 0, "丁", 3, 0);
        QVERIFY(openPage());
        QTreeView* t = page()->tree;
        // The rows the view shows, from the top, indented by depth.
        auto viewRows = [&] {
            QStringList out;
            for (QModelIndex i = t->model()->index(0, 0); i.isValid(); i = t->indexBelow(i)) {
                int depth = 0;
                for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) ++depth;
                out << QString(2 * depth, QLatin1Char(' ')) + i.data().toString();
            }
            return out;
        };
        auto isLeaf = [&](qint64 id) { return bool(t->model()->flags(node(id)) & Qt::ItemNeverHasChildren); };
        QCOMPARE(viewRows(), QStringList({"甲", "  甲的子目标", "乙", "丙", "丁"}));
        QVERIFY(t->isExpanded(node(1)));
        QVERIFY(!isLeaf(1));
        for (qint64 leaf : {2, 3, 4, 5}) {
            QVERIFY2(isLeaf(leaf), qPrintable(QString::number(leaf)));
            QVERIFY(!t->isExpanded(node(leaf)));
        }
        // Only the first column carries sub-goals.
        QVERIFY(t->model()->flags(node(1).siblingAtColumn(GoalTreeModel::ColState)) & Qt::ItemNeverHasChildren);
        // 移入: 丙 goes under 乙, which opens.
        clickGoal(4);
        page()->moveInButton->click();
        QVERIFY(!isLeaf(3));
        QCOMPARE(viewRows(), QStringList({"甲", "  甲的子目标", "乙", "  丙", "丁"}));
        // 移出: 丙 comes back and 乙 has none again.
        clickGoal(4);
        page()->moveOutButton->click();
        QVERIFY(isLeaf(3));
        QCOMPARE(viewRows(), QStringList({"甲", "  甲的子目标", "乙", "丙", "丁"}));
        // After a header sort and 手动排序, a drop onto a goal without
        // sub-goals opens it.
        page()->sortByColumn(GoalTreeModel::ColSubject);
        page()->manualSortButton->click();
        clickGoal(5);
        page()->dropFocusedOn(2, GoalsPage::DropPlace::On);
        QVERIFY(!isLeaf(2));
        QCOMPARE(viewRows(), QStringList({"甲", "  甲的子目标", "    丁", "乙", "丙"}));
        // Reopened, the page shows the same.
        main_->releaseModuleViews();
        QVERIFY(openPage());
        t = page()->tree;
        QCOMPARE(viewRows(), QStringList({"甲", "  甲的子目标", "    丁", "乙", "丙"}));
    }

    void dropMovesTheFocusedGoal()
    {
        addGoal(1, 0, "甲", 0, 0);
        addGoal(2, 0, "乙", 1, 0);
        addGoal(3, 2, "乙的子目标", 0, 1);
        addGoal(4, 0, "丙", 2, 0);
        QVERIFY(openPage());
        // The drop handler of the tree (a drag in the offscreen platform has
        // no drag manager to deliver it).
        auto drop = [&](qint64 dragged, qint64 onto, int dy) {
            clickGoal(dragged);
            page()->dropFocusedOn(onto, dy < 0 ? GoalsPage::DropPlace::Above
                                    : dy > 0 ? GoalsPage::DropPlace::Below
                                             : GoalsPage::DropPlace::On);
        };
        // Onto a goal: its first sub-goal.
        drop(4, 2, 0);
        QCOMPARE(shownTree(), QStringList({"甲", "乙", "  丙", "  乙的子目标"}));
        QCOMPARE(goalValue(4, "pid").toInt(), 2);
        QCOMPARE(goalValue(4, "nodelevel").toInt(), 1);
        QCOMPARE(goalValue(3, "nodeindex").toInt(), 1);
        // Above a goal: before it, on its level.
        drop(3, 1, -1);
        QCOMPARE(shownTree(), QStringList({"乙的子目标", "甲", "乙", "  丙"}));
        QCOMPARE(goalValue(3, "pid").toInt(), 0);
        QCOMPARE(goalValue(3, "nodelevel").toInt(), 0);
        // Not onto one of its own sub-goals.
        drop(2, 4, 0);
        QCOMPARE(shownTree(), QStringList({"乙的子目标", "甲", "乙", "  丙"}));
        // Below a goal: after it.
        drop(3, 2, 1);
        QCOMPARE(shownTree(), QStringList({"甲", "乙", "  丙", "乙的子目标"}));
        main_->releaseModuleViews();
        QVERIFY(openPage());
        QCOMPARE(shownTree(), QStringList({"甲", "乙", "  丙", "乙的子目标"}));
    }

    void copyLinksOfTwoGoals()
    {
        addGoal(1, 0, "A", 0, 0);
        addGoal(2, 0, "B", 1, 0);
        QVERIFY(openPage());
        clickGoal(1);
        clickGoal(2, Qt::ControlModifier);
        QAction* copy = menuAction(page()->popup, "复制内部链接地址");
        QVERIFY(copy);
        copy->trigger();
        const QString pasted = QGuiApplication::clipboard()->text();
        QCOMPARE(pasted, QString("\r\n{目标}A \\\\Quillmarch:Goal_1\r\n{目标}B \\\\Quillmarch:Goal_2\r\n "));
        // Each pasted link opens its goal.
        QStringList links;
        auto it = QRegularExpression(R"((\\\\\S+))").globalMatch(pasted);
        while (it.hasNext()) links << it.next().captured(1);
        QCOMPARE(links.size(), 2);
        for (int i = 0; i < 2; ++i) {
            services_->openInternalLink(links[i]);
            GoalEditor* e = GoalEditor::findEditor(i + 1);
            QVERIFY2(e && e->isVisible(), qPrintable(links[i]));
            QCOMPARE(e->subject->text(), QString(i == 0 ? "A" : "B"));
        }
    }

    // 操作 › 全选 selects every goal shown, none that the filter hides;
    // the copy then holds each of them.
    void selectAllTakesTheShownGoals()
    {
        addGoal(1, 0, "甲", 0, 0);
        addGoal(2, 1, "甲的子目标", 0, 1);
        addGoal(3, 0, "已完成的", 1, 0, 100, "已完成");
        addGoal(4, 0, "乙", 2, 0);
        QVERIFY(openPage());
        QAction* all = menuAction(main_->operationMenu(), "全选");
        QVERIFY(all && all->isVisible() && all->isEnabled());
        auto selected = [this] {
            QList<qint64> ids;
            for (const QModelIndex& i : page()->tree->selectionModel()->selectedRows(0)) ids << page()->model->idOf(i);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        all->trigger();
        QCOMPARE(selected(), (QList<qint64>{1, 2, 3, 4}));
        page()->showCompleted->click();
        QVERIFY(!page()->showCompleted->isChecked());
        clickGoal(4);
        all->trigger();
        QCOMPARE(selected(), (QList<qint64>{1, 2, 4}));
        menuAction(page()->popup, "复制内部链接地址")->trigger();
        const QString pasted = QGuiApplication::clipboard()->text();
        for (const char* name : {"{目标}甲 ", "{目标}甲的子目标 ", "{目标}乙 "}) QVERIFY2(pasted.contains(name), name);
        QVERIFY(!pasted.contains("已完成的"));
    }

    // At the first start's width (900 pixels) and wider, 主题 keeps at
    // least 150 pixels and fills what the other columns leave.
    void subjectColumnKeepsItsWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("first start") << 900;
        QTest::newRow("narrow") << 640;
        QTest::newRow("wide") << 1400;
    }
    void subjectColumnKeepsItsWidth()
    {
        QFETCH(int, windowWidth);
        addGoal(1, 0, "一个主题不算短的目标", 0, 0);
        main_->resize(windowWidth, 700);
        QVERIFY(openPage());
        QApplication::processEvents();
        QTreeView* t = page()->tree;
        QHeaderView* h = t->header();
        const int subject = h->sectionSize(GoalTreeModel::ColSubject);
        QVERIFY2(subject >= 150, qPrintable(QString::number(subject)));
        int others = 0;
        for (int c = 1; c < h->count(); ++c)
            if (!h->isSectionHidden(c)) others += h->sectionSize(c);
        QCOMPARE(subject, std::max(150, t->viewport()->width() - others));
        // The window made narrower and wider again: the same rule.
        main_->resize(windowWidth + 300, 700);
        QApplication::processEvents();
        QCOMPARE(h->sectionSize(GoalTreeModel::ColSubject), std::max(150, t->viewport()->width() - others));
    }

    // 量化分析 and 总结 under a full disk: said, kept beside the goal, and
    // saved once there is room.
    void sidePanelTextTheDiskRefusedStaysAndSavesLater()
    {
        addGoal(1, 0, "甲", 0, 0);
        addGoal(2, 0, "乙", 1, 0);
        QVERIFY(openPage());
        clickGoal(1);
        QCOMPARE(page()->currentGoalId, qint64(1));
        page()->analysis->setFocus();
        typeInto(page()->analysis, "每周三次");
        page()->summary->setFocus();
        typeInto(page()->summary, "坚持住了");
        {
            FileSizeLimit full;
            clickGoal(2);
            QApplication::processEvents();
            QCOMPARE(boxes_->count(), 1);
            QVERIFY(boxes_->last().startsWith("保存失败！"));
            QCOMPARE(page()->currentGoalId, qint64(1));
            QCOMPARE(page()->focusedGoalId(), qint64(1));
            QCOMPARE(page()->analysis->toPlainText(), QString("每周三次"));
            QCOMPARE(page()->summary->toPlainText(), QString("坚持住了"));
        }
        // 量化分析 was written when the focus left it, before the disk filled.
        QCOMPARE(goalValue(1, "taglh").toString(), QString("每周三次"));
        QVERIFY(goalValue(1, "tagzj").toString().isEmpty());
        boxes_->clear();
        clickGoal(2);
        QApplication::processEvents();
        QVERIFY(boxes_->texts().isEmpty());
        QCOMPARE(goalValue(1, "taglh").toString(), QString("每周三次"));
        QCOMPARE(goalValue(1, "tagzj").toString(), QString("坚持住了"));
        QCOMPARE(page()->currentGoalId, qint64(2));
        QVERIFY(page()->analysis->toPlainText().isEmpty());
    }

    // A goal whose 量化分析 holds a long paste (10 MB on one line): the page
    // lays out a bounded first part of it, read-only, and never writes it
    // back; its 总结 stays editable and is saved as before.
    void longAnalysisIsShownCutAndKeptWhole()
    {
        addGoal(1, 0, "长文本", 0, 0);
        addGoal(2, 0, "短文本", 1, 0);
        QString pasted = QStringLiteral("量化分析：");
        const QString piece = QStringLiteral("每天跑步五公里abc ");
        while (pasted.size() < 10 * 1024 * 1024) pasted += piece;
        exec("update target set taglh=?,tagzj=? where id=1", {pasted, QStringLiteral("原来的总结")});
        exec("update target set taglh=? where id=2", {QStringLiteral("短的分析")});
        QVERIFY(openPage());
        clickGoal(1);
        QCOMPARE(page()->currentGoalId, qint64(1));
        const QString shown = page()->analysis->toPlainText();
        QVERIFY2(shown.size() < 100000, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(pasted.startsWith(shown.chopped(1)));
        QVERIFY(page()->analysis->isReadOnly());
        QVERIFY(!page()->analysis->toolTip().isEmpty());
        QCOMPARE(page()->summary->toPlainText(), QString("原来的总结"));
        QVERIFY(!page()->summary->isReadOnly());
        page()->summary->setFocus();
        page()->summary->moveCursor(QTextCursor::End);
        typeInto(page()->summary, "，做到了");
        clickGoal(2);
        QApplication::processEvents();
        QCOMPARE(goalValue(1, "tagzj").toString(), QString("原来的总结，做到了"));
        QCOMPARE(goalValue(1, "taglh").toString(), pasted);
        // A goal of ordinary texts shows them whole and editable.
        QCOMPARE(page()->analysis->toPlainText(), QString("短的分析"));
        QVERIFY(!page()->analysis->isReadOnly());
        QVERIFY(page()->analysis->toolTip().isEmpty());
        QVERIFY(boxes_->texts().isEmpty());
    }

    // 保存 in the goal editor: the tree shows the change at once.
    void editorSaveShowsInTheTree()
    {
        addGoal(1, 0, "原来的主题", 0, 0);
        QVERIFY(openPage());
        QTreeView* t = page()->tree;
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(node(1)).center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(node(1)).center());
        GoalEditor* e = GoalEditor::findEditor(1);
        QVERIFY(e && e->isVisible());
        e->subject->setText("改过的主题");
        QCOMPARE(e->levelBox->currentText(), QString("普通"));
        QTest::keyClick(e->levelBox, Qt::Key_Down);
        QCOMPARE(e->levelBox->currentText(), QString("高"));
        QVERIFY(TestWidgets::triggerAction(e->toolbar, "保存"));
        QCOMPARE(node(1).data().toString(), QString("改过的主题"));
        QCOMPARE(node(1).siblingAtColumn(GoalTreeModel::ColLevel).data().toString(), QString("高"));
        QCOMPARE(shownTree(), QStringList({"改过的主题"}));
    }

    // The global search finds a goal's attachment as 目标附件, and a double
    // click opens its goal.
    void searchFindsAGoalAttachment()
    {
        addGoal(1, 0, "学外语", 0, 0);
        exec("insert into doc (dbid,dbtype,filename,filesize) values (1,7,'/tmp/单词表.txt','-1')");
        QVERIFY(openPage());
        QVERIFY(TestWidgets::triggerAction(page()->toolbar, "超级搜索"));
        auto* w = qobject_cast<GlobalSearchWindow*>(TestWidgets::waitForTopLevel("GlobalSearchWindow"));
        QVERIFY(w);
        w->searchEdit->setText("单词表");
        QTest::keyClick(w->searchEdit, Qt::Key_Return);
        int row = -1;
        for (int r = 0; r < w->results()->rowCount(); ++r)
            if (w->results()->index(r, 1).data().toString() == "目标附件") row = r;
        QVERIFY(row >= 0);
        QCOMPARE(w->results()->index(row, 0).data().toString(), QString("单词表.txt"));
        const QRect r = w->hitList->visualRect(w->results()->index(row, 0));
        QTest::mouseClick(w->hitList->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(w->hitList->viewport(), Qt::LeftButton, {}, r.center());
        GoalEditor* e = GoalEditor::findEditor(1);
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->subject->text(), QString("学外语"));
        w->close();
    }

    void printoutIndentsByDepth()
    {
        addGoal(1, 0, "顶层", 0, 0);
        addGoal(2, 1, "第二层", 0, 1);
        addGoal(3, 2, "第三层", 0, 2);
        QVERIFY(openPage());
        QVERIFY(main_->printPreviewAction()->isEnabled());
        main_->printPreviewAction()->trigger();
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(TestWidgets::waitForTopLevel("QPrintPreviewDialog"));
        QVERIFY(dialog);
        dialog->close();
        const QVector<GoalNode> rows = page()->printRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(GoalPrint::titleText(rows[2]), QString("     第三层"));
        const std::unique_ptr<QTextDocument> doc = GoalPrint::report(rows, GoalPrint::defaultTitle()).document();
        QVERIFY2(doc->toRawText().contains(QString(QChar(0xA0)).repeated(5) + "第三层"), qPrintable(doc->toRawText()));
        QVERIFY(!doc->find("报表标题单击可以修改").isNull());
    }

    void deleteAsksAndTakesTheSubGoals()
    {
        addGoal(1, 0, "甲", 0, 0);
        addGoal(2, 1, "甲的子目标", 0, 1);
        addGoal(3, 0, "乙", 1, 0);
        QVERIFY(openPage());
        clickGoal(1);
        boxes_->queue(QMessageBox::No);
        QTest::keyClick(page()->tree, Qt::Key_Delete);
        QCOMPARE(boxes_->last(), QString("确定删除选择的目标以及子目标数据吗？"));
        QCOMPARE(count("select count(*) from target"), 3);
        // 操作 › 删除 of the main window.
        QAction* del = menuAction(main_->operationMenu(), "删除");
        QVERIFY(del && del->isVisible());
        del->trigger();
        QCOMPARE(count("select count(*) from target"), 1);
        QCOMPARE(shownTree(), QStringList({"乙"}));
    }

    // ---- the goal picker

    void picker_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("goalId");
        QTest::addColumn<QString>("goalText");
        QTest::newRow("double-click on B") << "double" << qint64(2) << "A\\B\\";
        QTest::newRow("确定 on B") << "ok" << qint64(2) << "B";
        QTest::newRow("确定 without selection") << "none" << qint64(0) << "";
    }
    void picker()
    {
        QFETCH(QString, action);
        QFETCH(qint64, goalId);
        QFETCH(QString, goalText);
        addGoal(1, 0, "A", 0, 0);
        addGoal(2, 1, "B", 0, 1);
        addGoal(3, 0, "已完成的", 1, 0, 100, "已完成");
        addGoal(4, 3, "未完成的子目标", 0, 1);
        QStringList topLevel;
        bool closedByDoubleClick = false;
        whenDialogShows<GoalPickerDialog>([&](GoalPickerDialog* d) {
            for (int r = 0; r < d->model->rowCount(); ++r) topLevel << d->model->item(r)->text();
            const QModelIndex b = d->model->index(0, 0, d->model->index(0, 0));
            if (action == "double") {
                d->tree->scrollTo(b);
                // One double click, as the window system delivers it, closes the picker.
                const QPoint at = d->tree->viewport()->mapTo(d, d->tree->visualRect(b).center());
                QTest::mouseDClick(d->windowHandle(), Qt::LeftButton, {}, at);
                closedByDoubleClick = !d->isVisible();
                if (d->isVisible()) d->reject();
                return;
            }
            if (action == "ok") d->tree->setCurrentIndex(b);
            TestWidgets::clickButton(d, "确定");
        });
        qint64 id = 77;
        QString text = "old";
        QVERIFY(Gtd::PickGoal(main_.get(), id, text));
        if (action == "double") QVERIFY(closedByDoubleClick);
        QCOMPARE(id, goalId);
        QCOMPARE(text, goalText);
        // The completed goal is not listed; its open sub-goal is, at the top.
        QCOMPARE(topLevel, QStringList({"A", "未完成的子目标"}));
    }

    // The related list as shown: kind, record, caption and whether struck.
    QStringList relatedShown() const
    {
        QStringList out;
        QStandardItemModel* m = page()->relatedModel;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->item(r, 0)->data(Qt::UserRole + 2).toString() + QLatin1Char('/') +
                       m->item(r, 0)->data(Qt::UserRole + 1).toString() + QLatin1Char('/') + m->item(r, 1)->text() +
                       (m->item(r, 1)->font().strikeOut() ? QStringLiteral("/done") : QString());
        return out;
    }

    // The chosen goal's related list answers a notice of one record by that
    // record's own rows, read by its key: the list shows what choosing the
    // goal again reads, and the rows read do not grow with the goal's
    // links; a record of another goal leaves it as it is.
    void relatedListFollowsEachRecordByItsKey_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("change");
        const std::pair<const char*, LinkedChange> changes[] = {
            {"renamed", LinkedChange::Renamed},   {"completed", LinkedChange::Completed},
            {"linked", LinkedChange::Linked},     {"unlinked", LinkedChange::Unlinked},
            {"deleted", LinkedChange::Deleted},   {"deleted with others", LinkedChange::DeletedTogether},
            {"inserted", LinkedChange::Inserted},
            {"of another goal", LinkedChange::OfAnotherGoal},
        };
        for (int t = 0; t < int(std::size(kLinkedTables)); ++t)
            for (const auto& [name, change] : changes) {
                const bool progress = kLinkedTables[t].kind == RecordKind::Task ||
                                      kLinkedTables[t].kind == RecordKind::ScheduleItem;
                if (change == LinkedChange::Completed && !progress) continue;
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kLinkedTables[t].table),
                                                                     QLatin1String(name))))
                    << t << int(change);
            }
    }
    void relatedListFollowsEachRecordByItsKey()
    {
        QFETCH(int, table);
        QFETCH(int, change);
        const LinkedTable& t = kLinkedTables[table];
        addGoal(1, 0, "A", 0, 0);
        addGoal(2, 0, "B", 1, 0);
        // Every kind linked to A many times over (16 left out, 31 of B).
        constexpr int kLinks = 31;
        for (const LinkedTable& each : kLinkedTables)
            for (int id = 1; id <= kLinks; ++id)
                QVERIFY(putLinked(each, id, QStringLiteral("%1 %2").arg(QLatin1String(each.table)).arg(id),
                                  id == 16 ? 0 : id == kLinks ? 2 : 1));
        for (int uid = 1; uid <= 3; ++uid)
            QVERIFY(exec("insert into taruser (uid,uname,tagid) values (?,?,1)", {uid, QStringLiteral("联系人%1").arg(uid)}));
        QVERIFY(openPage());
        clickGoal(1);
        QCOMPARE(page()->currentGoalId, 1);
        QTRY_VERIFY(!page()->readingRelated());
        QCOMPARE(page()->relatedModel->rowCount(), 4 * (kLinks - 2) + 3);

        // The names are fixed texts of the test.
        const QString key = QLatin1String(t.key), tableName = QLatin1String(t.table);
        const int rows = RowsReadBy([&] {
            switch (LinkedChange(change)) {
            case LinkedChange::Renamed:
            case LinkedChange::OfAnotherGoal: {
                const qint64 id = LinkedChange(change) == LinkedChange::Renamed ? 5 : kLinks;
                QVERIFY(exec(QStringLiteral("update %1 set %2=? where %3=?").arg(tableName, QLatin1String(t.title), key),
                             {t.enciphered ? EncryptHex(QStringLiteral("改名")) : QStringLiteral("改名"), id}));
                ChangeNotices::announce(t.kind, id, ChangeKind::Updated);
                break;
            }
            case LinkedChange::Completed:
                QVERIFY(exec(QStringLiteral("update %1 set progress=100 where %2=5").arg(tableName, key)));
                ChangeNotices::announce(t.kind, 5, ChangeKind::Updated);
                break;
            case LinkedChange::Linked:
                QVERIFY(exec(QStringLiteral("update %1 set tagid=1 where %2=16").arg(tableName, key)));
                ChangeNotices::announce(t.kind, 16, ChangeKind::Updated);
                break;
            case LinkedChange::Unlinked:
                QVERIFY(exec(QStringLiteral("update %1 set tagid=0 where %2=5").arg(tableName, key)));
                ChangeNotices::announce(t.kind, 5, ChangeKind::Updated);
                break;
            case LinkedChange::Deleted:
                QVERIFY(exec(QStringLiteral("delete from %1 where %2=5").arg(tableName, key)));
                ChangeNotices::announce(t.kind, 5, ChangeKind::Deleted);
                break;
            case LinkedChange::DeletedTogether:
                // One piece of work: one batch of notices.
                QVERIFY(exec(QStringLiteral("delete from %1 where %2 in (1,5,30)").arg(tableName, key)));
                ChangeNotices::announceBatch(
                    t.kind, {{1, ChangeKind::Deleted}, {5, ChangeKind::Deleted}, {30, ChangeKind::Deleted}});
                break;
            case LinkedChange::Inserted:
                QVERIFY(putLinked(t, 40, QStringLiteral("新的"), 1));
                ChangeNotices::announce(t.kind, 40, ChangeKind::Inserted);
                break;
            }
            QApplication::processEvents();
        });
        QVERIFY2(rows <= 2, qPrintable(QString::number(rows)));
        const QStringList noticed = relatedShown();
        if (LinkedChange(change) == LinkedChange::OfAnotherGoal) QCOMPARE(noticed.size(), 4 * (kLinks - 2) + 3);
        // Choosing the goal again reads its list anew: the same.
        clickGoal(2);
        clickGoal(1);
        QTRY_VERIFY(!page()->readingRelated());
        QCOMPARE(noticed, relatedShown());
    }

    // A notice of the chosen goal itself (its editor saved it) reads its
    // texts and its contacts again, not every record linked to it; a
    // notice of a kind the list does not show reads nothing of it.
    void goalNoticeReadsItsTextsAndContacts()
    {
        addGoal(1, 0, "A", 0, 0);
        for (int id = 1; id <= 40; ++id) addTask(id, QStringLiteral("任务%1").arg(id), 1);
        QVERIFY(exec("insert into taruser (uid,uname,tagid) values (7,'联系人',1)"));
        QVERIFY(openPage());
        clickGoal(1);
        QTRY_VERIFY(!page()->readingRelated());
        QCOMPARE(page()->relatedModel->rowCount(), 41);
        QVERIFY(exec("update target set taglh='量化' where id=1"));
        QVERIFY(exec("update taruser set uname='改名的联系人' where uid=7"));
        int rows = RowsReadBy([] {
            ChangeNotices::announce(RecordKind::Goal, 1, ChangeKind::Updated);
            QApplication::processEvents();
        });
        QVERIFY2(rows <= 4, qPrintable(QString::number(rows)));
        QCOMPARE(page()->analysis->toPlainText(), QString("量化"));
        QCOMPARE(page()->relatedModel->rowCount(), 41);
        QCOMPARE(page()->relatedModel->item(40, 1)->text(), QString("改名的联系人"));
        const QStringList before = relatedShown();
        for (RecordKind other : {RecordKind::InBasket, RecordKind::AccountBook, RecordKind::PasswordEntry,
                                 RecordKind::ContactReminder, RecordKind::ScheduleOccurrence}) {
            rows = RowsReadBy([other] {
                ChangeNotices::announce(other, 1, ChangeKind::Updated);
                QApplication::processEvents();
            });
            QCOMPARE(rows, 0);
        }
        QCOMPARE(relatedShown(), before);
    }

    // ---- end to end

    void goalMadeInTheEditorIsPickedByATask()
    {
        QVERIFY(openPage());
        // 新目标 of the page's toolbar, a subject, 保存.
        QVERIFY(TestWidgets::triggerAction(page()->toolbar, "新目标"));
        QCOMPARE(GoalEditor::openEditors().size(), 1);
        GoalEditor* e = GoalEditor::openEditors().first();
        e->subject->setText("学会游泳");
        QVERIFY(TestWidgets::triggerAction(e->toolbar, "保存"));
        const qint64 goal = e->currentGoalId;
        QVERIFY(goal > 0);
        QCOMPARE(e->objectName(), "Target" + QString::number(goal));
        QVERIFY(node(goal).isValid());
        QCOMPARE(shownTree(), QStringList({"学会游泳"}));
        e->close();
        flushDeletes();

        // 操作 › 新建任务, a subject, 归属目标 → the picker → 确定, 保存.
        QAction* newTask = menuAction(main_->operationMenu(), "新建任务");
        QVERIFY(newTask);
        newTask->trigger();
        TaskEditor* t = TaskEditor::sharedEditor(false);
        QVERIFY(t);
        t->subjectEdit->setText("每周去两次游泳馆");
        whenDialogShows<GoalPickerDialog>([](GoalPickerDialog* d) {
            d->tree->setCurrentIndex(d->model->index(0, 0));
            TestWidgets::clickButton(d, "确定");
        });
        QTest::mouseClick(t->goalPathEdit, Qt::LeftButton);
        QCOMPARE(t->goalPathEdit->text(), QString("学会游泳"));
        QVERIFY(t->saveTask());
        const qint64 task = t->curid().toLongLong();
        QCOMPARE(value("select tagid from mytask where id=?", {task}).toLongLong(), goal);
        QCOMPARE(value("select tagpath from mytask where id=?", {task}).toString(), QString("学会游泳"));
        // The page's 关联项 lists the task.
        clickGoal(goal);
        QCOMPARE(page()->relatedModel->rowCount(), 1);
        QCOMPARE(page()->relatedModel->item(0, 1)->text(), QString("每周去两次游泳馆"));
        // So does the goal's editor.
        Gtd::OpenGoalEditor(goal);
        GoalEditor* again = GoalEditor::findEditor(goal);
        QVERIFY(again);
        QCOMPARE(again->taskModel->rowCount(), 1);
        QCOMPARE(again->taskModel->item(0, 0)->text(), QString("每周去两次游泳馆"));
    }

    // 归属目标 of the task editor, then a double-click on a sub-goal in the
    // picker: the picker closes and the task takes the goal with its path.
    void doubleClickInThePickerOfTheTaskEditor()
    {
        addGoal(1, 0, "A", 0, 0);
        addGoal(2, 1, "B", 0, 1);
        QVERIFY(openPage());
        QAction* newTask = menuAction(main_->operationMenu(), "新建任务");
        QVERIFY(newTask);
        newTask->trigger();
        TaskEditor* t = TaskEditor::sharedEditor(false);
        QVERIFY(t);
        t->subjectEdit->setText("B 的第一步");
        bool closed = false;
        whenDialogShows<GoalPickerDialog>([&](GoalPickerDialog* d) {
            const QModelIndex b = d->model->index(0, 0, d->model->index(0, 0));
            d->tree->scrollTo(b);
            // Press, release, press, release, as the window system delivers them.
            const QPoint at = d->tree->viewport()->mapTo(d, d->tree->visualRect(b).center());
            QTest::mouseDClick(d->windowHandle(), Qt::LeftButton, {}, at);
            closed = !d->isVisible();
        });
        QTest::mouseClick(t->goalPathEdit, Qt::LeftButton);
        QVERIFY(closed);
        QCOMPARE(t->goalPathEdit->text(), QString("A\\B\\"));
        QVERIFY(t->saveTask());
        const qint64 task = t->curid().toLongLong();
        QCOMPARE(value("select tagid from mytask where id=?", {task}).toLongLong(), qint64(2));
        QCOMPARE(value("select tagpath from mytask where id=?", {task}).toString(), QString("A\\B\\"));
    }
};

QM_TEST_MAIN(TestGoalTree)
#include "tst_goaltree.moc"
