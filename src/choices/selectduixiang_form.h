#pragma once

#include "choicepopup.h"

namespace tavimor {

// The teaching-target pop-up: pick or type one target; it is added to 授课对象 when new and
// written into the caller's field as a new line.
//
// Callers: 0 teacher editor teachduixiang_dbmemo; any other value the teacher search's
//          teachduixiang_memo.
// The openers of the teaching-target pop-up, by the `caller` value each sets (every value other
// than the editor's serves the search).
namespace targetCaller {
inline constexpr int teacherEditor = 0, teacherSearch = 1;
}

class Tselectduixiang_form : public LookupChoicePopup
{
    Q_OBJECT
public:
    static const CallerTarget kCallers[];

    explicit Tselectduixiang_form(TDM &dm);

    QComboBox *duixiang_dbcb; // an editable list of its own, not bound to any column
};

} // namespace tavimor
