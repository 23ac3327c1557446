#pragma once
// The document list of the documents view: the children of a group or a
// diary node, the documents of a calendar day, week or month, or of a label.
// Columns "主题", "创建时间", "修改时间"; items may carry a ItemRecord record.
#include "core/ItemRecord.h"
#include "platform/LocalMoment.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <functional>
#include <vector>

struct DocListItem {
    QString caption;
    int image = 0;
    bool hasRecord = false;
    ItemRecord rec;
    QString createdText;   // "yyyy年MM月dd日 hh:mm"
    QString modifiedText;
    bool isGroup() const { return hasRecord && rec.nodeType == QLatin1String("1"); }
    bool isDocument() const { return hasRecord && rec.nodeType == QLatin1String("2"); }
    bool isProtected() const { return hasRecord && !rec.protectText.isEmpty(); }
};

class DocListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DocListModel(QObject* parent = nullptr);

    // The list's time text, made from the moment's day and time of day.
    static QString timeText(const LocalMoment& t);

    void setItems(std::vector<DocListItem> items);
    void clear() { setItems({}); }
    const DocListItem& item(int row) const { return items_[size_t(row)]; }
    DocListItem* itemAt(int row) { return row >= 0 && row < int(items_.size()) ? &items_[size_t(row)] : nullptr; }
    int count() const { return int(items_.size()); }
    void removeItem(int row);
    // An item put in place of the one at row, or added last (row -1).
    void putItem(int row, DocListItem item);
    void setCaption(int row, const QString& caption);
    // The row of the last item whose record id is id; -1 for none.
    int rowOfId(const QString& id) const;

    int sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    void setSort(int column, bool ascending);
    void sortItems();

    // Captions of items with a record (not image 3) can be edited; an edit
    // asks renameItem, which stores it (true) or refuses.
    std::function<bool(int row, const QString& text)> renameItem;
    std::function<QIcon(int image)> iconOf;
    // Items with a record can be dragged; drops are decided by the view.
    static constexpr const char* MimeType = "application/x-quillmarch-docnodes";

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

private:
    std::vector<DocListItem> items_;
    int sortColumn_ = 1;
    bool ascending_ = true;
};
