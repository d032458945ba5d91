#include "reportcommands.h"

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
        const char16_t *toolbar, *mainMenu, *permission;
        report::ReportLayout *layout;
    };
    const Entry entries[] = {
        {u"N4", u"N36", u"学生打印", new report::Tprintstu_form(dm.stu_table, &commands)},
        {u"N40", u"N39", u"学生联系方式", new report::Tprintstuaddress_form(dm.stu_table, &commands)},
        {u"N5", u"N37", u"老师打印", new report::Tprint_tea(dm.tea_table, &commands)},
        {u"N10", u"N38", u"老师联系方式", new report::Tprintteaaddress_form(dm.tea_table, &commands)},
    };
    CommandRegistry *registry = &commands;
    TDM *data = &dm;
    for (const Entry &e : entries) {
        const QString permission = QString::fromUtf16(e.permission);
        report::ReportLayout *layout = e.layout;
        auto print = [registry, data, layout, permission, mainWindow] {
            if (registry->haspermission(permission))
                report::previewReport(*layout, *data->Message1, mainWindow);
        };
        commands.add(QString::fromUtf16(e.toolbar), print);
        commands.add(QString::fromUtf16(e.mainMenu), [data, layout, print] {
            layout->setComlabel(report::companyText(*data->company_table));
            print();
        });
    }
}

} // namespace tavimor
