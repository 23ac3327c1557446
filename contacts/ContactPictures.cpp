/*
 * Draws contact pictures into fixed boxes with QPainter and encodes the portrait as JPEG.
 * fitPictureRect works out where a picture lands; portraitImage paints into that rectangle on
 * white, and portraitJpeg encodes exactly what portraitImage returns. thumbnail does its own
 * centring on a transparent cell and falls back to placeholder for a null picture. No state is
 * kept between calls.
 */
#include "contacts/ContactPictures.h"

#include <QBuffer>
#include <QPainter>

QRect ContactPictures::fitPictureRect(const QSize& picture, const QSize& box, int margin)
{
    const int w = std::max(1, box.width() - margin);
    const int h = std::max(1, box.height() - margin);
    // Returns before the divisions below, which need a width and height above zero.
    if (picture.isEmpty()) return QRect(0, 0, w, h);
    const double scale = std::min(double(w) / picture.width(), double(h) / picture.height());
    const int fw = std::max(1, int(picture.width() * scale + 0.5));
    const int fh = std::max(1, int(picture.height() * scale + 0.5));
    // The axis with room to spare gets the picture centred.
    const int x = fw < w ? (w - fw) / 2 : 0;
    const int y = fh < h ? (h - fh) / 2 : 0;
    return QRect(x, y, std::min(fw, w), std::min(fh, h));
}

QImage ContactPictures::placeholder(const QSize& size, const QString& kindText)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(img.rect()).adjusted(size.width() * 0.18, size.height() * 0.12, -size.width() * 0.18,
                                                    -size.height() * 0.12);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
    p.setBrush(QColor(0xEE, 0xEE, 0xEE));
    p.drawRoundedRect(card, 4, 4);
    // A small mountain and sun: "a picture".
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB0, 0xB0, 0xB0));
    const QPointF base = card.bottomLeft() + QPointF(card.width() * 0.12, -card.height() * 0.35);
    QPolygonF hill;
    hill << base << base + QPointF(card.width() * 0.3, -card.height() * 0.3)
         << base + QPointF(card.width() * 0.55, -card.height() * 0.1) << base + QPointF(card.width() * 0.76, 0);
    p.drawPolygon(hill);
    p.drawEllipse(QPointF(card.right() - card.width() * 0.28, card.top() + card.height() * 0.25), card.width() * 0.08,
                  card.width() * 0.08);
    p.setPen(QColor(0x60, 0x60, 0x60));
    QFont f = p.font();
    f.setPixelSize(std::max(8, size.height() / 8));
    f.setBold(true);
    p.setFont(f);
    p.drawText(card.adjusted(0, card.height() * 0.62, 0, 0), Qt::AlignCenter, kindText.toUpper());
    return img;
}

QImage ContactPictures::thumbnail(const QImage& picture, const QSize& cell)
{
    // Two pixels stay free on each side: a 200 x 100 picture in a 100 x 100 cell scales to 96 x 48
    // and lands at (2, 26).
    const QSize inner(cell.width() - 4, cell.height() - 4);
    QImage out(cell, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    if (picture.isNull()) {
        p.drawImage(QPoint(2, 2), placeholder(inner, QString()));
        return out;
    }
    const QSize fitted = picture.size().scaled(inner, Qt::KeepAspectRatio);
    const QRect target(QPoint(2 + (inner.width() - fitted.width()) / 2, 2 + (inner.height() - fitted.height()) / 2),
                       fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
    return out;
}

QImage ContactPictures::portraitImage(const QImage& picture)
{
    // An opaque format on white because JPEG has no alpha: transparent parts of a picture come out
    // white. A null picture leaves the box blank.
    QImage box(portraitSize(), QImage::Format_RGB32);
    box.fill(Qt::white);
    if (picture.isNull()) return box;
    QPainter p(&box);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(fitPictureRect(picture.size(), portraitSize()), picture);
    return box;
}

QByteArray ContactPictures::portraitJpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    portraitImage(picture).save(&buffer, "JPG", 90);
    return bytes;
}
