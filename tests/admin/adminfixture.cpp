/*
 * Builds the administration test rig on top of DataModuleFixture. It sets up a command registry
 * whose permission check reads a flag column of the current `user` row, one LookupListDialog per
 * lookup member, and the five administration forms, then hands the windows to
 * registerAdminCommands. insertUser, userValue and count work on the test database with plain SQL.
 * whileOpen drives a modal dialog from a zero-delay single-shot timer, which fires once open() has
 * entered the dialog's event loop. addEngineRows repeats a test data row once for each engine.
 */
#include "adminfixture.h"

#include "databaseurl.h"
#include "passwords.h"
#include "sqldialect.h"
#include "schema.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::test
{

AdminFixture::AdminFixture(TestDatabase::Engine engine, const std::function<void(TestDatabase &)> &prepare)
    : DataModuleFixture(engine, prepare), user(kSuperUser)
{
    commands = std::make_unique<CommandRegistry>(dm->Message1);
    // The flag is read from `user` at every call, so a test that assigns another name changes the
    // rights of later commands without rebuilding the registry. An empty refusal text falls back
    // to the generic message.
    commands->setPermissionCheck([this](const QString &column, const QString &refusal) {
        const QVariant v = userValue(user, column);
        // insertUser stores a bool on PostgreSQL and 0/1 elsewhere; fromStorage turns either form
        // into a bool before the test.
        if (SqlDialect::fromStorage(ColumnKind::YesNo, v).toBool())
            return true;
        messages->information(refusal.isEmpty() ? u"对不起,您没有此权限!"_s : refusal);
        return false;
    });
    for (const LookupMember &m : lookupMembers())
        lists.push_back(std::make_unique<LookupListDialog>(*dm, m));
    setusers_form = std::make_unique<Tsetusers_form>(*dm);
    quanxian_form = std::make_unique<Tquanxian_form>(*dm);
    setsuperuser_form = std::make_unique<Tsetsuperuser_form>(*dm);
    setcompany_form = std::make_unique<Tsetcompany_form>(*dm);
    aboutus_form = std::make_unique<Taboutus_form>(*dm);
    // The user list opens one of these two editors; test_users shows the super user's row opening
    // the second one.
    setusers_form->setEditors(quanxian_form.get(), setsuperuser_form.get());

    // windows only holds raw pointers; the fixture keeps ownership of every window.
    AdminWindows windows;
    for (const auto &l : lists)
        windows.lookupLists << l.get();
    windows.setusers_form = setusers_form.get();
    windows.setcompany_form = setcompany_form.get();
    windows.aboutus_form = aboutus_form.get();
    registerAdminCommands(*commands, *dm, windows);
}

// The windows and the registry were built from *dm, so they are destroyed first, in reverse order
// of creation, and dm is reset last, before the base class destructor runs.
AdminFixture::~AdminFixture()
{
    aboutus_form.reset();
    setcompany_form.reset();
    setsuperuser_form.reset();
    quanxian_form.reset();
    setusers_form.reset();
    lists.clear();
    commands.reset();
    dm.reset();
}

// Linear search by object name; nullptr when no dialog has that name.
LookupListDialog *AdminFixture::list(const QString &instanceName) const
{
    for (const auto &l : lists)
        if (l->objectName() == instanceName)
            return l.get();
    return nullptr;
}

void AdminFixture::insertUser(const QString &name, const QString &password, bool allFlags) const
{
    // Example with two permission columns A and B: the column list becomes "用户名", "密码", "A", "B"
    // and the marks become "?, ?, ?, ?".
    QString cols = u"\"用户名\", \"密码\""_s, marks = u"?, ?"_s;
    QVariantList values{name, hashPassword(password)};
    const bool pg = db->engine() == TestDatabase::Engine::PostgreSQL;
    for (const QString &p : permissionColumns()) {
        cols += u", "_s + SqlDialect::quote(p);
        marks += u", ?"_s;
        values << (pg ? QVariant(allFlags) : QVariant(allFlags ? 1 : 0));
    }
    db->exec(u"INSERT INTO \"用户\" ("_s + cols + u") VALUES ("_s + marks + u')', values);
}

QVariant AdminFixture::userValue(const QString &name, const QString &column) const
{
    // scalar yields a single value; ordering by the key column makes it the row with the lowest
    // key when several rows share the name.
    return db->scalar(u"SELECT "_s + SqlDialect::quote(column) +
                          u" FROM \"用户\" WHERE \"用户名\" = ? ORDER BY "_s +
                          SqlDialect::quote(QString::fromLatin1(kKeyColumn)),
                      {name});
}

int AdminFixture::count(const QString &table, const QString &where, const QVariantList &values) const
{
    // where is pasted into the SQL as it stands, and values bind its ? marks; the default "1=1"
    // counts every row.
    return db->scalar(u"SELECT COUNT(*) FROM "_s + SqlDialect::quote(table) + u" WHERE "_s + where, values)
        .toInt();
}

// The timer is started before open(), so its zero-delay timeout can only fire inside the event
// loop that open() starts. Stopping it after open() returns keeps act from running later.
bool whileOpen(QDialog *dialog, const std::function<void()> &open, const std::function<void()> &act,
               bool *stillOpen)
{
    bool shown = false;
    // A local timer: when open() shows nothing, act never runs later by surprise.
    QTimer timer;
    timer.setSingleShot(true);
    // The dialog is the connection's context, so the slot is dropped if the dialog is destroyed.
    QObject::connect(&timer, &QTimer::timeout, dialog, [&] {
        shown = dialog->isVisible();
        if (!shown) {
            // Another window opened instead: close it, so that the test fails instead of waiting.
            if (auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                other->done(QDialog::Rejected);
            return;
        }
        act();
        // stillOpen is taken before the forced close below, so it reports what act itself left
        // behind.
        if (stillOpen)
            *stillOpen = dialog->isVisible();
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    timer.start(0);
    open();
    timer.stop();
    return shown;
}

void addEngineRows(const QString &name, const std::function<void(QTestData &)> &fill)
{
    // Each row is named "engine name: name"; the engine goes in as the first column and fill
    // appends the rest.
    for (TestDatabase::Engine e : TestDatabase::engines())
        fill(QTest::newRow(qPrintable(TestDatabase::engineName(e) + u": "_s + name)) << int(e));
}

} // namespace tavimor::test
