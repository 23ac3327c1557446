/*
 * Shows one stored document read-only by writing its page and pictures to disk and having a web
 * view load them. showDocument() stores the former document's pending attachments, checks the
 * lock, writes the files and fills title, page and attachment list; forget() empties them again.
 * currentId_ and shownLocked_ record what is on view, and lockAgain() and editorClosed() decide by
 * them. Panes enter themselves in a shared list so that a closing editor reaches each one.
 */
#include "documents/DocPreviewPane.h"

#include "core/AttachmentList.h"
#include "core/Attachments.h"
#include "core/Bundle.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "documents/DocumentStore.h"
#include "documents/HtmlEditControl.h"
#include "documents/ArticleEditor.h"
#include "platform/TempDir.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Only counts up, also when panes go, so a folder name such as docview-3/ is not handed out twice
// in one run.
int gPreviewPaneCount = 0;

QList<QPointer<DocPreviewPane>>& livePanes()
{
    static QList<QPointer<DocPreviewPane>> panes;
    return panes;
}

// True only when the file opened and write() took all the bytes. The folder must exist already:
// QFile does not make one.
bool writePreviewFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}
} // namespace

DocPreviewPane::DocPreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel6"));
    folder_ = TempDir() + QStringLiteral("docview-%1/").arg(++gPreviewPaneCount);
    livePanes().append(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    titleEdit = new QLineEdit(this);
    titleEdit->setObjectName(QStringLiteral("Edit1"));
    titleEdit->setReadOnly(true);
    bar->addWidget(titleEdit, 1);
    // Takes the member pointer by reference, so the call itself sets the member. NoFocus leaves
    // the keyboard focus where it was when a button is clicked.
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    };
    button(editButton, "SpeedButton4", "编  辑");
    button(newDocumentButton, "SpeedButton7", "新资料");
    button(previousButton, "SpeedButton8", "上一篇");
    button(nextButton, "SpeedButton9", "下一篇");
    button(printPreviewButton, "SpeedButton10", "打印预览");
    v->addLayout(bar);
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    browserHost_ = new QWidget(splitter);
    browserHost_->setObjectName(QStringLiteral("browserHost"));
    auto* hostLayout = new QVBoxLayout(browserHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    fileListView = new AttachmentList(splitter);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    fileListView->view()->installEventFilter(this);
    fileListView->hide();
    // Index 0 is browserHost_ and 1 the attachment list, in the order they were made inside the
    // splitter; spare height is shared 4 to 1.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    v->addWidget(splitter, 1);

    connect(editButton, &QPushButton::clicked, this, &DocPreviewPane::editRequested);
    connect(newDocumentButton, &QPushButton::clicked, this, &DocPreviewPane::newRequested);
    connect(previousButton, &QPushButton::clicked, this, &DocPreviewPane::previousRequested);
    connect(nextButton, &QPushButton::clicked, this, &DocPreviewPane::nextRequested);
    connect(printPreviewButton, &QPushButton::clicked, this, &DocPreviewPane::printPreview);
    connect(fileListView, &AttachmentList::itemInserted, this, [this] { fileListView->show(); });
}

DocPreviewPane::~DocPreviewPane()
{
    // Must happen here, while the stored QPointer still compares equal to this; the base class
    // destructor clears it.
    livePanes().removeAll(QPointer<DocPreviewPane>(this));
    // Only this pane's own folder inside the private working folder.
    if (folder_.startsWith(TempDir())) QDir(folder_).removeRecursively();
}

HtmlEditControl* DocPreviewPane::browser()
{
    if (!pageView) {
        // Has to come before the web view is made, or the filter would miss the WinIdChange events
        // that its creation sets off.
        watchWindowRecreation();
        pageView = new HtmlEditControl(browserHost_, false);
        pageView->setObjectName(QStringLiteral("WebBrowser1"));
        browserHost_->layout()->addWidget(pageView);
        connect(pageView, &HtmlEditControl::internalLinkClicked, this, [](const QString& href) {
            if (SharedServices* f = SharedServices::instance()) f->openInternalLink(href);
        });
    }
    return pageView;
}

void DocPreviewPane::showBlank()
{
    // Asks pageView and not browser(), so emptying a pane that never showed a page does not create
    // a web view.
    if (!pageView) return;
    QDir().mkpath(folder_);
    const QString blank = folder_ + QStringLiteral("blank.htm");
    if (!QFile::exists(blank)) writePreviewFile(blank, QByteArray("<html><body></body></html>"));
    pageView->loadFromFile(blank);
}

// Does not store attachment changes. A caller that wants them kept runs applyAttachments() first,
// as the id they belong to is cleared here.
void DocPreviewPane::forget()
{
    currentId_.clear();
    shownLocked_ = false;
    titleEdit->clear();
    fileListView->clear();
    fileListView->hide();
    showBlank();
}

void DocPreviewPane::lockAgain()
{
    // Dropped even when no protected page is shown, so a password given earlier no longer counts.
    unlockedId_ = 0;
    if (!shownLocked_) return;
    // The id is copied and the attachments stored before forget() clears currentId_; the signal
    // comes last, when the pane is already empty.
    const qint64 id = currentId_.toLongLong();
    applyAttachments();
    forget();
    Q_EMIT relocked(id);
}

