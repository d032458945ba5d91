#pragma once

#include "dm.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <functional>
#include <memory>

namespace tavimor::test {

// A fresh seeded database with the data module open on it and scripted message boxes: the
// starting point of every window test. Destroyed in reverse order.
struct DataModuleFixture {
    // prepare runs on the new database before the data module opens it (rows "from another
    // program" that the cursors should find).
    explicit DataModuleFixture(TestDatabase::Engine engine = TestDatabase::Engine::SQLite,
                               const std::function<void(TestDatabase &)> &prepare = {});
    ~DataModuleFixture();

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDM> dm;
    ScriptedMessages *messages = nullptr;
};

} // namespace tavimor::test
