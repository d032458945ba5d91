/*
 * Adds students through the data module's student cursor and reads single columns back with a
 * direct SQL query. Each read value is converted by the column's declared kind, so tests can
 * compare what the cursor holds with what the database holds.
 */
#include "fixture.h"

#include "sqldialect.h"
#include "schema.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::test {

void Fixture::addStudent(const QVariantMap &values)
{
    dm->stu_table->append();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        dm->stu_table->setValue(it.key(), it.value());
    dm->stu_table->post();
}

QVariant Fixture::stored(const QString &number, const QString &column) const
{
    const QString sql = u"SELECT "_s + SqlDialect::quote(column) + u" FROM \"客户资料表\" WHERE \"编号\" = ?"_s;
    const ColumnKind kind = tableDef(u"客户资料表"_s).columns.at(tableDef(u"客户资料表"_s).indexOf(column)).kind;
    return SqlDialect::fromStorage(kind, db->scalar(sql, {number}));
}

} // namespace tavimor::test
