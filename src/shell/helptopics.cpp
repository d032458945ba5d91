/*
 * Maps each window's object name to a page of the help file, and turns F1 into a call that opens
 * that page. The lookup climbs from a window through the windows it was opened over until one is
 * named in the table. The key filter works out which window F1 was pressed in and hands that
 * window and its page to a callback supplied at start-up.
 */
#include "helptopics.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

const QHash<QString, QString> &pages()
{
    // Built once on first use; several windows can share one page, e.g. every list-setting window
    // opens /lists.html.
    static const QHash<QString, QString> table{
        {u"login_form"_s, u"/login.html"_s},
        {u"main_form"_s, u"/mainwindow.html"_s},
        {u"about_form"_s, u"/mainwindow.html"_s},
        {u"editstu_form"_s, u"/student.html"_s},
        {u"edittea_form"_s, u"/teacher.html"_s},
        {u"teachrecord_form"_s, u"/teaching.html"_s},
        {u"editteachrecord_form"_s, u"/teaching.html"_s},
        {u"selecttime_form"_s, u"/choose.html"_s},
        {u"selectduixiang_form"_s, u"/choose.html"_s},
        {u"selectcourse_form"_s, u"/choose.html"_s},
        {u"stuquery_form"_s, u"/search.html"_s},
        {u"teaquery_form"_s, u"/search.html"_s},
        {u"setenv_form"_s, u"/lists.html"_s},
        {u"setteagrade_form"_s, u"/lists.html"_s},
        {u"setstugrade_form"_s, u"/lists.html"_s},
        {u"setzhichen_form"_s, u"/lists.html"_s},
        {u"setsubject_form"_s, u"/lists.html"_s},
        {u"tuiguangyuan_form"_s, u"/lists.html"_s},
        {u"guwen_form"_s, u"/lists.html"_s},
        {u"setusers_form"_s, u"/users.html"_s},
        {u"quanxian_form"_s, u"/users.html"_s},
        {u"setsuperuser_form"_s, u"/users.html"_s},
        {u"setcompany_form"_s, u"/company.html"_s},
        {u"aboutus_form"_s, u"/company.html"_s},
        {u"backup_form"_s, u"/backup.html"_s},
        {u"match_form"_s, u"/matching.html"_s},
        {u"supplydemand_form"_s, u"/matching.html"_s},
        {u"history_form"_s, u"/history.html"_s},
        {u"timetable_form"_s, u"/timetable.html"_s},
        {u"clashes_form"_s, u"/timetable.html"_s},
        {u"lessonchange_form"_s, u"/timetable.html"_s},
        {u"account_form"_s, u"/money.html"_s},
        {u"moneyentry_form"_s, u"/money.html"_s},
        {u"terms_form"_s, u"/money.html"_s},
        {u"moneysummary_form"_s, u"/money.html"_s},
        {u"report_preview"_s, u"/print.html"_s},
        {u"help_viewer"_s, u"/keys.html"_s},
    };
    return table;
}

} // namespace

QString HelpTopics::pageFor(const QWidget *window)
{
    // Each pass looks up the top-level window of w and then jumps to that window's parent.
    // Example: an unnamed message box opened over editstu_form misses the table, its parent's
    // window is editstu_form, and the result is /student.html.
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        const QWidget *top = w->window();
        if (const auto it = pages().constFind(top->objectName()); it != pages().cend())
            return it.value();
        w = top;
    }
    return {};
}

QStringList HelpTopics::windowNames()
{
    return pages().keys();
}

QString HelpTopics::pageOfWindow(const QString &windowName)
{
    return pages().value(windowName);
}

HelpKey::HelpKey(Open open, QObject *parent) : QObject(parent), m_open(std::move(open))
{
    setObjectName(u"help_key"_s);
}

bool HelpKey::eventFilter(QObject *watched, QEvent *event)
{
    // The isWidgetType check comes before the cast below, because an application-wide filter sees
    // key events for non-widget objects too.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare, first press counts: Shift+F1, Ctrl+F1 and the repeats of a held key pass on
        // untouched.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat()) {
            QWidget *focus = QApplication::focusWidget();
            QWidget *window = focus ? focus->window() : QApplication::activeWindow();
            if (!window)
                window = static_cast<QWidget *>(watched)->window();
            m_open(window, HelpTopics::pageFor(window));
            // Returning true consumes the key, so the focused widget never also handles F1.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavimor
