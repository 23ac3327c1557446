// What the article editor keeps, in the real program (操作 › 新建文章, the
// editor's own buttons, a document reopened through its link): characters
// typed through the input method come back as typed and the stored page is
// code page 936 throughout; labels come back in the form the label picker
// writes, so an unchanged save keeps the same links; 加密 writes both of
// its columns at once; Tab moves between table cells; 图片 starts in the
// user's pictures; the window lies whole on the screen.
#include "documents/EditorProgram.h"
#include "support/TestMain.h"

#include "core/PasswordDigest.h"
#include "core/TextCipher.h"
#include "documents/DocumentPageFormat.h"
#include "documents/TemplateManagerWindow.h"
#include "platform/SqlCursor.h"
#include "platform/WindowPlacement.h"

#include <QInputMethodEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace {

QByteArray storedPage(qint64 id)
{
    return Db().scalar(QStringLiteral("select filemsg from dydoc where id=?"), {id}).toByteArray();
}

// Python's code page 936 codec, strict: the error it reports, empty when
// the bytes decode.
QString strictCp936Error(const QByteArray& bytes)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import sys; sys.stdin.buffer.read().decode('cp936')")});
    if (!p.waitForStarted(10000)) return QStringLiteral("python3 did not start");
    p.write(bytes);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return QStringLiteral("python3 did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError()).trimmed();
}

} // namespace

class TestEditorFidelity : public QObject, public EditorProgram {
    Q_OBJECT

    // The page's own widget, which takes keys and input method text.
    static QWidget* keys(ArticleEditor* e)
    {
        return e->htmlEdit->focusProxy() ? e->htmlEdit->focusProxy() : e->htmlEdit;
    }
    static void commit(ArticleEditor* e, const QString& text)
    {
        QInputMethodEvent ev;
        ev.setCommitString(text);
        QApplication::sendEvent(keys(e), &ev);
    }
    ArticleEditor* reopen(qint64 id)
    {
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        ArticleEditor* e = ArticleEditor::findEditor(id);
        return e && e->htmlEdit->waitLoaded() ? e : nullptr;
    }
    static void closeEditor(ArticleEditor* e)
    {
        QPointer<ArticleEditor> guard(e);
        e->close();
        QTRY_VERIFY(!guard);
    }

private Q_SLOTS:
    void init() { startEditorProgram(); }
    void cleanup() { stopEditorProgram(); }

