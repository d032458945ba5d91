/*
 * Works out whose teaching records are meant. showingPerson() reads the current row of the student
 * or teacher register, and listPerson() reads the current teaching record. Both tell the user why
 * and return nothing when there is no row.
 */
#include "teachingside.h"

#include "dm.h"
#include "messages.h"
#include "tablecursor.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

std::optional<Person> showingPerson(TDM &dm, const TeachingSideSource &side)
{
    // An unset side source counts as no register showing.
    const TeachingSide showing = side ? side() : TeachingSide::None;
    if (showing == TeachingSide::None) {
        dm.Message1->information(u"请先打开学生信息或老师信息!"_s);
        return std::nullopt;
    }
    const bool student = showing == TeachingSide::Students;
    const TableCursor *register_ = student ? dm.stu_table : dm.tea_table;
    // A current key of 0 is treated as an empty register, so the user is asked to add the person
    // first.
    if (register_->currentKey() == 0) {
        dm.Message1->information(student ? u"请先增加学生的基本信息!"_s : u"请先增加老师的基本信息!"_s);
        return std::nullopt;
    }
    return Person{student, register_->value(u"编号"_s).toString()};
}

std::optional<Person> listPerson(TDM &dm, const TeachingSideSource &side)
{
    const TableCursor *list = dm.teachrecord_table;
    if (list->currentKey() == 0) {
        dm.Message1->information(u"还没有授课记录。"_s);
        return std::nullopt;
    }
    // Unlike showingPerson, an unset or None side falls back to students here; only Teachers reads
    // 老师编号.
    const bool student = !side || side() != TeachingSide::Teachers;
    return Person{student, list->value(student ? u"学生编号"_s : u"老师编号"_s).toString()};
}

} // namespace tavimor
