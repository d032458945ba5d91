#pragma once

#include "teachingside.h"

#include <QStringList>
#include <memory>

namespace tavimor {
class MessageService;
class TDM;
class Teditteachrecord_form;
class Tselecttime_form;
class Tteachrecord_form;
} // namespace tavimor

namespace tavimor::test {

// The teaching-record list, its editor and the time pop-up on a data module, wired as start-up
// wires them, except that the side shown is what the test sets and the permission check refuses
// the columns the test lists (with the program's refusal text).
struct TeachingWindows {
    TeachingWindows(TDM &dm, MessageService *messages);
    ~TeachingWindows();

    TeachingSide showing = TeachingSide::Students;
    QStringList refused;
    std::unique_ptr<Tselecttime_form> times;
    std::unique_ptr<Tteachrecord_form> list;
    std::unique_ptr<Teditteachrecord_form> editor;
};

} // namespace tavimor::test
