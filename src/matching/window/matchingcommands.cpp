/*
 * Registers the openers of the matching window and the supply and demand window with the command
 * registry. Both matching command ids share one opener, which checks which register is showing and
 * whether it has people, ranks candidates with prepare, then runs the dialog modally.
 */
#include "matchingcommands.h"

#include "commandids.h"
#include "commandregistry.h"
#include "dm.h"
#include "match_form.h"
#include "supplydemand_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

void registerMatchingCommands(CommandRegistry &commands, TDM &dm, Tmatch_form &window,
                              Tteachrecord_form &records, TeachingSideSource side)
{
    window.setTeachingRecords(&records);
    auto open = [&dm, &window, side] {
        // A side source that tests false counts as no register showing, so prepare is never
        // reached without a side.
        const TeachingSide showing = side ? side() : TeachingSide::None;
        if (showing == TeachingSide::None) {
            dm.Message1->information(u"请先打开学生信息或老师信息!"_s);
            return;
        }
        const bool students = showing == TeachingSide::Students;
        if ((students ? dm.stu_table : dm.tea_table)->recordCount() == 0) {
            dm.Message1->information(students ? u"请先增加学生的基本信息!"_s : u"请先增加老师的基本信息!"_s);
            return;
        }
        window.prepare(showing);
        window.exec();
    };
    commands.add(command::matchingMenu, open);
    commands.add(command::matchingPopup, open);
}

void registerSupplyDemandCommand(CommandRegistry &commands, Tsupplydemand_form &window)
{
    commands.add(command::supplyDemand, [&window] {
        window.refresh();
        window.exec();
    });
}

} // namespace tavimor
