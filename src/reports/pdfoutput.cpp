#include "pdfoutput.h"

#include "bandreport.h"
#include "errors.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

QString unreadable(const DatabaseError &error)
{
    return u"无法读取报表的数据：%1"_s.arg(error.message());
}

OutputResult writePdf(const PageSource &report, const QString &fileName, const QString &title,
                      const Progress &progress)
{
    OutputResult result;
    const QString shown = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = u"无法写入文件 %1：%2"_s.arg(shown, file.errorString());
        return result;
    }
    const int pages = report.pageCount();
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(u"Tavimor"_s);
        writer.setPageLayout(QPageLayout(
            report.pageSize(), report.isLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            result.error = u"无法写入文件 %1：无法开始生成 PDF"_s.arg(shown);
            return result;
        }
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !writer.newPage())
                break;
            try {
                report.drawPage(painter, page);
            } catch (const DatabaseError &e) {
                result.error = unreadable(e);
                break;
            }
            if (progress && !progress(page + 1, pages)) {
                result.cancelled = true;
                break;
            }
            if (file.error() != QFileDevice::NoError)
                break;
        }
        painter.end();
    }
    if (result.cancelled || !result.error.isEmpty()) {
        file.cancelWriting();
        return result;
    }
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        result.error = u"无法写入文件 %1：%2"_s.arg(shown, file.errorString());
        file.cancelWriting();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace tavimor::report
