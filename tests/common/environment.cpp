/*
 * Sets or unsets a variable for the lifetime of an object and puts back the earlier value
 * afterwards.
 */
#include "environment.h"

#include <QtGlobal>

namespace tavimor::test {

static void setVariable(const char *name, const QByteArray &value)
{
    // A null value means unset. An empty but non-null value sets the variable to empty.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

EnvironmentSetting::EnvironmentSetting(const char *name, const QByteArray &value)
    : m_name(name), m_was(qgetenv(name))
{
    setVariable(m_name, value);
}

EnvironmentSetting::~EnvironmentSetting()
{
    setVariable(m_name, m_was);
}

} // namespace tavimor::test
