#include "platform/PinnedLocalZone.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

struct PinnedZoneState {
    QMutex lock;
    QString link;     // the link pin() read
    QByteArray zone;  // the name put in TZ
};

PinnedZoneState& pinnedZoneState()
{
    static PinnedZoneState state;
    return state;
}

std::atomic<bool> zonePinned{false};
std::atomic<qint64> zoneLookedAtMs{0};

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

QByteArray PinnedLocalZone::zoneOfLink(const QString& link)
{
    const QFileInfo info(link);
    if (!info.isSymLink()) return {};
    const QString target = info.symLinkTarget();
    const QString marker = QStringLiteral("/zoneinfo/");
    const qsizetype at = target.lastIndexOf(marker);
    if (at < 0) return {};
    const QString name = target.mid(at + marker.size());
    if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return {};
    // The name must read the very file the link reads (the C library looks
    // names up in TZDIR, else in /usr/share/zoneinfo).
    QString folder = qEnvironmentVariable("TZDIR");
    if (folder.isEmpty()) folder = QStringLiteral("/usr/share/zoneinfo");
    const QString byName = QFileInfo(folder + QLatin1Char('/') + name).canonicalFilePath();
    if (byName.isEmpty() || byName != info.canonicalFilePath()) return {};
    return QFile::encodeName(name);
}

QByteArray PinnedLocalZone::pin(const QString& link)
{
    if (qEnvironmentVariableIsSet("TZ")) return {};
    const QByteArray zone = zoneOfLink(link);
    if (zone.isEmpty()) return {};
    PinnedZoneState& s = pinnedZoneState();
    QMutexLocker locker(&s.lock);
    qputenv("TZ", zone);
    tzset();
    s.link = link;
    s.zone = zone;
    zoneLookedAtMs = steadyMs();
    zonePinned = true;
    return zone;
}

bool PinnedLocalZone::followNow()
{
    if (!zonePinned.load(std::memory_order_relaxed)) return false;
    PinnedZoneState& s = pinnedZoneState();
    QMutexLocker locker(&s.lock);
    zoneLookedAtMs = steadyMs();
    // A zone set by someone else since (a user's TZ for a child, a test)
    // is theirs.
    if (qgetenv("TZ") != s.zone) return false;
    // A link that no longer names a zone file keeps the last zone.
    const QByteArray zone = zoneOfLink(s.link);
    if (zone.isEmpty() || zone == s.zone) return false;
    // TZ holds a value already: replacing it never moves the environment,
    // so a conversion on another thread reads the old name or the new one.
    qputenv("TZ", zone);
    tzset();
    s.zone = zone;
    return true;
}

void PinnedLocalZone::follow()
{
    if (!zonePinned.load(std::memory_order_relaxed)) return;
    qint64 last = zoneLookedAtMs.load(std::memory_order_relaxed);
    const qint64 now = steadyMs();
    if (now - last < 1000) return;
    // One caller looks; the others go on.
    if (!zoneLookedAtMs.compare_exchange_strong(last, now)) return;
    followNow();
}
