#pragma once
// Typed text that could be neither saved nor asked about (the program ended
// on a signal, the session ended) is kept in the open account, in a table of
// its own, and offered back the next time the account opens: 是 puts it back
// into a window of its kind, 否 asks again next time, 丢弃 throws it away.
// Text of a window whose records are sealed (the safe) is kept sealed with
// that window's key; a kind without an opener of its own shows its text to
// copy from.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;
class SealKey;

struct UnsavedDraft {
    qint64 id = 0;
    QString kind;    // the kind of window it came from ("safeentry", ...)
    QString caption; // the window's caption when it was kept
    bool sealed = false;
    QByteArray fields;
    QDateTime keptAt;
};

class UnsavedDrafts {
public:
    // Keeps the fields of a window of kind in the open account; sealed with
    // key when one is given. False when nothing could be written.
    static bool keep(const QString& kind, const QString& caption, const QVariantMap& fields,
                     const SealKey* key = nullptr);
    // The open account's kept drafts, oldest first; of one kind when given.
    static QList<UnsavedDraft> all(const QString& kind = QString());
    // The fields of a draft; a sealed one needs its key. False when it does
    // not open (another key, or changed).
    static bool fieldsOf(const UnsavedDraft& draft, const SealKey* key, QVariantMap& fields);
    static bool remove(qint64 id);

    // Puts a draft back into a window of its kind: true when the window now
    // holds its text (the draft then goes).
    using Opener = std::function<bool(QWidget* parent, const UnsavedDraft& draft)>;
    static void setOpener(const QString& kind, Opener opener);
    // After an account opened: each kept draft is offered back, once.
    static void offerBack(QWidget* parent);
    // The question of the offer.
    static QString offerText(const UnsavedDraft& draft);
};
