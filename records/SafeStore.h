#pragma once
// The password safe's records: entries (psdbox, every text enciphered with
// the text cipher), their labels (psdboxplace links, psdboxpls names, see
// core/LabelStore.h) and the question that guards the safe (usermsg
// boxtext1 enciphered, boxtext2 a password digest of the answer).
// Changes of entries are announced as RecordKind::PasswordEntry.
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class Database;

// One entry, deciphered.
struct SafeEntry {
    qint64 id = -1;
    QString title;     // boxtitle  主题
    QString user;      // boxname   用户名
    QString password;  // boxpsd1   密码
    QString confirm;   // boxpsd2   确认密码
    QString password2; // psdwordtow 第二密码
    QString url;       // boxurl    网址
    QString remark;    // boxremark 备注
    QDateTime updated; // updatetime
};

// One entry of a list as stored: its texts stay enciphered until they are
// asked for. Subject, user name, address and remark are deciphered the
// first time they are shown and then kept; the passwords are deciphered
// each time they are needed and never kept.
struct SafeListRow {
    enum Field { Title, User, Url, Remark, FieldCount };
    qint64 id = -1;
    QString hex[FieldCount];  // boxtitle, boxname, boxurl, boxremark as stored
    QString passwordHex;      // boxpsd1
    QString secondHex;        // psdwordtow
    LocalMoment updated;      // updatetime

    const QString& text(Field f) const;
    QString password() const;
    QString secondPassword() const;

private:
    mutable QString plain_[FieldCount];
    mutable unsigned char deciphered_ = 0;
};

struct SafeLabelCount {
    QString name;
    int count = 0;
};

class SafeStore {
public:
    explicit SafeStore(Database& db) : db_(db) {}

    // The most bytes (code page 936) a second password may take: its
    // enciphered form must fit the column's 255 characters.
    static constexpr int kSecondPasswordBytes = 120;

    // The labels in their order with the number of entries linked to each.
    QList<SafeLabelCount> labels() const;
    int totalCount() const;
    // The rows of the lists, read as stored (nothing deciphered yet).
    QList<SafeListRow> entriesOf(const QString& label) const;
    QList<SafeListRow> allEntries() const;
    // Entries whose subject, user name, address or remark holds the trimmed
    // keyword (Latin letters in any case); an empty keyword finds nothing.
    QList<SafeListRow> search(const QString& keyword) const;
    // One entry and its labels text (each name followed by one blank); false
    // when there is no such entry.
    bool load(qint64 id, SafeEntry& entry, QString& labels) const;
    // The distinct stored user names, deciphered.
    QStringList userNames() const;
    // The deciphered, trimmed address of an entry.
    QString addressOf(qint64 id) const;

    enum class SaveResult { Saved, TooLong, Failed };
    // Writes the entry (a new row when entry.id is not a stored entry), its
    // links and new label names in one transaction; every text trimmed and
    // enciphered. entry.id becomes the stored id; firstLabel the first name.
    SaveResult save(SafeEntry& entry, const QString& labelsText, QString& firstLabel);
    // Deletes the entry's row, then its links, all or nothing.
    bool remove(qint64 id);

    // ---- the question
    // The deciphered question and the answer as stored.
    void readQuestion(QString& question, QString& storedAnswer) const;
    // Whether a question guards the safe.
    static bool questionInForce(const QString& question, const QString& storedAnswer);
    // Stores the trimmed question and a digest of the answer as typed; with
    // on false both become empty.
    bool setQuestion(bool on, const QString& question, const QString& answer);
    // Checks a typed answer against the stored form: a digest, or the
    // enciphered text older accounts keep, which is replaced by a digest
    // once it matched.
    bool verifyAnswer(const QString& typed, const QString& storedAnswer);

    // An entry's address as the desktop may open it: a web (http, https,
    // ftp) or mail address, its letters' case kept, "http://" added when
    // it has no scheme; invalid for anything else (paths, programs).
    static QUrl webAddress(const QString& text);

private:
    QList<SafeListRow> read(const QString& sql, const QVariantList& params, const QString& keyword) const;
    Database& db_;
};
