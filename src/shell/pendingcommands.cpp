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

// The refusal of the company command has a full-width comma.
constexpr char16_t kCompanyRefusal[] = u"对不起，您没有此权限!";

constexpr Pending kPending[] = {
    {u"N21", u"课程设置", false},         {u"N22", u"职称设置", false},
    {u"N25", u"年级设置", false},         {u"N26", u"年级设置", false},
    {u"N24", u"专业设置", false},         {u"N9", u"数据备份", false},
    {u"N30", u"管理员设置", false},       {u"N31", u"推广员设置", false},
    {u"N32", u"顾问设置", false},         {u"N15", u"参数设置", false},
    {u"N18", u"", false},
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
        const QString refusal = name == u"N15"_s ? QString::fromUtf16(kCompanyRefusal) : QString();
        const QString text = p.printing ? u"打印功能尚未安装。"_s : u"此功能尚未安装。"_s;
        CommandRegistry *registry = &commands;
        commands.add(name, [registry, permission, refusal, text] {
            if (!permission.isEmpty() && !registry->haspermission(permission, refusal))
                return;
            registry->messages()->information(text);
        });
    }
}

} // namespace tavimor