void DocPreviewPane::editorClosed(qint64 id)
{
    for (const QPointer<DocPreviewPane>& p : std::as_const(livePanes())) {
        if (!p) continue;
        // A pane may hold the unlock for id while showing something else, so the unlock and the
        // shown page are tested apart.
        if (p->unlockedId_ == id) p->unlockedId_ = 0;
        if (p->shownLocked_ && p->currentId_ == QString::number(id)) p->lockAgain();
    }
}

bool DocPreviewPane::showDocument(qint64 id)
{
    const std::optional<DocumentRecord> r = DocumentStore(Db()).load(id);
    if (!r) return false;
    // Still belongs to the former document, so it must run before currentId_ changes or is
    // cleared.
    applyAttachments();
    // unlockedId_ holds a single id: after unlock(12) and then unlock(13), document 12 shows only
    // while an editor has it open. A sealed record is refused whatever the result here.
    const bool mayShow = r->marker.isEmpty() || unlockedId_ == id || ArticleEditor::findEditor(id);
    if (r->sealed || !mayShow) {
        // Sealed and no key held, or protected and no password given here:
        // nothing of it is shown.
        forget();
        return false;
    }
    currentId_ = QString::number(id);
    titleEdit->setText(r->title);
    // The picture folder has the same name for each unprotected page, so the former page's
    // pictures must go before new ones are unpacked.
    QDir(folder_ + QStringLiteral("template.files")).removeRecursively();
    // A protected page and its pictures are written to a folder of their
    // own and removed as soon as the page has loaded.
    const bool locked = !r->marker.isEmpty();
    // The third protected page shown goes to locked-3/, for example. With a folder of its own it
    // can be removed whole without touching blank.htm.
    const QString base = locked ? folder_ + QStringLiteral("locked-%1/").arg(++lockedShows_) : folder_;
    QDir().mkpath(base);
    const QString page = base + QStringLiteral("pretemplate.htm");
    const QString bundle = base + QStringLiteral("pretemphtml.img");
    QFile::remove(bundle);
    bool ok = writePreviewFile(page, r->page);
    // A failure with the pictures leaves ok as it is: the page is then shown without them.
    if (ok && !r->pictures.isEmpty() && writePreviewFile(bundle, r->pictures))
        ExtractBundle(bundle, base + QStringLiteral("template.files/"));
    QFile::remove(bundle);
    // Set even if the page could not be written, since title and attachments of the protected
    // document are shown all the same.
    shownLocked_ = locked;
    if (ok) browser()->loadFromFile(page);
    else qWarning() << "documents view: the preview page could not be written";
    if (locked) {
        // The wait must come before the removal, or files could vanish while the page still loads.
        if (ok) browser()->waitLoaded();
        QDir(base).removeRecursively();
    }
    fileListView->load(int(id), OwnerDocument);
    fileListView->setVisible(fileListView->count() > 0);
    return true;
}

void DocPreviewPane::applyAttachments()
{
    bool ok = false;
    // An empty currentId_ fails the conversion, so nothing is stored while no document is shown.
    const int id = currentId_.toInt(&ok);
    if (ok && fileListView->hasUnappliedChanges()) fileListView->applyChanges(id, OwnerDocument);
}

void DocPreviewPane::watchWindowRecreation()
{
    QWidget* top = window();
    // window() gives the pane itself when it has no parent, and then there is nothing to watch. In
    // a new window the filter moves along, so one window at most is watched.
    if (!top || top == this || watchedWindow_ == top) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = top;
    top->installEventFilter(this);
}

void DocPreviewPane::giveFrontBack()
{
    // Runs at the next turn of the event loop, after the current event is done. The lambda holds
    // its own QPointer because eventFilter() may clear keepInFront_ right after this call and the
    // window may close meanwhile.
    QTimer::singleShot(0, this, [w = keepInFront_] {
        if (!w || !w->isVisible()) return;
        w->raise();
        w->activateWindow();
    });
}

bool DocPreviewPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::WinIdChange) {
        if (!watchedWindow_->internalWinId()) {
            // Destroyed, to be made anew: who is in front now?
            QWidget* active = QApplication::activeWindow();
            keepInFront_ = active && active != watchedWindow_ ? active : nullptr;
            recreatedAt_.start();
        } else if (keepInFront_) {
            giveFrontBack();
        }
    } else if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate && keepInFront_) {
        // The window manager may activate the new window a little later.
        if (recreatedAt_.isValid() && recreatedAt_.elapsed() < 2000) giveFrontBack();
        keepInFront_ = nullptr;
    }
    if (watched == fileListView->view() && event->type() == QEvent::FocusOut) applyAttachments();
    return QWidget::eventFilter(watched, event);
}

void DocPreviewPane::printPreview()
{
    if (!pageView || currentId_.isEmpty()) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, window());
    dialog.setObjectName(QStringLiteral("docPrintPreview"));
    // The preview needs the drawn page when this handler returns, but print() only starts the
    // work. The local loop therefore waits for printFinished, for 60 seconds at most, and holds
    // back user input meanwhile.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        // The page prints itself; the preview waits for it.
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(pageView, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
        guard.start(60000);
        pageView->print(p);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    });
    dialog.exec();
}
