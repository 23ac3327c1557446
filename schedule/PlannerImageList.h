#pragma once
// The pictures an item source draws an item's icons from: images of one size,
// addressed by index. A change tells the linked source, which repaints its
// planners.
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QVector>

class QPainter;

class PlannerImageList : public QObject {
    Q_OBJECT
public:
    explicit PlannerImageList(const QSize& size = QSize(16, 16), QObject* parent = nullptr);

    QSize size() const { return size_; }
    int width() const { return size_.width(); }
    int height() const { return size_.height(); }
    int count() const { return int(images_.size()); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }

    // Appends a picture (scaled to the list's size); returns its index.
    int add(const QPixmap& picture);
    void replace(int index, const QPixmap& picture);
    void clear();
    QPixmap pixmap(int index) const;

    // Draws picture index with its top-left corner at (x, y), at most
    // height pixels of it (the rest is cut off).
    void draw(QPainter& painter, int x, int y, int index, int height) const;

Q_SIGNALS:
    void changed();

private:
    QSize size_;
    QVector<QPixmap> images_;
};
