/*
 * Registers the student register with the command registry. It hands over the stu_table cursor,
 * the 学生姓名 name column, the add, change and delete permission names, the empty-register text and
 * the editor that opens the records.
 */
#include "studentcommands.h"

#include "commandregistry.h"
#include "dm.h"
#include "editstu_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

void registerStudentCommands(CommandRegistry &commands, TDM &dm, Teditstu_form &editor)
{
    RegisterSide side;
    side.cursor = dm.stu_table;
    side.nameColumn = u"学生姓名"_s;
    side.addPermission = u"添加学生"_s;
    side.changePermission = u"修改学生"_s;
    side.deletePermission = u"删除学生"_s;
    side.emptyText = u"还没有学生记录,请增加!"_s;
    side.openWith(editor);
    commands.addRegister(CommandRegistry::Register::Students, std::move(side));
}

} // namespace tavimor
