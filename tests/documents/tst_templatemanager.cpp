// The template manager "模板管理", opened from the documents view's
// toolbar in the real main window: the tree of a small store, selecting,
// saving, the unsaved-changes questions, groups, renames, deletes and moves
// in the tree, the editing area (Enter, tables, preview, source) and the
// settings of 新资料 and 新日记.
#include "support/TestMain.h"

#include <QScreen>

#include "documents/EditorProgram.h"
#include "support/ViewDrag.h"
#include "support/Widgets.h"

#include "core/LinkTextEdit.h"
#include "documents/TemplateTreeModel.h"
#include "documents/DocumentsPage.h"
#include "documents/TemplateManagerWindow.h"
#include "documents/TemplatePickerDialog.h"

#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

class TestTemplateManager : public QObject, public EditorProgram {
    Q_OBJECT
    QString root_;
    QString thumbs_;
    TemplateManagerWindow* m_ = nullptr;

    void page(const QString& relative, const QString& body)
    {
        writeFile(root_ + relative,
                  Gbk::encode(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                             "charset=GB2312\"></head><body>%1</body></html>")
                                  .arg(body)));
    }
    // 张三: b; 李四: c (with pictures and thumbnails); the root: a.htm and a.html.
    void smallStore()
    {
        page(QStringLiteral("张三/b.htm"), QStringLiteral("<p id=\"p1\">bee</p><ol><li id=\"l1\">one</li></ol>"));
        page(QStringLiteral("李四/c.htm"), QStringLiteral("<p>sea</p><img id=\"pic\" src=\"c_files/p.png\">"));
        picture(root_ + QStringLiteral("李四/c_files/p.png"), Qt::red, 20);
        page(QStringLiteral("a.htm"), QStringLiteral("<p>htm-page</p>"));
        page(QStringLiteral("a.html"), QStringLiteral("<p>html-page</p>"));
        writeFile(root_ + QStringLiteral("a_files/x.png"), "x");
        picture(thumbs_ + QStringLiteral("李四/c.jpg"), Qt::blue, 30);
        picture(thumbs_ + QStringLiteral("李四/c.jpeg"), Qt::green, 30);
        picture(thumbs_ + QStringLiteral("a.jpg"), Qt::blue, 30);
    }
    TemplateManagerWindow* openManager()
    {
        if (!clickNavButton(QStringLiteral("toolbar07"))) return nullptr;
        auto* view = qobject_cast<DocumentsPage*>(main_->view(ViewKind::Document));
        if (!view) return nullptr;
        QAction* a = TestWidgets::findByText<QAction>(view->toolbar, QStringLiteral("模板管理"));
        if (!a || !a->isVisible()) return nullptr;
        QTest::mouseClick(view->toolbar->widgetForAction(a), Qt::LeftButton);
        m_ = TemplateManagerWindow::existing();
        return m_ && m_->isVisible() ? m_ : nullptr;
    }
    QModelIndex node(const QStringList& captions) const { return m_->nodeOf(captions); }
    QStringList captionsBelow(const QModelIndex& parent) const
    {
        QStringList out;
        for (int r = 0; r < m_->model->rowCount(parent); ++r) out << m_->model->index(r, 0, parent).data().toString();
        return out;
    }
    void clickNode(const QModelIndex& i)
    {
        QVERIFY(i.isValid());
        m_->templateTree->expand(i.parent());
        m_->templateTree->scrollTo(i);
        QTest::mouseClick(m_->templateTree->viewport(), Qt::LeftButton, {}, m_->templateTree->visualRect(i).center());
        QVERIFY(m_->htmlEdit->waitLoaded());
    }
    QString body() const { return m_->htmlEdit->evaluate(QStringLiteral("document.body.innerHTML")).toString(); }
    void type(const QString& text)
    {
        m_->htmlEdit->commander->execCommand(QStringLiteral("insertText"), text);
        QTRY_VERIFY(!m_->htmlEdit->isUnchanged());
    }
    void toolbar(const QString& caption)
    {
        QAction* a = TestWidgets::findByText<QAction>(m_->templateBar, caption);
        QVERIFY(a && a->isVisible());
        QTest::mouseClick(m_->templateBar->widgetForAction(a), Qt::LeftButton);
    }
    QString fileText(const QString& relative) const { return Gbk::decode(readFile(root_ + relative)); }
    // Types a new caption for a tree node as the user does (F2, text, Enter).
    void renameNode(const QModelIndex& i, const QString& caption)
    {
        clickNode(i);
        QTest::keyClick(m_->templateTree, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : m_->templateTree->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        QVERIFY(editor);
        editor->selectAll();
        editor->insert(caption); // typed (or pasted) over the old caption
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    void caretAtEnd(const QString& id)
    {
        m_->htmlEdit->evaluate(QStringLiteral("(function(){var n=document.getElementById(%1);var r=document.createRange();"
                                               "r.selectNodeContents(n);r.collapse(false);var s=getSelection();"
                                               "s.removeAllRanges();s.addRange(r);return true;})()")
                                    .arg(HtmlEditControl::quoted(id)));
    }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QWidget* keys = m_->htmlEdit->focusProxy() ? m_->htmlEdit->focusProxy() : m_->htmlEdit;
        // What follows reads the page: the key has reached it first.
        QVERIFY(sendToPage(m_->htmlEdit, QStringLiteral("keyup"), [&] { QTest::keyClick(keys, Qt::Key(k), mods); }));
    }

private Q_SLOTS:
    void init()
    {
        startEditorProgram();
        root_ = AppDir() + QStringLiteral("res/template/模板/");
        thumbs_ = AppDir() + QStringLiteral("res/template/模板缩略图/");
        smallStore();
        QVERIFY(openManager());
    }
    void cleanup()
    {
        delete TemplateManagerWindow::existing();
        m_ = nullptr;
        stopEditorProgram();
    }

    // The root "模板", groups before templates in code page 936 order, no
    // "_files" folder; both "a" nodes open a.html; a group shows the
    // settings, a template the editing area with its thumbnail.
    void treeAndSelecting()
    {
        QCOMPARE(m_->windowTitle(), QStringLiteral("模板管理"));
        // 800 by 600 where the screen has room for it with its frame.
        QCOMPARE(m_->size(), QSize(800, 600).boundedTo(m_->screen()->availableGeometry().size() -
                                                       (m_->frameGeometry().size() - m_->size())));
        const QModelIndex root = m_->model->index(0, 0);
        QCOMPARE(root.data().toString(), QStringLiteral("模板"));
        QCOMPARE(captionsBelow(root), (QStringList{QStringLiteral("李四"), QStringLiteral("张三"), QStringLiteral("a"), QStringLiteral("a")}));
        QVERIFY(!m_->model->itemFromIndex(root)->isEditable());
        QCOMPARE(m_->rightPanel->currentWidget(), m_->settingsPanel);
        for (int row : {2, 3}) {
            clickNode(m_->model->index(row, 0, root));
            QCOMPARE(m_->rightPanel->currentWidget(), m_->editPanel);
            QCOMPARE(m_->dytitle->text(), QStringLiteral("a"));
            QCOMPARE(m_->currentFile, root_ + QStringLiteral("a.html"));
            QVERIFY(body().contains(QStringLiteral("html-page")));
            QCOMPARE(m_->thumbnail->property("shownPicture").toString(), thumbs_ + QStringLiteral("a.jpg"));
        }
        // The picture beside a template shows in the editing area.
        clickNode(node({QStringLiteral("李四"), QStringLiteral("c")}));
        QTRY_VERIFY(m_->htmlEdit->evaluate(QStringLiteral("document.getElementById('pic').naturalWidth")).toInt() == 20);
        QCOMPARE(m_->thumbnail->property("shownPicture").toString(), thumbs_ + QStringLiteral("李四/c.jpg"));
        clickNode(node({QStringLiteral("张三")}));
        QCOMPARE(m_->rightPanel->currentWidget(), m_->settingsPanel);
        QCOMPARE(m_->thumbnail->property("shownPicture").toString(), QString());
    }

    // New templates land in the selected group (the root with nothing
    // selected); a taken name is refused and nothing changes; the same name
    // rewrites the file in place; names the store cannot hold are refused.
    void savingTemplates()
    {
        // Nothing selected yet: the root.
        toolbar(QStringLiteral("新建模板"));
        QCOMPARE(m_->rightPanel->currentWidget(), m_->editPanel);
        QCOMPARE(m_->dytitle->text(), QStringLiteral("新模板文档"));
        type(QStringLiteral("top words"));
        toolbar(QStringLiteral("保存"));
        QVERIFY(fileText(QStringLiteral("新模板文档.htm")).contains(QStringLiteral("top words")));
        QVERIFY(node({QStringLiteral("新模板文档")}).isValid());
        QVERIFY(m_->htmlEdit->isUnchanged());

        // A group selected: in it, sorted among its templates.
        clickNode(node({QStringLiteral("张三")}));
        toolbar(QStringLiteral("新建模板"));
        type(QStringLiteral("group words"));
        m_->dytitle->clear();
        QTest::keyClicks(m_->dytitle, QStringLiteral("w/k:ly*"));
        QCOMPARE(m_->dytitle->text(), QStringLiteral("wkly")); // characters a file name cannot hold are dropped
        m_->dytitle->clear();
        m_->dytitle->insert(QStringLiteral("周报"));
        toolbar(QStringLiteral("保存"));
        QVERIFY(fileText(QStringLiteral("张三/周报.htm")).contains(QStringLiteral("group words")));
        QCOMPARE(captionsBelow(node({QStringLiteral("张三")})), (QStringList{QStringLiteral("b"), QStringLiteral("周报")}));

        // Another template's name, .htm or .html: refused, nothing written.
        for (const QString& taken : {QStringLiteral("b"), QStringLiteral("a")}) {
            clickNode(node({QStringLiteral("张三"), QStringLiteral("周报")}));
            type(QStringLiteral(" more"));
            if (taken == QStringLiteral("a")) {
                page(QStringLiteral("张三/a.html"), QStringLiteral("<p>other</p>"));
            }
            m_->dytitle->setText(taken);
            boxes_->clear();
            QVERIFY(!m_->saveTemplate());
            QCOMPARE(boxes_->last(), QStringLiteral("该模板名称已经存在，请更改换其他模板名称！"));
            QCOMPARE(boxes_->requests().last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
            QVERIFY(!fileText(QStringLiteral("张三/周报.htm")).contains(QStringLiteral("more")));
            QVERIFY(QFileInfo::exists(root_ + QStringLiteral("张三/周报.htm")));
            // Leave without saving.
            boxes_->queue(QMessageBox::No);
            clickNode(node({QStringLiteral("a")}));
            QVERIFY(body().contains(QStringLiteral("html-page")));
        }
        QVERIFY(fileText(QStringLiteral("张三/a.html")).contains(QStringLiteral("other")));

        // The same name: the file is written in place.
        // With a thumbnail picked by 修改缩略图: copied by the save, not before.
        clickNode(node({QStringLiteral("张三"), QStringLiteral("b")}));
        type(QStringLiteral("added"));
        const QString thumb = picture(outside_.path() + QStringLiteral("/pick.jpg"), Qt::yellow, 40);
        answerFile(thumb);
        QTest::mouseClick(m_->thumbnailButton, Qt::LeftButton);
        QCOMPARE(m_->pendingThumbnail, thumb);
        QCOMPARE(m_->thumbnail->property("shownPicture").toString(), thumb);
        QVERIFY(!QFileInfo::exists(thumbs_ + QStringLiteral("张三/b.jpg")));
        toolbar(QStringLiteral("保存"));
        QVERIFY(fileText(QStringLiteral("张三/b.htm")).contains(QStringLiteral("added")));
        QCOMPARE(readFile(thumbs_ + QStringLiteral("张三/b.jpg")), readFile(thumb));
        QVERIFY(m_->pendingThumbnail.isEmpty());
        QCOMPARE(QDir(root_ + QStringLiteral("张三")).entryList(QDir::Files).size(), 3);

        // Names the store cannot hold.
        for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral(".x")}) {
            toolbar(QStringLiteral("新建模板"));
            type(QStringLiteral("x"));
            m_->dytitle->setText(bad);
            QVERIFY(!m_->saveTemplate());
            boxes_->queue(QMessageBox::No); // the next 新建模板 drops the unsaved page
        }
        QCOMPARE(QDir(root_ + QStringLiteral("张三")).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QVERIFY(!QFileInfo::exists(AppDir() + QStringLiteral("res/template/模板.htm")));
    }

    // Leaving a changed template asks; 取消 stays, 否 drops the changes.
    // Closing asks without "取消："; a failed save on closing asks whether to
    // close anyway and stays open unless 是.
    void unsavedChangesQuestions()
    {
        const QModelIndex b = node({QStringLiteral("张三"), QStringLiteral("b")});
        clickNode(b);
        type(QStringLiteral("draft"));
        boxes_->clear();
        boxes_->queue(QMessageBox::Cancel);
        QTest::mouseClick(m_->templateTree->viewport(), Qt::LeftButton, {},
                          m_->templateTree->visualRect(node({QStringLiteral("a")})).center());
        QCOMPARE(boxes_->last(), QStringLiteral("改文档已修改，是否保存修改结果？\r\n是：保存修改结果\r\n否：放弃修改结果\r\n"
                                                "取消：仍打开该文档"));
        QCOMPARE(boxes_->requests().last().buttons,
                 QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        QCOMPARE(m_->templateTree->currentIndex(), b);
        QVERIFY(m_->templateTree->selectionModel()->isSelected(b));
        QVERIFY(body().contains(QStringLiteral("draft")));
        boxes_->queue(QMessageBox::No);
        clickNode(node({QStringLiteral("a")}));
        QVERIFY(body().contains(QStringLiteral("html-page")));
        QVERIFY(!fileText(QStringLiteral("张三/b.htm")).contains(QStringLiteral("draft")));

        // Closing: the question without "取消：".
        type(QStringLiteral("late"));
        boxes_->clear();
        boxes_->queue(QMessageBox::Cancel);
        m_->close();
        QCOMPARE(boxes_->last(), QStringLiteral("改文档已修改，是否保存修改结果？\r\n是：保存修改结果\r\n否：放弃修改结果\r\n"
                                                "仍打开该文档"));
        QVERIFY(m_->isVisible());
        // 是 with a save that fails (a taken name): asked, 否 stays open.
        m_->dytitle->setText(QStringLiteral("b"));
        page(QStringLiteral("b.htm"), QStringLiteral("<p>root b</p>"));
        boxes_->clear();
        boxes_->queue(QMessageBox::Yes);
        boxes_->queue(QMessageBox::Yes);
        boxes_->queue(QMessageBox::No);
        m_->close();
        QCOMPARE(boxes_->texts().last(), QStringLiteral("保存失败，是否推出？！"));
        QVERIFY(m_->isVisible());
        // 是 closes (hides) the window; the next 模板管理 shows the same one.
        boxes_->queue(QMessageBox::Yes);
        boxes_->queue(QMessageBox::Yes);
        boxes_->queue(QMessageBox::Yes);
        m_->close();
        QVERIFY(!m_->isVisible());
        TemplateManagerWindow* before = m_;
        QCOMPARE(openManager(), before);
        QCOMPARE(fileText(QStringLiteral("b.htm")).contains(QStringLiteral("root b")), true);
    }

    // 新建组 names, renames in the tree (refused onto a taken name), the
    // delete questions and what they remove, moves by dragging.
    void groupsRenamesDeletesAndMoves()
    {
        for (int i = 0; i < 3; ++i) {
            toolbar(QStringLiteral("新建组"));
            QTest::keyClick(m_->templateTree->viewport()->findChild<QLineEdit*>(), Qt::Key_Escape);
        }
        const QModelIndex root = m_->model->index(0, 0);
        QCOMPARE(captionsBelow(root).mid(0, 3),
                 (QStringList{QStringLiteral("新建文件夹2"), QStringLiteral("新建文件夹1"), QStringLiteral("新建文件夹")}));
        for (const char* g : {"新建文件夹", "新建文件夹1", "新建文件夹2"}) QVERIFY(QFileInfo(root_ + QString::fromUtf8(g)).isDir());

        // Onto a taken name: the message, the old caption back.
        boxes_->clear();
        renameNode(node({QStringLiteral("新建文件夹")}), QStringLiteral("李四"));
        QCOMPARE(boxes_->last(), QStringLiteral("该文件夹已经存在，请重新修改！"));
        QCOMPARE(m_->model->index(2, 0, root).data().toString(), QStringLiteral("新建文件夹"));
        renameNode(node({QStringLiteral("新建文件夹")}), QStringLiteral("王五"));
        QVERIFY(QFileInfo(root_ + QStringLiteral("王五")).isDir());
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("新建文件夹")));

        // A template: its file and .jpg thumbnail follow; .jpeg and _files stay.
        renameNode(node({QStringLiteral("李四"), QStringLiteral("c")}), QStringLiteral("d"));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("李四/d.htm")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("李四/d.jpg")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("李四/c.jpeg")));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("李四/c_files/p.png")));
        QCOMPARE(m_->currentFile, root_ + QStringLiteral("李四/d.htm"));
        QCOMPARE(m_->dytitle->text(), QStringLiteral("d"));

        // Moving: onto its own group nothing; onto a group with that file
        // name refused; onto the root with its pictures and thumbnail.
        page(QStringLiteral("张三/d.htm"), QStringLiteral("<p>other d</p>"));
        const QModelIndex d = node({QStringLiteral("李四"), QStringLiteral("d")});
        clickNode(d);
        QVERIFY(!TestDrag::dragOnto(m_->templateTree, {d}, m_->templateTree, node({QStringLiteral("a")})));
        boxes_->clear();
        TestDrag::dragOnto(m_->templateTree, {d}, m_->templateTree, node({QStringLiteral("李四")}));
        QCOMPARE(boxes_->count(), 0);
        TestDrag::dragOnto(m_->templateTree, {d}, m_->templateTree, node({QStringLiteral("张三")}));
        QCOMPARE(boxes_->last(), QStringLiteral("“张三”下已经存在该模板，不能移动！"));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("李四/d.htm")));
        QVERIFY(TestDrag::dragOnto(m_->templateTree, {d}, m_->templateTree, root));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("d.htm")));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("李四/d.htm")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("d.jpg")));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("李四/c_files/p.png"))); // named after the old name: stays
        QCOMPARE(captionsBelow(root).last(), QStringLiteral("d"));
        QCOMPARE(m_->currentFile, root_ + QStringLiteral("d.htm"));

        // Deleting: the questions; a template with its thumbnails, a group
        // with its folder while its thumbnail folder stays.
        clickNode(node({QStringLiteral("d")}));
        boxes_->clear();
        boxes_->queue(QMessageBox::No);
        toolbar(QStringLiteral("删除"));
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除模板文件“d”吗？"));
        QVERIFY(QFileInfo::exists(root_ + QStringLiteral("d.htm")));
        toolbar(QStringLiteral("删除"));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("d.htm")));
        QVERIFY(!QFileInfo::exists(thumbs_ + QStringLiteral("d.jpg")));
        QVERIFY(!node({QStringLiteral("d")}).isValid());
        QVERIFY(m_->currentFile.isEmpty());
        clickNode(node({QStringLiteral("李四")}));
        toolbar(QStringLiteral("删除"));
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除模板组“李四”已经该组下面所有文件吗？"));
        QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("李四")));
        QVERIFY(QFileInfo::exists(thumbs_ + QStringLiteral("李四/c.jpeg")));
        QVERIFY(!node({QStringLiteral("李四")}).isValid());
    }

    // Enter in a paragraph writes a line break, in a list a new item;
    // Shift+Enter outside a list does nothing. A table is followed by an
    // empty paragraph. 预览 shows the page without writing the template;
    // the source's edits come back into the editing tab.
    void editingArea()
    {
        clickNode(node({QStringLiteral("张三"), QStringLiteral("b")}));
        m_->activateWindow();
        m_->htmlEdit->setFocus();
        QWidget* keys = m_->htmlEdit->focusProxy() ? m_->htmlEdit->focusProxy() : m_->htmlEdit;
        QVERIFY(sendToPage(m_->htmlEdit, QStringLiteral("mouseup"),
                           [&] { QTest::mouseClick(keys, Qt::LeftButton, {}, QPoint(40, 12)); }));
        const auto js = [this](const char* script) { return m_->htmlEdit->evaluate(QString::fromUtf8(script)); };
        QVERIFY(js("!!window.__qmEnter").toBool());
        caretAtEnd(QStringLiteral("p1"));
        key(Qt::Key_Return);
        QTRY_COMPARE(js("document.getElementById('p1').getElementsByTagName('br').length").toInt() > 0, true);
        QCOMPARE(js("document.getElementsByTagName('p').length").toInt(), 1);
        const QString before = body();
        caretAtEnd(QStringLiteral("p1"));
        key(Qt::Key_Return, Qt::ShiftModifier);
        QTest::qWait(100);
        QCOMPARE(body(), before);
        caretAtEnd(QStringLiteral("l1"));
        key(Qt::Key_Return);
        QTRY_COMPARE(js("document.getElementsByTagName('li').length").toInt(), 2);

        // 插入表格 from the toolbar.
        WhenShown<InsertTableDialog> table([](InsertTableDialog* d) { d->accept(); });
        caretAtEnd(QStringLiteral("p1"));
        EditorProgram::click(m_->formatBar, m_->commands->action(QStringLiteral("insertTable")));
        QTRY_VERIFY(table.fired());
        QTRY_VERIFY(js("document.getElementsByTagName('table').length").toInt() == 1);
        // The caret in the table's first cell.
        QVERIFY(js("(function(){var c=document.querySelector('td');var s=getSelection();"
                   "return s.rangeCount>0&&c.contains(s.getRangeAt(0).startContainer);})()")
                    .toBool());
        QCOMPARE(js("(function(){var t=document.getElementsByTagName('table')[0];var p=document.querySelector('p.MsoNormal');"
                    "return !!p&&!!(t.compareDocumentPosition(p)&4)&&p.textContent==='';})()")
                     .toBool(),
                 true);

        // 预览: shown from a private copy, the template file untouched.
        const QByteArray stored = readFile(root_ + QStringLiteral("张三/b.htm"));
        m_->pageTabs->setCurrentIndex(1);
        QVERIFY(m_->previewView && m_->previewView->waitLoaded());
        QTRY_COMPARE(m_->previewView->evaluate(QStringLiteral("document.getElementsByTagName('table').length")).toInt(), 1);
        QCOMPARE(readFile(root_ + QStringLiteral("张三/b.htm")), stored);
        QVERIFY(!m_->formatBar->isEnabled());

        // 源码: edited text comes back into 编辑, still unsaved.
        m_->pageTabs->setCurrentIndex(2);
        QVERIFY(m_->sourceEdit->toPlainText().contains(QStringLiteral("bee")));
        QTextCursor c(m_->sourceEdit->document());
        c.movePosition(QTextCursor::Start);
        m_->sourceEdit->setTextCursor(c);
        m_->sourceEdit->setFocus();
        m_->sourceEdit->find(QStringLiteral("bee"));
        QTest::keyClicks(m_->sourceEdit, QStringLiteral("wasp"));
        QVERIFY(m_->sourceChanged);
        m_->pageTabs->setCurrentIndex(0);
        QVERIFY(m_->htmlEdit->waitLoaded());
        QVERIFY(body().contains(QStringLiteral("wasp")));
        QVERIFY(!m_->htmlEdit->isUnchanged());
        QCOMPARE(readFile(root_ + QStringLiteral("张三/b.htm")), stored);
        // 否 on leaving drops it all.
        boxes_->queue(QMessageBox::No);
        clickNode(node({QStringLiteral("a")}));
        QCOMPARE(readFile(root_ + QStringLiteral("张三/b.htm")), stored);
    }

    // 默认设置: the modes and default templates of 新资料 and 新日记.
    void defaultSettings()
    {
        toolbar(QStringLiteral("默认设置"));
        QCOMPARE(m_->rightPanel->currentWidget(), m_->settingsPanel);
        // As stored (1: blank, for both).
        QVERIFY(m_->creationModeButtons[1]->isChecked());
        QVERIFY(m_->creationModeButtons[4]->isChecked());
        m_->creationModeButtons[3]->click();
        m_->creationModeButtons[5]->click();
        WhenShown<TemplatePickerDialog> pick([this](TemplatePickerDialog* p) {
            const QModelIndex b = m_->nodeOf({QStringLiteral("张三"), QStringLiteral("b")});
            const bool expanded = p->templateTree->isExpanded(b.parent());
            p->templateTree->setCurrentIndex(b);
            if (auto* ok = p->findChild<QPushButton*>(QStringLiteral("okButton"))) QTest::mouseClick(ok, Qt::LeftButton);
            if (p->isVisible()) p->reject();
            QVERIFY(expanded);
        });
        QTest::mouseClick(m_->newDocumentTemplateButton, Qt::LeftButton);
        QVERIFY(pick.fired());
        QCOMPARE(m_->newDocumentTemplateEdit->text(), QStringLiteral("张三\\b.htm"));
        QTest::mouseClick(m_->saveSettingsButton, Qt::LeftButton);
        {
            IniFile ini(ConfigIniPath());
            QCOMPARE(ini.readInteger(QStringLiteral("DForm"), QStringLiteral("NewMode1"), 0), 3);
            QCOMPARE(ini.readInteger(QStringLiteral("DForm"), QStringLiteral("NewMode2"), 0), 2);
            QCOMPARE(ini.readString(QStringLiteral("DForm"), QStringLiteral("NewModeFileName1")), QStringLiteral("张三\\b.htm"));
            QCOMPARE(ini.readString(QStringLiteral("DForm"), QStringLiteral("NewModeFileName2")), QString());
        }
        // 新资料 now starts from that template.
        QAction* newArticle = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        QVERIFY(newArticle);
        newArticle->trigger();
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        QVERIFY(e->htmlEdit->waitLoaded());
        QVERIFY(e->htmlEdit->evaluate(QStringLiteral("document.body.innerHTML")).toString().contains(QStringLiteral("bee")));

        // Stored modes outside 1 to 3: 不使用模板创建资料 checked, no diary
        // button, and 保存设置 leaves NewMode2 alone.
        delete TemplateManagerWindow::existing();
        {
            IniFile ini(ConfigIniPath());
            ini.writeInteger(QStringLiteral("DForm"), QStringLiteral("NewMode1"), 7);
            ini.writeInteger(QStringLiteral("DForm"), QStringLiteral("NewMode2"), 9);
        }
        QVERIFY(openManager());
        QVERIFY(m_->creationModeButtons[1]->isChecked());
        for (int i = 4; i <= 6; ++i) QVERIFY(!m_->creationModeButtons[i]->isChecked());
        toolbar(QStringLiteral("默认设置"));
        QTest::mouseClick(m_->saveSettingsButton, Qt::LeftButton);
        IniFile ini(ConfigIniPath());
        QCOMPARE(ini.readInteger(QStringLiteral("DForm"), QStringLiteral("NewMode1"), 0), 1);
        QCOMPARE(ini.readInteger(QStringLiteral("DForm"), QStringLiteral("NewMode2"), 0), 9);
    }
};

QM_TEST_MAIN(TestTemplateManager)
#include "tst_templatemanager.moc"
