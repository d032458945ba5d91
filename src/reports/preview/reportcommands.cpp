/*
 * Registers a toolbar command and a main-menu command for each of four report layouts, both
 * sharing one closure that checks the permission when the command runs, not when it is registered,
 * and then opens the preview.
 */
#include "reportcommands.h"

#include "commandids.h"
#include "commandregistry.h"
#include "dm.h"
#include "print_tea.h"
#include "printstu_form.h"
#include "printstuaddress_form.h"
#include "printteaaddress_form.h"
#include "reportoutput.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

void registerReportCommands(CommandRegistry &commands, TDM &dm, QWidget *mainWindow)
{
    // The layouts live as long as the commands that print them.
    struct Entry {
        QString toolbar, mainMenu, permission;
        report::ReportLayout *layout;
    };
    const Entry entries[] = {
        {command::studentSheet, command::studentSheetMenu, u"学生打印"_s,
         new report::Tprintstu_form(dm.stu_table, &commands)},
        {command::studentAddresses, command::studentAddressesMenu, u"学生联系方式"_s,
         new report::Tprintstuaddress_form(dm.stu_table, &commands)},
        {command::teacherSheet, command::teacherSheetMenu, u"老师打印"_s,
         new report::Tprint_tea(dm.tea_table, &commands)},
        {command::teacherContacts, command::teacherContactsMenu, u"老师联系方式"_s,
         new report::Tprintteaaddress_form(dm.tea_table, &commands)},
    };
    // The closures capture these pointers, so the registry and the data module must outlive every
    // registered command.
    CommandRegistry *registry = &commands;
    TDM *data = &dm;
    for (const Entry &e : entries) {
        // The entries array is local and gone once this function returns, so the permission and
        // layout are copied out here for the closures to capture by value.
        const QString permission = e.permission;
        report::ReportLayout *layout = e.layout;
        auto print = [registry, data, layout, permission, mainWindow] {
            if (registry->haspermission(permission))
                report::previewReport(*layout, *data->Message1, mainWindow);
        };
        commands.add(e.toolbar, print);
        // The main-menu closure holds its own copy of print, so both commands run the same
        // permission check and preview.
        commands.add(e.mainMenu, [data, layout, print] {
            layout->setComlabel(report::companyText(*data->company_table));
            print();
        });
    }
}

} // namespace tavimor
