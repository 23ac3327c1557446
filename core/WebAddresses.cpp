/*
 * Looks each address up by its key in the [WEB] section, opening the settings file anew at each
 * call.
 */
#include "core/WebAddresses.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

QString WebAddresses::read(const char* key)
{
    IniFile ini(ConfigIniPath());
    // Trimmed, so an entry of blanks alone reads as empty, which is how callers tell that an
    // address is not set.
    return ini.readString(QStringLiteral("WEB"), QLatin1String(key)).trimmed();
}

QString WebAddresses::home() { return read("Home"); }
QString WebAddresses::onlineHelp() { return read("Help"); }
QString WebAddresses::feedback() { return read("Feedback"); }
QString WebAddresses::news() { return read("News"); }
QString WebAddresses::downloads() { return read("Downloads"); }
QString WebAddresses::videos() { return read("Videos"); }
QString WebAddresses::updateHost() { return read("Update"); }
QString WebAddresses::updateRoot()
{
    // A root of blanks alone has been trimmed to empty by read(), so it falls back on the update
    // host too.
    const QString root = read("UpdateRoot");
    return root.isEmpty() ? updateHost() : root;
}
QString WebAddresses::manualDownload() { return read("ManualDownload"); }
QString WebAddresses::releaseNotes() { return read("ReleaseNotes"); }
QString WebAddresses::articles() { return read("Articles"); }
QString WebAddresses::stopwatchHelp() { return read("StopwatchHelp"); }
QString WebAddresses::todayHelp() { return read("TodayHelp"); }
QString WebAddresses::safeHelp() { return read("SafeHelp"); }
