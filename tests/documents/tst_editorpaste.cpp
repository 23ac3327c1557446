// Large pastes into the article editor in the real program: text of a
// megabyte or more, pasted with the editor's 粘贴 or Ctrl+V, goes in under the
// shared progress (shown at once, with 取消) and appears whole, with its
// line breaks, blanks and tabs; the document saves under the progress and
// reopens whole. 取消 takes the paste back, the page as it was.
#include "documents/EditorProgram.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>

namespace {

// Lines of every kind a pasted text holds: Chinese, runs of blanks, tabs,
// mark-up characters, empty lines, a character outside code page 936.
QString pastedText(int chars)
{
    QString t;
    for (int i = 0; t.size() < chars; ++i) {
        switch (i % 5) {
        case 0: t += QStringLiteral("第%1行 会议纪要：联系客户，确认交付日期。\n").arg(i); break;
        case 1: t += QStringLiteral("  indented  by  two\tand a tab <b>&amp; not mark-up</b>\n"); break;
        case 2: t += QStringLiteral("\n"); break;
        case 3: t += QStringLiteral("刘䶮 𠮷 €\n"); break;
        default: t += QStringLiteral("trailing blank \n"); break;
        }
    }
    return t;
}

// The page's text as a reader sees it: no-break blanks read as blanks.
QString plain(QString s) { return s.replace(QChar(0xA0), QLatin1Char(' ')); }

} // namespace

class TestEditorPaste : public QObject, public EditorProgram {
    Q_OBJECT

    static QWidget* keys(ArticleEditor* e)
    {
        return e->htmlEdit->focusProxy() ? e->htmlEdit->focusProxy() : e->htmlEdit;
    }
    // The editor with one paragraph "前后", the caret between the two.
    ArticleEditor* editorWithCaret()
    {
        ArticleEditor* e = newFromMenu();
        if (!e) return nullptr;
        e->activateWindow();
        // The caret is placed once the click has reached the page.
        if (!sendToPage(e->htmlEdit, QStringLiteral("mouseup"),
                        [e] { QTest::mouseClick(keys(e), Qt::LeftButton, {}, QPoint(20, 20)); }))
            return nullptr;
        js(e, QStringLiteral("(function(){var p=document.querySelector('p');p.textContent='前后';var r=document.createRange();"
                             "r.setStart(p.firstChild,1);r.collapse(true);var s=getSelection();s.removeAllRanges();"
                             "s.addRange(r);return true;})()"));
        return e;
    }

private Q_SLOTS:
    void init() { startEditorProgram(); }
    void cleanup() { stopEditorProgram(); }

    void pasteAppearsSavesAndReopensWhole()
    {
        ArticleEditor* e = editorWithCaret();
        QVERIFY(e);
        const QString text = pastedText(1024 * 1024);
        QGuiApplication::clipboard()->setText(text);
        QSignalSpy done(e->htmlEdit, &HtmlEditControl::largePasteDone);
        ProgressWatch watch(60000); // only a dialog shown from the start counts
        click(e->editBar, e->commands->action(QStringLiteral("paste")));
        QVERIFY(done.count() == 1 || done.wait(120000));
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QVERIFY(!e->htmlEdit->isUnchanged());
        // Where the caret was: after 前, before 后.
        const QString page = plain(js(e, QStringLiteral("document.body.innerText")).toString());
        const qsizetype at = page.indexOf(text);
        QVERIFY2(at > 0, "the pasted text is not whole");
        QCOMPARE(page.left(at).trimmed(), QStringLiteral("前"));
        QCOMPARE(page.mid(at + text.size()).trimmed(), QStringLiteral("后"));

        // Saved under the progress; reopened whole.
        e->dytitle->setText(QStringLiteral("大段"));
        watch.restart(false);
        click(e->documentBar, e->saveAction);
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.labels.contains(QStringLiteral("正在保存……")));
        const qint64 id = e->docId;
        QVERIFY(id > 0);
        QPointer<ArticleEditor> guard(e);
        e->close();
        QTRY_VERIFY(!guard);
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        ArticleEditor* again = ArticleEditor::findEditor(id);
        // A page of megabytes takes the engine a while on a busy machine.
        QVERIFY(again && again->htmlEdit->waitLoaded(120000));
        bool ok = false;
        const QString back = plain(again->htmlEdit->evaluate(QStringLiteral("document.body.innerText"), &ok, 120000).toString());
        QVERIFY(ok);
        QCOMPARE(back, page);
    }

    // 取消 during the paste: nothing of it stays, the paragraph is whole
    // again; over a selection, the selected text comes back.
    void cancelTakesThePasteBack_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::newRow("caret") << false;
        QTest::newRow("selection") << true;
    }
    void cancelTakesThePasteBack()
    {
        QFETCH(bool, selection);
        ArticleEditor* e = editorWithCaret();
        QVERIFY(e);
        if (selection) select(e, QStringLiteral("document.querySelector('p')"));
        const QString before = body(e);
        QGuiApplication::clipboard()->setText(pastedText(3 * 1024 * 1024));
        QSignalSpy done(e->htmlEdit, &HtmlEditControl::largePasteDone);
        // 取消 once a few blocks are in.
        QTimer cancel;
        cancel.setInterval(5);
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible() && d->value() >= 3) {
                    cancel.stop();
                    QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);
                }
        });
        cancel.start();
        QTest::keyClick(keys(e), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(done.count() == 1 || done.wait(120000));
        QCOMPARE(done.first().first().toBool(), false);
        QVERIFY(!cancel.isActive());
        QCOMPARE(body(e), before);
    }
};

QM_TEST_MAIN(TestEditorPaste)
#include "tst_editorpaste.moc"
