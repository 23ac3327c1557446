#pragma once
// The sayings (mz_mrmy, kind 5) and recommended articles (quillmarchinfo,
// kind 4): two trees of groups (nodetype "1") and items ("2") whose titles
// are kept enciphered (EncryptHex). Keys are the table's maximum + 1, taken
// inside the insert's transaction.
#include "platform/LocalMoment.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class Database;

struct SayingsRow {
    qint64 key = 0;
    QString titleHex;     // nodetitle as stored
    qint64 parentKey = 0;
    int level = 1;
    bool group = false;
    LocalMoment created;  // articles only
    LocalMoment updated;
};

class SayingsStore {
public:
    enum Kind { Articles = 4, Sayings = 5 };
    explicit SayingsStore(Database& db) : db_(db) {}

    // Every row of a tree, ordered by nodelevel, then nodetype (groups
    // first); false when the statement failed.
    bool load(int kind, std::vector<SayingsRow>& rows) const;
    // load() of one tree a step of rows at a time (over turns of the event
    // loop where there are many): the rows read as stored and put in the
    // order of load() once read (sorting two keys per row costs far less
    // than the database's sorting of whole rows).
    class TreeRead {
    public:
        TreeRead(Database& db, int kind);
        ~TreeRead();
        TreeRead(const TreeRead&) = delete;
        TreeRead& operator=(const TreeRead&) = delete;
        // Reads up to rows more rows; true once every row is read.
        bool step(int rows);
        // The rows in their order (the rest read first); false when the
        // read failed.
        bool take(std::vector<SayingsRow>& rows);
        // How many rows both trees hold (the smallest indexes walked).
        static qint64 count(Database& db);

    private:
        struct State;
        std::unique_ptr<State> s_;
    };
    // A new row below parentKey at level; its key, 0 on failure.
    qint64 insert(int kind, qint64 parentKey, int level, bool group, const QString& title, int nodeIndex,
                  const QDateTime& now);
    bool rename(int kind, qint64 key, const QString& title);
    // A saying's text (nodetitle), deciphered; empty when missing.
    QString sayingText(qint64 key) const;
    bool saveSaying(qint64 key, const QString& text);
    // An article's body (msgfiles); empty when missing.
    QByteArray articleBody(qint64 key) const;
    // Stores title, body and updatedate; false when the row is missing or
    // the write failed.
    bool saveArticle(qint64 key, const QString& title, const QByteArray& body, const QDateTime& now);
    // Deletes the rows, all or none.
    bool deleteRows(int kind, const QList<qint64>& keys);
    // Moves a row below newParentKey at newLevel and re-levels its
    // descendants (updateSubtreeLevels), all or nothing.
    bool move(int kind, qint64 key, qint64 newParentKey, int newLevel);

private:
    bool updateSubtreeLevels(const QString& table, qint64 key, int level, QList<qint64>& seen);
    Database& db_;
};
