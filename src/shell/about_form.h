#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

namespace tavimor {

// The about box: the product picture stretched over a borderless window; a right click closes it.
class Tabout_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tabout_form(QWidget *parent = nullptr);
    // The window the box is centred over when it has no parent (the main window).
    void setCentredOver(QWidget *window) { m_over = window; }

    QLabel *Image1;
    QWidget *Shape1; // transparent, covers the window, carries the hint

    // Esc and the like do not close it: only a right click does.
    void reject() override {}

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Shape1ContextPopup();
    QPointer<QWidget> m_over;
};

} // namespace tavimor
