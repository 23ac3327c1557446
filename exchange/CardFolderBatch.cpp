#include "exchange/CardFolderBatch.h"

#include "platform/SafeWrite.h"

#include <QByteArray>
#include <QFile>

CardFolderBatch::CardFolderBatch(const QString& folder)
    : folder_(folder)
    , staging_(folder + QStringLiteral("/.vcard-export-XXXXXX"))
{
}

bool CardFolderBatch::add(const QString& target, const QByteArray& bytes, QString* error)
{
    const QString staged = staging_.filePath(QString::number(files_.size()) + QStringLiteral(".vcf"));
    QFile out(staged);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size() && out.flush();
    if (ok) {
        out.close();
        ok = out.error() == QFileDevice::NoError;
    }
    if (!ok) {
        if (error) *error = QStringLiteral("cannot write ") + staged + QStringLiteral(": ") + out.errorString();
        return false;
    }
    files_.append({staged, target});
    return true;
}

bool CardFolderBatch::commit(QString* error, const std::function<void(int moved)>& tick)
{
    if (!SafeWrite::flushFileSystem(staging_.path(), [&tick] {
            if (tick) tick(0);
        })) {
        if (error) *error = QStringLiteral("cannot flush ") + folder_;
        return false;
    }
    for (int i = 0; i < files_.size(); ++i) {
        if (!SafeWrite::replaceWith(files_[i].second, files_[i].first, error)) return false;
        if (tick) tick(i + 1);
    }
    return true;
}
