// The main window stays the one native window when the documents page's
// preview, a web view, first shows in it: on the desktop's own window
// system (an X server of the test's own with a window manager), where a web
// view draws through OpenGL and a window made for plain drawing would be
// destroyed and made anew (it vanishes and comes back under another id).
#include "support/OwnDesktop.h"
#include "documents/BlankNewDocuments.h"
#include "gtd/GtdPageProgram.h"
#include "support/TestMain.h"
#include "DocViewRows.h"

#include "documents/DocPreviewPane.h"
#include "documents/DocTreeModel.h"
#include "documents/DocumentsPage.h"
#include "documents/HtmlEditControl.h"

#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTreeView>
#include <QWebEngineView>
#include <QWindow>

namespace {

OwnDesktop& previewDesktop()
{
    static OwnDesktop d;
    return d;
}
const bool kPreviewDesktop = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return previewDesktop().failure.isEmpty();
}();

// Counts the native windows a window lost: each one the toolkit destroys
// says so to its window first.
class NativeWindowWatch : public QObject {
public:
    explicit NativeWindowWatch(QWindow* w) { w->installEventFilter(this); }
    int destroyed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            ++destroyed;
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

class TestPreviewWindow : public QObject, public GtdPageProgram {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { stopProgram(); }

    void theMainWindowStaysWhenThePreviewFirstShows()
    {
        QVERIFY2(kPreviewDesktop, qPrintable(previewDesktop().failure));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startProgram(QDateTime(QDate(2026, 3, 15), QTime(10, 0)), QStringLiteral("preview"), QSize(1200, 860));
        newDocumentsStartBlank();
        QVERIFY(DocViewRows::put({.id = 1, .title = QStringLiteral("一篇资料")}));
        QVERIFY(clickNavButton(QStringLiteral("toolbar07")));
        auto* view = qobject_cast<DocumentsPage*>(main_->view(ViewKind::Document));
        QVERIFY(view && view->isVisible());
        QVERIFY(main_->findChildren<QWebEngineView*>().isEmpty());

        const QPointer<QWindow> native = main_->windowHandle();
        const WId id = main_->winId();
        QVERIFY(native);
        NativeWindowWatch watch(native);

        DocNode* n = view->referenceModel()->findById(QStringLiteral("1"));
        QVERIFY(n);
        const QModelIndex at = view->referenceModel()->indexOf(n);
        view->referenceTree->scrollTo(at);
        QTest::mouseClick(view->referenceTree->viewport(), Qt::LeftButton, {},
                          view->referenceTree->visualRect(at).center());
        QTRY_VERIFY(view->preview->pageView);
        QVERIFY(view->preview->pageView->waitLoaded());
        QTRY_VERIFY(view->preview->pageView->isVisible());
        QTest::qWait(300);

        QCOMPARE(watch.destroyed, 0);
        QVERIFY(native);
        QCOMPARE(main_->windowHandle(), native.data());
        QCOMPARE(main_->winId(), id);
        QVERIFY(main_->isVisible());
    }
};

QM_TEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
