/*
 * Reads the text in one pass with a single index: each round of the outer loop takes a quoted or a
 * bare item, then the blanks and at most one comma after it.
 */
#include "core/DelimitedText.h"

namespace {
bool isBlank(QChar c) { return c.unicode() <= ' '; }
} // namespace

QStringList SplitDelimitedText(const QString& text)
{
    QStringList items;
    const int n = int(text.size());
    int p = 0;
    while (p < n && isBlank(text[p])) ++p;
    while (p < n) {
        QString item;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const int from = p;
            while (p < n && !isBlank(text[p]) && text[p] != QLatin1Char(',')) ++p;
            item = text.mid(from, p - from);
        }
        items << item;
        while (p < n && isBlank(text[p])) ++p;
        if (p < n && text[p] == QLatin1Char(',')) {
            // For "a," the index stands on the last character, so the outer loop would end before
            // reading the empty item. In "a,,b" the next round starts on the second comma and
            // reads the empty item itself.
            if (p + 1 == n) items << QString();
            do {
                ++p;
            } while (p < n && isBlank(text[p]));
        }
    }
    return items;
}