    // Typed, saved, reopened and saved again unchanged: the same bytes,
    // every text as typed, a page a strict decoder of code page 936 reads.
    void typedTextComesBackAsTyped()
    {
        const QStringList typed{
            QStringLiteral("刘䶮"),          QStringLiteral("㑇"),  QStringLiteral("ǹ"),
            QStringLiteral("⺁⺄⻳"),          QStringLiteral("⿰⿻"), QStringLiteral("👨‍👩‍👧‍👦🇨🇳👍🏽"),
            QStringLiteral("𠮷野家"),        QStringLiteral("한국어"), QStringLiteral("€100"),
            QStringLiteral("镕堃喆犇"),      QStringLiteral("中文，标点。"), QStringLiteral("a&b<c>\"d\"")};
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        e->activateWindow();
        QTest::mouseClick(keys(e), Qt::LeftButton, {}, QPoint(20, 20));
        for (const QString& t : typed) {
            commit(e, t);
            // Saved only once the page has all of it.
            QVERIFY(sendToPage(e->htmlEdit, QStringLiteral("keyup"), [e] { QTest::keyClick(keys(e), Qt::Key_Return); }));
        }
        QTRY_VERIFY(!e->htmlEdit->isUnchanged());
        e->dytitle->setFocus();
        QTest::keyClicks(e->dytitle, QStringLiteral("chars"));
        click(e->documentBar, e->saveAction); // 保存
        const qint64 id = e->docId;
        QVERIFY(id > 0);
        const QByteArray first = storedPage(id);
        QCOMPARE(strictCp936Error(first), QString());
        closeEditor(e);

        ArticleEditor* again = reopen(id);
        QVERIFY(again);
        const QString text = js(again, QStringLiteral("document.body.innerText")).toString();
        for (const QString& t : typed) QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" in ") + text));
        QVERIFY(again->htmlEdit->isUnchanged());
        click(again->documentBar, again->saveAction);
        QCOMPARE(storedPage(id), first);
    }

    // Every character of the BMP a user can type: those code page 936 holds
    // are stored as themselves, the rest as numeric references, and the
    // editor reads each back as itself.
    void everyBmpCharacter()
    {
        QString all;
        for (char32_t c = 0x20; c <= 0xFFFD; ++c) {
            if (c == 0x7F || (c >= 0x80 && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) ||
                c == 0xFEFF || c == '&' || c == '<' || c == '>')
                continue;
            all += QChar(char16_t(c));
        }
        const QByteArray bytes =
            DocumentPage::EncodePage(QStringLiteral("<html><head></head><body><pre id=\"all\">") + all + QStringLiteral("</pre></body></html>"));
        QCOMPARE(strictCp936Error(bytes), QString());
        // Python's codec says which characters code page 936 has; each is
        // there as itself, every other one as its reference. (The expected
        // text is joined once: adding to a string at a script's top level
        // copies it each time, which took over a minute on a busy machine.)
        QProcess p;
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,re\n"
                                "page=sys.stdin.buffer.read().decode('cp936')\n"
                                "text=re.search(r'<pre id=\"all\">(.*)</pre>',page,re.S).group(1)\n"
                                "parts=[]\n"
                                "for c in range(0x20,0xFFFE):\n"
                                "  if c==0x7F or 0x80<=c<=0x9F or 0xD800<=c<=0xDFFF or 0xFDD0<=c<=0xFDEF or c==0xFEFF or chr(c) in '&<>': continue\n"
                                "  try: chr(c).encode('cp936'); parts.append(chr(c))\n"
                                "  except UnicodeEncodeError: parts.append('&#%d;'%c)\n"
                                "want=''.join(parts)\n"
                                "if text!=want:\n"
                                "  i=next(k for k in range(min(len(text),len(want))) if text[k]!=want[k])\n"
                                "  print(repr(text[i:i+20]),repr(want[i:i+20])); sys.exit(1)\n")});
        QVERIFY(p.waitForStarted(10000));
        p.write(bytes);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());

        // Read back by the editor.
        QVERIFY(Db().exec(QStringLiteral("insert into dydoc (id,title,createdate,updatedate,filemsg,nodelevel,parentid,"
                                         "indexnum,nodetype,bhdoc,bhpsd,docmode,tagid,tagpath) values "
                                         "(7,?,'2026-03-01 09:00:00','2026-03-01 09:00:00',?,1,0,1,'2',0,'',0,0,'')"),
                          {EncryptHex(QStringLiteral("全部字符")), bytes}));
        ArticleEditor* e = reopen(7);
        QVERIFY(e);
        const QString back = js(e, QStringLiteral("document.getElementById('all').textContent")).toString();
        QCOMPARE(back.size(), all.size());
        for (int i = 0; i < all.size(); ++i)
            if (back.at(i) != all.at(i))
                QFAIL(qPrintable(QStringLiteral("U+%1 came back as U+%2")
                                     .arg(all.at(i).unicode(), 4, 16, QLatin1Char('0'))
                                     .arg(back.at(i).unicode(), 4, 16, QLatin1Char('0'))));
    }

    // Labels as the links hold them; reopened and saved unchanged, exactly
    // the same links, and no label made.
    void labelsKeptAsTyped_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::newRow("blank") << QStringList{QStringLiteral("a b"), QStringLiteral("c d"), QStringLiteral("旅行")};
        QTest::newRow("quotes") << QStringList{QStringLiteral("a b"), QStringLiteral("\"c d\""), QStringLiteral("旅行")};
        QTest::newRow("comma") << QStringList{QStringLiteral("x,y"), QStringLiteral("旅行")};
    }
    void labelsKeptAsTyped()
    {
        QFETCH(QStringList, links);
        QVERIFY(Db().exec(QStringLiteral("insert into dydoc (id,title,createdate,updatedate,filemsg,nodelevel,parentid,"
                                         "indexnum,nodetype,bhdoc,bhpsd,docmode,tagid,tagpath) values "
                                         "(3,?,'2026-03-01 09:00:00','2026-03-01 09:00:00',?,1,0,1,'2',0,'',0,0,'')"),
                          {EncryptHex(QStringLiteral("标签")), QByteArray("<html><body>x</body></html>")}));
        for (const QString& l : links) {
            QVERIFY(Db().exec(QStringLiteral("insert into docplaces (placesname,subplaces,indexnum) values (?,'',0)"), {l}));
            QVERIFY(Db().exec(QStringLiteral("insert into doclinkplace (docid,placename) values (3,?)"), {l}));
        }
        ArticleEditor* e = reopen(3);
        QVERIFY(e);
        QCOMPARE(e->labelsBox->currentText(), LabelStore::joinLabels(links));
        // The label box's list offers each label as one.
        QCOMPARE(LabelStore::splitLabels(e->labelsBox->itemText(e->labelsBox->findText(LabelStore::quoteName(links.first())))),
                 QStringList{links.first()});
        e->setModified(true);
        click(e->documentBar, e->saveAction);
        QStringList stored;
        SqlCursor c(Db(), QStringLiteral("select placename from doclinkplace where docid=3 order by rowid"));
        while (c.next()) stored << c.text(0);
        QCOMPARE(stored, links);
        QCOMPARE(Db().scalar(QStringLiteral("select count(*) from docplaces")).toInt(), links.size());
    }

    // Typed into the label box of a new document, saved, reopened and saved
    // again: the same links, and no label made from part of a quoted name.
    void labelsTypedInTheBoxKeepTheirLinks()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        QTest::keyClicks(e->dytitle, QStringLiteral("trip"));
        e->labelsBox->lineEdit()->clear();
        QTest::keyClicks(e->labelsBox->lineEdit(), QStringLiteral("a b,\"c d\" "));
        QInputMethodEvent chinese; // typed through the input method
        chinese.setCommitString(QStringLiteral("旅行"));
        QApplication::sendEvent(e->labelsBox->lineEdit(), &chinese);
        QCOMPARE(e->labelsBox->currentText(), QStringLiteral("a b,\"c d\" 旅行"));
        click(e->documentBar, e->saveAction);
        const qint64 id = e->docId;
        QVERIFY(id > 0);
        const auto links = [id] {
            QStringList l;
            SqlCursor c(Db(), QStringLiteral("select placename from doclinkplace where docid=? order by rowid"), {id});
            while (c.next()) l << c.text(0);
            return l;
        };
        const QStringList typed{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c d"), QStringLiteral("旅行")};
        QCOMPARE(links(), typed);
        closeEditor(e);

        ArticleEditor* again = reopen(id);
        QVERIFY(again);
        QCOMPARE(again->labelsBox->currentText(), QStringLiteral("a b \"c d\" 旅行 "));
        again->setModified(true);
        click(again->documentBar, again->saveAction);
        QCOMPARE(links(), typed);
        QCOMPARE(Db().scalar(QStringLiteral("select count(*) from docplaces where placesname in ('c','d')")).toInt(), 0);
    }

    // 加密 on a stored document writes bhdoc and bhpsd together, both ways.
    void protectionWritesBothColumns()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        e->dytitle->setText(QStringLiteral("密"));
        click(e->documentBar, e->saveAction);
        const qint64 id = e->docId;
        QVERIFY(id > 0);
        const auto columns = [id] {
            SqlCursor c(Db(), QStringLiteral("select bhdoc,bhpsd from dydoc where id=?"), {id});
            return c.next() ? std::make_pair(c.integer(0), c.text(1)) : std::make_pair(qint64(-1), QString());
        };
        click(e->documentBar, e->encryptAction);
        QVERIFY(e->encryptAction->isChecked());
        QCOMPARE(columns().first, 1);
        QVERIFY(IsPasswordDigest(columns().second));
        click(e->documentBar, e->encryptAction);
        QCOMPARE(columns(), std::make_pair(qint64(0), QString()));
    }

    // Tab goes to the next cell with its content selected, Shift+Tab to the
    // one before; Tab in the last cell adds a row.
    void tabMovesBetweenCells()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        e->activateWindow();
        e->htmlEdit->commander->insertHtml(QStringLiteral("<table border=\"1\"><tbody><tr><td>a</td><td>b</td></tr>"
                                                           "<tr><td>c</td><td>d</td></tr></tbody></table>"));
        // The page has the keys once the click has reached it; the caret is
        // then put into the first cell (again, until it is there).
        QVERIFY(sendToPage(e->htmlEdit, QStringLiteral("mouseup"),
                           [e] { QTest::mouseClick(keys(e), Qt::LeftButton, {}, QPoint(1, 1)); }));
        const QString first = QStringLiteral("document.querySelector('td')");
        QTRY_VERIFY((caretIn(e, first), caretInside(e, first)));
        const auto cells = [e] {
            return js(e, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('td'),function(c){return c.textContent;})"))
                .toStringList();
        };
        QTest::keyClick(keys(e), Qt::Key_Tab);
        commit(e, QStringLiteral("二"));
        QTRY_COMPARE(cells(), (QStringList{QStringLiteral("a"), QStringLiteral("二"), QStringLiteral("c"), QStringLiteral("d")}));
        QTest::keyClick(keys(e), Qt::Key_Tab);
        QTest::keyClick(keys(e), Qt::Key_Tab);
        QTest::keyClick(keys(e), Qt::Key_Tab); // from the last cell: a new row
        commit(e, QStringLiteral("五"));
        QTRY_COMPARE(js(e, QStringLiteral("document.querySelectorAll('tr').length")).toInt(), 3);
        QTRY_COMPARE(cells().value(4), QStringLiteral("五"));
        QTest::keyClick(keys(e), Qt::Key_Backtab, Qt::ShiftModifier);
        commit(e, QStringLiteral("四"));
        QTRY_COMPARE(cells(), (QStringList{QStringLiteral("a"), QStringLiteral("二"), QStringLiteral("c"), QStringLiteral("四"),
                                          QStringLiteral("五"), QString(QChar(0xA0))}));
        QVERIFY(!e->htmlEdit->isUnchanged());
    }

    // 图片 starts in the user's pictures folder, then where a picture was
    // last chosen.
    void pictureStartsInThePictures()
    {
        const QString pictures = outside_.path() + QStringLiteral("/我的图片");
        QDir().mkpath(pictures);
        writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
                  "XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n");
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), pictures);
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->commands;
        QString opened;
        const QString chosen = picture(outside_.path() + QStringLiteral("/别处/p.png"), Qt::green, 9);
        {
            WhenShown<QFileDialog> answer([&](QFileDialog* d) {
                opened = d->directory().absolutePath();
                d->selectFile(chosen);
                if (d->selectedFiles() != QStringList{chosen})
                    if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(QFileInfo(chosen).fileName());
                static_cast<QDialog*>(d)->accept();
            });
            click(e->editBar, c->action(QStringLiteral("picture")));
            QVERIFY(answer.fired());
        }
        QCOMPARE(opened, pictures);
        QCOMPARE(js(e, QStringLiteral("document.querySelector('img').getAttribute('src')")).toString(), chosen);
        {
            WhenShown<QFileDialog> answer([&](QFileDialog* d) {
                opened = d->directory().absolutePath();
                static_cast<QDialog*>(d)->reject();
            });
            click(e->editBar, c->action(QStringLiteral("picture")));
            QVERIFY(answer.fired());
        }
        QCOMPARE(opened, QFileInfo(chosen).absolutePath());
    }

    // The editor and the template manager open whole on the screen, at
    // their own size where it fits, smaller where it does not.
    void windowsOpenWholeOnTheScreen()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        QVERIFY(QTest::qWaitForWindowExposed(e));
        const QRect screen = e->screen()->availableGeometry();
        QVERIFY2(screen.contains(e->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                                     .arg(e->frameGeometry().x())
                                                                     .arg(e->frameGeometry().y())
                                                                     .arg(e->frameGeometry().width())
                                                                     .arg(e->frameGeometry().height())
                                                                     .arg(screen.width())
                                                                     .arg(screen.height())));
        // Its own size where the screen has room for it with its frame.
        const QSize frame = e->frameGeometry().size() - e->size();
        QCOMPARE(e->size(), QSize(799, 600).boundedTo(screen.size() - frame));
        // A window wider and taller than the screen is made to fit it.
        QWidget big;
        big.setWindowFlag(Qt::Window);
        PlaceOnScreen(&big, screen.size() + QSize(300, 200));
        big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&big));
        QVERIFY(screen.contains(big.frameGeometry()));

        main_->showView(ViewKind::Document);
        auto* manager = DocumentsPage::instance()->findChild<QAction*>(QStringLiteral("templateManagerAction"));
        QVERIFY(manager);
        manager->trigger();
        QWidget* m = TemplateManagerWindow::existing();
        QVERIFY(m && m->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m));
        QVERIFY(screen.contains(m->frameGeometry()));
        delete m;
    }
};

QM_TEST_MAIN(TestEditorFidelity)
#include "tst_editorfidelity.moc"
