#pragma once
// The pictures of the portrait picker as a grid of five columns: the
// picture at column c, row r is number c + 5 x r. At least five rows.
#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QStringList>

class PortraitGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Columns = 5;
    static constexpr int CellSize = 50;
    static constexpr int PictureBox = 44;

    explicit PortraitGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setPaths(const QStringList& paths);
    const QStringList& paths() const { return paths_; }
    void append(const QString& path);
    void removeAt(int index);
    // The picture number of a cell; -1 outside the list.
    int indexOf(const QModelIndex& cell) const;
    QModelIndex cellOf(int index) const;
    // The size a picture of that size is drawn at: fitted into 44 x 44
    // keeping its proportions (integer division); empty for no size.
    static QSize fittedSize(const QSize& picture);
    // The picture drawn into the middle of a 50 x 50 cell (transparent
    // around it); a null pixmap when the file cannot be read.
    QPixmap cellPicture(int index) const;

private:
    QStringList paths_;
    mutable QHash<QString, QPixmap> cache_;
};
