#pragma once

#include "dmfixture.h"
#include "typing.h"

#include <QVariantMap>

class QWidget;
#include <memory>

namespace tavimor::test {

// A fresh seeded database with the data module open on it and scripted message boxes.
struct Fixture : DataModuleFixture {
    using DataModuleFixture::DataModuleFixture;

    // Appends a student through the cursor and posts it; the cursor stands on it afterwards.
    void addStudent(const QVariantMap &values);
    // A column of the student with that 编号, read from the database on another connection.
    QVariant stored(const QString &number, const QString &column) const;
};


} // namespace tavimor::test
