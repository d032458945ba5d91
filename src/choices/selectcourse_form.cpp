/*
 * Sets the subject pop-up's caller table, where all four openers get the choice after a "|". It
 * builds the pop-up as a lookup over the data module's course table and query, listing column 名称.
 */
#include "selectcourse_form.h"

#include "dm.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

const CallerTarget Tselectcourse_form::kCallers[] = {
    {subjectCaller::studentEditor, WriteMode::JoinWithBar},
    {subjectCaller::teacherEditor, WriteMode::JoinWithBar},
    {subjectCaller::teacherSearch, WriteMode::JoinWithBar},
    {subjectCaller::studentSearch, WriteMode::JoinWithBar},
};

Tselectcourse_form::Tselectcourse_form(TDM &dm)
    : LookupChoicePopup(dm, u"selectcourse_form"_s, u"请选择科目:"_s, kCallers, u"course_cb"_s,
                        {&TDM::course_table, &TDM::course_query, u"名称"_s, u"请选择或输入科目!"_s}),
      course_cb(list())
{
}

} // namespace tavimor
