/*
 * Turns one line of text into a trigger row and a row back into a line. The reader leaves the
 * splitting to SplitDelimitedText and rejects the whole line if a number is bad; the writer quotes
 * all six values in the order the reader expects.
 */
#include "core/MindSweepLine.h"

#include "core/DelimitedText.h"

namespace {
// Surrounding blanks are ignored, and an empty value succeeds as 0, so the caller has to reject an
// empty id itself.
bool readMindSweepNumber(const QString& text, qint64& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = t.toLongLong(&ok);
    return ok;
}

// Doubling comes before the outer quotes are added, so those stay single: a"b becomes "a""b".
QString quotedMindSweepValue(const QString& v)
{
    QString q = v;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
} // namespace

std::optional<MindSweepTriggerRow> ReadMindSweepLine(const QString& line)
{
    const QStringList v = SplitDelimitedText(line);
    if (v.size() < 6) return std::nullopt;
    MindSweepTriggerRow r;
    qint64 ftype = 0, nodeindex = 0;
    if (v[0].trimmed().isEmpty() || !readMindSweepNumber(v[0], r.id) || r.id <= 0) return std::nullopt;
    if (!readMindSweepNumber(v[1], r.pid) || !readMindSweepNumber(v[4], ftype) || !readMindSweepNumber(v[5], nodeindex))
        return std::nullopt;
    // Unlike the numbers, the two texts are kept untrimmed.
    r.caption = v[2];
    r.field2 = v[3];
    r.ftype = int(ftype);
    r.nodeindex = int(nodeindex);
    return r;
}

QString WriteMindSweepLine(const MindSweepTriggerRow& r)
{
    return QStringList{quotedMindSweepValue(QString::number(r.id)), quotedMindSweepValue(QString::number(r.pid)),
                       quotedMindSweepValue(r.caption), quotedMindSweepValue(r.field2),
                       quotedMindSweepValue(QString::number(r.ftype)), quotedMindSweepValue(QString::number(r.nodeindex))}
        .join(QLatin1Char(','));
}
