#pragma once

#include "databaseurl.h"
#include "schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace tavimor {

// The SQL that differs between the two engines, in one place.
class SqlDialect
{
public:
    explicit SqlDialect(Engine engine) : m_engine(engine) {}
    static SqlDialect of(const QSqlDatabase &db);
    Engine engine() const { return m_engine; }

    static QString quote(const QString &identifier); // "name"
    QString columnType(ColumnKind kind) const;
    QString keyColumnDecl() const;
    // An expression that yields the column's day, comparable with a bound QDate / "yyyy-mm-dd".
    QString dayOf(const QString &quotedColumn) const;
    // How a value of that kind is bound on this engine (dates as text on SQLite, QDate on PG, ...).
    // Throws DatabaseError for a value the column cannot hold.
    QVariant toStorage(ColumnKind kind, const QVariant &value) const;
    // A day both engines store and compare alike: a valid date of the years 1 to 9999.
    static bool isStorableDate(const QDate &date);
    // The normalised form the rest of the program sees (QDate, bool, double, qlonglong, QString).
    static QVariant fromStorage(ColumnKind kind, const QVariant &value);

private:
    Engine m_engine;
};

} // namespace tavimor
