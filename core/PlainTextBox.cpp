/*
 * Reads pasted data into a local copy, from which the base editor then inserts. Reading may run
 * long enough for the source to be destroyed, so the guarded pointer is looked at again before
 * each further read.
 */
#include "core/PlainTextBox.h"

#include <QMimeData>
#include <QPointer>

bool CopyPastedData(const QMimeData* source, bool rich, QMimeData& copy)
{
    if (!source) return false;
    const QPointer<const QMimeData> alive(source);
    if (rich) {
        const QStringList formats = source->formats();
        const QString markdown = QStringLiteral("text/markdown");
        for (const QString& f : formats) {
            const bool taken = (f == markdown && f == formats.first()) || f == QLatin1String("application/x-qrichtext") ||
                               f == QLatin1String("text/html");
            if (!taken) continue;
            if (!alive) return false;
            copy.setData(f, source->data(f));
        }
    }
    if (!alive) return false;
    const QString text = source->text();
    // A null text means there was none to read; setting it would add a text format and make the
    // result below true for nothing.
    if (!text.isNull()) copy.setText(text);
    return !copy.formats().isEmpty();
}

void PlainTextBox::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly()) return;
    QMimeData copy;
    if (CopyPastedData(source, false, copy)) QPlainTextEdit::insertFromMimeData(&copy);
}
