#pragma once

#include "admincommands.h"
#include "lookuplist_form.h"
#include "setcompany_form.h"
#include "users_forms.h"
#include "commandregistry.h"
#include "dmfixture.h"

#include <QDialog>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace tavimor::test
{

// A fresh database and data module with every administration window and their commands; the
// permission check reads the flags of the row of `user` (the super user unless a test changes it).
struct AdminFixture : DataModuleFixture {
    explicit AdminFixture(TestDatabase::Engine engine = TestDatabase::Engine::SQLite,
                          const std::function<void(TestDatabase &)> &prepare = {});
    ~AdminFixture();

    LookupListDialog *list(const QString &instanceName) const;
    // Adds a user row as another program would (password hashed, every flag set or cleared).
    void insertUser(const QString &name, const QString &password, bool allFlags) const;
    // A column of the user rows of that name, first row first.
    QVariant userValue(const QString &name, const QString &column) const;
    int count(const QString &table, const QString &where = QStringLiteral("1=1"),
              const QVariantList &values = {}) const;

    QString user;
    std::unique_ptr<CommandRegistry> commands;
    std::vector<std::unique_ptr<LookupListDialog>> lists;
    std::unique_ptr<Tsetusers_form> setusers_form;
    std::unique_ptr<Tquanxian_form> quanxian_form;
    std::unique_ptr<Tsetsuperuser_form> setsuperuser_form;
    std::unique_ptr<Tsetcompany_form> setcompany_form;
    std::unique_ptr<Taboutus_form> aboutus_form;
};

// Opens a modal dialog with open() and runs act while it is up; true when the dialog was showing
// when act ran. If act leaves it open, it is closed with done() so that the test goes on (and the
// test learns it through stillOpen).
bool whileOpen(QDialog *dialog, const std::function<void()> &open, const std::function<void()> &act,
               bool *stillOpen = nullptr);

// The rows of the test data table, once per engine the tests run on.
void addEngineRows(const QString &name, const std::function<void(QTestData &)> &fill);

} // namespace tavimor::test
