#include "exchange/CardFolderBatch.h"

#include "platform/FileFlush.h"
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
    // Only the cards written here go to the disk, each on its own: never a
    // flush of the whole disk, which another program's writes can hold up.
    QStringList staged;
    staged.reserve(files_.size());
    for (const auto& f : std::as_const(files_)) staged << f.first;
    const auto waiting = [&tick] {
        if (tick) tick(0);
    };
    if (!FlushFilesToDisk(staged, staging_.path(), waiting, {})) {
        if (error) *error = QStringLiteral("cannot flush ") + folder_;
        return false;
    }
    for (int i = 0; i < files_.size(); ++i) {
        if (!SafeWrite::replaceWith(files_[i].second, files_[i].first, error)) return false;
        if (tick) tick(i + 1);
    }
    // The cards' new names in the folder.
    if (!FlushFilesToDisk({}, folder_, waiting, {})) {
        if (error) *error = QStringLiteral("cannot flush ") + folder_;
        return false;
    }
    return true;
}
