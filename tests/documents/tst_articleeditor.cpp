// The article editor in the real program: new documents from 操作 ›
// 新建文章, writing, pictures, saving, reopening from links and the global
// search exactly as saved, the close question, failures, protection and
// deleting. One program, so one web engine.
#include "documents/BlankNewDocuments.h"
#include "gtd/GtdPageProgram.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "core/Bundle.h"
#include "core/DocPassword.h"
#include "core/PasswordDigest.h"
#include "core/GlobalSearch.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "core/PasswordPromptDialog.h"
#include "documents/DocumentStore.h"
#include "gtd/Gtd.h"
#include "documents/Documents.h"
#include "documents/EditCommandSender.h"
#include "documents/HtmlEditControl.h"
#include "documents/ArticleEditor.h"
#include "documents/DocumentGroupDialog.h"
#include "DocViewRows.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/SqlCursor.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// The web views share the application's GL contexts: set before the
// application object is made.
const bool kShareGlContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

int rows(const char* sql, const QVariantList& params = {})
{
    return Db().scalar(QString::fromLatin1(sql), params).toInt();
}

QByteArray column(const char* name, qint64 id)
{
    return Db().scalar(QStringLiteral("select %1 from dydoc where id=?").arg(QLatin1String(name)), {id}).toByteArray();
}

// Text as an input method commits it (Chinese is typed that way).
void typeText(QWidget* w, const QString& text)
{
    // The commit event goes straight to the widget, so no keyboard layout has to produce the
    // characters.
    w->setFocus();
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// The width is how a test recognises a picture: one made 30 wide here is reported as 30 by
// pictureWidths(). The bytes are JPEG whatever the name says.
QString picture(const QString& folder, const QString& name, const QColor& colour, int width)
{
    QDir().mkpath(folder);
    QImage img(width, 10, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = folder + QLatin1Char('/') + name;
    img.save(path, "JPG");
    return path;
}

// The pictures of a bundle: name -> bytes.
QMap<QString, QByteArray> unpack(const QByteArray& bundle)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/b.img");
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(bundle);
    // Closed before unpacking: bytes still in the file's buffer would be missing from what
    // ExtractBundle() reads by path.
    f.close();
    ExtractBundle(file, dir.path() + QStringLiteral("/out/"));
    QMap<QString, QByteArray> out;
    for (const QString& n : QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files)) {
        QFile p(dir.path() + QStringLiteral("/out/") + n);
        p.open(QIODevice::ReadOnly);
        out.insert(n, p.readAll());
    }
    return out;
}

} // namespace

// The tests work through the menu, the editor and its question boxes, then look at the dydoc row
// with SQL. QObject has to stay the first base, as moc requires.
class TestArticleEditor : public QObject, public GtdPageProgram {
    Q_OBJECT

    QTemporaryDir outside_;

