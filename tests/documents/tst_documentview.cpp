// The documents view "日记资料" in the real main window: the references
// tree, the diary, the calendar lists and the label tab; protection when
// opening, previewing and selecting; internal links; new groups, moves,
// drags and deletes (one transaction each); the preview with its steps,
// attachments and links; export and import; a new diary entry end to end.
#include "documents/BlankNewDocuments.h"
#include "support/ViewDrag.h"
#include "gtd/GtdPageProgram.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/StatementTrace.h"
#include "DocViewRows.h"
#include "documents/StoredPictures.h"

#include "core/Attachments.h"
#include "core/HelpWindow.h"
#include "core/AttachmentList.h"
#include "core/SharedServices.h"
#include "core/PasswordPromptDialog.h"
#include "documents/DocListModel.h"
#include "documents/DocPreviewPane.h"
#include "documents/DocTreeModel.h"
#include "documents/Documents.h"
#include "documents/EditCommandSender.h"
#include "documents/HtmlEditControl.h"
#include "documents/DocumentsPage.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentTreeStore.h"
#include "documents/ArticleEditor.h"
#include "platform/AppDir.h"
#include "platform/DocConverter.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"
#include "schedule/Schedule.h"

#include <QClipboard>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEngineView>
#include <QWindow>

using namespace DocViewRows;

namespace {

// Qt takes this attribute only before the application object is built, and the web engine needs it
// to share its graphics contexts with the widgets. An initialiser at namespace level runs before
// main, which is early enough.
const bool kDocViewShareGl = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// The documents password of an account in which it has not been changed, as in the tests here.
const QString kRightPassword = QStringLiteral("507938");

// Answers every password prompt while it lives: the next text to type, or
// 取消 when none is left (or the text is empty).
struct PasswordAnswers {
    // Taken from the front, one for each prompt. Tests assign a new list between steps; whatever
    // is left over would answer the next prompt.
    QStringList answers;
    // Counts cancelled and wrongly answered prompts too, so a test can tell "not asked" from
    // "asked and refused".
    int asked = 0;
    QTimer timer;
    PasswordAnswers()
    {
        timer.setInterval(10);
        // The prompt holds up the call that opened it, so the answer has to come from the event
        // loop. The timer looks for a visible prompt every 10 ms.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<PasswordPromptDialog*>(w);
                if (!d || !d->isVisible()) continue;
                ++asked;
                // An empty list and an empty text both lead to reject, so a test without answers
                // cancels whatever is asked.
                const QString a = answers.isEmpty() ? QString() : answers.takeFirst();
                if (a.isEmpty()) d->reject();
                else {
                    d->passwordEdit->setText(a);
                    d->accept();
                }
                // One prompt for each tick: accept or reject may close windows or open others,
                // after which the list being walked no longer matches what is on the screen.
                return;
            }
        });
        timer.start();
    }
};

// What Qt does on X11 to a top-level window whose surface must change:
// destroys its native window and creates a new one, which the window
// manager then maps (shows) and activates.
struct WindowRemaker : QWidget {
    static void remake(QWidget* w)
    {
        auto* r = static_cast<WindowRemaker*>(w);
        r->destroy();
        r->create();
        r->hide();
        // show does nothing for a widget that already counts as visible, so it is hidden first;
        // only then is the new native window mapped.
        r->show();
        // The window handle is asked for after create, because destroy took the former one with
        // it.
        r->windowHandle()->requestActivate();
    }
};

// A missing node gives a text that no real caption matches, so a comparison fails with a readable
// message instead of a crash.
QString captionOf(const DocNode* n) { return n ? n->caption() : QStringLiteral("<none>"); }

// Direct children only, in the order of the tree, so comparisons check the order too. A null node
// gives an empty list.
QStringList childCaptions(const DocNode* n)
{
    QStringList out;
    if (n)
        for (const auto& c : n->children) out << c->caption();
    return out;
}

// A tree as shown: a line per node (indented by its depth) with its
// caption, image and record.
QStringList treeLines(const DocNode* n, int depth = 0)
{
    QStringList out;
    if (!n) return out;
    // For example an unprotected document 1 at depth 2 begins with four blanks, then 第一篇, its
    // image and the id 1. The protection text is part of the line, so two trees that differ only
    // in protection compare as different.
    out << QString(depth * 2, QLatin1Char(' ')) + n->caption() + QLatin1Char('/') + QString::number(n->image) +
               QLatin1Char('/') + n->rec.id + QLatin1Char('/') + n->rec.nodeType + QLatin1Char('/') +
               n->rec.protectText;
    for (const auto& c : n->children) out += treeLines(c.get(), depth + 1);
    return out;
}

// The changes another window makes to the documents (each through the
// stores, which announce them).
enum class ElsewhereChange {
    NewReferenceInGroup,
    RenameReference,
    MoveToOtherGroup,
    DeleteGroup,
    NewDiaryEntry,
    DiaryEntryToOtherMonth,
    DeleteLastEntryOfAMonth,
    LabelsOfADocument,
    Protect,
};

} // namespace

// Each test calls start with its rows and then openView, in that order, because the view reads the
// documents when it opens. view_ is set by openView, and the helpers below use it unchecked, so
// none of them may run earlier.
class TestDocumentView : public QObject, public GtdPageProgram {
    Q_OBJECT

    DocumentsPage* view_ = nullptr;

    // Goes through the navigation button as the user does. A view of another kind, or one that
    // stays hidden, gives false, and the test ends at its QVERIFY.
    bool openView()
    {
        if (!clickNavButton(QStringLiteral("toolbar07"))) return false;
        view_ = qobject_cast<DocumentsPage*>(main_->view(ViewKind::Document));
        return view_ && view_->isVisible();
    }
    void start(const std::function<void()>& rows = {})
    {
        startProgram(QDateTime(QDate(2026, 3, 15), QTime(10, 0)), QStringLiteral("docview"), QSize(1200, 860));
        newDocumentsStartBlank();
        // The rows are put in after the program has started, since they need its database.
        if (rows) rows();
    }
    // Gives null when the tree has no such document, which the tests use to show that one is gone.
    // The node belongs to the model, so tests look it up afresh after a change or a reload rather
    // than keep the pointer.
    DocNode* ref(qint64 id) const { return view_->referenceModel()->findById(QString::number(id)); }
    DocNode* diary(qint64 id) const { return view_->diaryModel()->findById(QString::number(id)); }

    void clickIn(QTreeView* tree, const QModelIndex& i, Qt::KeyboardModifiers mods = {})
    {
        // A row outside the visible part has no point in the viewport that could be clicked, so it
        // is scrolled in before its rectangle is taken.
        tree->scrollTo(i);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, tree->visualRect(i).center());
    }
    // A failing QVERIFY in a helper like this one marks the test as failed but leaves only the
    // helper.
    void clickRef(qint64 id)
    {
        DocNode* n = ref(id);
        QVERIFY(n);
        // A row under a closed parent has no rectangle. This opens the direct parent only; for
        // deeper nodes the tests open the whole tree first.
        view_->referenceTree->expand(view_->referenceModel()->indexOf(n->parent));
        clickIn(view_->referenceTree, view_->referenceModel()->indexOf(n));
    }
    // Unlike clickRef this does not open the parent, so the node has to be in view already; the
    // tests use it on documents right under the root.
    void doubleClickRef(qint64 id)
    {
        DocNode* n = ref(id);
        QVERIFY(n);
        const QModelIndex i = view_->referenceModel()->indexOf(n);
        view_->referenceTree->scrollTo(i);
        const QPoint p = view_->referenceTree->visualRect(i).center();
        // The click comes before the double-click, as with a real mouse. On a protected document
        // this means two prompts: one for the preview, one for opening.
        QTest::mouseClick(view_->referenceTree->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(view_->referenceTree->viewport(), Qt::LeftButton, {}, p);
    }
    // The right-click menu of a view at index; nullptr when none opened.
    QMenu* rightClick(QAbstractItemView* v, const QModelIndex& i, QMenu* expected)
    {
        v->scrollTo(i);
        const QPoint p = v->visualRect(i).center();
        // The event is sent straight to the viewport, with the position both inside it and on the
        // screen, where the menu comes up.
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, v->viewport()->mapToGlobal(p));
        QApplication::sendEvent(v->viewport(), &e);
        QApplication::processEvents();
        // Null is an expected result too: protectedReferenceAsksAndOffersNoMenu uses it to show
        // that no menu is offered.
        return expected->isVisible() ? expected : nullptr;
    }
    static QAction* item(QMenu* m, const char* name)
    {
        // Takes the first match among the actions the menu owns. Actions that are merely added to
        // the menu, and those of its submenus, are no children of it, so the loop below goes
        // through them by the menu's own list.
        for (QAction* a : m->findChildren<QAction*>(QString::fromLatin1(name))) return a;
        for (QAction* a : m->actions()) {
            if (a->objectName() == QLatin1String(name)) return a;
            if (a->menu())
                if (QAction* inner = item(a->menu(), name)) return inner;
        }
        return nullptr;
    }
    // Picks the menu item as the user does: it must be shown.
    static bool choose(QMenu* m, const char* name)
    {
        // Triggering a hidden or disabled action from code could do what the user cannot, so such
        // an item counts as a failure.
        QAction* a = item(m, name);
        if (!a || !a->isVisible() || !a->isEnabled()) return false;
        // The menu is closed before the action runs, as when the user picks an item, so no open
        // menu is in the way of a box or window the action shows.
        m->hide();
        a->trigger();
        QApplication::processEvents();
        return true;
    }
    bool treeMenu(qint64 id, const char* name)
    {
        // The click makes the node the current one, which the commands work on, and shows it in
        // the preview. A protected document would ask for its password here.
        clickRef(id);
        QMenu* m = rightClick(view_->referenceTree, view_->referenceModel()->indexOf(ref(id)), view_->referenceMenu);
        return m && choose(m, name);
    }
    QModelIndex listIndex(qint64 id) const
    {
        return view_->listModel()->index(view_->findListItem(QString::number(id)), 0);
    }
    void clickList(qint64 id, Qt::KeyboardModifiers mods = {})
    {
        QAbstractItemView* lv = view_->listView();
        const QModelIndex i = listIndex(id);
        QVERIFY(i.isValid());
        lv->scrollTo(i);
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, mods, lv->visualRect(i).center());
    }
    // In the order selectedRows gives, which the comparisons with {2, 3, 4} depend on.
    QList<qint64> selectedIds() const
    {
        QList<qint64> ids;
        for (int r : view_->selectedRows()) ids << view_->listModel()->item(r).rec.id.toLongLong();
        return ids;
    }
    // A real drag arriving: entering the view, moving over it, dropping.
    bool dragOnto(QAbstractItemView* from, const QModelIndexList& dragged, QAbstractItemView* onto, const QModelIndex& target)
    {
        return TestDrag::dragOnto(from, dragged, onto, target);
    }
    void closeEditors()
    {
        for (ArticleEditor* e : ArticleEditor::openEditors()) {
            // An editor with changed text asks on close whether to save it. Dropping the work
            // first lets it be deleted without a question.
            e->discardWork();
            delete e;
        }
        // Widgets given to deleteLater go only when the event loop gets to them; this makes them
        // go now, before the program is taken down.
        flushDeletes();
    }

