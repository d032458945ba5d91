#pragma once

// The names of the program's commands, one each: the subsystems register their commands under
// these names and the main window binds its entries to them. A menu entry or tool button is bound
// to the command of its object name, so for the entries the name is the entry's object name.

#include <QString>

namespace tavimor::command
{

// 设置 menu: the lookup lists, company, users, about us, backup and restore.
inline const QString courseList = QStringLiteral("N21");
inline const QString titleList = QStringLiteral("N22");
inline const QString studentGradeList = QStringLiteral("N25");
inline const QString teacherGradeList = QStringLiteral("N26");
inline const QString majorList = QStringLiteral("N24");
inline const QString promoterList = QStringLiteral("N31");
inline const QString adviserList = QStringLiteral("N32");
inline const QString companyDetails = QStringLiteral("N15");
inline const QString users = QStringLiteral("N30");
inline const QString aboutUs = QStringLiteral("N18");
inline const QString backup = QStringLiteral("N9");
inline const QString restore = QStringLiteral("restoreAction");

// The four reports, from the main menu (which sets the company label first) and from the
// toolbar's print menu.
inline const QString studentSheetMenu = QStringLiteral("N36");
inline const QString teacherSheetMenu = QStringLiteral("N37");
inline const QString teacherContactsMenu = QStringLiteral("N38");
inline const QString studentAddressesMenu = QStringLiteral("N39");
inline const QString studentSheet = QStringLiteral("N4");
inline const QString teacherSheet = QStringLiteral("N5");
inline const QString teacherContacts = QStringLiteral("N10");
inline const QString studentAddresses = QStringLiteral("N40");

// Matching, supply and demand, spreadsheet export and the change history.
inline const QString matchingMenu = QStringLiteral("match_menuitem");
inline const QString matchingPopup = QStringLiteral("match_popitem");
inline const QString supplyDemand = QStringLiteral("supply_menuitem");
inline const QString exportMenu = QStringLiteral("exportcsv_menuitem");
inline const QString exportPopup = QStringLiteral("exportcsv_popitem");
inline const QString historyPopup = QStringLiteral("history_popitem");

// The timetable of the agency (main menu) or of the register's current person (pop-up menu), and
// the list of clashing teaching records.
inline const QString timetableMenu = QStringLiteral("timetable_menuitem");
inline const QString timetablePopup = QStringLiteral("timetable_popitem");
inline const QString lessonClashes = QStringLiteral("clashes_menuitem");

// The account of the register's current student or teacher (pop-up menu) and the month's money
// (main menu).
inline const QString accountPopup = QStringLiteral("account_popitem");
inline const QString moneySummary = QStringLiteral("moneysummary_menuitem");

// Commands run from code rather than bound to one entry.
inline const QString searchStudents = QStringLiteral("searchStudents");
inline const QString searchTeachers = QStringLiteral("searchTeachers");
inline const QString openTeachingRecords = QStringLiteral("openTeachingRecords");

} // namespace tavimor::command
