// The editors' warm-up: the web engine's start and the editors' resources,
// ahead of the first editor.
#include "documents/Documents.h"

#include "core/FileRoutines.h"
#include "documents/DocumentPage.h"
#include "documents/HtmlCommandSet.h"
#include "documents/TMyHtmlEdit.h"
#include "documents/TemplateStore.h"
#include "platform/TempDir.h"

#include <QFile>
#include <QIcon>
#include <QImage>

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

} // namespace

namespace Documents {

void WarmEditors()
{
    Warmup& w = warmup();
    if (w.started) return;
    w.started = true;
    // Copied out on the first run only.
    HtmlCommandSet::ensureResources();
    TemplateStore store;
    // The template manager's pictures: their image readers and icon engine
    // load once.
    for (const char* icon : {":/templateart/root.svg", ":/templateart/group.svg", ":/templateart/item.svg"})
        QIcon(QLatin1String(icon)).pixmap(16, 16);
    QImage(QStringLiteral(":/templateart/default.jpg")).isNull();
    // A page of our own, never shown: the engine starts, and a render
    // process loads the blank page a new document starts from. It goes once
    // loaded; the started engine stays for the editors.
    const QString page = TempDir() + QStringLiteral("warmup.htm");
    if (!WriteBinaryFile(page, DocumentPage::EncodePage(DocumentPage::DefaultPageFromSettings()))) {
        w.done = true;
        return;
    }
    auto* view = new TMyHtmlEdit(nullptr, true);
    view->setObjectName(QStringLiteral("editorWarmup"));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    QObject::connect(view, &TMyHtmlEdit::loaded, view, [view, page] {
        warmup().done = true;
        view->deleteLater();
        QFile::remove(page);
    });
    view->LoadFromFile(page);
}

bool EditorsWarm() { return warmup().done; }

} // namespace Documents
