/*
 * Builds the teaching-target pop-up over the data module's 授课对象 cursor and query, listing column
 * 对象. Caller 0 has its own row; any other value falls to the kAnyOtherCaller row, and both use a
 * new line.
 */
#include "selectduixiang_form.h"

#include "dm.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

const CallerTarget Tselectduixiang_form::kCallers[] = {
    {targetCaller::teacherEditor, WriteMode::NewLine},
    {kAnyOtherCaller, WriteMode::NewLine},
};

Tselectduixiang_form::Tselectduixiang_form(TDM &dm)
    : LookupChoicePopup(
          dm, u"selectduixiang_form"_s, u"请选择可授课对象:"_s, kCallers, u"duixiang_dbcb"_s,
          {&TDM::teachduixiang_table, &TDM::teachduixiang_query, u"对象"_s, u"请选择或输入可授课的对象!"_s}),
      duixiang_dbcb(list())
{
}

} // namespace tavimor
