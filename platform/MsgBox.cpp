#include "platform/MsgBox.h"

#include "platform/MessagesBesideWork.h"

#include "platform/ResultBox.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>

namespace {
MsgBox::Answerer& answerer()
{
    static MsgBox::Answerer a;
    return a;
}
bool g_unattended = false;
int g_insideLongWork = 0;

// Whether a box of these buttons only tells (nothing to choose).
bool onlyTells(QMessageBox::StandardButtons buttons)
{
    return buttons == QMessageBox::Ok || buttons == QMessageBox::NoButton;
}

// A window of the program that stays on top shows.
bool stayOnTopWindowShows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return true;
    return false;
}

// The window a box belongs to for the window system. A box that must stay
// above a window that stays on top has none: window managers keep a
// transient window in its parent's layer, below the collector, whatever it
// asks for. It is then modal for the whole program and centred on its parent.
QWidget* boxOwner(QWidget* parent, bool onTop) { return onTop ? nullptr : parent; }

void placeOver(QWidget* box, QWidget* parent)
{
    if (!parent || box->parentWidget()) return;
    if (!box->testAttribute(Qt::WA_Resized)) box->adjustSize(); // a box that sized itself keeps its size
    const QRect over = parent->window()->frameGeometry();
    QRect r(QPoint(0, 0), box->sizeHint().expandedTo(box->size()));
    r.moveCenter(over.center());
    box->move(r.topLeft());
}

QMessageBox::StandardButton cautiousAnswer(QMessageBox::StandardButtons buttons)
{
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close,
                                          QMessageBox::Ok})
        if (buttons.testFlag(b)) return b;
    return QMessageBox::NoButton;
}
} // namespace

MsgBox::Unattended::Unattended() : was_(g_unattended) { g_unattended = true; }
MsgBox::Unattended::~Unattended() { g_unattended = was_; }
bool MsgBox::unattended() { return g_unattended; }

MessagesBesideWork::MessagesBesideWork() { ++g_insideLongWork; }
MessagesBesideWork::~MessagesBesideWork() { --g_insideLongWork; }
bool MessagesBesideWork::active() { return g_insideLongWork > 0; }

QString MsgBox::caption() { return QStringLiteral("墨舟"); }


QMessageBox::StandardButton MsgBox::show(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton)
{
    return showTitled(parent, QString(), text, icon, buttons, defaultButton);
}

QMessageBox::StandardButton MsgBox::showTitled(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    if (g_unattended) {
        qWarning().noquote() << "message not shown, no one to answer it:" << text;
        return cautiousAnswer(buttons);
    }
    const bool onTop = stayOnTopWindowShows();
    if (answerer()) return answerer()(MsgBoxRequest{text, icon, buttons, defaultButton, title, {}, onTop});
    // The window that has the keyboard gets it back when the box closes: the
    // window system may leave it with no window at all (keys then do
    // nothing until a click).
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QWidget* owner = boxOwner(parent, onTop);
    QPointer<QMessageBox> box = new QMessageBox(icon, title.isEmpty() ? caption() : title, text, buttons, owner);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // A dialog: a caption and a close button, nothing to minimise or
    // maximise. Set after the modality, which makes the box a sheet with the
    // window system's default buttons.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    // Above a window that stays on top, or the question hides behind it
    // while the program waits for its answer.
    if (onTop) flags |= Qt::WindowStaysOnTopHint;
    box->setWindowFlags(flags);
    if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
    placeOver(box, parent);
    if (g_insideLongWork > 0 && onlyTells(buttons)) {
        // Long work runs below: the box shows and the work goes on.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return QMessageBox::Ok;
    }
    int r = box->exec();
    QWidget* now = QApplication::activeWindow();
    if (active && active != box && active->isVisible() && !active->isMinimized() &&
        (!now || now == box || !now->isVisible())) {
        active->activateWindow();
        if (focus && focus->window() == active && focus->isVisible() && focus->isEnabled()) focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    if (box) box->deleteLater();
    return static_cast<QMessageBox::StandardButton>(r);
}

void MsgBox::showList(QWidget* parent, const QString& text, const QStringList& lines, QMessageBox::Icon icon)
{
    const QString whole = lines.isEmpty() ? text : text + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    if (g_unattended) {
        qWarning().noquote() << "message not shown, no one to answer it:" << whole;
        return;
    }
    const bool onTop = stayOnTopWindowShows();
    if (answerer()) {
        answerer()(MsgBoxRequest{whole, icon, QMessageBox::Ok, QMessageBox::NoButton, QString(), lines, onTop});
        return;
    }
    const QPointer<QWidget> active = QApplication::activeWindow();
    QWidget* owner = boxOwner(parent, onTop);
    QPointer<ResultBox> box = new ResultBox(owner, text, lines, icon);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (onTop) box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    placeOver(box, parent);
    if (g_insideLongWork > 0) {
        // Long work runs below: the box shows and the work goes on.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    box->exec();
    if (active && active->isVisible() && !active->isMinimized()) active->activateWindow();
    if (box) box->deleteLater();
}

void MsgBox::info(QWidget* parent, const QString& text)
{
    show(parent, text, QMessageBox::Information, QMessageBox::Ok);
}

void MsgBox::warn(QWidget* parent, const QString& text)
{
    show(parent, text, QMessageBox::Warning, QMessageBox::Ok);
}

void MsgBox::error(QWidget* parent, const QString& text)
{
    show(parent, text, QMessageBox::Critical, QMessageBox::Ok);
}

bool MsgBox::ask(QWidget* parent, const QString& text, QMessageBox::StandardButton defaultButton)
{
    return show(parent, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, defaultButton) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton MsgBox::askYesNoCancel(QWidget* parent, const QString& text)
{
    return show(parent, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes);
}

void MsgBox::setAnswerer(Answerer a) { answerer() = std::move(a); }
bool MsgBox::hasAnswerer() { return bool(answerer()); }
