/*
 * Registers the teacher register with the main window's record commands, described by tea_table,
 * its name column 姓名, the add, change and delete permission names and the empty-register text, and
 * opened with the teacher editor.
 */
#include "teachercommands.h"

#include "commandregistry.h"
#include "dm.h"
#include "edittea_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

void registerTeacherCommands(CommandRegistry &commands, TDM &dm, Tedittea_form &editor)
{
    RegisterSide side;
    side.cursor = dm.tea_table;
    side.nameColumn = u"姓名"_s;
    side.addPermission = u"添加老师"_s;
    side.changePermission = u"修改老师"_s;
    side.deletePermission = u"删除老师"_s;
    side.emptyText = u"还没有老师记录,请增加!"_s;
    side.openWith(editor);
    commands.addRegister(CommandRegistry::Register::Teachers, std::move(side));
}

} // namespace tavimor
