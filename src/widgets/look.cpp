/*
 * Sets the program-wide style, palette and fonts, and builds the plain read-only list grids used
 * by the program's own windows. songFont and applyLook both register the font substitutions, so
 * neither depends on the other having been called first.
 */
#include "look.h"

#include <QHeaderView>
#include <QTableWidget>

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

QColor colorFromBgr(unsigned value)
{
    // The low byte is red, so 0x0000FF gives QColor(255, 0, 0) and 0xFF0000 gives blue.
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

static void registerFontSubstitutes()
{
    // A Song/Ming face stands in for 宋体, a clean sans face for the rest.
    const QStringList song{u"AR PL UMing CN"_s, u"AR PL UMing TW"_s, u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s};
    // Substitutes are tried in list order when the named face is missing.
    QFont::insertSubstitutions(u"宋体"_s, song);
    QFont::insertSubstitutions(u"SimSun"_s, song);
    QFont::insertSubstitutions(u"楷体_GB2312"_s, {u"AR PL UKai CN"_s, u"AR PL UMing CN"_s, u"WenQuanYi Micro Hei"_s});
}

QFont songFont(int pointSize)
{
    registerFontSubstitutes();
    QFont f(u"宋体"_s);
    f.setPointSize(pointSize);
    return f;
}

void applyLook(QApplication &app)
{
    registerFontSubstitutes();
    app.setStyle(QStyleFactory::create(u"Fusion"_s));
    // Starts from Fusion's own palette, so roles not set below keep Fusion's colours.
    QPalette p = app.style()->standardPalette();
    p.setColor(QPalette::Window, QColor(240, 240, 236));
    p.setColor(QPalette::Button, QColor(236, 236, 230));
    p.setColor(QPalette::Highlight, QColor(49, 106, 197));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    app.setPalette(p);
    QFont f(u"WenQuanYi Micro Hei"_s);
    f.setPointSize(9);
    app.setFont(f);
}

QFont titleFont(const QFont &base)
{
    QFont f = base;
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    return f;
}

QTableWidget *makeListGrid(const QString &name, const QStringList &headers, QWidget *parent)
{
    // The grid starts with no rows; the caller sets the row count before filling rows.
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void setListRow(QTableWidget *grid, int row, const QStringList &cells)
{
    // The row must already exist within the grid's row count; each cell becomes a new plain-text
    // item owned by the grid.
    for (int col = 0; col < cells.size(); ++col)
        grid->setItem(row, col, new QTableWidgetItem(cells.at(col)));
}

} // namespace tavimor
