#pragma once
// The password safe's records: entries (psdbox), their labels (psdboxplace
// links, psdboxpls names, see core/LabelStore.h) and the question that
// guards the safe (usermsg boxtext1 enciphered, boxtext2 a password digest
// of the answer).
//
// While a question guards the safe, every text of an entry is sealed with
// the key of the answer (core/SealKey.h; the digest's salt, the column as
// context); the key lives only while the safe is open. Without a question
// the texts keep the text cipher. A value in the text cipher is read
// either way: rows of older accounts are sealed at the first open with the
// answer.
// Changes of entries are announced as RecordKind::PasswordEntry.
#include "core/Backup.h"
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class Database;
class SealKey;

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
    std::shared_ptr<const SealKey> key; // what sealed values open with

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

    // The key of the answer while the safe is open: saves seal with it and
    // reads open sealed values with it. Null: the text cipher.
    void setKey(std::shared_ptr<const SealKey> key) { key_ = std::move(key); }
    const std::shared_ptr<const SealKey>& key() const { return key_; }

    // The most bytes (code page 936) a second password may take: its
    // enciphered form must fit the column's 255 characters.
    static constexpr int kSecondPasswordBytes = 120;

    // The labels in their order with the number of entries linked to each.
    QList<SafeLabelCount> labels() const;
    int totalCount() const;
    // The rows of the lists, read as stored (nothing deciphered yet).
    QList<SafeListRow> entriesOf(const QString& label) const;
    // entriesOf(label) a step of rows at a time (over turns of the event
    // loop where there are many).
    class EntriesRead {
    public:
        EntriesRead(const SafeStore& store, const QString& label);
        ~EntriesRead();
        EntriesRead(const EntriesRead&) = delete;
        EntriesRead& operator=(const EntriesRead&) = delete;
        // Reads up to rows more rows; true once every row is read.
        bool step(int rows);
        QList<SafeListRow> take();

    private:
        friend class SafeStore;
        struct State;
        std::unique_ptr<State> s_;
        EntriesRead(const SafeStore& store, const QString& sql, const QVariantList& params, const QString& keyword);
    };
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
    // Stores the trimmed question and a digest of the answer as typed (with
    // on false both become empty) and, in the same transaction, writes
    // every entry anew: opened with from (null: nothing is sealed now),
    // sealed with the key of the new answer, or in the text cipher when the
    // question goes; a new answer marks the follow of the account's copies
    // (PendingFollow). False when anything failed: then nothing changed.
    // newKey gets the key of the new answer (null with on false). step as
    // for reseal.
    bool setQuestion(bool on, const QString& question, const QString& answer, const SealKey* from,
                     std::shared_ptr<SealKey>* newKey = nullptr,
                     const std::function<bool(int done, int total)>& step = {});
    // Checks a typed answer against the stored form: a digest, or the
    // enciphered text older accounts keep, which is replaced by a digest
    // once it matched. digest gets the stored digest the answer matched.
    bool verifyAnswer(const QString& typed, const QString& storedAnswer, QString* digest = nullptr);
    // The key of an answer that matched digest.
    static std::shared_ptr<SealKey> answerKey(const QString& answer, const QString& digest);

    // ---- sealing
    // True when an entry holds a text that is not sealed (the text cipher).
    bool hasUnsealed() const;
    // Writes every entry anew in one transaction: each text opened with
    // from (or the text cipher it is in) and written sealed with to, or in
    // the text cipher when to is null. False when a text did not open or a
    // statement failed; nothing changed then. step, when set, is called
    // after each entry with the count done and the total, and may stop the
    // work by returning false.
    bool reseal(const SealKey* from, const SealKey* to, const std::function<bool(int done, int total)>& step = {});

    // The change the question now stored makes in each copy of the account
    // (Backup::CopyChange): the copy gets the question and answer as
    // stored here, and its entries are sealed with to (each opened with
    // from, with to, or from the text cipher). Called after setQuestion.
    // Without to it only finds the copies that lack the change (a follow
    // left unfinished, before the answer is asked): its apply fails.
    Backup::CopyChange copyChange(std::shared_ptr<const SealKey> from, std::shared_ptr<const SealKey> to) const;

    // An entry's address as the desktop may open it: a web (http, https,
    // ftp) or mail address, its letters' case kept, "http://" added when
    // it has no scheme; invalid for anything else (paths, programs).
    static QUrl webAddress(const QString& text);

private:
    QList<SafeListRow> read(const QString& sql, const QVariantList& params, const QString& keyword) const;
    bool resealRows(const SealKey* from, const SealKey* to, const std::function<bool(int, int)>& step,
                    const SealKey* alsoFrom = nullptr);
    Database& db_;
    std::shared_ptr<const SealKey> key_;
};
