#pragma once
// Typed text that could be neither saved nor asked about (the program ended
// on a signal, the session ended, the account closed under a window whose
// record could not be saved as it stood) is kept in the open account, in a
// table of its own, and offered back the next time the account opens: 是
// puts it back into a window of its kind, 否 asks again next time, 丢弃
// throws it away. A draft taken back goes from the account at once (its
// window holds the text then), so it is offered once.
//
// A draft is as sealed as the record it would become: the text of a window
// whose records are sealed (the safe's entries, protected documents) is kept
// sealed with that window's key, and a secret field (a password) is never
// kept unsealed: where there is no key, it is left out and the offer says so.
// A new key (the safe's answer, the documents password) reseals the drafts
// in the transaction that reseals the records. A kind without an opener of
// its own shows its text to copy from.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class Database;
class QWidget;
class SealKey;

struct UnsavedDraft {
    // Whose key seals the drafts of a window (stored in `sealwith`).
    enum Seal { None = 0, SafeAnswer = 1, DocumentsPassword = 2 };

    qint64 id = 0;
    QString kind;    // the kind of window it came from ("safeentry", ...)
    QString caption; // the window's caption when it was kept
    int sealWith = None;
    QByteArray fields;
    QDateTime keptAt;

    // The fields are sealed (they open only with the key of sealWith; `sealed`).
    bool sealed() const;
    // Secret fields were typed but not kept (no key sealed them).
    bool secretsLeftOut() const;
};

class UnsavedDrafts {
public:
    // Keeps the fields of a window of kind in the open account; secretKeys
    // name its secret fields. Sealed with key when one is given (sealWith
    // says whose it is); without one the secret fields are left out. A
    // window whose records a key seals passes sealWith even while no key is
    // held, so its draft is sealed once one is. False when nothing could
    // be written.
    static bool keep(const QString& kind, const QString& caption, const QVariantMap& fields,
                     const QStringList& secretKeys, const SealKey* key = nullptr,
                     UnsavedDraft::Seal sealWith = UnsavedDraft::None);
    // The open account's kept drafts, oldest first; of one kind when given.
    static QList<UnsavedDraft> all(const QString& kind = QString());
    // The fields of a draft; a sealed one needs its key. False when it does
    // not open (another key, or changed).
    static bool fieldsOf(const UnsavedDraft& draft, const SealKey* key, QVariantMap& fields);
    static bool remove(qint64 id);
    // Inside the caller's transaction on db: every draft sealed (or to be
    // sealed) with the key of sealWith, and every draft of legacyKind, is
    // opened with from and sealed with to; without to its secret fields go.
    // A draft that does not open with from stays as it is. False when a
    // statement failed.
    static bool reseal(Database& db, UnsavedDraft::Seal sealWith, const SealKey* from, const SealKey* to,
                       const QString& legacyKind = QString());

    // Puts a draft back into a window of its kind: true when the window now
    // holds its text. The opener calls taken() as soon as the window holds
    // it (before a modal window waits for its user): the draft goes then.
    using Opener = std::function<bool(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken)>;
    static void setOpener(const QString& kind, Opener opener);
    // After an account opened: each kept draft is offered back, once.
    static void offerBack(QWidget* parent);
    // The question of the offer.
    static QString offerText(const UnsavedDraft& draft);
};
