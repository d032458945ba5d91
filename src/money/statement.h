#pragma once

// The printed monthly statement "月结单" of a family or a tutor (A4 portrait): the balance carried
// from the month before, the lessons held in the month (date, time, subject, the other person,
// hours, price per hour, amount), the other lines of the account in the month (payments, refunds,
// charges and fees for a family, payouts for a tutor; voided ones marked), and the balance at the
// month's end. As many pages as the lines need, the column heads repeated on each. Drawn through
// the report layer like the receipt.

#include "accounts.h"
#include "pagesource.h"

class QSqlDatabase;

namespace tavimor::money
{

struct Statement {
    bool teacher = false; // a tutor's account, else a family's
    QString number;
    QString name;
    QString family;       // the parents (families only)
    QDate month;          // its first day
    qint64 opening = 0;   // the balance at the end of the month before
    qint64 closing = 0;   // the balance at the end of the month
    QList<Entry> lessons; // held lessons of the month, by day and time
    QList<Entry> others;  // every other line of the month, voided ones included

    bool isEmpty() const { return lessons.isEmpty() && others.isEmpty(); }
    QDate lastDay() const { return month.addMonths(1).addDays(-1); }
};

// The account of the student or teacher with that 编号 for the month holding `month`; throws
// MoneyError for a number no row has.
Statement readStatement(const QSqlDatabase &db, bool teacher, const QString &number, const QDate &month);

// The students whose accounts may have a line in the month (a lesson held, an entry typed in, the
// fee changed), by number; a statement of one may still be empty (the family pays the tutor, a
// fee from before money was kept).
QStringList studentsActiveIn(const QSqlDatabase &db, const QDate &month);

class StatementSheet : public report::PageSource, public report::PrintJob
{
public:
    StatementSheet(QString company, Statement statement);
    static StatementSheet read(const QSqlDatabase &db, bool teacher, const QString &number,
                               const QDate &month);

    const Statement &statement() const { return m_statement; }

    int pageCount() const override { return int(m_pages.size()); }
    void drawPage(QPainter &painter, int page) const override;

    QString title() const override; // "月结单 学生 张三（1） 2026-11"
    const report::PageSource &pages() const override { return *this; }

    // One printed line: a section's title, its column heads, an entry, a total, a gap.
    struct Line {
        enum class Kind { Section, LessonHeads, Lesson, OtherHeads, Other, Total, Gap } kind;
        qsizetype index = -1; // the entry of Lesson and Other lines
        QString label;        // Section and Total lines
        qint64 amount = 0;    // Total lines
    };

private:
    QString m_company;
    Statement m_statement;
    QList<Line> m_lines;
    QList<QList<Line>> m_pages;
};

} // namespace tavimor::money
