#pragma once
// Runs the program in another local time zone (an IANA name such as
// "Europe/Berlin"; a null name: TZ unset, as on a system that sets none)
// for the lifetime of the object; the zone before it returns afterwards.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

class LocalZone {
public:
    explicit LocalZone(const QByteArray& zone) : had_(qEnvironmentVariableIsSet("TZ")), before_(qgetenv("TZ"))
    {
        if (zone.isNull()) qunsetenv("TZ");
        else qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (had_) qputenv("TZ", before_);
        else qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool had_;
    QByteArray before_;
};
