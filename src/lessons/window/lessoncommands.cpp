#include "lessoncommands.h"

#include "commandids.h"
#include "commandregistry.h"
#include "dm.h"
#include "timetable_form.h"

#include <QDate>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

void registerLessonCommands(CommandRegistry &commands, TDM &dm, Ttimetable_form &window,
                            TeachingSideSource side)
{
    commands.add(command::timetableMenu, [&window] {
        window.prepare(lessons::Scope::all(), QDate::currentDate());
        window.exec();
    });
    commands.add(command::timetablePopup, [&dm, &window, side] {
        const TeachingSide showing = side ? side() : TeachingSide::None;
        if (showing == TeachingSide::None) {
            dm.Message1->information(u"请先打开学生信息或老师信息!"_s);
            return;
        }
        const bool students = showing == TeachingSide::Students;
        const TableCursor *register_ = students ? dm.stu_table : dm.tea_table;
        if (register_->currentKey() == 0) {
            dm.Message1->information(students ? u"请先增加学生的基本信息!"_s : u"请先增加老师的基本信息!"_s);
            return;
        }
        const QString number = register_->value(u"编号"_s).toString();
        window.prepare(students ? lessons::Scope::student(number) : lessons::Scope::teacher(number),
                       QDate::currentDate());
        window.exec();
    });
    commands.add(command::lessonClashes, [&window] { window.showClashes(); });
}

} // namespace tavimor
