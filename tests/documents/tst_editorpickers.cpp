// The article editor's pickers, exports and imports in the real program,
// reached from 操作 › 新建文章: weather icons, emoticons, export as HTML,
// HTML and Word import, the labels picker, and a document written with
// them found again through the global search. One program per test, each
// with one web engine.
#include "documents/DocViewRows.h"
#include "documents/EditorProgram.h"
#include "support/TestMain.h"

// Dialogs are answered in advance: a test first sets the file name, queues the button or creates a
// WhenShown object, and then triggers the command that asks. Set afterwards, the answer would come
// too late. QObject stays first among the bases, as moc requires.
class TestEditorPickers : public QObject, public EditorProgram {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and cleanup() after it, also when the test
    // failed, so windows and records of one test do not reach the next.
    void init() { startEditorProgram(); }
    void cleanup() { stopEditorProgram(); }

    void weatherIcons()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->commands;
        // The drawn icons are there from the first use.
        QVERIFY(c->weatherIcons.contains(QStringLiteral("晴.gif")));
        const QString folder = AppDir() + QStringLiteral("res/WeatherIcons/");
        // The drawn icons are cleared away so that the refreshed list can be compared exactly with
        // the files placed below.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // A name with a dot inside, to show that the menu caption loses the extension only.
        QVERIFY(QFile::copy(QStringLiteral(":/editor/WeatherIcons/晴.gif"), folder + QStringLiteral("晴.天.gif")));
        picture(folder + QStringLiteral("雨.png"), Qt::blue, 9);
        writeFile(folder + QStringLiteral("说明.txt"), "x");
        item(c->weatherSubmenu, QStringLiteral("weatherRefresh"))->trigger();
        // Polled, because the refreshed list need not be there when trigger() returns. The text
        // file must not show up in it.
        QTRY_COMPARE(c->weatherIcons, (QStringList{QStringLiteral("晴.天.gif"), QStringLiteral("雨.png")}));
        QStringList captions;
        for (QAction* a : c->weatherSubmenu->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{QStringLiteral("晴.天"), QStringLiteral("雨"), QStringLiteral("-"),
                                        QStringLiteral("图标管理..."), QStringLiteral("刷新菜单")}));
        QUrl opened;
        // The handler keeps the URL for the comparison below, which shows that the manage command
        // opens the icon folder itself.
        Shell::setHandler([&](const QUrl& u) {
            opened = u;
            return true;
        });
        item(c->weatherSubmenu, QStringLiteral("weatherManage"))->trigger();
        QCOMPARE(opened, QUrl::fromLocalFile(folder));

        // The picture goes into the page with its plain file path as src, not as a file URL.
        menuAction(c->weatherSubmenu, QStringLiteral("雨"))->trigger();
        QCOMPARE(js(e, QStringLiteral("document.querySelector('img').getAttribute('src')")).toString(), folder + QStringLiteral("雨.png"));
        // A file removed before the click.
        QFile::remove(folder + QStringLiteral("晴.天.gif"));
        // Emptied first, so that the last message can only come from the click that follows.
        boxes_->clear();
        // The menu was not refreshed after the file was removed, so the entry is still there to
        // click.
        menuAction(c->weatherSubmenu, QStringLiteral("晴.天"))->trigger();
        QCOMPARE(boxes_->last(), QStringLiteral("资源文件已经不存在！"));
        // The one picture is the 雨 inserted before: the missing file added nothing.
        QCOMPARE(js(e, QStringLiteral("document.images.length")).toInt(), 1);
        // An empty folder: only the two commands.
        QDir(folder).removeRecursively();
        item(c->weatherSubmenu, QStringLiteral("weatherRefresh"))->trigger();
        // With no icons the separator is gone too; otherwise there would be three actions.
        QTRY_COMPARE(c->weatherSubmenu->actions().size(), 2);
    }

    void emoticonsFromThePicker()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        // Cleared so that the check after the pick proves that inserting the emoticon marks the
        // document as changed.
        e->setModified(false);
        // The picker takes its place from the cursor, so the cursor has to be set before the
        // click.
        QCursor::setPos(QPoint(300, 200));
        click(e->editBar, e->commands->action(QStringLiteral("emoticons")));
        EmoticonPicker* face = EmoticonPicker::existing();
        QVERIFY(face && face->isVisible());
        // The picker remembers the command set that opened it, which is how the chosen face finds
        // its way to the right editor.
        QCOMPARE(face->targetEditor.data(), e->commands);
        QCOMPARE(face->pos(), QPoint(300, 202)); // at the cursor, 2 pixels lower
        QVERIFY(face->emoticons.size() >= 30); // the drawn faces
        QWidget* grid = face->findChild<QWidget*>(QStringLiteral("StringGrid1"));
        // The move is sent straight to the grid. Hovering alone picks the face and shows the
        // preview; the point 35,5 lies over the second cell, which is index 1 in the list.
        QMouseEvent move(QEvent::MouseMove, QPoint(35, 5), grid->mapToGlobal(QPoint(35, 5)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        QVERIFY(face->imgpanel->isVisible());
        // Copied now, because the picker is destroyed after the click on the preview and could not
        // be asked later.
        const QString chosen = face->currentEmoticon;
        QCOMPARE(chosen, face->emoticons.at(1));
        QPointer<EmoticonPicker> guard(face);
        QTest::mouseClick(face->preview, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(js(e, QStringLiteral("document.querySelector('img').getAttribute('src')")).toString(), chosen);
        QVERIFY(e->modified);

        // Near the screen's corner the picker moves in just enough to show whole.
        const QRect avail = e->screen()->availableGeometry();
        // Four pixels from the corner there is no room for the picker at its usual place.
        QCursor::setPos(avail.bottomRight() - QPoint(4, 4));
        click(e->editBar, e->commands->action(QStringLiteral("emoticons")));
        face = EmoticonPicker::existing();
        QVERIFY(face && face->isVisible());
        QVERIFY2(avail.contains(face->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(face->x())
                                                                   .arg(face->y())
                                                                   .arg(face->width())
                                                                   .arg(face->height())));
        // The right edges meet exactly, so the picker moved left no further than it had to. A
        // picker pushed far inside would pass the check above but fail here.
        QCOMPARE(face->geometry().right(), avail.right());
        face->close();
    }

    void exportAndImport()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        write(e, QStringLiteral("导出的页"));
        const QString base = outside_.path() + QStringLiteral("/out/page");
        QDir().mkpath(QFileInfo(base).absolutePath());
        // The name is given without an extension; the export adds .htm, and the file is read back
        // under that name.
        answerFile(base);
        menuAction(e->editorMenu, QStringLiteral("另存为HTML"))->trigger();
        const QByteArray written = readFile(base + QStringLiteral(".htm"));
        QVERIFY(Gbk::decode(written).contains(QStringLiteral("导出的页")));
        // The page names its charset as GB2312, while the check above decodes the bytes as GBK.
        QVERIFY(written.contains("charset=GB2312"));
        // Existing: asked; No keeps the file, Yes writes it.
        write(e, QStringLiteral("又一段"));
        boxes_->clear();
        // Queued before the trigger, since the question is asked while the command runs.
        boxes_->queue(QMessageBox::No);
        answerFile(base + QStringLiteral(".htm"));
        menuAction(e->editorMenu, QStringLiteral("另存为HTML"))->trigger();
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在是否覆盖？"));
        // The page has gained a paragraph since the first export, so equal bytes prove that No
        // left the file alone.
        QCOMPARE(readFile(base + QStringLiteral(".htm")), written);
        boxes_->queue(QMessageBox::Yes);
        // Called without the file dialog, the export still asks before it overwrites, and so uses
        // up the queued Yes. It returns true once the file is written.
        QVERIFY(e->commands->exportHtmlTo(base + QStringLiteral(".htm")));
        QVERIFY(Gbk::decode(readFile(base + QStringLiteral(".htm"))).contains(QStringLiteral("又一段")));
        // A new file, so no answer is queued for it. The capital extension is kept and no second
        // one is added.
        QVERIFY(e->commands->exportHtmlTo(base + QStringLiteral("2.HTML")));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("2.HTML")));

        // Import HTML: Word's VML pictures shown, relative pictures absolute.
        const QString page = outside_.path() + QStringLiteral("/in/imp.htm");
        picture(outside_.path() + QStringLiteral("/in/imp_files/p.png"), Qt::green, 23);
        // The page names no charset and is written as GBK, so the text check below also covers the
        // decoding.
        writeFile(page, Gbk::encode(QStringLiteral("<html><head><title>x</title></head><body><p>导入正文</p>\r\n"
                                                   "<v:imagedata src=\"imp_files/p.png\"></v:imagedata></body></html>")));
        // Cleared so that the later check shows that the import itself marks the document as
        // changed.
        e->setModified(false);
        answerFile(page);
        QAction* importHtml = menuAction(e->editorMenu, QStringLiteral("html"));
        QVERIFY(importHtml);
        importHtml->trigger();
        QVERIFY2(body(e).contains(QStringLiteral("导入正文")), qPrintable(body(e)));
        QVERIFY(!body(e).contains(QStringLiteral("v:imagedata")));
        QCOMPARE(js(e, QStringLiteral("document.images[0].getAttribute('src')")).toString(),
                 outside_.path() + QStringLiteral("/in/imp_files/p.png"));
        QVERIFY(e->modified);
        // Saved: the imported picture is packed.
        e->dytitle->setText(QStringLiteral("导入"));
        QVERIFY(e->saveDocument(0));
        // The stored page is GBK bytes too. The absolute path of the import has been replaced by a
        // short one under template.files, so the document no longer depends on the folder it was
        // imported from.
        QVERIFY(Gbk::decode(Db().scalar(QStringLiteral("select filemsg from dydoc where id=?"), {e->docId}).toByteArray())
                    .contains(QStringLiteral("template.files\\p.png")));

        // Word import: offered only with a converter; its page pasted.
        QAction* word = menuAction(e->editorMenu, QStringLiteral("doc、rtf"));
        QVERIFY(word);
        // The signal is sent by hand because the entry's visibility is settled each time the menu
        // is about to show.
        Q_EMIT e->commands->importMenu->aboutToShow();
        // Whether a converter is installed depends on the machine, so the entry is compared with
        // available() and not with a fixed value.
        QCOMPARE(word->isVisible(), DocConverter::available());
        QString convertedIn;
        DocConverter::setFakeForTests([&](const QString& source, const QString& outDir, QString*) {
            convertedIn = outDir;
            writeFile(outDir + QStringLiteral("/w.html"),
                      QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>来自Word😀</p></body></html>").toUtf8());
            Q_UNUSED(source);
            return outDir + QStringLiteral("/w.html");
        });
        // Sent again, since the entry was last settled before the fake converter was set.
        Q_EMIT e->commands->importMenu->aboutToShow();
        QVERIFY(word->isVisible());
        const QString doc = outside_.path() + QStringLiteral("/in/a.docx");
        // Two bytes are enough: the fake converter does not read its source.
        writeFile(doc, "PK");
        answerFile(doc);
        word->trigger();
        QVERIFY2(body(e).contains(QStringLiteral("来自Word😀")), qPrintable(body(e)));
        // The conversion runs inside the editor's own working folder, not beside the user's
        // document.
        QVERIFY(convertedIn.startsWith(e->workingFolder()));
        // A failing converter says why and pastes nothing.
        DocConverter::setFakeForTests([](const QString&, const QString&, QString* error) {
            *error = QStringLiteral("无法转换该文件。");
            // No path is returned, and the text left in error is what the message box shows.
            return QString();
        });
        boxes_->clear();
        const QString before = body(e);
        e->commands->importWordFile(doc);
        QCOMPARE(boxes_->last(), QStringLiteral("无法转换该文件。"));
        QCOMPARE(body(e), before);
    }

    // 操作 › 新建文章, 加粗 on typed text, 插入日期, 表情, 标签 with a new
    // label, 保存并关闭; the global search opens it with all of it.
    void endToEnd()
    {
        // The documents view is open on its label tab while the editor works.
        QVERIFY(clickNavButton(QStringLiteral("toolbar07")));
        auto* view = qobject_cast<DocumentsPage*>(main_->view(ViewKind::Document));
        QVERIFY(view && view->isVisible());
        // Index 2 is the label tab. It stays open for the whole test, so the later counts show
        // that it follows the editor without being reopened.
        view->treeTabs->setCurrentIndex(2);
        QCOMPARE(view->labelModel()->rowCount(), 0);
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        e->dytitle->setText(QStringLiteral("周末"));
        write(e, QStringLiteral("阳光明媚"));
        select(e);
        click(e->formatBar, e->commands->action(QStringLiteral("bold")));
        // The bold text is still selected, and an insertion would replace it. The caret is moved
        // to the end so that the date and the emoticon come after it.
        caretIn(e, QStringLiteral("document.body.lastChild"));
        js(e, QStringLiteral("getSelection().collapseToEnd()"));
        // 插入日期 through the format picker, a format other than the one
        // 确定 gives without a choice.
        QString chosenDate;
        {
            // Created before the click, so that it is waiting when the dialog appears. fired() is
            // checked afterwards, as otherwise a dialog that never opened would pass unnoticed.
            WhenShown<DateTextDialog> answer([&chosenDate](DateTextDialog* d) {
                d->formatList->setCurrentRow(2);
                chosenDate = d->formatList->currentItem()->text();
                d->okButton->click();
            });
            click(e->formatBar, e->commands->action(QStringLiteral("insertDate")));
            QVERIFY(answer.fired());
        }
        // The expected text is a fixed date, so the test relies on the program not taking today's
        // date from the machine.
        QCOMPARE(chosenDate, QStringLiteral("2026年3月5日星期四"));
        click(e->editBar, e->commands->action(QStringLiteral("emoticons")));
        EmoticonPicker* face = EmoticonPicker::existing();
        QVERIFY(face);
        QMouseEvent move(QEvent::MouseMove, QPoint(5, 5), QPoint(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(face->findChild<QWidget*>(QStringLiteral("StringGrid1")), &move);
        // Read before the click, which closes the picker; it is compared with the reopened page at
        // the end.
        const QString emoticon = face->currentEmoticon;
        QTest::mouseClick(face->preview, Qt::LeftButton);
        {
            WhenShown<DocumentLabelDialog> answer([](DocumentLabelDialog* d) {
                QTest::mouseClick(d->newButton, Qt::LeftButton);
                QLineEdit* editor = nullptr;
                // The caption is typed into a line edit that the list opens inside its viewport,
                // so it is looked up there, and the visible one is taken.
                for (QLineEdit* l : d->labelList->viewport()->findChildren<QLineEdit*>())
                    if (l->isVisible()) editor = l;
                QVERIFY(editor);
                // The caption the new label starts with is selected, so the typed one replaces it.
                editor->selectAll();
                editor->insert(QStringLiteral("旅行"));
                QTest::keyClick(editor, Qt::Key_Return);
                // Gives the committed caption time to reach the list before checkLabels() looks
                // for it by name.
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                d->checkLabels(QStringLiteral("旅行"));
                d->okButton->click();
            });
            QTest::mouseClick(e->labelButton, Qt::LeftButton);
            QVERIFY(answer.fired());
        }
        // The label box ends each name with a blank, which is part of the comparison.
        QCOMPARE(e->labelsBox->currentText(), QStringLiteral("旅行 "));
        // The new label is on the view's label tab at once, used by nothing yet.
        QCOMPARE(view->labelModel()->rowCount(), 1);
        QCOMPARE(view->labelModel()->item(0, 0)->text(), QStringLiteral("旅行"));
        // Choosing a label in the dialog does not count as use; the count rises to 1 when the
        // document is saved.
        QCOMPARE(view->labelModel()->item(0, 1)->text(), QStringLiteral("0"));
        QPointer<ArticleEditor> guard(e);
        e->saveAndCloseAction->trigger();
        // The guard turns null once the editor is destroyed, so the queries below run after the
        // save has finished.
        QTRY_VERIFY(!guard);

        // The document just saved is the newest, so it has the highest id.
        const qint64 id = Db().scalar(QStringLiteral("select max(id) from dydoc")).toLongLong();
        QVERIFY(id > 0);
        QList<LabelStore::Label> labels = LabelStore(Db(), LabelStore::Family::Documents).labels();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].name, QStringLiteral("旅行"));
        QCOMPARE(labels[0].usage, 1);
        // The view's label tab counts it, and lists the document under it.
        QTRY_COMPARE(view->labelModel()->item(0, 1)->text(), QStringLiteral("1"));
        QCOMPARE(view->labelModel()->rowCount(), 1);
        QCOMPARE(view->labelModel()->item(0, 0)->text(), QStringLiteral("旅行"));
        QTest::mouseClick(view->labelTree->viewport(), Qt::LeftButton, {},
                          view->labelTree->visualRect(view->labelModel()->index(0, 0)).center());
        QCOMPARE(view->listModel()->count(), 1);
        QCOMPARE(view->listModel()->item(0).rec.id.toLongLong(), id);

        menuAction(main_->operationMenu(), QStringLiteral("综合搜索"))->trigger();
        GlobalSearchWindow* search = GlobalSearchWindow::shared();
        QVERIFY(search);
        search->kindBox(SearchKind::Document)->setChecked(true);
        search->searchEdit->setText(QStringLiteral("周末"));
        search->searchButton->click();
        // The search fills its list in its own time, so the rows are waited for before one is
        // selected.
        QTRY_VERIFY(search->results()->rowCount() >= 1);
        search->hitList->selectRow(0);
        search->openCurrentHit();
        ArticleEditor* opened = ArticleEditor::findEditor(id);
        QVERIFY(opened);
        // The body can be read only after the page has loaded.
        QVERIFY(opened->htmlEdit->waitLoaded());
        const QString html = body(opened);
        QVERIFY2(html.contains(QStringLiteral("<b>阳光明媚</b>")), qPrintable(html));
        QVERIFY2(html.contains(chosenDate), qPrintable(html));
        // This is the start of the date in Chinese numerals; its absence shows that the chosen
        // format was used.
        QVERIFY2(!html.contains(QStringLiteral("二〇二六年")), qPrintable(html));
        // The saved page holds the short path and the face's file name, not the full path the
        // picker had inserted.
        QCOMPARE(js(opened, QStringLiteral("document.images[0].getAttribute('src')")).toString(),
                 QStringLiteral("template.files\\") + QFileInfo(emoticon).fileName());
        // The expression gives the width once loading is complete and false, read as 0, before
        // that. A picture that cannot be found also has width 0, so this proves that the short
        // path leads to a real file.
        QTRY_VERIFY(js(opened, QStringLiteral("document.images[0].complete&&document.images[0].naturalWidth")).toInt() > 0);
        QCOMPARE(opened->labelsBox->currentText(), QStringLiteral("旅行 "));
        search->close();
    }

    // An open documents view follows what the editor's label picker does
    // while the picker is still open: a rename, a merge into an existing
    // label and a delete, which stays after 取消.
    void openViewFollowsThePicker()
    {
        LabelStore store(Db(), LabelStore::Family::Documents);
        QVERIFY(store.add(QStringLiteral("家"), 2));
        QVERIFY(store.add(QStringLiteral("工作"), 1));
        QVERIFY(DocViewRows::put({.id = 1, .title = QStringLiteral("文一")}));
        QVERIFY(DocViewRows::put({.id = 2, .title = QStringLiteral("文二")}));
        // Names are separated by blanks. With document 1 on both labels and document 2 on 工作, the
        // counts start at 2 and 1.
        QVERIFY(store.saveLinks(1, QStringLiteral("家 工作")));
        QVERIFY(store.saveLinks(2, QStringLiteral("工作")));

        QVERIFY(clickNavButton(QStringLiteral("toolbar07")));
        auto* view = qobject_cast<DocumentsPage*>(main_->view(ViewKind::Document));
        QVERIFY(view && view->isVisible());
        view->treeTabs->setCurrentIndex(2);
        QStandardItemModel* tab = view->labelModel();
        // Reads the tab afresh at each call, giving a line such as 家=1 per row, so it can be
        // called in the middle of the dialog.
        const auto rows = [tab] {
            QStringList out;
            for (int r = 0; r < tab->rowCount(); ++r) out << tab->item(r, 0)->text() + QLatin1Char('=') + tab->item(r, 1)->text();
            return out;
        };
        QCOMPARE(rows(), (QStringList{QStringLiteral("工作=2"), QStringLiteral("家=1")}));

        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        // Filled while the dialog is open and compared after it has closed. A failed check inside
        // the lambda would leave only the lambda, not the test.
        QStringList afterRename, afterMerge, afterDelete;
        {
            WhenShown<DocumentLabelDialog> answer([&](DocumentLabelDialog* d) {
                // Looked up by caption before each use, because a rename or merge can change the
                // rows. An unknown caption gives -1.
                const auto rowOf = [d](const QString& caption) {
                    for (int i = 0; i < d->itemCount(); ++i)
                        if (d->itemCaption(i) == caption) return i;
                    return -1;
                };
                const auto typeCaption = [d](const QString& caption) {
                    QLineEdit* editor = nullptr;
                    for (QLineEdit* l : d->labelList->viewport()->findChildren<QLineEdit*>())
                        if (l->isVisible()) editor = l;
                    QVERIFY(editor);
                    editor->selectAll();
                    editor->insert(caption);
                    QTest::keyClick(editor, Qt::Key_Return);
                    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                };
                d->setCurrentRow(rowOf(QStringLiteral("家")));
                QTest::mouseClick(d->renameButton, Qt::LeftButton);
                typeCaption(QStringLiteral("家庭"));
                afterRename = rows();
                d->setCurrentRow(rowOf(QStringLiteral("家庭")));
                QTest::mouseClick(d->renameButton, Qt::LeftButton);
                // Renaming to a caption that exists asks whether to merge, and the question comes
                // while the caption is being committed, so the Yes has to be queued first.
                boxes_->queue(QMessageBox::Yes);
                typeCaption(QStringLiteral("工作"));
                afterMerge = rows();
                // The label is checked before the delete, which asks for a confirmation of its
                // own.
                d->checkLabels(QStringLiteral("工作"));
                boxes_->queue(QMessageBox::Yes);
                QTest::mouseClick(d->deleteButton, Qt::LeftButton);
                afterDelete = rows();
                d->cancelButton->click();
            });
            QTest::mouseClick(e->labelButton, Qt::LeftButton);
            QVERIFY(answer.fired());
        }
        // The rename keeps the link of document 1, so the count stays at 1.
        QCOMPARE(afterRename, (QStringList{QStringLiteral("工作=2"), QStringLiteral("家庭=1")}));
        // Document 1 had both: linked to 工作 once.
        QCOMPARE(afterMerge, (QStringList{QStringLiteral("工作=2")}));
        QCOMPARE(afterDelete, QStringList());
        // Read again after the dialog was cancelled: the deleted label has not come back.
        QCOMPARE(rows(), QStringList());
        QVERIFY(store.labels().isEmpty());
        // The label was checked when it was deleted, yet nothing of it reaches the editor's label
        // box.
        QCOMPARE(e->labelsBox->currentText(), QString());
    }
};

QM_TEST_MAIN(TestEditorPickers)
#include "tst_editorpickers.moc"
