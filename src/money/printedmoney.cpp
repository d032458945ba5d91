/*
 * Scales millimetre coordinates to device units for the printed pages and reads the names they
 * print. MmPainter keeps a reference to the caller's QPainter and a dots-per-millimetre factor
 * taken once from the device's logical horizontal DPI. So the painter must outlive it and already
 * have its device when it is built. Every drawing call multiplies its arguments by that factor,
 * and the free functions read the register through execute or format text.
 */
#include "printedmoney.h"

#include "statements.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::money
{

// There are 25.4 mm to the inch: at 96 dpi the factor is about 3.78, so 10 mm is about 37.8 units.
MmPainter::MmPainter(QPainter &painter) : m_painter(painter), m_dpm(painter.device()->logicalDpiX() / 25.4) {}

void MmPainter::text(double x, double y, double w, double h, int flags, const QString &text,
                     const QFont &font, const QColor &colour)
{
    m_painter.setFont(font);
    m_painter.setPen(QPen(colour, 0.25 * m_dpm));
    m_painter.drawText(at(x, y, w, h), flags, text);
}

void MmPainter::fittedText(double x, double y, double w, double h, int flags, const QString &text,
                           const QFont &font, const QColor &colour)
{
    QFont f = font;
    const double room = w * m_dpm;
    // Each step shrinks from the original size, not from the last one, to 95, 90, 85 and then 80
    // %. Text still too wide after that is clipped below.
    for (int step = 0; step < 4 && QFontMetricsF(f, m_painter.device()).horizontalAdvance(text) > room;
         ++step)
        f.setPointSizeF(font.pointSizeF() * (1.0 - 0.05 * (step + 1)));
    // save and restore keep the clip from reaching later drawing.
    m_painter.save();
    m_painter.setClipRect(at(x, y, w, h));
    this->text(x, y, w, h, flags, text, f, colour);
    m_painter.restore();
}

void MmPainter::line(double x1, double y1, double x2, double y2, double widthMm, const QColor &colour)
{
    m_painter.setPen(QPen(colour, widthMm * m_dpm));
    m_painter.drawLine(QPointF(x1 * m_dpm, y1 * m_dpm), QPointF(x2 * m_dpm, y2 * m_dpm));
}

void MmPainter::rect(double x, double y, double w, double h, double widthMm, const QColor &colour)
{
    m_painter.setPen(QPen(colour, widthMm * m_dpm));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(at(x, y, w, h));
}

QString companyName(const QSqlDatabase &db)
{
    QSqlQuery q = execute(db, u"SELECT \"公司名称\" FROM \"公司信息\""_s);
    // Only the first row is read.
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

QString familyOf(const QSqlDatabase &db, const QString &studentNumber)
{
    QSqlQuery q = execute(db, u"SELECT \"父亲姓名\", \"母亲姓名\" FROM \"客户资料表\" WHERE \"编号\" = ?"_s,
                          {studentNumber});
    return q.next() ? parentsText(q.value(0).toString(), q.value(1).toString()) : QString();
}

QString parentsText(const QString &father, const QString &mother)
{
    QStringList parents;
    // Blank names are left out, so one parent gives a single part and none gives empty text.
    if (!father.trimmed().isEmpty())
        parents << u"父亲 "_s + father.trimmed();
    if (!mother.trimmed().isEmpty())
        parents << u"母亲 "_s + mother.trimmed();
    return parents.join(u"、"_s);
}

QString chineseDate(const QDate &date)
{
    // Month and day are not zero-padded; an invalid date gives empty text.
    return date.isValid() ? u"%1年%2月%3日"_s.arg(date.year()).arg(date.month()).arg(date.day()) : QString();
}

} // namespace tavimor::money
