// The article editor reached from the GTD windows as the user reaches it:
// the goal editor's 日记&&资料 tab (新资料, 新日记, 打开), the today page's
// 新建资料 and 新日记, and the program-wide keys of the main window while a
// collector has the focus.
#include "documents/BlankNewDocuments.h"
#include "gtd/GoalRows.h"
#include "gtd/GtdPageProgram.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/LinkTextEdit.h"
#include "documents/EditCommandSender.h"
#include "documents/HtmlEditControl.h"
#include "documents/ArticleEditor.h"
#include "gtd/Gtd.h"
#include "gtd/GoalEditor.h"
#include "gtd/CollectorWindow.h"
#include "gtd/GoalsPage.h"
#include "gtd/TodayPage.h"
#include "platform/SqlCursor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>

using namespace GoalRows;

namespace {

// Exists for its initialiser, which runs before main(): Qt wants this attribute set before the
// application object is made, and the web views in the editors share GL contexts.
const bool kShareGlContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// The goal of document id as stored: tagid and tagpath.
QPair<qint64, QString> storedGoalOf(qint64 id)
{
    SqlCursor c(Db(), QStringLiteral("select tagid, tagpath from dydoc where id=?"), {id});
    const int cId = c.column(QLatin1StringView("tagid"));
    const int cPath = c.column(QLatin1StringView("tagpath"));
    // -1 means there is no such document, while 0 means a document without a goal, so a test
    // expecting 0 also proves that the row was stored.
    if (!c.next()) return {-1, QString()};
    return {c.integerOr(cId, 0), c.textOr(cPath)};
}

// The visible top-level windows of class className.
int shownWindows(const char* className)
{
    // The exact class name is compared, so subclasses are not counted, nor are hidden windows.
    // Tests compare the count before and after an action.
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String(className)) ++n;
    return n;
}

} // namespace

// Each test runs the whole program on a clock set to 5 March 2026 and acts through its buttons,
// menus and keys. Article editors open without blocking, so a test finds the new one in the list
// of open editors, writes and saves, then checks both the dydoc row and the goal editor's document
// list. The fixture base supplies main_, the program's main window.
class TestGtdOpeners : public QObject, public GtdPageProgram {
    Q_OBJECT

    // The editor an action opened: the one more than before, loaded.
    static ArticleEditor* editorOpenedBy(const std::function<void()>& act)
    {
        // The new editor is found by comparing the lists before and after, so act must open it
        // before returning. Null means either that no editor was added or that its page did not
        // load; callers have to check.
        const QList<ArticleEditor*> before = ArticleEditor::openEditors();
        act();
        for (ArticleEditor* e : ArticleEditor::openEditors())
            if (!before.contains(e)) return e->htmlEdit->waitLoaded() ? e : nullptr;
        return nullptr;
    }
    static void write(ArticleEditor* e, const QString& text)
    {
        // Inserts at the caret through the editor's own command path, so the page has to be loaded
        // first, as editorOpenedBy ensures.
        e->htmlEdit->commander->execCommand(QStringLiteral("insertText"), text);
    }

