#pragma once
// Internal links: "\\Quillmarch:" + kind + "_" + record id, written into
// clipboard text so a pasted link opens its record.
#include <QString>

namespace InternalLink {

inline constexpr const char* Prefix = "\\\\Quillmarch:";

// The token for a record, e.g. token("Task", 12) = "\\Quillmarch:Task_12".
QString token(const QString& kind, qint64 id);
// The clipboard text of one record: "\r\n{tag}title \\Quillmarch:Kind_id\r\n ".
QString clipboardText(const QString& tag, const QString& title, const QString& kind, qint64 id);

// Splits a link into its lower-cased kind and its id. The kind is the text
// between the first ":" and the first "_" (the ":" must come first); the id
// must be a whole number. False when the link names no record.
bool parse(const QString& link, QString& kind, qint64& id);

// True when the text begins with the prefix (any letter case).
bool isInternal(const QString& text);

} // namespace InternalLink
