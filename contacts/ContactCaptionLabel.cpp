/*
 * A label that looks like a link and emits clicked() after a left click.
 */
#include "contacts/ContactCaptionLabel.h"

#include <QMouseEvent>

ContactCaptionLabel::ContactCaptionLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("点击修改名称"));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0x1E, 0x4E, 0xA8));
    setPalette(pal);
}

void ContactCaptionLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label emits nothing, so dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}
