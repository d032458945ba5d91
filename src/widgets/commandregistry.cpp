/*
 * Keeps named actions in a hash and records every name that is bound, run or expected.
 * unresolved() compares the two sets, so wiring faults show up at start-up. Entries connect by
 * name and look the action up at each trigger, so a later replace() also reaches entries bound
 * earlier. run() copies the action and calls it through runCommand, which reports errors.
 */
#include "commandregistry.h"

#include "command.h"

#include <QAction>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

CommandRegistry::CommandRegistry(MessageService *messages, QObject *parent) : QObject(parent), m_messages(messages)
{
    setObjectName(u"commands"_s);
}

void CommandRegistry::add(const QString &name, std::function<void()> action)
{
    // A second add() of one name asserts in a debug build; in a release build insert() overwrites
    // the first.
    Q_ASSERT_X(!m_commands.contains(name), "CommandRegistry::add", qUtf8Printable(name));
    m_commands.insert(name, std::move(action));
}

void CommandRegistry::replace(const QString &name, std::function<void()> action)
{
    // The reverse of add(): the name must already be registered.
    Q_ASSERT_X(m_commands.contains(name), "CommandRegistry::replace", qUtf8Printable(name));
    m_commands.insert(name, std::move(action));
}

void CommandRegistry::addRegister(Register which, RegisterSide side)
{
    m_registers.insert(which, std::move(side));
}

void CommandRegistry::setPermissionCheck(std::function<bool(const QString &, const QString &)> check)
{
    m_permission = std::move(check);
}

bool CommandRegistry::haspermission(const QString &column, const QString &refusal) const
{
    // With no check set, everything is permitted.
    return !m_permission || m_permission(column, refusal);
}

void CommandRegistry::expect(const QString &name)
{
    m_asked.insert(name);
}

void CommandRegistry::bind(QAction *entry)
{
    const QString name = entry->objectName();
    expect(name);
    // Only the name is captured, so the action is looked up at click time.
    connect(entry, &QAction::triggered, this, [this, name] { run(name); });
}

void CommandRegistry::bind(QToolButton *entry)
{
    const QString name = entry->objectName();
    expect(name);
    connect(entry, &QToolButton::clicked, this, [this, name] { run(name); });
}

bool CommandRegistry::run(const QString &name)
{
    // Running a name counts as asking for it, so a command run only from code is not reported as
    // unused.
    expect(name);
    const auto it = m_commands.constFind(name);
    if (it == m_commands.cend()) {
        // An unknown name is reported like a failed command and gives false instead of throwing.
        reportCommandError(m_messages, u"程序内部错误：没有“%1”这个命令。"_s.arg(name));
        return false;
    }
    const std::function<void()> action = it.value(); // a command may register others
    // runCommand reopens lost connections first and returns false when the action threw.
    return runCommand(m_messages, action);
}

const RegisterSide *CommandRegistry::registerSide(Register which) const
{
    const auto it = m_registers.constFind(which);
    // The pointer points into m_registers, so it holds only until the next addRegister().
    return it == m_registers.cend() ? nullptr : &it.value();
}

QStringList CommandRegistry::unresolved() const
{
    QStringList faults;
    for (const QString &name : m_asked)
        if (!m_commands.contains(name))
            faults << u"missing: "_s + name;
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it)
        if (!m_asked.contains(it.key()))
            faults << u"unused: "_s + it.key();
    // Sorting makes the report independent of hash order; every "missing: …" line comes before the
    // "unused: …" lines.
    faults.sort();
    return faults;
}

void CommandRegistry::check() const
{
    const QStringList faults = unresolved();
    if (faults.isEmpty())
        return;
#ifdef QT_DEBUG
    // qFatal stops a debug build here; a release build only warns and goes on.
    qFatal("commands not wired: %s", qUtf8Printable(faults.join(u", "_s)));
#else
    qWarning("commands not wired: %s", qUtf8Printable(faults.join(u", "_s)));
#endif
}

} // namespace tavimor
