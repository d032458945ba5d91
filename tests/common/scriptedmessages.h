#pragma once

#include "messages.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace tavimor {

// The message service of the tests: records every box and answers from a queue; an empty queue
// answers No (or OK). No test ever blocks on a real modal box.
class ScriptedMessages : public MessageService
{
public:
    struct Shown {
        QString method; // "information", "messageBox", "plainBox", "errorReport"
        QString text;
        QString title;
        Kind kind = Kind::Information;
        Buttons buttons = Buttons::Ok;
        int answer = Ok;
    };

    void information(const QString &text) override;
    int messageBox(const QString &text, Kind kind, Buttons buttons) override;
    int plainBox(const QString &text, const QString &title, Kind kind, Buttons buttons) override;
    void errorReport(const QString &text) override;

    void answer(int code) { m_answers.enqueue(code); }
    void answerYes() { answer(Yes); }
    void answerNo() { answer(No); }
    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }
    int pendingAnswers() const { return int(m_answers.size()); }

private:
    int take(Buttons buttons);
    QList<Shown> m_shown;
    QQueue<int> m_answers;
};

} // namespace tavimor
