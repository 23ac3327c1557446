/*
 * Feeds the attachment view from two vectors, docs_ and icons_, which must keep the same length
 * and order because a row number indexes both. Icons are worked out when a row is set, added or
 * reported as changed, so painting does not look at the disk for each cell. docForEdit hands out a
 * plain reference that notifies nobody, so an edit through it has to be followed by docChanged.
 */
#include "core/AttachmentModel.h"

#include <QFileIconProvider>
#include <QFileInfo>

namespace {
QFileIconProvider& iconProvider()
{
    static QFileIconProvider provider;
    return provider;
}
} // namespace

AttachmentModel::AttachmentModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent means a cell, and cells have no children in a flat table.
int AttachmentModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(docs_.size()); }

int AttachmentModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant AttachmentModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= docs_.size()) return {};
    const Attachment& d = docs_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        // The cell shows the bare name and its tooltip the full path; the other two columns give
        // the same text for both roles.
        case 0: return role == Qt::ToolTipRole ? AttachmentStore::fileOf(d) : d.caption;
        case 1: return AttachKindText(d.attachKind);
        case 2: return d.addedTime.isValid() ? d.addedTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0) return icons_[index.row()];
    return {};
}

QVariant AttachmentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // A caption list shorter than three replaces just the first headings, and the rest keep the
    // defaults below.
    if (section >= 0 && section < headerCaptions_.size()) return headerCaptions_[section];
    switch (section) {
    case 0: return QStringLiteral("文件");
    case 1: return QStringLiteral("类型");
    case 2: return QStringLiteral("添加时间");
    }
    return {};
}

void AttachmentModel::setHeaderCaptions(const QStringList& captions)
{
    headerCaptions_ = captions;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Looks at the disk first: a folder gets the folder icon and an existing file its own.
QIcon AttachmentModel::iconFor(const Attachment& doc) const
{
    const QString path = AttachmentStore::fileOf(doc);
    const QFileInfo fi(path);
    if (doc.attachKind == AttachFolder || fi.isDir()) return iconProvider().icon(QFileIconProvider::Folder);
    if (fi.exists()) return iconProvider().icon(fi);
    // Stored bytes or a missing file: the icon of its kind of file, by name.
    QIcon byName = iconProvider().icon(QFileInfo(doc.caption));
    return byName.isNull() ? iconProvider().icon(QFileIconProvider::File) : byName;
}

void AttachmentModel::docChanged(int row)
{
    if (row < 0 || row >= docs_.size()) return;
    // Refreshed before the signal, since views read the icon again in answer to it.
    icons_[row] = iconFor(docs_[row]);
    Q_EMIT dataChanged(index(row, 0), index(row, 2));
}

void AttachmentModel::setDocs(const QList<Attachment>& docs)
{
    beginResetModel();
    docs_ = QVector<Attachment>(docs.begin(), docs.end());
    icons_.clear();
    icons_.reserve(docs_.size());
    // Filled before endResetModel, when views start to read the rows again.
    for (const Attachment& d : std::as_const(docs_)) icons_ << iconFor(d);
    endResetModel();
}

int AttachmentModel::append(const Attachment& doc)
{
    const int row = int(docs_.size());
    beginInsertRows(QModelIndex(), row, row);
    docs_ << doc;
    icons_ << iconFor(doc);
    endInsertRows();
    return row;
}

void AttachmentModel::removeDoc(int row)
{
    if (row < 0 || row >= docs_.size()) return;
    // Both vectors shrink between the begin and end calls; removing from one alone would shift the
    // icons against their rows.
    beginRemoveRows(QModelIndex(), row, row);
    docs_.remove(row);
    icons_.remove(row);
    endRemoveRows();
}

void AttachmentModel::clear() { setDocs({}); }

// The match is exact and case-sensitive: a.pdf does not find A.pdf.
int AttachmentModel::rowOfCaption(const QString& name) const
{
    for (int i = 0; i < docs_.size(); ++i)
        if (docs_[i].caption == name) return i;
    return -1;
}
