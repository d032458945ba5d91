#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavimor {

// The kinds of column the program's controls and code rely on.
enum class ColumnKind { Text, Digits, ListText, Memo, Date, Currency, Integer, YesNo };

struct ColumnDef {
    QString name;
    ColumnKind kind;
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    // Every save and deletion of a row also writes what changed to the change history.
    bool keepsHistory = false;
    // The columns that name a row to people (its 编号), kept with each history entry.
    QStringList numberColumns;

    int indexOf(const QString &column) const;
    QStringList columnNames() const;
};

// Hidden columns every table carries: a surrogate key and a row version. Never shown.
inline constexpr const char *kKeyColumn = "tv_id";
inline constexpr const char *kVersionColumn = "tv_version";

// The fifteen tables in a fixed order; columns in their stored order.
const QList<TableDef> &schemaTables();
// The table of that name; throws DatabaseError when there is none.
const TableDef &tableDef(const QString &name);

// Tables of our own beside the fifteen, hidden like the hidden columns: never shown in a grid or
// report. They carry the hidden key and version columns too, so that checking and copying treat
// them as the fifteen. Each is declared once, in ownTables(): that declaration makes init create it,
// the upgrade of an older database add it, verify check it, backup, restore and copy carry it, and
// says which of its columns hold personal data.
struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct OwnTable {
    int since; // the schema version that added it
    TableDef table;
    QList<IndexDef> indexes;
    // The columns that hold a person's data (names, numbers, what was said about them).
    QStringList personalColumns;
};
const QList<OwnTable> &ownTables();
// The declaration of our own table of that name; throws DatabaseError when there is none.
const OwnTable &ownTable(const QString &name);

// The change history: one row per changed field of a save, per non-empty field of a new or
// deleted row, of the tables that keep history.
inline constexpr const char *kHistoryTable = "tv_history";
const TableDef &historyTable();

// What happened to planned lessons: one row per lesson recorded as held, cancelled or moved, keyed
// by its teaching record, the day and the start it was planned for. Copies of the names stay with
// the row when the record is deleted.
inline constexpr const char *kLessonsTable = "tv_lessons";
const TableDef &lessonsTable();

// Money: the terms of a teaching record from a day on (prices per hour, who collects), the
// entries of the accounts (payments, refunds, charges, payouts; voided, never deleted), and
// counters of our own ("receipt": the last receipt number; "money_since": the day, as a Julian
// day number, from which fees set in the register are charged).
inline constexpr const char *kTermsTable = "tv_terms";
inline constexpr const char *kLedgerTable = "tv_ledger";
inline constexpr const char *kCountersTable = "tv_counters";

// Permissions of our own beyond the flag columns of 用户: one row per permission granted, keyed by
// the user row's hidden key (a renamed user keeps them).
inline constexpr const char *kUserRightsTable = "tv_user_rights";

// The fixed lists of the schema.
QStringList provinces();                 // 籍贯: China's 34 provincial-level divisions
QStringList educationLevels();           // 父亲/母亲文化程度
QStringList priceLevels();               // 价格要求
QStringList scoreGrades();               // 得分
QStringList familyRelations();           // 成员n称呼

// Permission columns of 用户, in stored order.
QStringList permissionColumns();

inline const QString kSuperUser = QStringLiteral("超级管理员");

} // namespace tavimor
