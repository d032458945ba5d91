#pragma once

namespace tavimor
{

class CommandRegistry;
class Tstuquery_form;
class Tteaquery_form;

// The main window's search command on either register: "searchStudents" opens the student
// search under the permission 学生查询, "searchTeachers" the teacher search under 老师查询.
void registerSearchCommands(CommandRegistry &commands, Tstuquery_form &students, Tteaquery_form &teachers);

} // namespace tavimor
