/*
 * A label that acts as a link, restyling itself as the pointer enters and leaves and opening its
 * address on a left click.
 */
#include "update/UpdateLinkLabel.h"

#include "platform/Shell.h"

#include <QMouseEvent>

namespace updater {

UpdateLinkLabel::UpdateLinkLabel(const QString& text, const QString& address, QWidget* parent)
    : QLabel(text, parent), address_(address)
{
    setCursor(Qt::PointingHandCursor);
    setLook(Qt::blue, false);
}

void UpdateLinkLabel::setLook(const QColor& colour, bool underline)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void UpdateLinkLabel::enterEvent(QEnterEvent* event)
{
    setLook(Qt::blue, true);
    QLabel::enterEvent(event);
}

void UpdateLinkLabel::leaveEvent(QEvent* event)
{
    // The colour comes from the parent because setLook() has already overwritten this label's own
    // palette.
    setLook(parentWidget() ? parentWidget()->palette().color(QPalette::WindowText) : Qt::black, false);
    QLabel::leaveEvent(event);
}

void UpdateLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label does nothing. address_ is read after clicked(), so a directly
    // connected slot must not delete the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        OpenUrl(address_);
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace updater
