// The editors' warm-up: the web engine's start and the editors' resources,
// ahead of the first editor.
#include "documents/Documents.h"

#include "core/FileRoutines.h"
#include "documents/DocumentPageFormat.h"
#include "documents/HtmlCommandSet.h"
#include "documents/HtmlEditControl.h"
#include "documents/TemplateStore.h"
#include "platform/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <functional>
#include <memory>

namespace {

struct Warmup {
    bool started = false;
    bool done = false;
};

Warmup& warmup()
{
    static Warmup w;
    return w;
}

// Runs the first piece, and the rest in later turns of the event loop.
void runWarmupPieces(QList<std::function<void()>> pieces)
{
    if (pieces.isEmpty()) return;
    const std::function<void()> first = pieces.takeFirst();
    first();
    if (!pieces.isEmpty()) QTimer::singleShot(0, qApp, [pieces] { runWarmupPieces(pieces); });
}

} // namespace

namespace Documents {

void WarmEditors()
{
    Warmup& w = warmup();
    if (w.started) return;
    w.started = true;
    // One piece at a time, each in a turn of the event loop of its own, so
    // that the main window paints and takes input between them.
    QList<std::function<void()>> pieces;
    // The editors' resources, copied out on the first run only, a file at
    // a time.
    for (const auto& copy : HtmlCommandSet::missingResources())
        pieces << [copy] { HtmlCommandSet::copyResource(copy); };
    // The templates, seeded on the first run only.
    pieces << [] { TemplateStore store; };
    // The template manager's pictures: their image readers and icon engine
    // load once.
    pieces << [] {
        for (const char* icon : {":/templateart/root.svg", ":/templateart/group.svg", ":/templateart/item.svg"})
            QIcon(QLatin1String(icon)).pixmap(16, 16);
        QImage(QStringLiteral(":/templateart/default.jpg")).isNull();
    };
    // The engine itself starts with its first profile; this one goes at
    // once, the started engine stays.
    pieces << [] { delete new QWebEngineProfile; };
    // A page of our own, never on the screen: a render process loads the
    // blank page a new document starts from. Once loaded it is shown off
    // the screen and drawn once, so the first view the process shows has
    // readied the drawing of pages (which otherwise falls to the first
    // editor or template manager the user opens); then it goes.
    auto view = std::make_shared<QPointer<HtmlEditControl>>();
    pieces << [view] {
        *view = new HtmlEditControl(nullptr, true);
        (*view)->setObjectName(QStringLiteral("editorWarmup"));
        (*view)->setAttribute(Qt::WA_DontShowOnScreen);
    };
    pieces << [view] {
        HtmlEditControl* v = *view;
        const QString page = TempDir() + QStringLiteral("warmup.htm");
        if (!v || !WriteWorkingFile(page, DocumentPage::EncodePage(DocumentPage::DefaultPageFromSettings()))) {
            warmup().done = true;
            delete v;
            return;
        }
        QObject::connect(v, &HtmlEditControl::loaded, v, [v, page] {
            QFile::remove(page);
            v->resize(800, 600);
            v->show();
            // The page's first frame comes from its render process.
            QTimer::singleShot(300, v, [v] {
                v->grab();
                warmup().done = true;
                v->deleteLater();
            });
        });
        v->loadFromFile(page);
    };
    runWarmupPieces(pieces);
}

bool EditorsWarm() { return warmup().done; }

} // namespace Documents
