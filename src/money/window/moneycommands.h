#pragma once

#include "teachingside.h"

namespace tavimor
{

class CommandRegistry;
class TDM;
class Taccount_form;
class Tmoneysummary_form;
class Tteachrecord_form;
class Tterms_form;

struct MoneyWindows {
    Taccount_form *account = nullptr;
    Tterms_form *terms = nullptr;
    Tmoneysummary_form *summary = nullptr;
};

// Money's commands: the pop-up entry "账户" ("account_popitem") opens the account of the showing
// register's current student or teacher, "收支汇总" ("moneysummary_menuitem") the month's money;
// the teaching-record list gains "账户" (the list's student or teacher) and "收费设置" (the
// current record's terms). Viewing an account needs "账户查看", the summary "收支汇总", and
// entries, voids and terms "收款录入".
void registerMoneyCommands(CommandRegistry &commands, TDM &dm, const MoneyWindows &windows,
                           TeachingSideSource side, Tteachrecord_form &records);

} // namespace tavimor
