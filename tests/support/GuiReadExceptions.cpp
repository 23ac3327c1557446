// The lists of tests/support/gui-read-exceptions.txt, read once: the small
// tables and the statements let through, each with why.
#include "support/GuiReadCheck.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace {

struct ListedRead {
    QRegularExpression statement; // on the text with "?" for values, whitespace simplified
    QString why;
    bool toMend = false; // unbounded: being mended, or found and not mended yet
};

struct Lists {
    QSet<QString> smallTables;
    std::vector<ListedRead> reads;
};

// The static is filled on the first call and kept for the rest of the run. GuiReadCheck::start()
// forces that call through isSmallTable(), so a malformed line ends the program before the watcher
// is added.
const Lists& lists()
{
    static const Lists all = [] {
        Lists l;
        const QString path = QStringLiteral(QM_SOURCE_DIR "/tests/support/gui-read-exceptions.txt");
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) qFatal("%s: cannot be read", qPrintable(path));
        int number = 0;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            // Blank and comment lines count too, so the number in the message is the line's place
            // in the file.
            ++number;
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            const QString kind = fields.value(0);
            // A small line with a third field falls through, is no known kind below, and stops the
            // program.
            if (kind == QLatin1String("small") && fields.size() == 2) {
                l.smallTables.insert(fields.at(1).toLower());
                continue;
            }
            const bool known = kind == QLatin1String("bounded") || kind == QLatin1String("mending") || kind == QLatin1String("unmended");
            // value() gives an empty string for a missing field, so a short line can be built here
            // and rejected just below.
            ListedRead r{QRegularExpression(fields.value(1), QRegularExpression::CaseInsensitiveOption), fields.value(2),
                         kind != QLatin1String("bounded")};
            if (!known || fields.size() != 3 || !r.statement.isValid() || r.why.trimmed().isEmpty())
                qFatal("%s:%d: neither a small table nor a statement with its why", qPrintable(path), number);
            l.reads.push_back(std::move(r));
        }
        return l;
    }();
    return all;
}

} // namespace

// The lookup is exact against lowercased names, so table must come in lowercase.
bool GuiReadCheck::isSmallTable(const QString& table) { return lists().smallTables.contains(table); }

GuiReadCheck::Listed GuiReadCheck::listedStatement(const QString& sql)
{
    const QString text = sql.simplified();
    // The first match in file order wins, and a pattern without anchors matches anywhere in the
    // text.
    for (const ListedRead& r : lists().reads)
        if (r.statement.match(text).hasMatch()) return {r.why, r.toMend};
    return {};
}
