#pragma once
// What the detail pane below the contact list shows of one contact: its
// filled-in fields with their captions (the 常用信息 grid), its circle, and
// how many photos it has. Reads only; every value is bound.
#include "contacts/ContactCircle.h"

#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class ContactRowReader;
class Database;

struct ContactDetail {
    qint64 keyid = 0;
    // Caption and text of every shown field, in the order of the field
    // captions (姓 and 名 never).
    QVector<QPair<QString, QString>> fields;
    QString circleText; // linkuser as stored
};

class ContactDetailReader {
public:
    explicit ContactDetailReader(Database& db) : db_(db) {}

    // The contact of that key (a whole number as text); none for any other
    // text, a missing row or a failed read.
    std::optional<ContactDetail> read(const QString& keyid) const;
    // The text a field shows in the grid (empty: the field is left out).
    static QString fieldText(const QString& column, const ContactRowReader& row);

    // The circle members with their pictures by their own rows' sex (a
    // member without row gets the picture for "not known").
    QVector<ContactCircleMember> circleMembers(const QString& circleText) const;
    // The number of stored photos of the contact.
    int photoCount(qint64 keyid) const;

    // The grid's cells as rows of four texts: the caption/text pairs two by
    // two, the last row half filled when their number is odd.
    static QVector<QStringList> gridRows(const QVector<QPair<QString, QString>>& fields);
    // The texts of a block of cells: each row's cells joined by a tab, every
    // row ended by CR LF.
    static QString gridSelectionText(const QVector<QStringList>& cells);
    // Where a picture of w x h is drawn in a thumbnail box of bw x bh, less
    // 4 pixels each way, keeping its shape (integer arithmetic, truncating);
    // empty for a picture without width or height.
    static QRect fitThumbnailRect(int w, int h, int bh, int bw);

private:
    Database& db_;
};
