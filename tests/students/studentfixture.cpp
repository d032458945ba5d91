/*
 * Builds the test environment for the student records on top of the data-module fixture. It
 * publishes the module and the pop-up windows through namespace-level pointers so free helper
 * functions can reach them, and destroys them in reverse order. The row helpers write through the
 * module's cursors. The query helpers count, stored and counter read through the fixture's db
 * object, with values bound to placeholders.
 */
#include "studentfixture.h"

#include "databaseurl.h"
#include "sqldialect.h"
#include "editstu_form.h"
#include "selectcourse_form.h"
#include "selectduixiang_form.h"
#include "selecttime_form.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::test {

// These are set by the constructor and cleared by the destructor, so they are non-null only while
// a fixture exists; the tests reach the windows through them.
TDM *studentData = nullptr;
Teditstu_form *editstu_form = nullptr;
Tselecttime_form *selecttime_form = nullptr;
Tselectduixiang_form *selectduixiang_form = nullptr;
Tselectcourse_form *selectcourse_form = nullptr;

// The offscreen platform says for every fixed-size window that it cannot pass on size hints.
static void quietOffscreenNotes()
{
    // As a function-local static, the handler is installed on the first call only, so later
    // fixtures do not stack handlers. previous keeps the handler active before it, and every
    // message other than the size-hint note is forwarded there.
    static QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message.contains(u"does not support propagateSizeHints"_s))
                return;
            previous(type, context, message);
        });
}

StudentFixture::StudentFixture(TestDatabase::Engine engine, bool withEditor) : DataModuleFixture(engine)
{
    quietOffscreenNotes();
    // This is a raw pointer into the module the fixture owns. The destructor clears it before dm
    // is reset, so it never dangles while the fixture lives.
    studentData = dm.get();
    // Start-up's order: the editor, then the three pop-ups.
    if (withEditor)
        editstu_form = new Teditstu_form(*dm);
    selecttime_form = new Tselecttime_form(*dm);
    selectduixiang_form = new Tselectduixiang_form(*dm);
    selectcourse_form = new Tselectcourse_form(*dm);
    // Only the editor is wired to the course and time pop-ups. With withEditor false, the pointer
    // stays null after the previous fixture's destructor, and this step is skipped.
    if (editstu_form)
        editstu_form->setChoices(selectcourse_form, selecttime_form);
}

StudentFixture::~StudentFixture()
{
    // The windows are deleted first and dm is reset last, because every window was built on *dm.
    delete selectcourse_form;
    delete selectduixiang_form;
    delete selecttime_form;
    delete editstu_form;
    selectcourse_form = nullptr;
    selectduixiang_form = nullptr;
    selecttime_form = nullptr;
    editstu_form = nullptr;
    studentData = nullptr;
    dm.reset();
}

void StudentFixture::addStudent(const QVariantMap &values)
{
    dm->stu_table->append();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        dm->stu_table->setValue(it.key(), it.value());
    dm->stu_table->post();
}

void StudentFixture::addLookup(TableCursor *table, const QString &column, const QString &value)
{
    table->append();
    table->setValue(column, value);
    table->post();
}

int StudentFixture::count(const QString &table, const QString &where, const QVariantList &values) const
{
    // Only the table name is quoted by the dialect; where is spliced in as written. Callers
    // therefore pass values as ? placeholders in values.
    QString sql = u"SELECT COUNT(*) FROM "_s + SqlDialect::quote(table);
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    return db->scalar(sql, values).toInt();
}

QVariant StudentFixture::stored(const QString &table, const QString &column, const QString &where,
                                const QVariantList &values) const
{
    // Unlike count, a where clause is needed here. scalar yields one value, taken from the first
    // matching row.
    return db->scalar(u"SELECT "_s + SqlDialect::quote(column) + u" FROM "_s + SqlDialect::quote(table) +
                          u" WHERE "_s + where,
                      values);
}

qint64 StudentFixture::counter(const QString &key) const
{
    // Reads the value column of the counter row with the given key. The tests use it with 'S' and
    // 'T' to see which record numbers were issued.
    return db->scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = ?"_s, {key}).toLongLong();
}



} // namespace tavimor::test
