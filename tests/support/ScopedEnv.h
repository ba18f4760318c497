#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tunora::test {

// Keeps an environment variable as it was and puts it back (or unsets it again) when the
// object goes; given a value, sets the variable to it meanwhile.
class ScopedEnv
{
public:
    explicit ScopedEnv(const char *name)
        : m_name(name), m_old(qgetenv(name)), m_hadOld(qEnvironmentVariableIsSet(name))
    {
    }
    ScopedEnv(const char *name, const QByteArray &value) : ScopedEnv(name) { qputenv(name, value); }
    ~ScopedEnv()
    {
        if (m_hadOld)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_hadOld;
};

} // namespace tunora::test
