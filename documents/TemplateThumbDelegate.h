#pragma once
// Draws a template of the wizard's list: its thumbnail (Qt::UserRole, a
// picture file; the default thumbnail when there is none) at its own size,
// centred in the icon rectangle, framed blue when selected and silver
// otherwise, and the caption in blue below it.
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

class TemplateThumbDelegate : public QStyledItemDelegate {
public:
    explicit TemplateThumbDelegate(QObject* parent = nullptr);
    static constexpr int IconWidth = 84;
    static constexpr int IconHeight = 60;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where a picture of that size goes in an icon rectangle.
    static QRect placePicture(const QRect& icon, const QSize& picture);
    void forget() { pictures_.clear(); }

private:
    const QImage& pictureOf(const QString& path) const;
    mutable QHash<QString, QImage> pictures_;
    QImage default_;
};
