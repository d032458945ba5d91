#pragma once

// One teacher's or one student's lessons as an iCalendar file (RFC 5545) that calendar programs
// import: each weekly slot of a teaching record as one repeating event (a weekly rule with the
// number of lessons that slot has in the plan), cancelled lessons left out of it, and moved
// lessons, or lessons held at another time, as events of their own. Times are Beijing time
// (Asia/Shanghai, UTC+8 all year). No widgets.

#include "lessons.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>

namespace tavimor::lessons
{

// The calendar of the scope's whole plan (Scope::teacher or Scope::student); `stamp` is the
// DTSTAMP of every event (when the calendar was made). Events of one plan keep their UIDs from
// one export to the next, so that importing again updates them instead of adding copies.
QByteArray calendarOf(const QSqlDatabase &db, const Scope &scope, const QDateTime &stamp);

// The iCalendar text forms, for the calendar and its tests.
namespace ics
{
// A TEXT value: backslash, semicolon, comma and line breaks escaped.
QString escaped(const QString &text);
// One content line as it is written: UTF-8, folded before 75 octets (never inside a character),
// each line ended with CR LF.
QByteArray folded(const QString &line);
} // namespace ics

} // namespace tavimor::lessons
