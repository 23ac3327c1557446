/*
 * Looks up each web address under its own key in the [WEB] section of config.ini and falls back to
 * a built-in default. The public functions differ only in key and default, and all go through
 * read.
 */
#include "shell/WebAddresses.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

// An entry that is missing, empty or only blanks yields def, so an address cannot be switched off
// by blanking its key. The value is otherwise returned unchecked, and config.ini is opened for
// each call, so no copy is kept here.
QString WebAddresses::read(const char* key, const char* def)
{
    IniFile ini(ConfigIniPath());
    const QString v = ini.readString(QStringLiteral("WEB"), QLatin1String(key)).trimmed();
    return v.isEmpty() ? QLatin1String(def) : v;
}

QString WebAddresses::home() { return read("Home", "https://www.quillmarch.example/"); }
QString WebAddresses::onlineHelp() { return read("Help", "https://www.quillmarch.example/help/"); }
QString WebAddresses::feedback() { return read("Feedback", "https://www.quillmarch.example/feedback/"); }
QString WebAddresses::news() { return read("News", "https://news.quillmarch.example/index_999.htm"); }
QString WebAddresses::downloads() { return read("Downloads", "https://down.quillmarch.example/index_999.htm"); }
QString WebAddresses::videos() { return read("Videos", "https://video.quillmarch.example/index_999.htm"); }
// Callers append file names directly, so a configured value needs its closing slash like the
// default.
QString WebAddresses::updateHost() { return read("Update", "https://update.quillmarch.example/"); }
QString WebAddresses::articles() { return read("Articles", "https://www.quillmarch.example/articles/"); }
QString WebAddresses::contactRule250() { return read("ContactRule250", "https://www.quillmarch.example/help/contacts/rule250.htm"); }
QString WebAddresses::sixDegrees() { return read("SixDegrees", "https://www.quillmarch.example/help/contacts/sixdegrees.htm"); }
QString WebAddresses::contactMethod66() { return read("ContactMethod66", "https://www.quillmarch.example/help/contacts/method66.htm"); }
QString WebAddresses::contactHelp() { return read("ContactHelp", "https://www.quillmarch.example/help/contacts/"); }
