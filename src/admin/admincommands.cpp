/*
 * Registers the main menu's administration commands, each a closure stored in the registry that
 * checks its permission before opening a modal window. The closures copy plain pointers to the
 * registry, windows and data module, so all of these must outlive the registered commands. The
 * company command also leaves the company row in edit state after its dialog closes.
 */
#include "admincommands.h"

#include "commandids.h"
#include "commandregistry.h"
#include "dm.h"
#include "lookuplist_form.h"
#include "setcompany_form.h"
#include "users_forms.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

void registerAdminCommands(CommandRegistry &commands, TDM &dm, const AdminWindows &windows)
{
    CommandRegistry *registry = &commands;
    // One command per lookup dialog; its command id and permission both come from the dialog's own
    // member description.
    for (LookupListDialog *list : windows.lookupLists) {
        commands.add(list->member().entry, [registry, list] {
            if (registry->haspermission(list->member().permission))
                list->exec();
        });
    }

    Tsetusers_form *users = windows.setusers_form;
    commands.add(command::users, [registry, users] {
        if (registry->haspermission(u"管理员设置"_s))
            users->exec();
    });

    Tsetcompany_form *company = windows.setcompany_form;
    TDM *data = &dm;
    commands.add(command::companyDetails, [registry, company, data] {
        // The second argument replaces the usual refusal text with the company command's own
        // wording.
        if (!registry->haspermission(u"参数设置"_s, QString::fromUtf16(kCompanyRefusal)))
            return;
        company->exec();
        // The row waits in edit state for the next opening.
        TableCursor *row = data->company_table;
        // Only a non-empty table whose row is browsing is switched to edit; an empty table or a
        // row already being edited is left alone.
        if (!row->isEmpty() && row->state() == TableCursor::State::Browse)
            row->edit();
    });

    Taboutus_form *about = windows.aboutus_form;
    commands.add(command::aboutUs, [about] { about->exec(); });
}

} // namespace tavimor
