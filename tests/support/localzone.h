#pragma once
// Sets the process's local time zone (TZ) for a scope and puts the previous one back.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class ScopedLocalZone final
{
public:
    explicit ScopedLocalZone(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ScopedLocalZone(const ScopedLocalZone &) = delete;
    ScopedLocalZone &operator=(const ScopedLocalZone &) = delete;
    ~ScopedLocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};
