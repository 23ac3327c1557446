#pragma once
// Reading and writing the circle text (column linkuser) of one contact at
// once, as the contacts page's circle tab does.
#include <QString>
#include <optional>

class Database;

class ContactCircleStore {
public:
    explicit ContactCircleStore(Database& db) : db_(db) {}

    // The stored circle text of the contact; none when there is no row or
    // it cannot be read.
    std::optional<QString> read(qint64 contactKey) const;
    // Stores the circle text and announces the contact as changed. False
    // when the row could not be written.
    bool write(qint64 contactKey, const QString& circleText);

private:
    Database& db_;
};
