#pragma once

// The printed receipt "收据": one A5 landscape page for one payment or refund, with the company's
// name, the receipt number, the day, the family and the student, the amount in figures and in
// capital numerals, the method and who took it. A refund's receipt says 退款 (its amount without a
// sign); a voided one carries 作废 across it and the reason under it. Drawn through the report
// layer, so the preview, the printers and the PDF export take it as they take the other reports.

#include "accounts.h"
#include "pagesource.h"

class QSqlDatabase;

namespace tavimor::money
{

// A5, the receipt's paper, landscape: width first, in millimetres.
inline constexpr double kA5Long = 210.0;
inline constexpr double kA5Short = 148.0;

struct Receipt {
    qint64 number = 0;
    QDate date;
    EntryKind kind = EntryKind::Payment; // a payment or a refund
    qint64 amount = 0;                   // positive
    QString method;
    QString note;
    QString user; // who took it
    QString studentNumber;
    QString studentName;
    QString family; // the parents, as familyOf() names them
    bool voided = false;
    QString voidReason;
};

// The payment or refund of that receipt number; throws MoneyError when there is none.
Receipt readReceipt(const QSqlDatabase &db, qint64 number);

class ReceiptSheet : public report::PageSource, public report::PrintJob
{
public:
    ReceiptSheet(QString company, Receipt receipt);
    // The receipt of that number and the company's name from its details; throws MoneyError.
    static ReceiptSheet read(const QSqlDatabase &db, qint64 number);

    const Receipt &receipt() const { return m_receipt; }

    int pageCount() const override { return 1; }
    void drawPage(QPainter &painter, int page) const override;
    QSizeF paperSize() const override { return {kA5Long, kA5Short}; }

    QString title() const override; // "收据 123", "退款收据 124"
    const report::PageSource &pages() const override { return *this; }

private:
    QString m_company;
    Receipt m_receipt;
};

} // namespace tavimor::money