    // The goal editor of goal id, opened by a double-click in the goal tree.
    GoalEditor* goalEditorFromTree(qint64 id)
    {
        if (!clickNavButton(QStringLiteral("toolbar03"))) return nullptr;
        auto* page = qobject_cast<GoalsPage*>(main_->view(ViewKind::Goal));
        if (!page) return nullptr;
        const QModelIndex node = page->findGoalNode(id);
        // visualRect gives a usable position only for a node laid out in view; scrollTo also
        // expands collapsed parents.
        page->tree->scrollTo(node);
        const QPoint at = page->tree->visualRect(node).center();
        // The single click is needed: an item view accepts a double-click only on the index that
        // was pressed before it.
        QTest::mouseClick(page->tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(page->tree->viewport(), Qt::LeftButton, {}, at);
        GoalEditor* e = GoalEditor::findEditor(id);
        // Waits until the window is exposed, so that later clicks reach widgets that are laid out
        // and visible.
        if (!e || !QTest::qWaitForWindowExposed(e)) return nullptr;
        e->tabs->setCurrentIndex(2); // 日记&&资料
        return e;
    }
    static QPushButton* button(GoalEditor* e, const char* name)
    {
        return e->findChild<QPushButton*>(QLatin1String(name));
    }
    // Takes a top-level row of the list's model. It does not scroll, so the row must already be in
    // view.
    static void doubleClickRow(QTreeView* list, int row)
    {
        const QModelIndex i = list->model()->index(row, 0);
        const QPoint at = list->visualRect(i).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void init()
    {
        // The fixed date is what the expected window titles rest on: 2026-03-05 appears in them as
        // 260305.
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("gtddocs"), QSize(1100, 700),
                     [] { InstallModules(); });
        newDocumentsStartBlank();
        main_->show();
    }
    void cleanup()
    {
        for (ArticleEditor* e : ArticleEditor::openEditors()) {
            // Tests may end with unsaved text, so the work is discarded before the editor is
            // deleted.
            e->discardWork();
            delete e;
        }
        for (GoalEditor* e : GoalEditor::openEditors()) {
            // Linking a document marks a new goal as changed, and a test that fails before the
            // save leaves it so; the flag is cleared before deletion.
            e->modified = false;
            delete e;
        }
        Gtd::CloseCollectors();
        // The windows the program-wide keys open, apart from the article editors deleted above.
        // Once hidden they no longer count in shownWindows. A new row in
        // programWideKeysInTheCollector_data with another class needs its name here too.
        for (const char* name : {"TaskEditor", "ScheduleItemEditor", "ContactEditor", "StopwatchWindow"})
            for (QWidget* w : QApplication::topLevelWidgets())
                if (QLatin1String(w->metaObject()->className()) == QLatin1String(name)) w->hide();
        dropTaskEditor();
        stopProgram();
    }

    // A saved goal: 新资料 and 新日记 open editors with the goal; their saves
    // link the documents and list them; 打开 (double-click) opens a row.
    void goalEditorNewAndOpen()
    {
        // Stored under id 1 before the goals page is shown, so the tree can find it and the
        // documents below can be checked against tagid 1.
        addGoal(1, 0, QStringLiteral("学会游泳"), 0, 0);
        GoalEditor* g = goalEditorFromTree(1);
        QVERIFY(g);
        QPushButton* newReference = button(g, "newReference");
        QPushButton* newDiary = button(g, "newDiary");
        QVERIFY(newReference && newDiary);
        QCOMPARE(newReference->text(), QStringLiteral("新资料"));
        QCOMPARE(newDiary->text(), QStringLiteral("新日记"));
        QVERIFY(newReference->isVisible() && newDiary->isVisible());

        ArticleEditor* ref = editorOpenedBy([&] { QTest::mouseClick(newReference, Qt::LeftButton); });
        QVERIFY(ref);
        // Mode 0 is a reference and mode 1 a diary entry, as the captions show.
        QCOMPARE(ref->docMode, 0);
        QCOMPARE(ref->windowTitle(), QStringLiteral("新资料260305"));
        QCOMPARE(ref->goalEdit->text(), QStringLiteral("学会游泳"));
        ref->dytitle->setText(QStringLiteral("泳姿要点"));
        write(ref, QStringLiteral("蛙泳先练腿"));
        QVERIFY(ref->saveDocument(0));
        // Read after the save and kept as a number, because the editor itself is destroyed before
        // the document is opened again.
        const qint64 refId = ref->docId;
        QCOMPARE(storedGoalOf(refId), qMakePair(qint64(1), QStringLiteral("学会游泳")));
        // The open goal editor lists the document as soon as it is saved, with no reload. Kind 3
        // marks a reference row, kind 4 a diary row.
        QCOMPARE(g->documentModel->rowCount(), 1);
        QCOMPARE(g->documentModel->item(0, 0)->text(), QStringLiteral("泳姿要点"));
        QCOMPARE(g->documentModel->item(0, 0)->data(GoalEditor::KindRole).toInt(), 3);
        // Saved again under another title: the same row follows.
        ref->dytitle->setText(QStringLiteral("泳姿"));
        QVERIFY(ref->saveDocument(0));
        // The second save has to update the row by its document; a count of 2 would mean it was
        // appended again.
        QCOMPARE(g->documentModel->rowCount(), 1);
        QCOMPARE(g->documentModel->item(0, 0)->text(), QStringLiteral("泳姿"));

        ArticleEditor* diary = editorOpenedBy([&] { QTest::mouseClick(newDiary, Qt::LeftButton); });
        QVERIFY(diary);
        QCOMPARE(diary->docMode, 1);
        QCOMPARE(diary->windowTitle(), QStringLiteral("新日记260305"));
        write(diary, QStringLiteral("第一次下水"));
        QVERIFY(diary->saveDocument(0));
        const qint64 diaryId = diary->docId;
        QCOMPARE(storedGoalOf(diaryId).first, qint64(1));
        // The diary entry is added after the reference, so row 0 stays the reference for the
        // double-click below.
        QCOMPARE(g->documentModel->rowCount(), 2);
        QCOMPARE(g->documentModel->item(1, 0)->data(GoalEditor::KindRole).toInt(), 4);
        QCOMPARE(g->documentModel->item(1, 0)->data(GoalEditor::RecordIdRole).toLongLong(), diaryId);

        // 打开: both closed, a double-click on the reference's row opens it.
        for (ArticleEditor* e : {ref, diary}) {
            // Closing may destroy the editor only later. Without this wait findEditor could return
            // the old window, and the double-click would prove nothing. From here on ref and diary
            // must not be used.
            QPointer<ArticleEditor> gone(e);
            e->close();
            QTRY_VERIFY(!gone);
        }
        doubleClickRow(g->documentList, 0);
        ArticleEditor* opened = ArticleEditor::findEditor(refId);
        QVERIFY(opened);
        QVERIFY(opened->htmlEdit->waitLoaded());
        // The title of the second save, so the stored document was read and not the first version.
        QCOMPARE(opened->dytitle->text(), QStringLiteral("泳姿"));
        // No message box came up at any step.
        QVERIFY(boxes_->texts().isEmpty());
    }

    // A goal not yet stored: the diary entry made from its editor is linked
    // by the goal's first save.
    void documentOfANewGoalIsLinkedByItsFirstSave()
    {
        QAction* newGoal = menuAction(main_->operationMenu(), QStringLiteral("新建目标"));
        QVERIFY(newGoal && newGoal->isVisible());
        newGoal->trigger();
        QList<GoalEditor*> goals = GoalEditor::openEditors();
        // Just one goal editor is open, so first() is the one the menu command made.
        QCOMPARE(goals.size(), 1);
        GoalEditor* g = goals.first();
        g->tabs->setCurrentIndex(2);
        QPushButton* newDiary = button(g, "newDiary");
        QVERIFY(newDiary && newDiary->isVisible());
        ArticleEditor* diary = editorOpenedBy([&] { QTest::mouseClick(newDiary, Qt::LeftButton); });
        QVERIFY(diary);
        write(diary, QStringLiteral("定下目标的一天"));
        QVERIFY(diary->saveDocument(0));
        const qint64 id = diary->docId;
        // The goal has no id yet, so the document is stored with tagid 0; only the open goal
        // editor knows that they belong together.
        QCOMPARE(storedGoalOf(id).first, qint64(0));
        QCOMPARE(g->documentModel->rowCount(), 1);
        // The pending link counts as a change to the goal, even before a subject is typed.
        QVERIFY(g->modified);
        g->subject->setText(QStringLiteral("跑完半程马拉松"));
        QVERIFY(TestWidgets::triggerAction(g->toolbar, QStringLiteral("保存")));
        // The first save gives the goal its id, then carries it to the listed document: tagid goes
        // from 0 to the new id, and tagpath becomes the subject, as the goal has no parent.
        QVERIFY(g->currentGoalId > 0);
        QCOMPARE(storedGoalOf(id), qMakePair(g->currentGoalId, QStringLiteral("跑完半程马拉松")));
    }

    // The command column must equal the text of the toolbar action, since the test looks the
    // action up by it.
    void todayPageNewReferenceAndDiary_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("docMode");
        QTest::addColumn<QString>("caption");
        QTest::newRow("新建资料") << "新建资料" << 0 << "新资料260305";
        QTest::newRow("新日记") << "新日记" << 1 << "新日记260305";
    }
    void todayPageNewReferenceAndDiary()
    {
        QFETCH(QString, command);
        QFETCH(int, docMode);
        QFETCH(QString, caption);
        QVERIFY(clickNavButton(QStringLiteral("toolbar01")));
        auto* today = qobject_cast<TodayPage*>(main_->view(ViewKind::Today));
        QVERIFY(today);
        QAction* action = nullptr;
        // Searched by text among the toolbar's own actions; action stays null when none matches,
        // which the next check catches.
        for (QAction* a : today->toolbar->actions())
            if (a->text() == command) action = a;
        QVERIFY(action && action->isVisible());
        // Clicking the button that stands for the action, instead of triggering the action, also
        // proves that the user can reach it.
        QWidget* button = today->toolbar->widgetForAction(action);
        QVERIFY(button && button->isVisible());
        ArticleEditor* e = editorOpenedBy([&] { QTest::mouseClick(button, Qt::LeftButton); });
        QVERIFY(e);
        QCOMPARE(e->docMode, docMode);
        QCOMPARE(e->windowTitle(), caption);
        QVERIFY(e->isVisible());
    }

