#pragma once

#include <QDate>
#include <QString>

namespace tavimor
{

class TableCursor;

// The filter text of a search, built criterion by criterion in the order the dialog visits them.
// A criterion counts when its text is not empty (spaces count) or its day is given; each one that
// counts is appended, joined to the ones before by " and ". Texts go in as typed (not trimmed,
// line breaks kept); a single quote in them is doubled, so it is searched for like any other
// character. "%" and "_" keep their wildcard meaning in the like forms.
class SearchFilter
{
public:
    // column like '%text%'
    void like(const QString &column, const QString &text);
    // column='text'
    void equals(const QString &column, const QString &text);
    // column='yyyy-mm-dd': the stored day equals the given one.
    void sameDay(const QString &column, const QDate &day);
    // column>#yyyy-mm-dd#, column<#yyyy-mm-dd#: strictly after / before the given day.
    void after(const QString &column, const QDate &day);
    void before(const QString &column, const QDate &day);

    // The text built so far; empty when no criterion counted (all rows).
    QString text() const { return m_text; }

private:
    void append(const QString &fragment);
    QString m_text;
};

// Puts filter on the register: the register then holds only the rows it matches (an empty text
// holds all rows), standing on the first; a closed register is opened. One key snapshot is
// taken, whatever filter was in force before.
void applySearch(TableCursor *registerCursor, const QString &filter);

} // namespace tavimor
