#pragma once

// The printed week: one A4 landscape page per week, seven day columns with their dates, the
// hours as rows, each lesson a block with its time, subject and the other person's name, in the
// colour of its state, clashes framed in red, a legend, and the company's name in the title.
// Drawn through the report layer, so the preview, the printers and the PDF export take it as
// they take the registers' reports.

#include "lessons.h"
#include "pagesource.h"

#include <QColor>

class QSqlDatabase;

namespace tavimor::lessons
{

// The fill of a lesson block of that state (the window and the page use the same).
QColor stateColour(LessonState state);

// What a block names besides the subject: the student in a teacher's week, the teacher in a
// student's, both in the agency's.
QString otherPeople(const Lesson &lesson, Scope::Kind scope);

// How the scope reads in a title: "老师 李四（7）", "学生 张三（12）" (the number alone when no
// row has it), "全中心", "全中心（数学）".
QString scopeText(const QSqlDatabase &db, const Scope &scope);
// The name of the scope's teacher or student; empty when no row has that number (or for the agency).
QString personName(const QSqlDatabase &db, const Scope &scope);

struct WeekPage {
    QDate monday;
    QList<Lesson> lessons;
};

class WeekSheet : public report::PageSource, public report::PrintJob
{
public:
    WeekSheet(QString company, QString scopeText, Scope::Kind scope, QList<WeekPage> weeks);
    // The weeks from..to of a scope read from the database, the company's name from its details.
    static WeekSheet read(const QSqlDatabase &db, const Scope &scope, QDate firstMonday, int weeks = 1);

    int pageCount() const override { return int(m_weeks.size()); }
    void drawPage(QPainter &painter, int page) const override;
    QSizeF paperSize() const override { return {report::kPaperHeight, report::kPaperWidth}; }

    QString title() const override;
    QString author() const override { return m_company; }
    const report::PageSource &pages() const override { return *this; }

private:
    QString m_company;
    QString m_scopeText;
    Scope::Kind m_scope;
    QList<WeekPage> m_weeks;
};

} // namespace tavimor::lessons
