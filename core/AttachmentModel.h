#pragma once
// The rows of an attachment list: one Attachment each, shown in the columns
// "文件" (name and icon), "类型" (kind text) and "添加时间".
#include "core/Attachments.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <QVector>

class AttachmentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AttachmentModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const Attachment& doc(int row) const { return docs_[row]; }
    // Changes to a row's Attachment go through here so the view follows them.
    Attachment& docForEdit(int row) { return docs_[row]; }
    void docChanged(int row);
    QList<Attachment> docs() const { return QList<Attachment>(docs_.begin(), docs_.end()); }

    void setDocs(const QList<Attachment>& docs);
    int append(const Attachment& doc);
    void removeDoc(int row);
    void clear();
    // The first row whose caption is name; -1 when none.
    int rowOfCaption(const QString& name) const;
    // Other captions of the three columns (a list that names them otherwise).
    void setHeaderCaptions(const QStringList& captions);

private:
    QIcon iconFor(const Attachment& doc) const;

    QVector<Attachment> docs_;
    QVector<QIcon> icons_;
    QStringList headerCaptions_;
};
