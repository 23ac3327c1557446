/*
 * Keeps three config.ini [SYS] texts in one function-static Values, which the getters fill on
 * first use and then share; reload() only clears its loaded flag, so the file is read again at the
 * next getter call.
 */
#include "core/InstallSettings.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

namespace {
struct Values {
    bool loaded = false;
    QString desKey;
    QByteArray dbPassword;
    QString docPassword;
};

Values& values()
{
    static Values v;
    if (!v.loaded) {
        IniFile ini(ConfigIniPath());
        v.desKey = ini.readString(QStringLiteral("SYS"), QStringLiteral("DesKey"),
                                  QLatin1String(InstallSettings::kDefaultDesKey));
        // An empty text counts like a missing one and takes the default, so DesKey() is never
        // empty.
        if (v.desKey.isEmpty()) v.desKey = QLatin1String(InstallSettings::kDefaultDesKey);
        QString db = ini.readString(QStringLiteral("SYS"), QStringLiteral("DbPassword"),
                                    QLatin1String(InstallSettings::kDefaultDbPassword));
        v.dbPassword = (db.isEmpty() ? QLatin1String(InstallSettings::kDefaultDbPassword) : db).toUtf8();
        v.docPassword = ini.readString(QStringLiteral("SYS"), QStringLiteral("DefaultDocPassword"),
                                       QLatin1String(InstallSettings::kDefaultDocPassword));
        // Blanks alone count as empty here too, but a text with other characters keeps its
        // surrounding blanks.
        if (v.docPassword.trimmed().isEmpty()) v.docPassword = QLatin1String(InstallSettings::kDefaultDocPassword);
        v.loaded = true;
    }
    return v;
}
} // namespace

QString DesKey() { return values().desKey; }
QByteArray DbPassword() { return values().dbPassword; }
QString DefaultDocPassword() { return values().docPassword; }
void InstallSettings::reload() { values().loaded = false; }
