#pragma once

#include <QString>

namespace tavimor {

// The seam through which every message, question and error report of the program goes.
// The Qt implementation (QtMessages) lives with the window kit; tests answer from a script.
class MessageService
{
public:
    enum class Kind { Information, Warning, Error, Stop };
    enum class Buttons { Ok, YesNo };
    // Return codes of the boxes.
    static constexpr int Ok = 1;
    static constexpr int Yes = 6;
    static constexpr int No = 7;

    virtual ~MessageService() = default;

    // Information box: the text, one OK button, no icon, titled with the application title.
    virtual void information(const QString &text) = 0;
    // Question box: warning, "&Yes"/"&No", titled "Warning". 6 only for Yes.
    int question(const QString &text) { return messageBox(text, Kind::Warning, Buttons::YesNo); }
    // Message box: kind warning ("Warning") or error ("Error"); returns 6, 7 or 1.
    virtual int messageBox(const QString &text, Kind kind, Buttons buttons) = 0;
    // The platform's plain box, with a title of the caller's choosing (e.g. "警告" with the stop icon).
    virtual int plainBox(const QString &text, const QString &title, Kind kind, Buttons buttons) = 0;
    // The platform's default error report: plain error box titled with the application title.
    virtual void errorReport(const QString &text) = 0;
};

} // namespace tavimor
