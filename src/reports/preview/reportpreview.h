#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QStyle>
#include <optional>
#include <QPrinter>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QToolBar;

namespace tavimor {
class MessageService;
}

namespace tavimor::report {

class PageView;
class PrintJob;

// The print preview of a report: the pages under one another, drawn as they come into view,
// with page navigation, zoom, printing through the printer dialog, page set-up and the export to
// PDF. A report layout's run must have started (ReportLayout::startRun).
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const PrintJob &layout, MessageService &messages, QWidget *parent = nullptr);
    ~ReportPreview() override;

    PageView *pageView() const { return m_view; }
    QPrinter &printer() { return m_printer; }

public slots:
    void print();       // the printer dialog, then the chosen pages
    void pageSetup();   // the page set-up dialog of the printer the preview prints on
    void exportToPdf(); // asks for a file name, then writes the PDF

private:
    QAction *action(const QString &name, const QString &text, const QKeySequence &key = {},
                    std::optional<QStyle::StandardPixmap> icon = std::nullopt);
    void buildOutputActions();
    void buildPageActions(int pages);
    void buildZoomActions();
    void showPage(int page);
    void showZoom(double zoom);
    void chooseZoom(int index);

    const PrintJob &m_layout;
    MessageService &m_messages;
    QPrinter m_printer;
    PageView *m_view = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_first = nullptr, *m_prior = nullptr, *m_next = nullptr, *m_last = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoomBox = nullptr;
};

} // namespace tavimor::report
