/*
 * Binds the two search commands to their dialogs. Each opens its dialog modally only when the
 * permission check passes; a denied command does nothing here.
 */
#include "searchcommands.h"

#include "commandids.h"
#include "commandregistry.h"
#include "stuquery_form.h"
#include "teaquery_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

void registerSearchCommands(CommandRegistry &commands, Tstuquery_form &students, Tteaquery_form &teachers)
{
    auto openSearch = [&commands](const QString &permission, SearchDialog &dialog) {
        // The registry and the dialog are captured by reference, so both must outlive the
        // registered command.
        return [&commands, permission, &dialog] {
            if (commands.haspermission(permission))
                dialog.exec();
        };
    };
    commands.add(command::searchStudents, openSearch(u"学生查询"_s, students));
    commands.add(command::searchTeachers, openSearch(u"老师查询"_s, teachers));
}

} // namespace tavimor
