#include "searchfilter.h"

#include "filterexpression.h"
#include "tablecursor.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

void SearchFilter::append(const QString &fragment)
{
    if (!m_text.isEmpty())
        m_text += u" and "_s;
    m_text += fragment;
}

void SearchFilter::like(const QString &column, const QString &text)
{
    if (!text.isEmpty())
        append(column + u" like "_s + FilterExpression::quoted(u'%' + text + u'%'));
}

void SearchFilter::equals(const QString &column, const QString &text)
{
    if (!text.isEmpty())
        append(column + u'=' + FilterExpression::quoted(text));
}

void SearchFilter::sameDay(const QString &column, const QDate &day)
{
    if (day.isValid())
        append(column + u"='"_s + day.toString(u"yyyy-MM-dd"_s) + u'\'');
}

void SearchFilter::after(const QString &column, const QDate &day)
{
    if (day.isValid())
        append(column + u">#"_s + day.toString(u"yyyy-MM-dd"_s) + u'#');
}

void SearchFilter::before(const QString &column, const QDate &day)
{
    if (day.isValid())
        append(column + u"<#"_s + day.toString(u"yyyy-MM-dd"_s) + u'#');
}

void applySearch(TableCursor *registerCursor, const QString &filter)
{
    // Parsed before anything changes: a text that does not parse leaves the register as it was.
    // With filtering already on, the new text takes the one snapshot; otherwise switching it on does.
    registerCursor->setFilter(filter);
    registerCursor->setFiltered(true);
    if (!registerCursor->isOpen())
        registerCursor->open();
}

} // namespace tavimor
