#pragma once

// The bare drawing loop the printed reports are measured against: the teacher contact list's page
// drawn with straight QPainter calls into a QPdfWriter, with its page rate; and the process's
// processor time and memory that go with such rates.

#include "reportfont.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <ctime>

namespace tavimor::bench
{

using namespace Qt::Literals::StringLiterals;

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
inline double statusMb(const char *key)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Processor time of this process in seconds: the work done, whatever else the machine runs.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Rate {
    int pages = 0;
    double seconds = 0;
    double cpu = 0;
    double rssQuarter = 0, rssEnd = 0;
    double perSecond() const { return seconds > 0 ? pages / seconds : 0; }
    double perCpuSecond() const { return cpu > 0 ? pages / cpu : 0; }
};

// The same page drawn with straight QPainter calls: title on the first page, the framed header,
// 41 framed lines with three rules and four texts each, the footer's three texts.
inline Rate bareLoop(const QString &file, int pages, const QList<QStringList> &lines)
{
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    QPdfWriter writer(file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p(&writer);
    const double mm = writer.logicalDpiX() / 25.4;
    auto at = [mm](double x, double y) { return QPointF(x * mm, y * mm); };
    const QFont title = report::songFont(26, true), body = report::songFont(11);
    const double ascent = QFontMetricsF(body, &writer).ascent();
    const double rules[] = {35.2, 84.9, 140.0};
    const double values[] = {1.9, 37.8, 87.6, 142.1};
    const QStringList header{u"姓名"_s, u"现居电话"_s, u"手机"_s, u"OICQ号码"_s};
    const double headerAt[] = {13.0, 50.8, 106.9, 158.8};
    const QPen pen(Qt::black, 0.25 * mm);
    int line = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        double y = 10.0;
        if (page == 0) {
            p.setFont(title);
            p.setPen(Qt::black);
            p.drawText(QRectF(at(10, 10), at(200, 20.6)), Qt::AlignHCenter | Qt::AlignTop, u"老师联系表"_s);
            y += 10.6;
        }
        const int rows = page == 0 ? 39 : 41;
        p.setPen(pen);
        p.drawRect(QRectF(at(10, y), at(200, y + 6.6)));
        for (double x : rules)
            p.drawLine(at(10 + x, y), at(10 + x, y + 6.6));
        p.setFont(body);
        for (int c = 0; c < 4; ++c)
            p.drawText(at(10 + headerAt[c], y + 1.0) + QPointF(0, ascent), header.at(c));
        y += 6.6;
        for (int r = 0; r < rows; ++r, ++line) {
            p.setPen(pen);
            p.drawRect(QRectF(at(10, y), at(200, y + 6.3)));
            for (double x : rules)
                p.drawLine(at(10 + x, y), at(10 + x, y + 6.3));
            p.setPen(Qt::black);
            const QStringList &texts = lines.at(line % lines.size());
            for (int c = 0; c < 4; ++c)
                p.drawText(at(10 + values[c], y + 1.0) + QPointF(0, ascent), texts.at(c));
            y += 6.3;
        }
        p.setPen(QColor(192, 192, 192));
        p.drawText(at(14.2, 280.6) + QPointF(0, ascent), u"家教服务中心"_s);
        p.drawText(at(95.2, 280.6) + QPointF(0, ascent), u"第%1页"_s.arg(page + 1));
        p.drawText(at(162.4, 280.6) + QPointF(0, ascent), u"打印日期:2024-05-06"_s);
    }
    p.end();
    Rate rate;
    rate.pages = pages;
    rate.seconds = double(t.nsecsElapsed()) / 1e9;
    rate.cpu = cpuSeconds() - cpu;
    return rate;
}

} // namespace tavimor::bench
