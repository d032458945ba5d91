#pragma once

#include <QByteArray>

namespace tavimor::test {

// An environment variable set (unset, for a null value) while the object lives; then it is what it
// was before again.
class EnvironmentSetting
{
public:
    EnvironmentSetting(const char *name, const QByteArray &value);
    ~EnvironmentSetting();
    EnvironmentSetting(const EnvironmentSetting &) = delete;
    EnvironmentSetting &operator=(const EnvironmentSetting &) = delete;

private:
    const char *m_name;
    QByteArray m_was;
};

} // namespace tavimor::test
