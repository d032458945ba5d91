#pragma once

// What the printed receipt and the monthly statement share: drawing in millimetres, and the
// office's and the family's names as the pages print them.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

class QSqlDatabase;

namespace tavimor::money
{

// A painter that takes millimetres from the paper's top-left corner.
class MmPainter
{
public:
    explicit MmPainter(QPainter &painter);
    QPainter &painter() { return m_painter; }
    QRectF at(double x, double y, double w, double h) const
    {
        return {x * m_dpm, y * m_dpm, w * m_dpm, h * m_dpm};
    }
    void text(double x, double y, double w, double h, int flags, const QString &text, const QFont &font,
              const QColor &colour = Qt::black);
    // The text shrunk (down to 80 %) until it fits the box on one line; cut at the box beyond that.
    void fittedText(double x, double y, double w, double h, int flags, const QString &text, const QFont &font,
                    const QColor &colour = Qt::black);
    void line(double x1, double y1, double x2, double y2, double widthMm = 0.25,
              const QColor &colour = Qt::black);
    void rect(double x, double y, double w, double h, double widthMm = 0.25,
              const QColor &colour = Qt::black);

private:
    QPainter &m_painter;
    double m_dpm;
};

// 公司名称 of the company details; empty when none is set.
QString companyName(const QSqlDatabase &db);
// The parents of a student as a family is named: "父亲 张建国、母亲 李红"; empty when the register
// names neither (or the student is no longer there).
QString familyOf(const QSqlDatabase &db, const QString &studentNumber);
// The same from the two names as the register holds them.
QString parentsText(const QString &father, const QString &mother);
// "2026年11月9日"
QString chineseDate(const QDate &date);

} // namespace tavimor::money
