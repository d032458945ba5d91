/*
 * Builds the database, the recorded message service and the data module in that order, then tears
 * them down in reverse.
 */
#include "dmfixture.h"

namespace tavimor::test {

DataModuleFixture::DataModuleFixture(TestDatabase::Engine engine, const std::function<void(TestDatabase &)> &prepare)
{
    db = std::make_unique<TestDatabase>(engine);
    if (prepare)
        prepare(*db);
    auto scripted = std::make_unique<ScriptedMessages>();
    // A raw pointer is kept before the message service moves into the data module. It is valid
    // only while dm lives.
    messages = scripted.get();
    dm = std::make_unique<TDM>(db->url(), std::move(scripted));
}

DataModuleFixture::~DataModuleFixture()
{
    dm.reset();
    db.reset();
}

} // namespace tavimor::test
