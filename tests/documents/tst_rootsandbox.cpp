// The web engine's sandbox as the program decides it, without the switches
// the other tests give the engine: run by root the sandbox goes off (the
// engine would end the whole program at the first page otherwise), so the
// documents view's 新资料 opens a working editor; run by anyone else the
// sandbox stays on.
#include "documents/BlankNewDocuments.h"
#include "gtd/GtdPageProgram.h"
#include "support/HangWatch.h"
#include "support/TestHome.h"

#include "documents/DocumentsPage.h"
#include "documents/HtmlEditControl.h"
#include "documents/ArticleEditor.h"
#include "platform/WebSandbox.h"

#include <QApplication>
#include <unistd.h>

namespace {
QString g_reason;
}

class TestRootSandbox : public QObject, public GtdPageProgram {
    Q_OBJECT
private Q_SLOTS:
    void newDocumentOpensItsEditor()
    {
        if (::geteuid() == 0) {
            QVERIFY(!g_reason.isEmpty());
            QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
        } else {
            QVERIFY(g_reason.isEmpty());
            QVERIFY(qgetenv("QTWEBENGINE_DISABLE_SANDBOX").isEmpty());
            return; // the sandbox is the engine's own to start
        }
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("root"), QSize(1000, 700));
        newDocumentsStartBlank();
        QVERIFY(clickNavButton(QStringLiteral("toolbar07")));
        auto* view = qobject_cast<DocumentsPage*>(main_->view(ViewKind::Document));
        QVERIFY(view && view->newDocAction);
        view->newDocAction->trigger();
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        QVERIFY(e->htmlEdit->waitLoaded());
        QCOMPARE(e->htmlEdit->evaluate(QStringLiteral("document.body ? 'body' : ''")).toString(), QStringLiteral("body"));
        e->discardWork();
        delete e;
        stopProgram();
    }
};

int main(int argc, char** argv)
{
    TestHome::prepareEnvironment();
    // As a user starts the program: no switch of the tests for the engine.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    g_reason = WebSandbox::apply();
    HangWatch::start();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TestRootSandbox tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_rootsandbox.moc"
