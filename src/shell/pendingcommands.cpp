#include "pendingcommands.h"

#include "commandregistry.h"
#include "messages.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {

struct Pending {
    const char16_t *name;       // entry or command name
    const char16_t *permission; // empty: none needed
    bool printing;              // a print: "打印功能尚未安装。"
};

constexpr Pending kPending[] = {
    {u"N9", u"数据备份", false},
    {u"N4", u"学生打印", true},           {u"N36", u"学生打印", true},
    {u"N5", u"老师打印", true},           {u"N37", u"老师打印", true},
    {u"N10", u"老师联系方式", true},      {u"N38", u"老师联系方式", true},
    {u"N40", u"学生联系方式", true},      {u"N39", u"学生联系方式", true},
};

} // namespace

QStringList pendingCommandNames()
{
    QStringList names;
    for (const Pending &p : kPending)
        names << QString::fromUtf16(p.name);
    return names;
}

void registerPendingCommands(CommandRegistry &commands)
{
    for (const Pending &p : kPending) {
        const QString name = QString::fromUtf16(p.name);
        const QString permission = QString::fromUtf16(p.permission);
        const QString text = p.printing ? u"打印功能尚未安装。"_s : u"此功能尚未安装。"_s;
        CommandRegistry *registry = &commands;
        commands.add(name, [registry, permission, text] {
            if (!permission.isEmpty() && !registry->haspermission(permission))
                return;
            registry->messages()->information(text);
        });
    }
}

} // namespace tavimor
