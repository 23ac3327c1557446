/*
 * Keeps the button order as a permutation of eight fixed names and converts it to and from text.
 * parse fills a separate list and takes it over only when the whole text is valid; moveDown and
 * moveUp swap neighbours, so no name is lost or doubled.
 */
#include "shell/NavOrder.h"

#include <QSet>

NavOrder::NavOrder()
{
    for (int i = 1; i <= 8; ++i) names_ << QStringLiteral("toolbar0%1").arg(i);
}

NavOrder NavOrder::parse(const QString& text)
{
    NavOrder out;
    QStringList names(8);
    QSet<QString> seen;
    const QStringList entries = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // out still holds the default order, so each early return gives that order.
    if (entries.size() != 8) return out;
    for (const QString& e : entries) {
        const int eq = e.indexOf(QLatin1Char('='));
        if (eq < 0) return out;
        bool ok = false;
        const int pos = e.left(eq).trimmed().toInt(&ok);
        const QString name = e.mid(eq + 1).trimmed().toLower();
        // A slot already filled means the position was given twice.
        if (!ok || pos < 1 || pos > 8 || !names[pos - 1].isEmpty()) return out;
        bool known = false;
        for (int i = 1; i <= 8; ++i)
            if (name == QStringLiteral("toolbar0%1").arg(i)) known = true;
        if (!known || seen.contains(name)) return out;
        seen.insert(name);
        names[pos - 1] = name;
    }
    out.names_ = names;
    return out;
}

QString NavOrder::text() const
{
    QStringList parts;
    for (int i = 0; i < names_.size(); ++i) parts << QStringLiteral("%1=%2").arg(i + 1).arg(names_[i]);
    return parts.join(QLatin1Char(','));
}

QString NavOrder::at(int position) const
{
    if (position < 1 || position > names_.size()) return {};
    return names_[position - 1];
}

int NavOrder::positionOf(const QString& button) const
{
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(button, Qt::CaseInsensitive) == 0) return i + 1;
    return 0;
}

bool NavOrder::moveDown(const QString& button, IsVisible visible, const void* context)
{
    const int p = positionOf(button);
    if (p == 0 || p == 8) return false;
    const QString moving = names_[p - 1];
    // With A, B, C and B hidden, moving A down swaps it with B, then with C, and stops at B, C, A.
    // If no visible button follows, A ends last.
    for (int q = p + 1; q <= 8; ++q) {
        const QString b = names_[q - 1];
        names_[q - 1] = moving;
        names_[q - 2] = b;
        if (visible(b, context)) break;
    }
    return true;
}

bool NavOrder::moveUp(const QString& button, IsVisible visible, const void* context)
{
    const int p = positionOf(button);
    if (p <= 1) return false;
    const QString moving = names_[p - 1];
    // The mirror of moveDown: C moved up in A, B, C with B hidden gives C, A, B.
    for (int q = p - 1; q >= 1; --q) {
        const QString b = names_[q - 1];
        names_[q - 1] = moving;
        names_[q] = b;
        if (visible(b, context)) break;
    }
    return true;
}