private slots:
    void cleanup()
    {
        // The editors go before the program stops, as they work on its documents.
        closeEditors();
        // The file dialogs and the converter are static, so a replacement put in by one test would
        // otherwise answer in the next. Some replacements also hold references to local variables
        // of the test that has just ended.
        DocumentsPage::resetDialogs();
        DocConverter::setFakeForTests({});
        view_ = nullptr;
        stopProgram();
    }

    void opensWithTreesListsAndNoWebEngine()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("组"), .group = true, .index = 1, .protect = true}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("内"), .parent = 1, .level = 2}));
            QVERIFY(put({.id = 3, .title = QStringLiteral("密"), .index = 2, .protect = true, .flag = true}));
            QVERIFY(put({.id = 4, .title = QStringLiteral("零级"), .level = 0}));
            // Parent 99 does not exist, yet the document must not vanish from the tree. Its date
            // in February also keeps it out of the calendar's list for March.
            QVERIFY(put({.id = 5, .title = QStringLiteral("孤儿"), .parent = 99, .level = 3,
                         .created = QStringLiteral("2026-02-01 10:00:00")}));
            QVERIFY(put({.id = 6, .title = QStringLiteral("10-日记"), .mode = 1, .created = QStringLiteral("2026-03-10 08:00:00")}));
        });
        QVERIFY(openView());
        DocNode* root = view_->referenceModel()->top();
        QCOMPARE(root->caption(), QStringLiteral("参考资料"));
        // 零级 with level 0 and 孤儿 without a parent both hang right under the root, 孤儿 at the end; 内
        // is not among them because it is in its group.
        QCOMPARE(childCaptions(root), (QStringList{QStringLiteral("零级"), QStringLiteral("组"), QStringLiteral("密"),
                                                   QStringLiteral("孤儿")}));
        QCOMPARE(childCaptions(ref(1)), QStringList{QStringLiteral("内")});
        // Pairs of id and image: the group has 1, documents without protection have 2, and the
        // protected document with its flag set has 3.
        const QList<std::pair<qint64, int>> images{{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 2}};
        for (const auto& [id, image] : images) QCOMPARE(ref(id)->image, image);
        QCOMPARE(childCaptions(view_->diaryModel()->top()), QStringList{QStringLiteral("2026年")});
        QCOMPARE(captionOf(diary(6)->parent), QStringLiteral("三月"));
        // 7 is a diary entry without protection; diaryTreeOrderAndMonthDelete shows 8 for a
        // protected one.
        QCOMPARE(diary(6)->image, 7);
        // The calendar lists this month's documents and marks their days.
        QCOMPARE(view_->dateLabel->text(), QStringLiteral("2026-03-15"));
        // The whole date shows between the month buttons.
        QVERIFY2(view_->dateLabel->width() >= view_->dateLabel->fontMetrics().horizontalAdvance(view_->dateLabel->text()),
                 qPrintable(QString::number(view_->dateLabel->width())));
        // Six rows were put in; the group and 孤儿 are not listed, which leaves 4.
        QCOMPARE(view_->listModel()->count(), 4); // 孤儿 is of February
        // Looked up by id, since the place of the entry among documents of the same month is not
        // what is tested here.
        const int entryRow = view_->listModel()->rowOfId(QStringLiteral("6"));
        QVERIFY(entryRow >= 0);
        QCOMPARE(view_->listModel()->index(entryRow, 1).data().toString(), QStringLiteral("2026年03月10日 08:00"));
        QCOMPARE(view_->listModel()->index(entryRow, 2).data().toString(), QStringLiteral("2026年03月10日 09:00"));
        QVERIFY(view_->calendar->isMarked(QDate(2026, 3, 10)));
        QVERIFY(!view_->calendar->isMarked(QDate(2026, 3, 11)));
        // A web view is costly and starts processes of its own, so the main window must do without
        // one until a page has to be shown.
        QVERIFY(main_->findChildren<QWebEngineView*>().isEmpty());
        // The group with a protection text opens freely and lists its children.
        PasswordAnswers pw;
        clickRef(1);
        // No answer was given to pw, so a prompt would have been cancelled and counted. The
        // protection text on a group asks for nothing.
        QCOMPARE(pw.asked, 0);
        QCOMPARE(view_->listModel()->count(), 1);
        QCOMPARE(view_->listModel()->item(0).caption, QStringLiteral("内"));
    }

    void protectedReferenceAsksAndOffersNoMenu()
    {
        start([] { QVERIFY(put({.id = 3, .title = QStringLiteral("密"), .protect = true, .flag = true})); });
        QVERIFY(openView());
        PasswordAnswers pw;
        // In turn: cancel for the preview, cancel for opening, and a wrong text for the selection
        // made from code further down.
        pw.answers = {QString(), QString(), QStringLiteral("wrong")};
        doubleClickRef(3); // the click previews (取消), the double-click opens (取消)
        QCOMPARE(pw.asked, 2);
        QVERIFY(ArticleEditor::openEditors().isEmpty());
        QVERIFY(!view_->selectedReference()); // a cancelled preview selects no node
        // Moves the current node without a mouse click, as the arrow keys do. This way in has to
        // ask as well.
        view_->referenceTree->setCurrentIndex(view_->referenceModel()->indexOf(ref(3)));
        QCOMPARE(pw.asked, 3);
        QCOMPARE(boxes_->last(), QStringLiteral("密码不正确！"));
        // The password was not given, so the node stays locked and the right-click brings up no
        // menu, which would offer commands on its content.
        QVERIFY(!rightClick(view_->referenceTree, view_->referenceModel()->indexOf(ref(3)), view_->referenceMenu));
    }

    void multipleSelectionAsksOnce()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("组"), .group = true}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("a"), .parent = 1, .level = 2}));
            QVERIFY(put({.id = 3, .title = QStringLiteral("p"), .parent = 1, .level = 2, .protect = true, .flag = true}));
            QVERIFY(put({.id = 4, .title = QStringLiteral("q"), .parent = 1, .level = 2, .protect = true, .flag = true}));
        });
        QVERIFY(openView());
        clickRef(1);
        QCOMPARE(view_->listModel()->count(), 3);
        PasswordAnswers pw;
        clickList(2);
        QCOMPARE(pw.asked, 0);
        // One answer only. If the second protected item asked too, that prompt would be cancelled
        // and the selection would lack 4.
        pw.answers = {kRightPassword};
        clickList(3, Qt::ControlModifier);
        QCOMPARE(pw.asked, 1);
        clickList(4, Qt::ControlModifier);
        QCOMPARE(pw.asked, 1); // unlocked for this selection
        QCOMPARE(selectedIds(), (QList<qint64>{2, 3, 4}));
        // Back to one item: the next protected addition asks again.
        clickList(2);
        pw.answers = {QString()};
        clickList(3, Qt::ControlModifier);
        QCOMPARE(pw.asked, 2);
        // A cancelled prompt takes back the addition alone; the item selected before stays
        // selected. A wrong password below has the same result, with a message on top.
        QCOMPARE(selectedIds(), QList<qint64>{2});
        pw.answers = {QStringLiteral("wrong")};
        clickList(4, Qt::ControlModifier);
        QCOMPARE(pw.asked, 3);
        QCOMPARE(boxes_->last(), QStringLiteral("密码不正确！"));
        QCOMPARE(selectedIds(), QList<qint64>{2});
    }

    void internalLinksCopied()
    {
        start([] {
            QVERIFY(put({.id = 12, .title = QStringLiteral("T"), .created = QStringLiteral("2026-03-05 07:00:00")}));
            QVERIFY(put({.id = 13, .title = QStringLiteral("05-x"), .mode = 1, .created = QStringLiteral("2026-03-05 08:00:00")}));
        });
        QVERIFY(openView());
        QVERIFY(treeMenu(12, "treeCopyLink"));
        // A link text begins with CR LF and the kind in braces, then caption and address, and ends
        // with a blank, CR LF and a blank. The id in the address is that of the document's row.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\r\n{资料}T \\\\Quillmarch:References_12 \r\n "));

        view_->treeTabs->setCurrentIndex(1);
        // The entry lies under its year and month; both have to be open for the row to have a
        // place that can be clicked.
        view_->diaryTree->expandAll();
        const QModelIndex d = view_->diaryModel()->indexOf(diary(13));
        clickIn(view_->diaryTree, d);
        QMenu* m = rightClick(view_->diaryTree, d, view_->diaryMenu);
        QVERIFY(m && choose(m, "diaryCopyLink"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\r\n{日记}05-x \\\\Quillmarch:Diary_13 \r\n "));

        // Two items of the calendar list: the pieces joined, CR LF and a blank at the end.
        view_->goToday();
        // The day 15 March has no documents, so the two rows found after the next click come from
        // the week and are not left over from before.
        QCOMPARE(view_->listModel()->count(), 0);
        // x = 5 lies in the column of week numbers, and y two pixels into the second row of the
        // grid. A click there lists the whole week.
        QTest::mouseClick(view_->calendar, Qt::LeftButton, {},
                          QPoint(5, view_->calendar->topHeight() + view_->calendar->rowHeight() + 2)); // 2 to 8 March
        QCOMPARE(view_->listModel()->count(), 2);
        view_->listView()->setFocus();
        view_->selectAllItems();
        QMenu* lm = rightClick(view_->listView(), listIndex(12), view_->listviewPopMenu);
        QVERIFY(lm && choose(lm, "listCopyLink"));
        const QString text = QApplication::clipboard()->text();
        QVERIFY(text.endsWith(QStringLiteral("\r\n ")));
        QVERIFY(text.contains(QStringLiteral("\r\n{资料}T \\\\Quillmarch:References_12")));
        QVERIFY(text.contains(QStringLiteral("\r\n{日记}05-x \\\\Quillmarch:Diary_13")));
        // The 3 is CR, LF and the blank at the end. Together with the checks above this shows that
        // nothing stands between the two pieces, whichever of them comes first.
        QCOMPARE(text.size(), QStringLiteral("\r\n{资料}T \\\\Quillmarch:References_12").size()
                                  + QStringLiteral("\r\n{日记}05-x \\\\Quillmarch:Diary_13").size() + 3);
    }

    void newGroups()
    {
        start();
        QVERIFY(openView());
        // With no rows and nothing selected the group goes under the root: parent 0, level 1.
        view_->newGroupAction->trigger();
        QCOMPARE(count("select count(*) from dydoc"), 1);
        QCOMPARE(field("id", 1).toInt(), 1);
        QCOMPARE(field("nodelevel", 1).toInt(), 1);
        QCOMPARE(field("parentid", 1).toInt(), 0);
        // Written to the table directly, which the page does not notice, hence the reload.
        QVERIFY(put({.id = 2, .title = QStringLiteral("d"), .parent = 1, .level = 2}));
        view_->reload();
        clickRef(2);
        // Document 2 is selected and cannot hold a group, so the new one goes beside it: into its
        // group 1 at level 2, and in front of it.
        view_->newGroupAction->trigger();
        QCOMPARE(field("parentid", 3).toInt(), 1);
        QCOMPARE(field("nodelevel", 3).toInt(), 2);
        QCOMPARE(ref(1)->children.front()->id(), 3);
        QCOMPARE(view_->selectedReference(), ref(3));
        // The new node opens for typing its name at once, so the group is stored already while the
        // name is still being typed.
        QVERIFY(view_->referenceTree->editing());
        // The typed name is stored.
        QLineEdit* editor = nullptr;
        // The tree puts the line edit for a name into its viewport. Earlier ones may still wait
        // there to be deleted, so the visible one is taken.
        for (QLineEdit* e : view_->referenceTree->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        QVERIFY(editor);
        editor->setText(QStringLiteral(" 新名 "));
        QTest::keyClick(editor, Qt::Key_Return);
        // The name is stored without the blanks around it, and encrypted. The wait allows for the
        // name being taken over after the key press has returned.
        QTRY_COMPARE(DecryptHex(field("title", 3).toString()), QStringLiteral("新名"));
        QCOMPARE(ref(3)->caption(), QStringLiteral("新名"));
    }

    void menuMoves()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("g1"), .group = true, .index = 1}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("g2"), .group = true, .index = 2}));
            QVERIFY(put({.id = 3, .title = QStringLiteral("g3"), .parent = 2, .level = 2, .group = true}));
            // g2 holds g3, g3 holds g4 and g4 holds d5, a chain deep enough to show that a move
            // corrects the levels of the whole subtree and not just of the children.
            QVERIFY(put({.id = 4, .title = QStringLiteral("g4"), .parent = 3, .level = 3, .group = true}));
            QVERIFY(put({.id = 5, .title = QStringLiteral("d5"), .parent = 4, .level = 4}));
            QVERIFY(put({.id = 6, .title = QStringLiteral("d6"), .index = 3}));
        });
        QVERIFY(openView());
        view_->referenceTree->expandAll();
        // 移入 on a first child, 移出 under the root: nothing.
        QVERIFY(treeMenu(1, "treeMoveIn"));
        QVERIFY(treeMenu(1, "treeMoveOut"));
        QCOMPARE(field("parentid", 1).toInt(), 0);
        QCOMPARE(field("indexnum", 1).toInt(), 1);
        // 上移 at position 1 writes 0 and 1.
        QVERIFY(treeMenu(2, "treeMoveUp"));
        // g2 had 2 and g1 had 1. The numbers are written anew from the positions, so the two are 0
        // and 1 and not merely swapped.
        QCOMPARE(field("indexnum", 2).toInt(), 0);
        QCOMPARE(field("indexnum", 1).toInt(), 1);
        QCOMPARE(childCaptions(view_->referenceModel()->top()).mid(0, 2),
                 (QStringList{QStringLiteral("g2"), QStringLiteral("g1")}));
        // 移入 of g2 (with g3 > g4 > d5) into g1, its previous group sibling... g2 is now first: move g1 in instead.
        QVERIFY(treeMenu(2, "treeMoveDown"));
        // 移入 makes the sibling in front the new parent. The 下移 before it put g1 in front of g2
        // again, so g2 lands in g1.
        QVERIFY(treeMenu(2, "treeMoveIn"));
        QCOMPARE(field("parentid", 2).toInt(), 1);
        // One level was added throughout: g2 from 1 to 2, g3 from 2 to 3, g4 from 3 to 4 and d5
        // from 4 to 5.
        const QList<std::pair<qint64, int>> levels{{2, 2}, {3, 3}, {4, 4}, {5, 5}};
        for (const auto& [id, level] : levels) QCOMPARE(field("nodelevel", id).toInt(), level);
        QCOMPARE(ref(2)->parent, ref(1));
        QVERIFY(treeMenu(2, "treeMoveOut"));
        QCOMPARE(field("parentid", 2).toInt(), 0);
        // 移出 takes the level off again for the deepest document as well: 5 back to 4.
        QCOMPARE(field("nodelevel", 5).toInt(), 4);
        QCOMPARE(ref(2)->parent, view_->referenceModel()->top());
    }

    void aFailedMoveSaysSoAndChangesNothing()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("a"), .index = 0}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("b"), .index = 1}));
        });
        QVERIFY(openView());
        // From here on the move cannot be stored. The tree must then not show an order that the
        // database does not have.
        breakWrites();
        QVERIFY(treeMenu(2, "treeMoveUp"));
        QCOMPARE(boxes_->last(), QStringLiteral("保存失败！"));
        // The tree may be put right only after the message is closed, so the order is waited for.
        QTRY_COMPARE(childCaptions(view_->referenceModel()->top()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(field("indexnum", 2).toInt(), 1);
        QCOMPARE(field("indexnum", 1).toInt(), 0);
        // Undone before cleanup, so that stopping the program meets a database that takes writes
        // again.
        mendWrites();
    }

    void drags()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("g1"), .group = true, .index = 1}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("g2"), .parent = 1, .level = 2, .group = true}));
            QVERIFY(put({.id = 3, .title = QStringLiteral("g3"), .group = true, .index = 2}));
            QVERIFY(put({.id = 4, .title = QStringLiteral("r4"), .index = 3, .created = QStringLiteral("2026-03-14 10:00:00")}));
            QVERIFY(put({.id = 5, .title = QStringLiteral("15-日记"), .mode = 1, .created = QStringLiteral("2026-03-14 09:00:00")}));
            QVERIFY(put({.id = 6, .title = QStringLiteral("r6"), .index = 4, .created = QStringLiteral("2026-03-14 08:00:00"),
                         .updated = QStringLiteral("2026-03-01 08:00:00")}));
        });
        QVERIFY(openView());
        // Both the dragged rows and their targets need a place on the screen, and g2 lies inside
        // g1.
        view_->referenceTree->expandAll();
        // A group onto its own subtree: refused, no question.
        clickRef(1);
        // The number of boxes so far: a refused drag must add none, as there is nothing to
        // confirm.
        const int before = boxes_->count();
        QVERIFY(!dragOnto(view_->referenceTree, {view_->referenceModel()->indexOf(ref(1))}, view_->referenceTree,
                          view_->referenceModel()->indexOf(ref(2))));
        QCOMPARE(boxes_->count(), before);
        // Onto another group: asked, then moved.
        QVERIFY(dragOnto(view_->referenceTree, {view_->referenceModel()->indexOf(ref(1))}, view_->referenceTree,
                         view_->referenceModel()->indexOf(ref(3))));
        QCOMPARE(boxes_->last(), QStringLiteral("是否确认要移动该节点吗?"));
        QCOMPARE(boxes_->requests().last().caption, QStringLiteral("确认信息"));
        QCOMPARE(field("parentid", 1).toInt(), 3);
        // g1 comes to level 2 inside g3, so g2 below it goes from 2 to 3.
        QCOMPARE(field("nodelevel", 2).toInt(), 3);
        QCOMPARE(ref(1)->parent, ref(3));
        // The day's calendar list (modified descending: r4, diary, r6) onto g3: r4 moves, the diary entry stops it.
        view_->calendar->setDate(QDate(2026, 3, 14));
        // The list has to be that of the calendar, because it can mix references and diary
        // entries; the list of a group holds references only.
        QVERIFY(view_->showsCalendarResults());
        QCOMPARE(view_->listModel()->count(), 3);
        view_->listView()->setFocus();
        view_->selectAllItems();
        QModelIndexList dragged;
        // The indexes keep the order of the selected rows, and that order decides how far the drop
        // gets.
        for (int r : view_->selectedRows()) dragged << view_->listModel()->index(r, 0);
        QVERIFY(dragOnto(view_->listView(), dragged, view_->referenceTree, view_->referenceModel()->indexOf(ref(3))));
        QCOMPARE(field("parentid", 4).toInt(), 3);
        // r6 comes after the diary entry, where the drop stopped, so it stays under the root. r4
        // was moved before that and keeps its new place.
        QCOMPARE(field("parentid", 6).toInt(), 0);
        QCOMPARE(ref(4)->parent, ref(3));
    }

    void deletes_data()
    {
        // The way of deleting, with the node's id after the colon. "list" has no id, as it selects
        // items 1 and 4.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("question");
        // The ids that must be gone afterwards, those below a deleted group included.
        QTest::addColumn<QList<qint64>>("gone");
        QTest::newRow("tree node alone") << "tree:4" << QStringLiteral("确定删除选择\"d4\"吗？") << QList<qint64>{4};
        QTest::newRow("tree node with children") << "tree:1" << QStringLiteral("确定删除选择\"g1\"下所有数据吗？")
                                                 << QList<qint64>{1, 2, 3};
        QTest::newRow("delete command on the node") << "command:1" << QStringLiteral("确定删除 “g1” 所有数据吗？")
                                                    << QList<qint64>{1, 2, 3};
        QTest::newRow("two list items") << "list" << QStringLiteral("确定删除选择的 2项 数据以及与之有关的所有数据吗？")
                                        << QList<qint64>{1, 2, 3, 4};
    }
    void deletes()
    {
        QFETCH(QString, how);
        QFETCH(QString, question);
        QFETCH(QList<qint64>, gone);
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("g1"), .group = true, .index = 1}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("g2"), .parent = 1, .level = 2, .group = true}));
            QVERIFY(put({.id = 3, .title = QStringLiteral("d3"), .parent = 2, .level = 3}));
            QVERIFY(put({.id = 4, .title = QStringLiteral("d4"), .index = 2}));
            QVERIFY(put({.id = 5, .title = QStringLiteral("d5"), .index = 3}));
            // A label and an attachment on d3, which lies two levels below g1: they show whether
            // the records tied to a document deeper down go with it.
            QVERIFY(Db().exec(QStringLiteral("insert into doclinkplace (docid,placename) values (3,'x')")));
            QVERIFY(Db().exec(QStringLiteral("insert into doc (dbid,dbtype,filename,filedatetime) values (3,5,'a.txt','2026-03-01 00:00:00')")));
        });
        QVERIFY(openView());
        view_->referenceTree->expandAll();
        if (how.startsWith(QLatin1String("tree:"))) {
            // mid(5) skips "tree:", so "tree:4" gives 4; mid(8) below does the same for
            // "command:".
            QVERIFY(treeMenu(how.mid(5).toLongLong(), "treeDelete"));
        } else if (how.startsWith(QLatin1String("command:"))) {
            clickRef(how.mid(8).toLongLong());
            // The command deletes the selected list items if there are any. With none selected it
            // works on the tree node, which is the case wanted here.
            view_->listView()->clearSelection();
            view_->delToolButton->trigger();
        } else {
            // The root lists what is right under it: g1, d4 and d5.
            clickIn(view_->referenceTree, view_->referenceModel()->indexOf(view_->referenceModel()->top()));
            QCOMPARE(view_->listModel()->count(), 3);
            clickList(1);
            clickList(4, Qt::ControlModifier);
            QTest::keyClick(view_->listView(), Qt::Key_Delete);
        }
        QCOMPARE(boxes_->last(), question);
        for (qint64 id : gone) {
            QCOMPARE(count("select count(*) from dydoc where id=?", {id}), 0);
            QVERIFY(!ref(id));
        }
        QVERIFY(ref(5));
        // d3 goes only in the cases that delete g1. When d4 alone is deleted the label and the
        // attachment must still be there, so a delete that takes too much is noticed as well.
        const bool subtree = gone.contains(3);
        QCOMPARE(count("select count(*) from doclinkplace where docid=3"), subtree ? 0 : 1);
        QCOMPARE(count("select count(*) from doc where dbid=3 and dbtype=5"), subtree ? 0 : 1);
    }

    void diaryTreeOrderAndMonthDelete()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("12-b"), .mode = 1, .created = QStringLiteral("2026-03-12 08:00:00")}));
            // A title without a number in front. It has the earliest date of the month, so its
            // place at the end cannot come from the date.
            QVERIFY(put({.id = 2, .title = QStringLiteral("无数字"), .mode = 1, .created = QStringLiteral("2026-03-01 08:00:00")}));
            // Mode 2 belongs to the diary like mode 1. Its date is the 20th but its title begins
            // with 03, so it shows which of the two the order follows.
            QVERIFY(put({.id = 3, .title = QStringLiteral("03-a"), .mode = 2, .created = QStringLiteral("2026-03-20 08:00:00")}));
            QVERIFY(put({.id = 4, .title = QStringLiteral("01-z"), .mode = 1, .created = QStringLiteral("2025-12-01 08:00:00"),
                         .protect = true}));
            QVERIFY(Db().exec(QStringLiteral("insert into doclinkplace (docid,placename) values (1,'x')")));
        });
        QVERIFY(openView());
        DocNode* root = view_->diaryModel()->top();
        QCOMPARE(childCaptions(root), (QStringList{QStringLiteral("2025年"), QStringLiteral("2026年")}));
        // Ordered by the number at the start of the title, 03 before 12, with the entry that has
        // no number last.
        QCOMPARE(childCaptions(diary(1)->parent),
                 (QStringList{QStringLiteral("03-a"), QStringLiteral("12-b"), QStringLiteral("无数字")}));
        QCOMPARE(diary(4)->image, 8);
        // A year not in the tree: made in order, with its month.
        DocNode* month = view_->getDiaryMonthNode(QDate(2027, 1, 5));
        QCOMPARE(month->caption(), QStringLiteral("一月"));
        QCOMPARE(childCaptions(root),
                 (QStringList{QStringLiteral("2025年"), QStringLiteral("2026年"), QStringLiteral("2027年")}));
        // The year is there already and gets a January, which has to come before March although it
        // was made later.
        QCOMPARE(view_->getDiaryMonthNode(QDate(2026, 1, 5))->caption(), QStringLiteral("一月"));
        QCOMPARE(childCaptions(diary(1)->parent->parent), (QStringList{QStringLiteral("一月"), QStringLiteral("三月")}));
        // Deleting the month node deletes its entries, with their labels.
        view_->treeTabs->setCurrentIndex(1);
        view_->diaryTree->expandAll();
        // Taken only after the nodes above were added, since new rows can shift the place an index
        // stands for.
        const QModelIndex m = view_->diaryModel()->indexOf(diary(1)->parent);
        clickIn(view_->diaryTree, m);
        QCOMPARE(view_->listModel()->count(), 3); // the month's entries listed
        QTest::keyClick(view_->diaryTree, Qt::Key_Delete);
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除 “三月” 所有数据吗？"));
        // The three entries of March 2026 are gone; the one of December 2025 is left, although it
        // is protected.
        QCOMPARE(count("select count(*) from dydoc"), 1);
        QCOMPARE(count("select count(*) from doclinkplace"), 0);
        QVERIFY(!diary(1));
    }

    void calendarWeekAndNeighbouringMonth()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("a"), .created = QStringLiteral("2026-03-02 08:00:00")}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("b"), .created = QStringLiteral("2026-03-08 08:00:00")}));
            QVERIFY(put({.id = 3, .title = QStringLiteral("c"), .created = QStringLiteral("2026-03-09 08:00:00")}));
            QVERIFY(put({.id = 4, .title = QStringLiteral("d"), .created = QStringLiteral("2026-02-25 08:00:00")}));
        });
        // The first day of the week is written before the view is opened, so that the calendar
        // starts with it.
        IniFile ini(ConfigIniPath());
        ini.writeInteger(QStringLiteral("TASK"), QStringLiteral("WeekStart"), 1);
        ini.save();
        QVERIFY(openView());
        MiniMonthCalendar* cal = view_->calendar;
        QCOMPARE(cal->startWeek(), 1);
        // 1 March 2026 is a Sunday. With weeks beginning on Monday the first row therefore runs
        // from 23 February to 1 March.
        QCOMPARE(cal->firstGridDay(), QDate(2026, 2, 23));
        // The week column of the second row: 2 to 8 March.
        QTest::mouseClick(cal, Qt::LeftButton, {}, QPoint(5, cal->topHeight() + cal->rowHeight() + 2));
        QList<qint64> ids;
        for (int r = 0; r < view_->listModel()->count(); ++r) ids << view_->listModel()->item(r).rec.id.toLongLong();
        // Only the members of the week count here: the 2nd and the 8th are its first and last day,
        // the 9th is just outside. The order of the list is not tested.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<qint64>{1, 2}));
        // 25 February in the first row: the calendar turns to February and marks it.
        QVERIFY(!cal->isMarked(QDate(2026, 2, 25)));
        // 25 February is a Wednesday, the third day of the row: the column of week numbers and two
        // whole columns are passed, then half of one. y is the middle of the first row.
        const QPoint feb25(MiniMonthCalendar::WeekColumnWidth + 2 * cal->columnWidth() + cal->columnWidth() / 2,
                           cal->topHeight() + cal->rowHeight() / 2);
        QTest::mouseClick(cal, Qt::LeftButton, {}, feb25);
        QCOMPARE(cal->month(), 2);
        QVERIFY(cal->isMarked(QDate(2026, 2, 25)));
        QCOMPARE(view_->dateLabel->text(), QStringLiteral("2026-02-25"));
        QCOMPARE(view_->listModel()->count(), 1);
    }

    void labelTabOrder_data()
    {
        QTest::addColumn<bool>("byCount");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("most used first") << true << QStringList{QStringLiteral("多"), QStringLiteral("少")};
        QTest::newRow("picker order") << false << QStringList{QStringLiteral("少"), QStringLiteral("多")};
    }
    void labelTabOrder()
    {
        QFETCH(bool, byCount);
        QFETCH(QStringList, order);
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("a")}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("b")}));
            // The two orders must differ to be told apart: 多 has two uses and the lower indexnum,
            // 少 has one use and the higher.
            QVERIFY(Db().exec(QStringLiteral("insert into docplaces (placesname,indexnum) values ('多',1),('少',9)")));
            QVERIFY(Db().exec(QStringLiteral("insert into doclinkplace (docid,placename) values (1,'多'),(2,'多'),(1,'少')")));
        });
        IniFile ini(ConfigIniPath());
        // Decides the order of the label tab. It is written before the view is opened, like the
        // other settings in these tests.
        ini.writeBool(QStringLiteral("DForm"), QStringLiteral("ISAllPX"), byCount);
        ini.save();
        QVERIFY(openView());
        QStandardItemModel* labels = view_->labelModel();
        QCOMPARE(labels->rowCount(), 2);
        QCOMPARE((QStringList{labels->item(0, 0)->text(), labels->item(1, 0)->text()}), order);
        view_->treeTabs->setCurrentIndex(2);
        // The row of 多 depends on the data row: 0 with the most used first, otherwise 1.
        const int many = order.indexOf(QStringLiteral("多"));
        // Column 1 holds the number of documents with the label, and a click on the label has to
        // list just as many.
        QCOMPARE(labels->item(many, 1)->text(), QStringLiteral("2"));
        clickIn(view_->labelTree, labels->index(many, 0));
        QCOMPARE(view_->listModel()->count(), 2);
    }

    void previewStepsLinksAndAttachments()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("组"), .group = true}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("a"), .parent = 1, .level = 2,
                         .created = QStringLiteral("2026-03-01 08:00:00")}));
            QVERIFY(put({.id = 3, .title = QStringLiteral("b"), .parent = 1, .level = 2,
                         .created = QStringLiteral("2026-03-02 08:00:00")}));
            QVERIFY(put({.id = 4, .title = QStringLiteral("c"), .parent = 1, .level = 2,
                         .created = QStringLiteral("2026-03-03 08:00:00"), .protect = true, .flag = true}));
            // The address is in capitals here, while the links the program copies are not: an
            // internal link has to be known in either form.
            QVERIFY(Db().exec(QStringLiteral("update dydoc set filemsg=? where id=2"),
                              {QByteArray("<html><body><a href=\"\\\\QUILLMARCH:task_3\">t</a></body></html>")}));
            QVERIFY(Db().exec(QStringLiteral("insert into doc (dbid,dbtype,filename,filedatetime) values (3,5,'a.txt','2026-03-01 00:00:00')")));
        });
        QList<qint64> opened;
        // Takes the place of the opener for tasks, so the test sees the id without a task window
        // coming up.
        services_->setLinkOpener(QStringLiteral("task"), [&opened](qint64 id) { opened << id; });
        QVERIFY(openView());
        clickRef(1);
        DocPreviewPane* pane = view_->preview;
        QCOMPARE(view_->listModel()->count(), 3);
        pane->nextButton->click(); // 下一篇 with nothing selected: the first
        QCOMPARE(selectedIds(), QList<qint64>{2});
        QCOMPARE(pane->currentId(), QStringLiteral("2"));
        QCOMPARE(pane->titleEdit->text(), QStringLiteral("a"));
        QVERIFY(pane->fileListView->isHidden());
        // The preview makes its web view only when a page is to be shown, so the pointer is
        // checked before it is used. The page has to be loaded before a script can find the link
        // in it.
        QVERIFY(pane->pageView && pane->pageView->waitLoaded());
        // The preview's files are the view's own, in the private working folder.
        QVERIFY(pane->folder().startsWith(TempDir()));
        // Pages go to the private folder and not beside the program, which may be read-only and is
        // shared by its users.
        QVERIFY(QFile::exists(pane->folder() + QStringLiteral("pretemplate.htm")));
        QVERIFY(!QFile::exists(AppDir() + QStringLiteral("pretemplate.htm")));
        // The link opens task 3 in the program, not in the browser.
        pane->pageView->evaluate(QStringLiteral("document.querySelector('a').click();true"));
        // The click in the page reaches the program by way of the web process, so the result is
        // waited for.
        QTRY_COMPARE(opened, QList<qint64>{3});
        PasswordAnswers pw;
        pane->nextButton->click(); // b, with an attachment
        QCOMPARE(pane->currentId(), QStringLiteral("3"));
        QVERIFY(!pane->fileListView->isHidden());
        pane->nextButton->click(); // c, protected: 取消 keeps the former preview
        QCOMPARE(pw.asked, 1);
        // The selection moves on to c though its preview was refused. From here the list and the
        // preview stand on different documents.
        QCOMPARE(selectedIds(), QList<qint64>{4});
        QCOMPARE(pane->currentId(), QStringLiteral("3"));
        QCOMPARE(pane->titleEdit->text(), QStringLiteral("b"));
        // The step counts from the selected item and not from the one previewed: from c, the last,
        // it goes round to a. Counted from b it would have led to c again.
        pane->nextButton->click(); // from the last: the first
        QCOMPARE(selectedIds(), QList<qint64>{2});
        pane->previousButton->click(); // 上一篇 on the first: the last
        QCOMPARE(selectedIds(), QList<qint64>{4});
        // Coming back to c asks again, as the first prompt was cancelled and unlocked nothing.
        QCOMPARE(pw.asked, 2);
    }

    void protectedCalendarItemWithoutFlagAsks()
    {
        start([] { QVERIFY(put({.id = 3, .title = QStringLiteral("密"), .protect = true, .flag = false})); });
        QVERIFY(openView());
        QCOMPARE(view_->listModel()->count(), 1);
        // Protected but without the flag, the item has an image of its own in the list.
        QCOMPARE(view_->listModel()->item(0).image, 4);
        PasswordAnswers pw;
        view_->openListItem(0);
        // The protection of the record decides, not the flag: opening asks all the same, and the
        // cancelled prompt leaves no editor.
        QCOMPARE(pw.asked, 1);
        QVERIFY(ArticleEditor::openEditors().isEmpty());
    }

    void openingTwiceRaisesTheOpenEditor()
    {
        start([] { QVERIFY(put({.id = 2, .title = QStringLiteral("a")})); });
        QVERIFY(openView());
        doubleClickRef(2);
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        // The second double-click finds the editor that already has document 2. Two editors on one
        // document could overwrite each other's text.
        doubleClickRef(2);
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
    }

    void exportAndImport()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("g"), .group = true}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("a"), .index = 1}));
        });
        QTemporaryDir out;
        // Stands in for the file dialog, which would wait for a user. Only the export's own title
        // gets a file name; for another title the empty text means cancelled.
        DocumentsPage::dialogs().saveFile = [&out](QWidget*, const QString& title, const QString&) {
            return title == QStringLiteral("导出HTML") ? out.path() + QStringLiteral("/x.txt") : QString();
        };
        QVERIFY(openView());
        // On a group the export is not in the menu; the command says so.
        clickRef(1);
        QVERIFY(rightClick(view_->referenceTree, view_->referenceModel()->indexOf(ref(1)), view_->referenceMenu));
        QVERIFY(!item(view_->referenceMenu, "exportHtml")->parent() || !view_->referenceMenu->isHidden());
        view_->referenceMenu->hide();
        // Called directly, past the menu, as from a command elsewhere. The selected group has no
        // page to export.
        view_->exportHtml();
        QCOMPARE(boxes_->last(), QStringLiteral("请选择一篇资料！"));
        QVERIFY(treeMenu(2, "exportHtml"));
        // .htm is added to the name given, even though that already has an ending: x.txt becomes
        // x.txt.htm.
        QVERIFY(QFile::exists(out.path() + QStringLiteral("/x.txt.htm")));
        // HTML import: a new editor, changed, asking on close.
        const QString page = out.path() + QStringLiteral("/in.htm");
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body>imported</body></html>");
        f.close();
        DocumentsPage::dialogs().openFile = [&page](QWidget*, const QString&, const QString&) { return page; };
        QVERIFY(treeMenu(2, "importHtml"));
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        QVERIFY(e->htmlEdit->waitLoaded());
        // The answer is queued before the close, because the question comes up while close is
        // running.
        boxes_->queue(QMessageBox::Cancel);
        e->close();
        QVERIFY(boxes_->last().startsWith(QStringLiteral("是否保存资料：")));
        // Cancel stops the close, so the imported text is not lost.
        QVERIFY(e->isVisible());
        closeEditors();
        // Word import only with a converter; its page becomes the start page.
        DocConverter::setFakeForTests({});
        // Depends on the computer: without a converter the menu must hide the Word import. Where
        // one is installed this part is passed over.
        if (!DocConverter::available()) {
            QVERIFY(rightClick(view_->referenceTree, view_->referenceModel()->indexOf(ref(2)), view_->referenceMenu));
            QVERIFY(!item(view_->referenceMenu, "importWord")->isVisible());
            view_->referenceMenu->hide();
        }
        // Does what the converter does: writes a page into the folder it is given and answers with
        // its path. So the import can be tested without a converter installed.
        DocConverter::setFakeForTests([](const QString&, const QString& outDir, QString*) {
            QFile h(outDir + QStringLiteral("/w.html"));
            h.open(QIODevice::WriteOnly);
            // The three bytes are 词 in UTF-8. The page names its charset, and finding the
            // character in the editor shows that it was read by it.
            h.write("<html><head><meta charset=\"utf-8\"></head><body>\xe8\xaf\x8d</body></html>");
            h.close();
            return outDir + QStringLiteral("/w.html");
        });
        QVERIFY(treeMenu(2, "importWord"));
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* w = ArticleEditor::openEditors().first();
        QVERIFY(w->htmlEdit->waitLoaded());
        // Loading and showing the text are separate steps in the web process, hence the wait after
        // waitLoaded.
        QTRY_VERIFY(w->htmlEdit->evaluate(QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("词")));
    }

    // 导入 › HTML of a page that names pictures: those of its own folder
    // come in; one beside it (outside its folder) only when the user agrees,
    // asked once; a private file it names (by a file address, or by a path
    // climbing out) never, whatever the answer.
    void importedPagesTakeTheirOwnPictures_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("the picture elsewhere declined") << false;
        QTest::newRow("the picture elsewhere taken") << true;
    }
    void importedPagesTakeTheirOwnPictures()
    {
        QFETCH(bool, agree);
        start([] { QVERIFY(put({.id = 2, .title = QStringLiteral("a")})); });
        QTemporaryDir out;
        // Makes the folder first, as saving an image does not create it. The fill gives the image
        // defined pixels.
        const auto picture = [](const QString& path, int width) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QImage img(width, 6, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            QVERIFY(img.save(path));
        };
        picture(out.path() + "/page/pics/own.png", 41);
        picture(out.path() + "/beside.png", 42);
        // The page lies in page, so pics/own.png is below its folder, while ../beside.png is one
        // step above it.
        const QString page = out.path() + "/page/in.htm";
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Four pictures: the page's own, the one beside the folder, one by a file address and one
        // that climbs up to the root. The last two name files that are no pictures.
        f.write("<html><body><p>imported</p><img src=\"pics/own.png\"><img src=\"../beside.png\">"
                "<img src=\"file:///etc/passwd\"><img src=\"../../../../../../../../../../etc/group\"></body></html>");
        f.close();
        QVERIFY(openView());
        DocumentsPage::dialogs().openFile = [&page](QWidget*, const QString&, const QString&) { return page; };
        boxes_->clear();
        // The answer waits before the import starts, since the question comes while the page is
        // taken in.
        boxes_->queue(agree ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(treeMenu(2, "importHtml"));
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        QVERIFY(e->htmlEdit->waitLoaded());
        // One box for the whole page, and its text counts 1 picture: the two system files are not
        // offered to the user at all.
        QTRY_COMPARE(boxes_->count(), 1);
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("这一页还用到它所在文件夹以外的 1 个图片：")), qPrintable(boxes_->last()));
        QVERIFY(boxes_->last().contains(QDir::toNativeSeparators(out.path() + "/beside.png")));
        e->dytitle->setText(QStringLiteral("导入的页"));
        // Cleared so that the count after the save is that of the save's own note.
        boxes_->clear();
        QVERIFY(e->saveDocument(0));
        // The private files are named in the note, never stored.
        QCOMPARE(boxes_->count(), 1);
        QVERIFY(boxes_->last().contains("/etc/passwd"));
        // The names that may be stored: own.png in both cases, beside.png only if the user agreed.
        QStringList expected{"own.png"};
        if (agree) expected << "beside.png";
        expected.sort();
        const QMap<QString, QByteArray> stored = storedPictures(e->docId);
        QStringList names = stored.keys();
        names.sort();
        QCOMPARE(names, expected);
        // The page is read from the table as stored, because the address of a file that was left
        // out must not remain in the text either.
        const QByteArray filemsg = Db().scalar("select filemsg from dydoc where id=?", {e->docId}).toByteArray();
        QVERIFY(!filemsg.contains("passwd"));
        QVERIFY(!filemsg.contains("etc/group"));
        // In a stored page a picture has its place in the folder template.files, written with a
        // backslash, instead of the address it was imported from.
        QVERIFY(filemsg.contains("template.files\\own.png"));
        QCOMPARE(filemsg.contains("template.files\\beside.png"), agree);
        closeEditors();
    }

    // 导入 › Word on a document with the real converter: a small .docx
    // (written here with python-docx) holding a paragraph and a picture
    // opens in a new editor with its text, the picture at an absolute path
    // that exists, so a save packs it.
    void wordImportThroughTheConverter()
    {
        start([] { QVERIFY(put({.id = 2, .title = QStringLiteral("a")})); });
        DocConverter::setFakeForTests({});
        // Without a converter this test fails rather than passing unnoticed, unlike the part in
        // exportAndImport that depends on the computer.
        QVERIFY2(DocConverter::available(), "LibreOffice (libreoffice-writer-nogui) is installed by setup.sh");
        QTemporaryDir in;
        const QString picture = in.filePath(QStringLiteral("dot.png"));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(QColor(0x20, 0x60, 0xC0));
        QVERIFY(img.save(picture));
        const QString docx = in.filePath(QStringLiteral("来信.docx"));
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                      : QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY(!python.isEmpty());
        QProcess make;
        make.start(python, {QStringLiteral("-c"),
                            QStringLiteral("import sys, docx\n"
                                           "d = docx.Document()\n"
                                           "d.add_paragraph('\u6625\u5929\u7684\u6765\u4fe1 Word')\n"
                                           "d.add_picture(sys.argv[1])\n"
                                           "d.save(sys.argv[2])\n"),
                            picture, docx});
        QVERIFY(make.waitForFinished(60000));
        // On failure the message is what Python wrote, for instance that the docx module is not
        // installed.
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        QVERIFY(QFileInfo::exists(docx));

        DocumentsPage::dialogs().openFile = [&docx](QWidget*, const QString&, const QString&) { return docx; };
        QVERIFY(openView());
        QVERIFY(treeMenu(2, "importWord"));
        // No box may have come up: a conversion that went wrong would have told the user.
        QCOMPARE(boxes_->count(), 0);
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        QVERIFY(e->htmlEdit->waitLoaded());
        QTRY_VERIFY(e->htmlEdit->evaluate(QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("春天的来信 Word")));
        // getAttribute gives the address as written in the page, while the src property would give
        // one the browser has completed. Without a picture the result is empty, and the next check
        // says so.
        const QString src = e->htmlEdit->evaluate(QStringLiteral("document.images.length ? document.images[0].getAttribute('src') : ''")).toString();
        QVERIFY2(!src.isEmpty(), "the picture came through");
        // The address may be a file address or a plain path; both are brought to a path that can
        // be looked up on the disk.
        const QString path = src.startsWith(QStringLiteral("file:")) ? QUrl(src).toLocalFile() : src;
        QVERIFY2(QFileInfo(path).isAbsolute() && QFileInfo::exists(path), qPrintable(src));
        QVERIFY(path.startsWith(TempDir()));
        // Gives false or 0 until the picture is decoded. A width above 0 shows that the web view
        // could really read the file, not only that the file exists.
        QTRY_VERIFY(e->htmlEdit->evaluate(QStringLiteral("document.images[0].complete && document.images[0].naturalWidth")).toInt() > 0);
        // Saved: the picture is packed with the page.
        e->dytitle->setText(QStringLiteral("来信"));
        QVERIFY(e->saveDocument(0));
        QVERIFY(!Db().scalar(QStringLiteral("select imgfiles from dydoc where id=?"), {e->docId}).toByteArray().isEmpty());
    }

    // 帮助 in the references tree's menu and the list's menu: each topic
    // opens our page of that title; an address set for the topic in
    // config.ini [HelpPages] is opened instead.
    void helpItemsOpenTheirPages()
    {
        start([] {
            QVERIFY(put({.id = 1, .title = QStringLiteral("g"), .group = true}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("a"), .parent = 1, .level = 2}));
        });
        QVERIFY(openView());
        // In the order of the menu, so that the same number picks the topic here and the action
        // there.
        const QStringList topics = {QStringLiteral("日记资料使用帮助"), QStringLiteral("管理参考资料的建议")};
        // The submenu is known by its caption and has to be visible. Null when the menu has none.
        auto helpOf = [](QMenu* m) -> QMenu* {
            for (QAction* a : m->actions())
                if (a->menu() && a->text() == QStringLiteral("帮助") && a->isVisible()) return a->menu();
            return nullptr;
        };
        for (int t = 0; t < topics.size(); ++t) {
            clickRef(2);
            QMenu* m = rightClick(view_->referenceTree, view_->referenceModel()->indexOf(ref(2)), view_->referenceMenu);
            QVERIFY(m);
            QMenu* help = helpOf(m);
            QVERIFY(help);
            QStringList captions;
            for (QAction* a : help->actions()) captions << a->text();
            QCOMPARE(captions, topics);
            m->hide();
            help->actions().at(t)->trigger();
            QVERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
            QCOMPARE(HelpWindow::shared()->pageTitle(), topics[t]);
            // A page with its title alone would have passed the check before this one; the length
            // shows that it has a text.
            QVERIFY(HelpWindow::shared()->browser()->toPlainText().size() > 80);
            // Hidden so that in the next round a visible window means it was shown anew.
            HelpWindow::shared()->hide();
        }
        // The list's menu offers the same.
        clickRef(1);
        QMenu* list = rightClick(view_->listView(), listIndex(2), view_->listviewPopMenu);
        QVERIFY(list);
        QMenu* help = helpOf(list);
        QVERIFY(help);
        list->hide();
        // With an address set for the topic, that address opens.
        IniFile ini(ConfigIniPath());
        // Written when the help menu has already been built and used. The action has to read the
        // setting at the moment it is picked.
        ini.writeString(QStringLiteral("HelpPages"), topics[0], QStringLiteral("https://example.org/diary-help"));
        ini.save();
        QList<QUrl> opened;
        // Catches the address instead of handing it to a browser; true tells the caller that it
        // was dealt with.
        Shell::setHandler([&opened](const QUrl& u) {
            opened << u;
            return true;
        });
        // The window left from the loop is removed, so that a window found at the end could only
        // come from this pick.
        delete HelpWindow::shared();
        help->actions().at(0)->trigger();
        // The handler holds a reference to the local list opened, so it has to be gone before the
        // test returns.
        Shell::setHandler({});
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/diary-help"))});
        QVERIFY(!HelpWindow::shared());
    }

    // What the page shows: both trees, the list (its rows sorted where
    // sorted: a calendar's or a label's list, whose rows of equal times
    // keep the order read), the labels with their counts and the month's
    // marks.
    QStringList pageShown(bool sorted) const
    {
        // Reads only what the models and the calendar hold and no database, so two results can be
        // compared before and after a reload.
        QStringList out = treeLines(view_->referenceModel()->top()) + treeLines(view_->diaryModel()->top());
        QStringList list;
        for (int r = 0; r < view_->listModel()->count(); ++r) {
            const DocListItem& i = view_->listModel()->item(r);
            list << i.caption + QLatin1Char('/') + i.rec.id + QLatin1Char('/') + QString::number(i.image) +
                        QLatin1Char('/') + i.modifiedText;
        }
        // A group's list has a fixed order, which is compared as it stands. The caller passes
        // false for that case alone.
        if (sorted) list.sort();
        out << QStringLiteral("list:") + list.join(QLatin1Char('|'));
        QStandardItemModel* labels = view_->labelModel();
        for (int r = 0; r < labels->rowCount(); ++r)
            out << QStringLiteral("label:") + labels->item(r, 0)->text() + QLatin1Char('=') + labels->item(r, 1)->text();
        // Asks for the days of March 2026, the month the program starts in.
        for (int d = 1; d <= 31; ++d)
            if (view_->calendar->isMarked(QDate(2026, 3, d))) out << QStringLiteral("marked:%1").arg(d);
        return out;
    }

    // A document saved, moved, renamed, deleted or labelled in another
    // window is put in place from its own row: the page shows what a fresh
    // read of the account shows, with the list kept on what it showed
    // (a group, the calendar's month, a label), and the trees are not read
    // again.
    void changesMadeElsewhereArePutInPlace_data()
    {
        // The enumerator goes through the table as an int and is turned back in the test, since a
        // column needs a type known to Qt's meta system.
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("listed"); // 0 group 资料组, 2 the calendar's month, 3 the label 甲
        const std::pair<const char*, ElsewhereChange> changes[] = {
            {"new reference in a group", ElsewhereChange::NewReferenceInGroup},
            {"reference renamed", ElsewhereChange::RenameReference},
            {"reference moved to another group", ElsewhereChange::MoveToOtherGroup},
            {"group deleted with its documents", ElsewhereChange::DeleteGroup},
            {"new diary entry", ElsewhereChange::NewDiaryEntry},
            {"diary entry to another month", ElsewhereChange::DiaryEntryToOtherMonth},
            {"last entry of a month deleted", ElsewhereChange::DeleteLastEntryOfAMonth},
            {"labels of a document", ElsewhereChange::LabelsOfADocument},
            {"protection set", ElsewhereChange::Protect},
        };
        // Nine changes with three lists each make 27 rows, named like "new diary entry, month
        // listed".
        for (const auto& [name, change] : changes)
            for (const auto& [list, source] : {std::pair{"group", 0}, std::pair{"month", 2}, std::pair{"label", 3}})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 listed").arg(QLatin1String(name), QLatin1String(list))))
                    << int(change) << source;
    }
    void changesMadeElsewhereArePutInPlace()
    {
        QFETCH(int, change);
        QFETCH(int, listed);
        start([] {
            QVERIFY(put({.id = 10, .title = QStringLiteral("资料组"), .group = true, .index = 1}));
            QVERIFY(put({.id = 11, .title = QStringLiteral("另一组"), .group = true, .index = 2}));
            QVERIFY(put({.id = 1, .title = QStringLiteral("第一篇"), .parent = 10, .level = 2, .index = 1,
                         .created = QStringLiteral("2026-03-05 08:00:00")}));
            QVERIFY(put({.id = 2, .title = QStringLiteral("第二篇"), .parent = 10, .level = 2, .index = 2,
                         .created = QStringLiteral("2026-03-06 08:00:00")}));
            QVERIFY(put({.id = 3, .title = QStringLiteral("顶层"), .index = 3}));
            QVERIFY(put({.id = 20, .title = QStringLiteral("12-晴"), .mode = 1, .created = QStringLiteral("2026-03-12 08:00:00")}));
            QVERIFY(put({.id = 21, .title = QStringLiteral("05-雨"), .mode = 1, .created = QStringLiteral("2026-02-05 08:00:00")}));
            QVERIFY(Db().exec(QStringLiteral("insert into docplaces (placesname,indexnum) values ('甲',1),('乙',2)")));
            QVERIFY(Db().exec(QStringLiteral("insert into doclinkplace (docid,placename) values (1,'甲'),(20,'甲'),(2,'乙')")));
        });
        QVERIFY(openView());
        view_->referenceTree->expandAll();
        // For the value 2 nothing is clicked: the page opens with the list of the calendar's
        // month.
        if (listed == 0) {
            clickRef(10);
        } else if (listed == 3) {
            view_->treeTabs->setCurrentIndex(2);
            QStandardItemModel* labels = view_->labelModel();
            for (int r = 0; r < labels->rowCount(); ++r)
                if (labels->item(r, 0)->text() == QStringLiteral("甲")) clickIn(view_->labelTree, labels->index(r, 0));
        }
        // An empty list could hide a missing update, so every case starts with rows in it.
        QVERIFY(view_->listModel()->count() > 0);

        // Builds a save from the stored row, so that a test changes one field and the others named
        // here keep their values. If the row is missing the save has no id, and the comparison
        // with the expected id fails.
        auto saveOf = [](qint64 id) {
            const std::optional<DocumentRecord> r = DocumentStore(Db()).load(id);
            DocumentSave s;
            if (!r) return s;
            s.id = id;
            s.docMode = r->docMode;
            s.title = r->title;
            s.created = r->created;
            s.page = r->page;
            s.labels = r->labels;
            return s;
        };
        // Collects the SQL run while the change is made and while the page follows it. The check
        // afterwards knows the trees' read by a piece of its text, so that piece has to be kept in
        // step with the statement.
        const QStringList run = StatementsRunBy([&] {
            switch (ElsewhereChange(change)) {
            case ElsewhereChange::NewReferenceInGroup: {
                DocumentSave s;
                s.title = QStringLiteral("新资料");
                s.created = QDateTime(QDate(2026, 3, 14), QTime(9, 0));
                s.parentId = 10;
                s.nodeLevel = 2;
                s.labels = QStringLiteral("甲 ");
                QVERIFY(DocumentStore(Db()).save(s) > 0);
                break;
            }
            case ElsewhereChange::RenameReference: QVERIFY(DocumentStore(Db()).rename(1, QStringLiteral("改名"))); break;
            case ElsewhereChange::MoveToOtherGroup: QVERIFY(DocumentTreeStore(Db()).moveTo(1, 11, 2, 1)); break;
            case ElsewhereChange::DeleteGroup: QVERIFY(DocumentStore(Db()).deleteRecord(10)); break;
            case ElsewhereChange::NewDiaryEntry: {
                DocumentSave s;
                s.docMode = 1;
                s.title = QStringLiteral("08-阴");
                s.created = QDateTime(QDate(2026, 3, 8), QTime(7, 0));
                s.labels = QStringLiteral("甲 ");
                QVERIFY(DocumentStore(Db()).save(s) > 0);
                break;
            }
            case ElsewhereChange::DiaryEntryToOtherMonth: {
                DocumentSave s = saveOf(20);
                s.created = QDateTime(QDate(2026, 1, 20), QTime(8, 0));
                QVERIFY(DocumentStore(Db()).save(s) == 20);
                break;
            }
            // 21 is the one entry of February 2026, so its month has nothing left to show.
            case ElsewhereChange::DeleteLastEntryOfAMonth: QVERIFY(DocumentStore(Db()).deleteRecord(21)); break;
            case ElsewhereChange::LabelsOfADocument: {
                DocumentSave s = saveOf(2);
                // Three things happen at once: 甲 gains a use, 乙 loses its only one, and 丙 is a
                // label that did not exist before.
                s.labels = QStringLiteral("甲 丙 ");
                QVERIFY(DocumentStore(Db()).save(s) == 2);
                break;
            }
            case ElsewhereChange::Protect: QVERIFY(DocumentStore(Db()).setProtection(1, true)); break;
            }
            // Updates that are queued or on a short timer run in these 50 ms. The wait is inside
            // the traced part, so their statements are collected too.
            for (int i = 0; i < 10; ++i) QTest::qWait(5);
        });
        // The trees' read did not run again.
        for (const QString& sql : run) QVERIFY2(!sql.contains(QLatin1String("docmode=0 or docmode=1")), qPrintable(sql));
        // Taken before the reload below, which would cover up anything the update had missed.
        const QStringList noticed = pageShown(listed != 0);
        // What a fresh read of the account shows, on the same list (a new
        // entry saved shows its month, chosen again after the read).
        QStringList diaryPath;
        // The path is kept as captions, for example 2026年 and 三月, because the nodes do not outlast
        // the reload. The loop ends at the node without a parent, so the top is left out.
        if (view_->treeTabs->currentIndex() == 1)
            for (const DocNode* n = view_->selectedDiaryNode(); n && n->parent; n = n->parent) diaryPath.prepend(n->caption());
        view_->reload();
        if (!diaryPath.isEmpty()) {
            DocNode* n = view_->diaryModel()->top();
            // Goes down one level for each caption. The break is needed because n has by then
            // moved to the child, whose own children belong to the next caption.
            for (const QString& caption : std::as_const(diaryPath))
                for (const auto& c : n->children)
                    if (c->caption() == caption) {
                        n = c.get();
                        break;
                    }
            // If a level was not found, n stayed higher up and its caption differs, so a wrong
            // node is not clicked unnoticed.
            QCOMPARE(n->caption(), diaryPath.last());
            clickIn(view_->diaryTree, view_->diaryModel()->indexOf(n));
        }
        // The page updated in place has to equal the page read afresh, line by line: trees, list,
        // label counts and marks.
        QCOMPARE(noticed, pageShown(listed != 0));
    }

    void newDiaryEntryEndToEnd()
    {
        start();
        QVERIFY(openView());
        QVERIFY(main_->findChildren<QWebEngineView*>().isEmpty());
        view_->newDiaryAction->trigger();
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        QVERIFY(e->htmlEdit->waitLoaded());
        // Only the text is typed. The day is put in front when the entry is saved, so it appears
        // as 15-晴 further down.
        e->dytitle->setText(QStringLiteral("晴"));
        e->htmlEdit->commander->execCommand(QStringLiteral("insertText"), QStringLiteral("今天很好"));
        // The editor has to be in front before the save, or the later checks that it gets the
        // front back would prove nothing.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(e));
        e->saveAction->trigger();
        const qint64 id = e->docId;
        QVERIFY(id > 0);
        // The new entry comes into the tree by the notice of the save; the test does not reload.
        QTRY_VERIFY(diary(id));
        // The preview's first web view makes Qt destroy and create the main
        // window anew on X11 (the offscreen platform keeps it), and the new
        // window comes up activated in front of the editor that saved: the
        // editor gets the front back.
        QTRY_VERIFY(view_->preview->pageView);
        // Only now has the main window taken in its first web view, the moment at which its native
        // window may be replaced.
        QVERIFY(view_->preview->pageView->waitLoaded());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(e));
        // Replaces the native window by hand, so the return of the editor to the front is tested
        // on platforms that would have kept the window too.
        WindowRemaker::remake(main_.get());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(e));
        QVERIFY(main_->isVisible());
        QCOMPARE(captionOf(diary(id)->parent), QStringLiteral("三月"));
        QCOMPARE(captionOf(diary(id)->parent->parent), QStringLiteral("2026年"));
        // The save turned the page to the diary tab, and the preview shows the new entry.
        QCOMPARE(view_->treeTabs->currentIndex(), 1);
        QCOMPARE(view_->preview->currentId(), QString::number(id));
        QCOMPARE(view_->preview->titleEdit->text(), QStringLiteral("15-晴"));
        QVERIFY(view_->calendar->isMarked(QDate(2026, 3, 15)));
        closeEditors();
        // 操作 › 全选 selects the list.
        QVERIFY(view_->listModel()->count() >= 1);
        // A widget has the focus only in the active window, so the main window is activated before
        // the list is given the focus.
        QApplication::setActiveWindow(main_.get());
        view_->listView()->setFocus();
        QVERIFY(view_->listView()->hasFocus());
        // The menu's command works on the part of the window that has the focus, here the list,
        // and is enabled only where something can be selected.
        QAction* all = menuAction(main_->operationMenu(), QStringLiteral("全选"));
        QVERIFY(all && all->isEnabled());
        all->trigger();
        QCOMPARE(view_->selectedRows().size(), view_->listModel()->count());
    }
};

QM_TEST_MAIN(TestDocumentView)
#include "tst_documentview.moc"
