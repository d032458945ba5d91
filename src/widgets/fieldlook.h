#pragma once

#include <QObject>
#include <QRgb>

class QWidget;

namespace tavimor {

// The look of a field filled from a choice pop-up by a double click: pale green background
// (kDoubleClickFieldColor) in every palette group, so it shows also read-only or disabled, and
// the tooltip "请双击此处录入！". The field can still be typed into.
void setDoubleClickField(QWidget *w);

// The one look of a read-only text field (edit or memo): the window colour as background, so
// that in view mode it looks like the greyed lists and dates beside it, while its text stays black and
// selectable. install() makes a field follow its read-only state from then on; a double-click
// field keeps its own colour.
class ReadOnlyLook : public QObject
{
    Q_OBJECT
public:
    static void install(QWidget *w);
    // Whether w shows the read-only look now.
    static bool shows(const QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ReadOnlyLook(QObject *parent) : QObject(parent) {}
    static ReadOnlyLook *instance();
    static void apply(QWidget *w);
};

// The view mode of the record editors disables their lists, dates and memo boxes; Qt's disabled
// grey is then hard to read. setViewModeLook(w, true) gives such a data control a darker text
// colour while it is disabled (kViewModeText: a contrast with its backgrounds — base, button,
// window, the double-click green — above 4.5:1), for the control and what it draws through (a
// memo's viewport); false gives the standard disabled colours back when the editor leaves view
// mode. Everything else disabled (buttons, menu entries, labels) keeps the standard grey.
inline constexpr QRgb kViewModeText = 0xff383838; // RGB 56,56,56
void setViewModeLook(QWidget *w, bool on);

// The one key filter of the digits-only fields (phones, ID numbers, QQ, lesson counts, fees).
// Typed digits "0"-"9" and Backspace pass; any other typed character is dropped with a beep.
// Keys that type nothing (arrows, Home/End, Delete, Tab, Enter, Esc, Ctrl+C/X/A/Z) pass.
// A paste keeps only the digits of the clipboard (beeping when it drops anything); other ways
// of pasting (context menu, drag and drop) are refused unless the text is digits only.
// Input methods are switched off on the field.
class DigitsOnlyFilter : public QObject
{
    Q_OBJECT
public:
    // Installs the shared filter on w (a line edit, an editable combo box, a spin box or a
    // plain-text edit). Installing twice is harmless.
    static void install(QWidget *w);
    static DigitsOnlyFilter *instance();

    static bool isDigits(const QString &text);
    static QString digitsOf(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DigitsOnlyFilter(QObject *parent) : QObject(parent) {}
    bool pasteDigits(QObject *watched);
};

} // namespace tavimor
