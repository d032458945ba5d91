/*
 * Keeps a table of placeholder commands and registers one closure per row with the command
 * registry. When run, each closure first asks the registry for the row's permission, if the row
 * names one, and stops on refusal; otherwise it shows an information message, with its own text
 * for print rows.
 */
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
        // The closure captures the registry by pointer and both strings by value, so the registry
        // must outlive every run of the command.
        commands.add(name, [registry, permission, text] {
            if (!permission.isEmpty() && !registry->haspermission(permission))
                return;
            registry->messages()->information(text);
        });
    }
}

} // namespace tavimor
