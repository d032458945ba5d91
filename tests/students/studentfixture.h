#pragma once

#include "dmfixture.h"
#include "typing.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class QWidget;

namespace tavimor {
class TDM;
class Teditstu_form;
class Tselectcourse_form;
class Tselectduixiang_form;
class Tselecttime_form;
}

namespace tavimor::test {

// The data module and the windows of the student records while a fixture lives (nullptr
// otherwise).
extern TDM *studentData;
extern Teditstu_form *editstu_form;
extern Tselecttime_form *selecttime_form;
extern Tselectduixiang_form *selectduixiang_form;
extern Tselectcourse_form *selectcourse_form;

// A fresh seeded database, the data module on it with scripted message boxes, and the windows of
// the student records created as start-up creates them (the editor only when asked). Everything
// is destroyed in reverse order.
struct StudentFixture : DataModuleFixture {
    explicit StudentFixture(TestDatabase::Engine engine, bool withEditor = true);
    ~StudentFixture();

    // Appends a student through the register cursor and posts it.
    void addStudent(const QVariantMap &values);
    // Appends value to a one-column lookup table through its cursor.
    static void addLookup(TableCursor *table, const QString &column, const QString &value);

    // Rows of a table, counted in the database on another connection.
    int count(const QString &table, const QString &where = QString(), const QVariantList &values = {}) const;
    // A column of the first matching row, read on another connection.
    QVariant stored(const QString &table, const QString &column, const QString &where,
                    const QVariantList &values = {}) const;
    qint64 counter(const QString &key) const;
};


} // namespace tavimor::test
