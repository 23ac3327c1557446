/*
 * Text waits in pending_ until at least 65536 characters are held, then is encoded onto bytes_.
 */
#include "core/CsvBytes.h"

#include "platform/Gbk.h"

namespace {
// Characters gathered before they are converted.
constexpr qsizetype kCsvBlockChars = 64 * 1024;
} // namespace

void CsvBytes::append(const QString& text)
{
    pending_ += text;
    if (pending_.size() >= kCsvBlockChars) flush();
}

void CsvBytes::flush()
{
    bytes_ += Gbk::encode(pending_);
    pending_.clear();
}

QByteArray CsvBytes::take()
{
    // Encodes the rest, still below the block size.
    flush();
    return std::move(bytes_);
}
