#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tavimor
{

// Which page of the help file tells about each window: the one table of the program. F1 opens the
// page of the window that has the focus; a window the table does not name (a message box, a file
// dialog) is taken as the window it was opened over.
class HelpTopics
{
public:
    // The page ("/student.html") of a window, or of the nearest window it was opened over; empty
    // when none is in the table.
    static QString pageFor(const QWidget *window);
    // The windows the table names (their object names), for the check that each page exists.
    static QStringList windowNames();
    static QString pageOfWindow(const QString &windowName);
};

// The key F1 anywhere in the program: the page of the window with the focus (the active window
// when no widget has it) is shown by `open`, given that window and the page. Installed on the
// application by start-up, for the whole run.
class HelpKey : public QObject
{
    Q_OBJECT
public:
    using Open = std::function<void(QWidget *window, const QString &page)>;
    HelpKey(Open open, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Open m_open;
};

} // namespace tavimor
