/*
 * Shows help pages in a single window that is built on the first showPage() and used again by
 * later calls. The buttons drive the browser, and the browser's signals in turn set the buttons
 * and the window title. Closing or Esc only hides the window, so its page and history are still
 * there next time.
 */
#include "core/HelpWindow.h"

#include "platform/WindowPlacement.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// Turns null by itself if the window is deleted; showPage() then builds a new one instead of using
// a dangling pointer.
QPointer<HelpWindow> g_helpWindow;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("墨舟帮助"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenExternalLinks(true);
    btContents_ = new QPushButton(QStringLiteral("目录"), this);
    btBack_ = new QPushButton(QStringLiteral("后退"), this);
    btForward_ = new QPushButton(QStringLiteral("前进"), this);
    // Nothing has been visited yet; from here on the browser's signals switch both buttons.
    btBack_->setEnabled(false);
    btForward_->setEnabled(false);
    for (QPushButton* b : {btContents_, btBack_, btForward_}) b->setAutoDefault(false);
    connect(btContents_, &QPushButton::clicked, this, [this] { browser_->setSource(contentsPage()); });
    connect(btBack_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(btForward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, btBack_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, btForward_, &QPushButton::setEnabled);
    // Emitted after the new document is loaded, so its title can be read here. A page titled "A"
    // gives "墨舟帮助 - A".
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        // The contents page is titled as the window itself: its name once.
        const QString title = pageTitle();
        const QString own = QStringLiteral("墨舟帮助");
        setWindowTitle(title.isEmpty() || title == own ? own : own + QStringLiteral(" - ") + title);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btContents_);
    buttons->addWidget(btBack_);
    buttons->addWidget(btForward_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);
    resize(720, 560);

    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    // Window-wide, so Esc also works while the browser has the focus.
    esc->setShortcutContext(Qt::WindowShortcut);
    connect(esc, &QAction::triggered, this, &QWidget::hide);
    addAction(esc);
}

HelpWindow* HelpWindow::shared() { return g_helpWindow; }

HelpWindow* HelpWindow::showPage(const QUrl& page)
{
    if (!g_helpWindow) {
        g_helpWindow = new HelpWindow;
        // Without this an open help window would keep the application running after its last other
        // window is closed.
        g_helpWindow->setAttribute(Qt::WA_QuitOnClose, false);
        // Only on creation: later calls leave the window where the user moved it.
        CentreOnMainWindow(g_helpWindow);
    }
    g_helpWindow->browser_->setSource(page);
    g_helpWindow->show();
    g_helpWindow->raise();
    g_helpWindow->activateWindow();
    return g_helpWindow;
}

QString HelpWindow::pageTitle() const { return browser_->documentTitle(); }

QUrl HelpWindow::page() const { return browser_->source(); }