    // The program-wide keys (the hot keys of 全局) act while a collector,
    // opened by 操作 › 新信息, has the focus; the collector keeps the other
    // keys and its typing.
    void programWideKeysInTheCollector_data()
    {
        // Key and modifiers travel as plain ints and are cast back to their Qt types when the key
        // is sent. The window column holds the class name of the window expected to open.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("window");
        QTest::newRow("新建资料 Ctrl+Shift+J") << int(Qt::Key_J) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                           << "ArticleEditor";
        QTest::newRow("新建任务 Ctrl+Shift+K") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                           << "TaskEditor";
        QTest::newRow("新建日程 Ctrl+Shift+A") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                           << "ScheduleItemEditor";
        QTest::newRow("新建人脉 Ctrl+Shift+C") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                           << "ContactEditor";
        QTest::newRow("计时器 Alt+F9") << int(Qt::Key_F9) << int(Qt::AltModifier) << "StopwatchWindow";
    }
    void programWideKeysInTheCollector()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, window);
        // A named copy, because the pointers from constData() are valid only as long as this array
        // lives.
        const QByteArray className = window.toLatin1();
        QAction* newMessage = menuAction(main_->operationMenu(), QStringLiteral("新信息"));
        QVERIFY(newMessage);
        newMessage->trigger();
        auto* collector = qobject_cast<CollectorWindow*>(Gtd::FirstCollector());
        QVERIFY(collector && collector->isVisible());
        QApplication::setActiveWindow(collector);
        collector->notetext->setFocus();
        QTest::keyClicks(collector->notetext, QStringLiteral("abc"));
        // Shortcuts are matched for the active window, and activation can arrive late, so the key
        // must wait for it.
        QTRY_VERIFY(collector->isActiveWindow());
        // Counted as a difference, so windows of the class that are already on show do no harm.
        const int before = shownWindows(className.constData());
        QTest::keyClick(collector->notetext, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(shownWindows(className.constData()), before + 1);
        // The key went to the command only.
        QCOMPARE(collector->notetext->toPlainText(), QStringLiteral("abc"));
    }

    // A key of the main window's views stays the collector's: the view on
    // show does not change.
    void viewKeysStayInTheCollector()
    {
        // The today page is put on show first, so that a wrongly taken key would have a visible
        // effect.
        QVERIFY(clickNavButton(QStringLiteral("toolbar01")));
        ModuleView* shown = main_->view(ViewKind::Today);
        QVERIFY(shown && shown->isVisible());
        menuAction(main_->operationMenu(), QStringLiteral("新信息"))->trigger();
        auto* collector = qobject_cast<CollectorWindow*>(Gtd::FirstCollector());
        QVERIFY(collector);
        QApplication::setActiveWindow(collector);
        collector->notetext->setFocus();
        QTRY_VERIFY(collector->isActiveWindow());
        QTest::keyClick(collector->notetext, Qt::Key_4, Qt::ControlModifier); // 任务 in the main window
        // Lets queued events run, so that a view change set off by the key would have happened
        // before the checks.
        QApplication::processEvents();
        QVERIFY(shown->isVisible());
        // The task view may not have been created at all; that counts as not shown, just like a
        // hidden one.
        QVERIFY(!main_->view(ViewKind::Task) || !main_->view(ViewKind::Task)->isVisible());
    }
};

QM_TEST_MAIN(TestGtdOpeners)
#include "tst_gtdopeners.moc"
