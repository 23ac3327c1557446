/*
 * Writes record links with token() and clipboardText() and takes them apart with parse(), which
 * wants a ":" before a "_" but not the full prefix that isInternal() tests.
 */
#include "core/InternalLink.h"

namespace InternalLink {

QString token(const QString& kind, qint64 id)
{
    return QLatin1String(Prefix) + kind + QLatin1Char('_') + QString::number(id);
}

QString clipboardText(const QString& tag, const QString& title, const QString& kind, qint64 id)
{
    return QStringLiteral("\r\n{") + tag + QLatin1Char('}') + title + QLatin1Char(' ') + token(kind, id) +
           QStringLiteral("\r\n ");
}

bool parse(const QString& link, QString& kind, qint64& id)
{
    const QString t = link.trimmed().toLower();
    if (t.isEmpty()) return false;
    const int colon = t.indexOf(QLatin1Char(':'));
    const int underscore = t.indexOf(QLatin1Char('_'));
    // "\\Quillmarch:Task_12" gives "task" and 12; "a_b:3" is refused because its "_" comes first.
    if (colon < 0 || underscore < 0 || underscore < colon) return false;
    kind = t.mid(colon + 1, underscore - colon - 1);
    const QString rest = t.mid(underscore + 1);
    if (kind.isEmpty() || rest.isEmpty()) return false;
    // toLongLong() alone would accept a sign, as in "-5"; ok below then catches a number too large
    // for qint64.
    for (QChar c : rest)
        if (!c.isDigit() || c.unicode() > 127) return false;
    bool ok = false;
    id = rest.toLongLong(&ok);
    return ok;
}

bool isInternal(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String(Prefix), Qt::CaseInsensitive);
}

} // namespace InternalLink
