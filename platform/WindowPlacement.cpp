#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
QPointer<QWidget>& placementAnchor()
{
    static QPointer<QWidget> anchor;
    return anchor;
}
} // namespace

namespace {
void fitInto(QWidget* window, const QSize& wanted, const QRect& avail, bool centre);
void keepOnScreen(QWidget* window);

// Every top-level window the program shows is kept on the screen.
class ScreenKeeper : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) keepOnScreen(static_cast<QWidget*>(watched));
        return false;
    }
};
} // namespace

void SetPlacementAnchor(QWidget* mainWindow)
{
    placementAnchor() = mainWindow;
    static ScreenKeeper* keeper = nullptr;
    if (!keeper && qApp) {
        keeper = new ScreenKeeper;
        keeper->setParent(qApp);
        qApp->installEventFilter(keeper);
    }
}

void CentreOnMainWindow(QWidget* window)
{
    if (!window) return;
    QWidget* anchor = placementAnchor();
    QRect area;
    if (anchor && anchor != window && anchor->isVisible() && !anchor->isMinimized()) {
        area = anchor->frameGeometry();
    } else {
        QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
    }
    if (!window->isVisible()) {
        // The size the window will show with: its layout may still grow it.
        window->ensurePolished();
        if (QLayout* l = window->layout()) l->activate();
        window->resize(window->size().expandedTo(window->minimumSizeHint()));
    }
    const QSize size = window->isVisible() ? window->frameGeometry().size() : window->size();
    QPoint topLeft(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
    // Keep the title bar on the screen.
    if (QScreen* s = QGuiApplication::screenAt(area.center())) {
        const QRect avail = s->availableGeometry();
        topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() - size.width())));
        topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.bottom() - size.height())));
    }
    window->move(topLeft);
}

namespace {

QScreen* placementScreen()
{
    QWidget* anchor = placementAnchor();
    if (anchor && anchor->isVisible() && !anchor->isMinimized() && anchor->screen()) return anchor->screen();
    if (QScreen* s = QGuiApplication::screenAt(QCursor::pos())) return s;
    return QGuiApplication::primaryScreen();
}

// The frame around the client area: the window's own once it has one,
// else the anchor's (the same window system frames both).
QMargins frameMargins(QWidget* window)
{
    const auto margins = [](QWidget* w) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    // A window without a frame (a picker, a pop-up) never gets one.
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    // A window shown but not framed yet has none of its own so far.
    if (window->isVisible())
        if (const QMargins own = margins(window); !own.isNull()) return own;
    QWidget* anchor = placementAnchor();
    if (anchor && anchor != window && anchor->isVisible()) return margins(anchor);
    return {};
}

// Size and place within the screen's free area, the frame included.
void fitInto(QWidget* window, const QSize& wanted, const QRect& avail, bool centre)
{
    const QMargins m = frameMargins(window);
    const QSize room(qMax(1, avail.width() - m.left() - m.right()), qMax(1, avail.height() - m.top() - m.bottom()));
    const QSize size = wanted.boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    const QSize outer(size.width() + m.left() + m.right(), size.height() + m.top() + m.bottom());
    QPoint topLeft = centre ? QPoint(avail.center().x() - outer.width() / 2, avail.center().y() - outer.height() / 2)
                            : window->frameGeometry().topLeft();
    topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.left() + avail.width() - outer.width())));
    topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.top() + avail.height() - outer.height())));
    if (topLeft != window->frameGeometry().topLeft()) window->move(topLeft);
}

// Once the window has shown with its real frame: inside the free area.
class ShownFit : public QObject {
public:
    explicit ShownFit(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            // The window system frames the window after it is mapped.
            QTimer::singleShot(100, this, [this] {
                if (window_ && window_->isVisible() && !window_->isMaximized() && !window_->isFullScreen())
                    if (QScreen* s = window_->screen()) fitInto(window_, window_->size(), s->availableGeometry(), false);
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

// Centres window over owner, kept on owner's screen's free area.
void centreOver(QWidget* window, QWidget* owner)
{
    if (!owner || !owner->isVisible() || owner->isMinimized()) {
        CentreOnMainWindow(window);
        return;
    }
    const QSize size = window->frameGeometry().size();
    const QRect area = owner->frameGeometry();
    QPoint topLeft(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
    if (QScreen* s = owner->screen()) {
        const QRect avail = s->availableGeometry();
        topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() + 1 - size.width())));
        topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.bottom() + 1 - size.height())));
    }
    window->move(topLeft);
}

bool keptOnScreen(const QWidget* w)
{
    if (!w->isWindow() || w->isMaximized() || w->isFullScreen() || w->isMinimized()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

// The window system frames a window some time after it is mapped, and only
// then is the frame known: for its first two seconds on the screen, each
// time the window moves or grows (as the frame comes) it is brought inside
// the free area with its frame.
class FrameSettler : public QObject {
public:
    explicit FrameSettler(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(100, this, [this] { settle(); });
        QTimer::singleShot(2000, this, [this] { deleteLater(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            QTimer::singleShot(0, this, [this] { settle(); });
        return false;
    }

private:
    void settle()
    {
        if (!window_ || !window_->isVisible() || !keptOnScreen(window_)) return;
        if (QScreen* s = window_->screen()) fitInto(window_, window_->size(), s->availableGeometry(), false);
    }
    QPointer<QWidget> window_;
};

void keepOnScreen(QWidget* window)
{
    if (!keptOnScreen(window)) return;
    // A window that nothing placed would be put wherever the window manager
    // likes, partly off the screen at times: one of its own goes over the
    // main window, one with an owner over that (a dialog is put there by the
    // toolkit already).
    const bool unplaced = !window->testAttribute(Qt::WA_Moved);
    if (unplaced && !window->parentWidget()) CentreOnMainWindow(window);
    else if (unplaced && !qobject_cast<QDialog*>(window)) centreOver(window, window->parentWidget()->window());
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) fitInto(window, window->size(), screen->availableGeometry(), false);
    // The place is told to the window system even where it did not change:
    // without it the window manager places the window as it likes.
    if (QWindow* handle = window->windowHandle(); unplaced && handle && !handle->isVisible())
        handle->setFramePosition(window->pos());
    new FrameSettler(window);
}

} // namespace

void PlaceOnScreen(QWidget* window, const QSize& wanted)
{
    if (!window) return;
    if (QScreen* s = placementScreen()) fitInto(window, wanted, s->availableGeometry(), true);
    else window->resize(wanted);
    if (!window->isVisible()) new ShownFit(window);
}

void MoveOnScreen(QWidget* popup, const QPoint& topLeft)
{
    if (!popup) return;
    QPoint p = topLeft;
    QScreen* s = QGuiApplication::screenAt(topLeft);
    if (!s) s = QGuiApplication::primaryScreen();
    if (s) {
        const QRect avail = s->availableGeometry();
        const QSize size = popup->size();
        p.setX(qBound(avail.left(), p.x(), qMax(avail.left(), avail.left() + avail.width() - size.width())));
        p.setY(qBound(avail.top(), p.y(), qMax(avail.top(), avail.top() + avail.height() - size.height())));
    }
    popup->move(p);
}
