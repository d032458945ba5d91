#pragma once

#include "choicepopup.h"

namespace tavimor {

// The subject pop-up: pick or type one subject; it is added to 课程 when new and written into
// the caller's field after a "|".
//
// Callers: 0 student editor subject_dbedit, 1 teacher editor shanchang_dbedit,
//          2 teacher search subject_edit, 3 student search subject_edit.
// The openers of the subject pop-up, by the `caller` value each sets.
namespace subjectCaller {
inline constexpr int studentEditor = 0, teacherEditor = 1, teacherSearch = 2, studentSearch = 3;
}

class Tselectcourse_form : public LookupChoicePopup
{
    Q_OBJECT
public:
    static const CallerTarget kCallers[];

    explicit Tselectcourse_form(TDM &dm);

    QComboBox *course_cb;
};

} // namespace tavimor
