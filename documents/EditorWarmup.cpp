// The editors' warm-up: the editors' resources, templates and pictures,
// ahead of the first editor, a piece per turn of the event loop. The web
// engine itself is not started here: its start is one call on the windows'
// thread that cannot be cut (half a second and more on a busy machine, its
// first page's drawing as much again), so it starts with the first page
// that needs it (an editor, the documents page's preview), never while the
// user is left alone with the window.
#include "documents/Documents.h"

#include "documents/HtmlCommandSet.h"
#include "documents/TemplateStore.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTimer>
#include <functional>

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
    pieces << [] { warmup().done = true; };
    runWarmupPieces(pieces);
}

bool EditorsWarm() { return warmup().done; }

} // namespace Documents
