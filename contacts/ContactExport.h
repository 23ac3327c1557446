#pragma once
// The contacts page's exports: the list (all rows or the selected ones) and
// the own contacts of a group as CSV files, one contact as a vCard 2.1 file.
// Both are written in code page 936 with CR LF line ends, through a
// temporary file that replaces the target only when complete.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class Database;

class ContactExport {
public:
    explicit ContactExport(Database& db) : db_(db) {}

    // The CSV of list rows: the captions, then one line per row (its
    // caption and further texts); line breaks inside a value are kept
    // inside its quotes.
    static QByteArray listCsv(const QStringList& captions, const QVector<QStringList>& rows);

    // The CSV of a group's own contacts (not those of its sub-groups): the
    // contact field captions, then one line per contact with its values in
    // that order (a column the table lacks: a bare comma), legacy rows
    // deciphered, CR LF pairs inside a line removed. None when the
    // statement fails.
    // step, when given, is told the contacts done; nothing when it answers false.
    std::optional<QByteArray> groupCsv(qint64 groupKey, const std::function<bool(int done)>& step = {}) const;

    // One contact as a vCard: the file it goes to (path, or path followed by
    // the contact's name and ".vcf" when path does not end in ".vcf") and
    // its bytes. None when path is empty or there is no such contact.
    struct VCard {
        QString fileName;
        QByteArray bytes;
    };
    std::optional<VCard> vCard(const QString& path, qint64 keyid) const;

    // Writes the bytes as path (through a temporary file beside it). False
    // when it could not be written; no partial file is left then.
    static bool writeFile(const QString& path, const QByteArray& bytes);

private:
    Database& db_;
};
