// A memo handed to the references: its editor's 参考资料 opens the article
// editor on the memo's text, and saving the reference removes the memo.
#include "records/MemoProgram.h"
#include "support/TestMain.h"

#include "core/LinkTextEdit.h"
#include "documents/HtmlEditControl.h"
#include "documents/ArticleEditor.h"
#include "platform/Gbk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace {
// The web views share the application's GL contexts: set before the
// application object is made.
const bool kMemoReferenceSharesGl = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

void typeMemo(MemoEditor* e, const QString& subject, const QString& text)
{
    e->subjectEdit->setFocus();
    e->subjectEdit->setText(subject);
    Q_EMIT e->subjectEdit->textEdited(subject);
    e->notetext->setPlainText(text);
}
} // namespace

class TestMemoReference : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestHome::reset(); }
    void cleanup()
    {
        for (ArticleEditor* e : ArticleEditor::openEditors()) {
            e->discardWork();
            delete e;
        }
    }

    // 参考资料: a new reference editor "新资料" with the memo's text as a
    // GB2312 page (a <br> per line break, mark-up kept as text); saving it
    // stores the reference and removes the memo and its window. Closed
    // unsaved, the memo stays.
    void referenceTakesTheMemoOver()
    {
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        QVERIFY(e);
        QVERIFY(e->actReference->isVisible());
        typeMemo(e, "摘录", "第一行\n<b>第二行</b>");
        e->actSave->trigger();
        const int key = p.number("select keyid from newnote");
        QVERIFY(key > 0);

        e->actReference->trigger();
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* doc = ArticleEditor::openEditors().first();
        QVERIFY(doc->htmlEdit->waitLoaded());
        QVERIFY2(doc->windowTitle().startsWith("新资料"), qPrintable(doc->windowTitle()));
        QVERIFY(doc->isModified());
        QTRY_VERIFY(doc->htmlEdit->evaluate("document.body.innerText").toString().contains("第一行"));
        const QString body = doc->htmlEdit->evaluate("document.body.innerHTML").toString();
        QVERIFY2(body.contains("第一行<br>&lt;b&gt;第二行&lt;/b&gt;"), qPrintable(body));
        QCOMPARE(p.number("select count(*) from newnote"), 1);  // until the reference is saved

        doc->dytitle->setText("摘录");
        QPointer<ArticleEditor> guard(doc);
        doc->saveAndCloseAction->trigger();
        QTRY_VERIFY(!guard);
        QCOMPARE(p.number("select count(*) from dydoc"), 1);
        const QString page = Gbk::decode(Db().scalar(QStringLiteral("select filemsg from dydoc")).toByteArray());
        QVERIFY2(page.contains("&lt;b&gt;第二行"), qPrintable(page));
        QCOMPARE(p.number("select count(*) from newnote where keyid=?", {key}), 0);
        QTRY_VERIFY(!MemoProgram::editors().contains(e));
    }
};

QM_TEST_MAIN(TestMemoReference)
#include "tst_memoreference.moc"
