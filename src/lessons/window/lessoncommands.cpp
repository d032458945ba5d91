/*
 * Connects the timetable window to the command registry. The window asks the registry about
 * permissions, and the main menu command opens the agency's current week. The pop-up command and
 * the teaching-record list button open the week of the person found for the given side.
 */
#include "lessoncommands.h"

#include "commandids.h"
#include "commandregistry.h"
#include "dm.h"
#include "teachrecord_form.h"
#include "timetable_form.h"

#include <QDate>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

void registerLessonCommands(CommandRegistry &commands, TDM &dm, Ttimetable_form &window,
                            TeachingSideSource side, Tteachrecord_form &records)
{
    // The registry, the data module and the window are captured by reference, so each must outlive
    // the commands and the button registered here.
    window.setPermissionCheck(
        [&commands](const QString &permission) { return commands.haspermission(permission); });
    commands.add(command::timetableMenu, [&window] {
        window.prepare(lessons::Scope::all(), QDate::currentDate());
        window.exec();
    });
    // The week of a student or a teacher.
    const auto showWeek = [&window](const Person &p) {
        window.prepare(p.student ? lessons::Scope::student(p.number) : lessons::Scope::teacher(p.number),
                       QDate::currentDate());
        window.exec();
    };
    commands.add(command::timetablePopup, [&dm, showWeek, side] {
        // When no person is found, the command does nothing.
        if (const auto p = showingPerson(dm, side))
            showWeek(*p);
    });
    commands.add(command::lessonClashes, [&window] { window.showClashes(); });
    records.addListButton(u"timetable_listbutton"_s, u"课程表"_s, [&dm, showWeek, side] {
        if (const auto p = listPerson(dm, side))
            showWeek(*p);
    });
}

} // namespace tavimor