    // Gives null when the menu command is missing or hidden, when the number of open editors did
    // not grow by exactly one, or when the page does not load. Waiting for the page matters
    // because the callers go on to run commands and scripts in it.
    ArticleEditor* newFromMenu()
    {
        const int before = ArticleEditor::openEditors().size();
        QAction* a = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        if (!a || !a->isVisible()) return nullptr;
        a->trigger();
        const QList<ArticleEditor*> open = ArticleEditor::openEditors();
        if (open.size() != before + 1) return nullptr;
        ArticleEditor* e = open.last();
        return e->htmlEdit->waitLoaded() ? e : nullptr;
    }
    // Inserts at the page's caret with the formatting in force there, so a bold() before it
    // decides how the text is stored.
    static void write(ArticleEditor* e, const QString& text)
    {
        e->htmlEdit->commander->execCommand(QStringLiteral("insertText"), text);
    }
    static QString bodyHtml(ArticleEditor* e)
    {
        return e->htmlEdit->evaluate(QStringLiteral("document.body.innerHTML")).toString();
    }
    // Widths of the page's pictures once they are loaded (0: not shown).
    static QList<int> pictureWidths(ArticleEditor* e)
    {
        QList<int> widths;
        // Waits up to about 5 seconds (100 tries of 50 ms). A picture still loading counts as -1
        // and keeps the loop going; one that failed is complete with a natural width of 0 and ends
        // the wait. If time runs out the -1 stays in the list, so a comparison with real widths
        // fails.
        for (int tries = 0; tries < 100; ++tries) {
            widths.clear();
            const QVariantList v = e->htmlEdit
                                       ->evaluate(QStringLiteral("Array.prototype.map.call(document.images,"
                                                                 "function(i){return i.complete?i.naturalWidth:-1;})"))
                                       .toList();
            bool pending = false;
            for (const QVariant& w : v) {
                widths << w.toInt();
                pending = pending || w.toInt() < 0;
            }
            if (!pending) break;
            QTest::qWait(50);
        }
        return widths;
    }
    // The highest id, taken as the document just saved, also where a test put rows in beforehand.
    // On an empty table max() is null, which reads as 0.
    static qint64 onlyId() { return Db().scalar(QStringLiteral("select max(id) from dydoc")).toLongLong(); }

private Q_SLOTS:
    void init()
    {
        // The clock is fixed because window titles carry the date: 5 March 2026 gives 新资料260305
        // for a new document and the 05 of 05-ab for a diary entry.
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("docs"), QSize(1000, 700),
                     [] { InstallModules(); });
        // Without this 新建文章 would bring up the template wizard, and newFromMenu() counts on an
        // editor opening directly.
        newDocumentsStartBlank();
        IniFile ini(ConfigIniPath());
        ini.writeBool(QStringLiteral("DForm"), QStringLiteral("ShowHintDlg"), true);
        main_->show();
    }
    void cleanup()
    {
        // A check that fails returns from its test at once and leaves its editors open, so they
        // are cleared away here before the program stops.
        for (ArticleEditor* e : ArticleEditor::openEditors()) {
            e->discardWork();
            delete e;
        }
        stopProgram();
    }

    void endToEndFromMenuToSearch()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QStringLiteral("新资料260305"));
        typeText(e->dytitle, QStringLiteral("海边"));
        write(e, QStringLiteral("今天去了海边"));
        // The blank in the file name is deliberate: the checks below expect it unescaped both in
        // the page's src and as the name in the bundle.
        e->insertPicture(picture(outside_.path() + QStringLiteral("/pics"), QStringLiteral("a b.jpg"), Qt::red, 30));
        // The editor is deleted some time after the save command returns. The QPointer turns null
        // at that moment, so the test can wait for it without touching a dead window.
        QPointer<ArticleEditor> guard(e);
        e->saveAndCloseAction->trigger(); // 保存并关闭
        QTRY_VERIFY(!guard);
        QCOMPARE(rows("select count(*) from dydoc"), 1);
        const qint64 id = onlyId();
        // Titles are stored encrypted, as hex digits, so the expected title is encrypted too
        // before comparing.
        QCOMPARE(QString::fromLatin1(column("title", id)), EncryptHex(QStringLiteral("海边")));
        // The page is stored as GBK bytes and has to be decoded before Chinese text can be looked
        // for in it.
        const QString page = Gbk::decode(column("filemsg", id));
        QVERIFY(page.contains(QStringLiteral("src=\"template.files\\a b.jpg\"")));
        QVERIFY(page.contains(QStringLiteral("今天去了海边")));
        QCOMPARE(unpack(column("imgfiles", id)).keys(), QStringList{QStringLiteral("a b.jpg")});

        // 综合搜索, 日记资料: found and opened with its picture.
        menuAction(main_->operationMenu(), QStringLiteral("综合搜索"))->trigger();
        GlobalSearchWindow* search = GlobalSearchWindow::shared();
        QVERIFY(search);
        QCheckBox* kind = search->kindBox(SearchKind::Document);
        QVERIFY(kind && !kind->isHidden());
        kind->setChecked(true);
        search->searchEdit->setText(QStringLiteral("海边"));
        search->searchButton->click();
        // Waited for, so the test does not depend on the hits being there when click() returns.
        QTRY_VERIFY(search->results()->rowCount() >= 1);
        search->hitList->selectRow(0);
        search->openCurrentHit();
        ArticleEditor* opened = ArticleEditor::findEditor(id);
        QVERIFY(opened);
        QVERIFY(opened->htmlEdit->waitLoaded());
        QCOMPARE(opened->dytitle->text(), QStringLiteral("海边"));
        QCOMPARE(opened->objectName(), QStringLiteral("htmledit%1").arg(id));
        // A width of 30 shows that the picture came out of the stored bundle and that the page
        // found it; a broken link would give 0.
        QCOMPARE(pictureWidths(opened), QList<int>{30});
        search->close();
    }

    void saveToFilesTheArticleInTheChosenGroup()
    {
        // The picker offers the groups of the references tree only, nested as
        // there; documents and diary entries are not offered.
        using DocViewRows::put;
        // The tree: 资料组 (1) holds the document 一篇 (2) and the group 子组 (3); 外组 (4) is a second top
        // group and 日记 (5) a diary entry. Of these the picker should offer 1, 3 and 4.
        QVERIFY(put({.id = 1, .title = QStringLiteral("资料组"), .group = true, .index = 0}));
        QVERIFY(put({.id = 2, .title = QStringLiteral("一篇"), .parent = 1, .level = 2, .index = 0}));
        QVERIFY(put({.id = 3, .title = QStringLiteral("子组"), .parent = 1, .level = 2, .group = true, .index = 1}));
        QVERIFY(put({.id = 4, .title = QStringLiteral("外组"), .group = true, .index = 1}));
        QVERIFY(put({.id = 5, .title = QStringLiteral("日记"), .mode = 1}));
        // A node type stored with blanks around it still marks a group.
        QVERIFY(Db().exec(QStringLiteral("update dydoc set nodetype=' 1 ' where id=4")));
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        typeText(e->dytitle, QStringLiteral("归档"));
        write(e, QStringLiteral("正文"));
        QStringList offered;
        // Set up before the command is triggered, because the picker has to be answered while
        // trigger() is still running. The walk notes what is offered, one blank for each level of
        // depth, and remembers 子组 so that it can be chosen.
        WhenShown<DocumentGroupDialog> answer([&](DocumentGroupDialog* d) {
            QTreeWidgetItem* chosen = nullptr;
            std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
                offered << QString(depth, QLatin1Char(' ')) + item->text(0);
                if (item->text(0) == QStringLiteral("子组")) chosen = item;
                for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
            };
            for (int i = 0; i < d->groupTree->topLevelItemCount(); ++i) walk(d->groupTree->topLevelItem(i), 0);
            if (chosen) d->groupTree->setCurrentItem(chosen);
            d->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        e->saveToAction->trigger(); // 保存到...
        QVERIFY(answer.fired());
        // In tree order: the stored node type orders first, so the padded one leads.
        QCOMPARE(offered, (QStringList{QStringLiteral("参考资料"), QStringLiteral(" 外组"), QStringLiteral(" 资料组"),
                                       QStringLiteral("  子组")}));
        const qint64 id = onlyId();
        QCOMPARE(QString::fromLatin1(column("title", id)), EncryptHex(QStringLiteral("归档")));
        QCOMPARE(DocViewRows::field("parentid", id).toLongLong(), 3);
        // One below the chosen group: 子组 was put in at level 2, so the article lands at level 3.
        QCOMPARE(DocViewRows::field("nodelevel", id).toInt(), 3);
        QCOMPARE(DocViewRows::field("docmode", id).toInt(), 0);
    }

    void roundTripIsExact()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        write(e, QStringLiteral("中文😀"));
        // bold() is a switch: this call turns it on for 粗, the one after that text turns it off
        // again, so the table is not inserted in bold.
        e->htmlEdit->commander->bold();
        write(e, QStringLiteral("粗"));
        e->htmlEdit->commander->bold();
        e->htmlEdit->commander->insertHtml(QStringLiteral("<table border=\"1\"><tbody><tr><td>格</td></tr></tbody></table>"));
        e->insertPicture(picture(outside_.path() + QStringLiteral("/one"), QStringLiteral("p1.jpg"), Qt::green, 21));
        e->insertPicture(picture(outside_.path() + QStringLiteral("/two"), QStringLiteral("p2.jpg"), Qt::blue, 22));
        e->dytitle->setText(QStringLiteral("往返"));
        QVERIFY(e->saveDocument(0));
        const qint64 id = e->docId;
        const QByteArray page = column("filemsg", id), pictures = column("imgfiles", id);
        // GBK has no code for the emoji, so it is stored as a numeric reference: 😀 is U+1F600,
        // which is 128512 in decimal.
        QVERIFY(page.contains("&#128512;"));
        QCOMPARE(unpack(pictures).size(), 2);
        QCOMPARE(e->objectName(), QStringLiteral("htmledit%1").arg(id));
        QPointer<ArticleEditor> guard(e);
        // Emptied so that the count after close() covers the closing alone.
        boxes_->clear();
        e->close(); // saved: no question
        QTRY_VERIFY(!guard);
        QCOMPARE(boxes_->count(), 0);

        // A fresh editor shows the same.
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        ArticleEditor* again = ArticleEditor::findEditor(id);
        QVERIFY(again);
        QVERIFY(again->htmlEdit->waitLoaded());
        const QString body = bodyHtml(again);
        QVERIFY2(body.contains(QStringLiteral("中文😀")), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("<b>粗</b>")));
        QVERIFY2(body.contains(QStringLiteral("<table border=\"1\"><tbody><tr><td>格")), qPrintable(body));
        QCOMPARE(pictureWidths(again), (QList<int>{21, 22}));
        // Loading must not count as a change, or closing a document that was merely read would ask
        // whether to save it.
        QVERIFY(again->htmlEdit->isUnchanged());
        // Saved again unchanged: the same bytes.
        QVERIFY(again->saveDocument(0));
        // Compared byte for byte, so that a load and save cannot slowly alter a document, for
        // instance by rewriting its picture paths or character references.
        QCOMPARE(column("filemsg", id), page);
        QCOMPARE(column("imgfiles", id), pictures);
        QCOMPARE(rows("select count(*) from dydoc"), 1);
    }

    void closeQuestion()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        QPointer<ArticleEditor> guard(e);
        // Typed into the page: asked; 取消 keeps the window and its page.
        e->activateWindow();
        e->htmlEdit->setFocus();
        // A web view hands the focus to an inner widget, and the input has to be sent to that one
        // to reach the page.
        QWidget* keys = e->htmlEdit->focusProxy() ? e->htmlEdit->focusProxy() : e->htmlEdit;
        QTest::mouseClick(keys, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::keyClicks(keys, QStringLiteral("abc"));
        // Keys travel to the page through its renderer, so the change shows some time after
        // keyClicks() returns.
        QTRY_VERIFY(!e->htmlEdit->isUnchanged());
        boxes_->clear();
        // The answer is queued first, because close() puts the question before it returns.
        boxes_->queue(QMessageBox::Cancel);
        e->close();
        QCOMPARE(boxes_->last(), QStringLiteral("是否保存资料：") + e->windowTitle() + QStringLiteral("?"));
        QCOMPARE(boxes_->requests().last().buttons,
                 QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        QVERIFY(guard && e->isVisible());
        QVERIFY(QFileInfo::exists(e->workingFile()));
        // No: closed unsaved, its files gone.
        const QString folder = e->workingFolder();
        boxes_->queue(QMessageBox::No);
        e->close();
        QTRY_VERIFY(!guard);
        QCOMPARE(rows("select count(*) from dydoc"), 0);
        QVERIFY(!QFileInfo::exists(folder));

        // Unchanged: no question. Marked changed by an opener: asked.
        e = newFromMenu();
        guard = e;
        boxes_->clear();
        // The page itself is untouched here: the mark alone has to bring up the question.
        e->setModified(true);
        boxes_->queue(QMessageBox::No);
        e->close();
        QCOMPARE(boxes_->count(), 1);
        QTRY_VERIFY(!guard);
        e = newFromMenu();
        guard = e;
        boxes_->clear();
        e->close();
        QTRY_VERIFY(!guard);
        QCOMPARE(boxes_->count(), 0);
    }

    void blankAndFailingSaves()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        boxes_->clear();
        // Neither a title nor any text: the save is refused with a message before a row is
        // written.
        QVERIFY(!e->saveDocument(0));
        QCOMPARE(boxes_->last(), QStringLiteral("请输入标题，或内容！"));
        QCOMPARE(rows("select count(*) from dydoc"), 0);

        // A statement that fails: said, nothing written, the text kept, no hand-off.
        int handedOff = 0;
        e->gtdAfterSave = [&](qint64) { ++handedOff; };
        write(e, QStringLiteral("留着"));
        // Makes the insert itself fail, which stands in for a full disk or a file that cannot be
        // written.
        QVERIFY(Db().exec(QStringLiteral("create trigger nodoc before insert on dydoc begin select raise(fail,'no'); end")));
        boxes_->clear();
        QVERIFY(!e->saveDocument(1));
        QCOMPARE(boxes_->last(), QStringLiteral("保存失败！资料未能写入账户（磁盘已满或文件不可写），内容仍保留在窗口中。"));
        QCOMPARE(rows("select count(*) from dydoc"), 0);
        QCOMPARE(handedOff, 0);
        QVERIFY(e->isVisible());
        QVERIFY(bodyHtml(e).contains(QStringLiteral("留着")));
        // Once it can, it saves.
        QVERIFY(Db().exec(QStringLiteral("drop trigger nodoc")));
        QVERIFY(e->saveDocument(0));
        // The failed save did not use up the hand-off: it is still due, and runs with the first
        // save that gets through. The next save leaves the count at 1.
        QCOMPARE(handedOff, 1);
        QCOMPARE(rows("select count(*) from dydoc"), 1);
        // A second save updates the row the first inserted.
        write(e, QStringLiteral("再"));
        QVERIFY(e->saveDocument(0));
        QCOMPARE(rows("select count(*) from dydoc"), 1);
        QCOMPARE(handedOff, 1);
        // A document without pictures still stores these ten bytes, not an empty column.
        QCOMPARE(column("imgfiles", e->docId), QByteArray::fromHex("46494C4532000000FFFF"));
        // The title came from the text of the first save and stays.
        QCOMPARE(DecryptHex(QString::fromLatin1(column("title", e->docId))), QStringLiteral("留着"));
        QCOMPARE(e->dytitle->text(), QStringLiteral("留着"));
    }

    void twoEditorsKeepTheirOwnPictures()
    {
        ArticleEditor* one = newFromMenu();
        ArticleEditor* two = newFromMenu();
        QVERIFY(one && two);
        QVERIFY(one->workingFolder() != two->workingFolder());
        // Both pictures are called a.jpg on purpose. If the editors shared a folder, the second
        // would overwrite the first; the widths 31 and 32 and the bytes tell them apart.
        one->insertPicture(picture(outside_.path() + QStringLiteral("/x"), QStringLiteral("a.jpg"), Qt::red, 31));
        two->insertPicture(picture(outside_.path() + QStringLiteral("/y"), QStringLiteral("a.jpg"), Qt::blue, 32));
        one->dytitle->setText(QStringLiteral("一"));
        two->dytitle->setText(QStringLiteral("二"));
        QVERIFY(one->saveDocument(0));
        QVERIFY(two->saveDocument(0));
        QFile x(outside_.path() + QStringLiteral("/x/a.jpg")), y(outside_.path() + QStringLiteral("/y/a.jpg"));
        QVERIFY(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
        // The bundle must hold the source file's exact bytes: a picture is not encoded anew on its
        // way in.
        QCOMPARE(unpack(column("imgfiles", one->docId)).value(QStringLiteral("a.jpg")), x.readAll());
        QCOMPARE(unpack(column("imgfiles", two->docId)).value(QStringLiteral("a.jpg")), y.readAll());
        QCOMPARE(pictureWidths(one), QList<int>{31});
        QCOMPARE(pictureWidths(two), QList<int>{32});
    }

    void diaryEntryAndDelete()
    {
        QWidget* w = Documents::NewDiaryEntry();
        auto* e = qobject_cast<ArticleEditor*>(w);
        QVERIFY(e && e->htmlEdit->waitLoaded());
        QCOMPARE(e->windowTitle(), QStringLiteral("新日记260305"));
        QVERIFY(!e->saveToAction->isVisible());
        QVERIFY(!e->saveAndNewAction->isVisible());
        e->dytitle->setText(QStringLiteral("ab"));
        // Blanks and commas separate labels, while quotes keep a blank inside one: this text gives
        // a, b and c d, hence the three doclinkplace rows below.
        e->labelsBox->setEditText(QStringLiteral("a b,\"c d\""));
        QVERIFY(e->saveDocument(0));
        const qint64 id = e->docId;
        // The saved entry's title is the day of the month and the document's title: 05 and ab.
        QCOMPARE(e->windowTitle(), QStringLiteral("05-ab"));
        QCOMPARE(rows("select docmode from dydoc where id=?", {id}), 1);
        QCOMPARE(rows("select count(*) from doclinkplace where docid=?", {id}), 3);
        QPointer<ArticleEditor> guard(e);
        boxes_->clear();
        boxes_->queue(QMessageBox::Yes);
        e->deleteAction->trigger(); // 删除
        QCOMPARE(boxes_->texts().first(), QStringLiteral("是否删除资料：05-ab?"));
        QTRY_VERIFY(!guard);
        QCOMPARE(rows("select count(*) from dydoc"), 0);
        // Deleting the entry has to take its label rows along, or they would point at a document
        // that no longer exists.
        QCOMPARE(rows("select count(*) from doclinkplace"), 0);
    }

    // An in-basket item handed to 参考资料: the editor starts from its page;
    // after the first save the item is gone and the sender's duty ran once.
    void handOffFromTheInBasket()
    {
        // A real row for the item, so that its removal by the first save can be checked.
        QVERIFY(Db().exec(QStringLiteral("insert into usernote (keyid,nodetitle) values (41,'x')")));
        QVERIFY(Gtd::CanHandOff(Gtd::Outcome::Reference));
        int duty = 0;
        Gtd::HandOffItem item;
        item.inBasketItemKey = 41;
        item.text = QStringLiteral("收集的文字");
        item.labels = QStringLiteral("工作");
        item.afterSave = [&](qint64) { ++duty; };
        QVERIFY(Gtd::HandOff(Gtd::Outcome::Reference, item));
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        QVERIFY(e->htmlEdit->waitLoaded());
        QVERIFY(bodyHtml(e).contains(QStringLiteral("收集的文字")));
        QCOMPARE(e->labelsBox->currentText(), QStringLiteral("工作"));
        // Handed-over text counts as unsaved work from the start, though nobody typed in this
        // window.
        QVERIFY(e->isModified());
        QVERIFY(e->saveDocument(0));
        QCOMPARE(rows("select count(*) from usernote where keyid=41"), 0);
        QCOMPARE(duty, 1);
        // The second save must not repeat the duty. The label count below covers the same case:
        // two saves leave one row for 工作, not two.
        QVERIFY(e->saveDocument(0));
        QCOMPARE(duty, 1);
        QCOMPARE(rows("select count(*) from doclinkplace where placename=?", {QStringLiteral("工作")}), 1);
    }

    void protectionAtOnceAndTheRightPassword()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        e->dytitle->setText(QStringLiteral("秘密"));
        QVERIFY(e->saveDocument(0));
        const qint64 id = e->docId;
        e->encryptAction->trigger(); // 加密
        QVERIFY(e->encryptAction->isChecked());
        // No saveDocument() comes between the command and this check: protection is written to the
        // stored row at once, and as a digest.
        QVERIFY(IsPasswordDigest(QString::fromUtf8(column("bhpsd", id))));
        QPointer<ArticleEditor> guard(e);
        e->close();
        QTRY_VERIFY(!guard);
        int prompts = 0;
        // In place before the link is opened, because the prompt has to be answered before the
        // document opens. The count shows that it was asked for once.
        WhenShown<PasswordPromptDialog> answer([&](PasswordPromptDialog* d) {
            ++prompts;
            d->passwordEdit->setText(QStringLiteral("507938"));
            d->accept();
        });
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        QCOMPARE(prompts, 1);
        ArticleEditor* opened = ArticleEditor::findEditor(id);
        QVERIFY(opened);
        QVERIFY(opened->encryptAction->isChecked());
        QCOMPARE(opened->dytitle->text(), QStringLiteral("秘密"));
    }
};

QM_TEST_MAIN(TestArticleEditor)
#include "tst_articleeditor.moc"
