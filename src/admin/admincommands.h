#pragma once

#include <QList>

namespace tavimor
{

class CommandRegistry;
class LookupListDialog;
class TDM;
class Taboutus_form;
class Tsetcompany_form;
class Tsetusers_form;

// The administration's windows that the main menu opens.
struct AdminWindows {
    QList<LookupListDialog *> lookupLists;
    Tsetusers_form *setusers_form = nullptr;
    Tsetcompany_form *setcompany_form = nullptr;
    Taboutus_form *aboutus_form = nullptr;
};

// The refusal of the company command (a full-width comma, unlike the other refusals).
inline constexpr char16_t kCompanyRefusal[] = u"对不起，您没有此权限!";

// Registers the main menu's administration entries: the seven lookup lists (N21, N22, N24, N25,
// N26, N31, N32), user administration (N30), company details (N15) and about us (N18), each
// behind its permission check.
void registerAdminCommands(CommandRegistry &commands, TDM &dm, const AdminWindows &windows);

} // namespace tavimor
