#pragma once

#include "dm.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <memory>

namespace tavimor::test {

// A fresh seeded database with the data module open on it and scripted message boxes: the
// starting point of every window test. Destroyed in reverse order.
struct DataModuleFixture {
    explicit DataModuleFixture(TestDatabase::Engine engine = TestDatabase::Engine::SQLite,
                               TestDatabase::Content content = TestDatabase::Content::Seeded);
    ~DataModuleFixture();

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDM> dm;
    ScriptedMessages *messages = nullptr;
};

} // namespace tavimor::test
