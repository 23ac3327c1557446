#pragma once
// Pictures of contacts drawn by the program: a picture fitted into a box
// (the portrait, the photo thumbnails), the portrait's stored form, and the
// placeholder of a picture that cannot be decoded here (EMF, WMF).
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

class ContactPictures {
public:
    // The rectangle of a picture of size picture fitted into a box of size
    // box less margin pixels in each direction, keeping its aspect ratio:
    // centred along the axis with room to spare, starting at 0 along the
    // other.
    static QRect fitPictureRect(const QSize& picture, const QSize& box, int margin = 4);
    // The picture fitted and centred into a cell (the 100 x 100 thumbnails,
    // less 4 pixels), on a transparent background. A null picture gives the
    // placeholder.
    static QImage thumbnail(const QImage& picture, const QSize& cell);
    // The portrait box as shown (80 x 80, white, the picture fitted by
    // fitPictureRect) encoded as JPEG.
    static QByteArray portraitJpeg(const QImage& picture);
    // The portrait as displayed in its box.
    static QImage portraitImage(const QImage& picture);
    static QSize portraitSize() { return QSize(80, 80); }
    // A grey card naming the file kind, for pictures that cannot be decoded.
    static QImage placeholder(const QSize& size, const QString& kindText);
};
