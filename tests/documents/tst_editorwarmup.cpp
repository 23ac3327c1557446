// The editors' warm-up in the real program: it runs once the main window
// has painted and the user has left it alone, never before, and it starts
// no web engine (the engine starts with the first page that needs it); an
// article editor or the template manager shows at once, its page loading
// inside, while the program goes on taking input.
#include "documents/EditorProgram.h"
#include "support/TestMain.h"

#include "documents/TemplateManagerWindow.h"
#include "shell/Install.h"

#include <QWebEngineView>

namespace {

QList<QWebEngineView*> findWebViews()
{
    QList<QWebEngineView*> views;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<QWebEngineView*>(w)) views << v;
    return views;
}

QWidget* warmupPage()
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("editorWarmup")) return w;
    return nullptr;
}

} // namespace

class TestEditorWarmup : public QObject, public EditorProgram {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { stopEditorProgram(); }

    void warmsOnceThePaintedWindowIsLeftAlone()
    {
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("docs"), QSize(1000, 700),
                     [] { InstallModules(); });
        newDocumentsStartBlank();
        // As at start-up: armed before the main window shows.
        InstallIdleWork(main_.get());
        QTest::qWait(1200);
        QVERIFY(!Documents::EditorsWarm());
        QVERIFY(!warmupPage());

        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        // The user at work: no warm-up meanwhile.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(main_.get(), Qt::Key_Shift);
            QTest::qWait(150);
            QVERIFY(!warmupPage());
        }
        QTRY_VERIFY_WITH_TIMEOUT(Documents::EditorsWarm(), 5000);
        // No web view was made, shown or not.
        QVERIFY(!warmupPage());
        QVERIFY(findWebViews().isEmpty());
    }

    void windowsShowAtOnceWithTheirPageLoadingInside()
    {
        startEditorProgram();
        QAction* a = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        QVERIFY(a);
        a->trigger();
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        // The command is back, the window shown, the page still on its way.
        QVERIFY(e->isVisible());
        QVERIFY(e->htmlEdit->isLoading());
        QVERIFY(e->htmlEdit->waitLoaded());
        QVERIFY(js(e, QStringLiteral("document.designMode")).toString() == QStringLiteral("on"));

        main_->showView(ViewKind::Document);
        auto* manager = DocumentsPage::instance()->findChild<QAction*>(QStringLiteral("templateManagerAction"));
        QVERIFY(manager);
        manager->trigger();
        TemplateManagerWindow* m = TemplateManagerWindow::existing();
        QVERIFY(m && m->isVisible());
        QVERIFY(m->htmlEdit->isLoading());
        QVERIFY(m->htmlEdit->waitLoaded());
        delete m;
    }
};

QM_TEST_MAIN(TestEditorWarmup)
#include "tst_editorwarmup.moc"
