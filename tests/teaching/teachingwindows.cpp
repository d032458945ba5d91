/*
 * Creates the list, the editor and the lesson-time pop-up on one data module and wires them: the
 * list opens the editor, the editor uses the pop-up, and both read the side from showing.
 */
#include "teachingwindows.h"

#include "dm.h"
#include "selecttime_form.h"
#include "editteachrecord_form.h"
#include "teachrecord_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor::test {

TeachingWindows::TeachingWindows(TDM &dm, MessageService *messages)
    : times(std::make_unique<Tselecttime_form>(dm)), list(std::make_unique<Tteachrecord_form>(dm)),
      editor(std::make_unique<Teditteachrecord_form>(dm))
{
    list->setEditor(editor.get());
    editor->setChoices(times.get());
    auto side = [this] { return showing; };
    list->setSideSource(side);
    editor->setSideSource(side);
    // Reads refused on every call, so a test may change it after construction; a refused column
    // shows the refusal text and returns false.
    list->setPermissionCheck([this, messages](const QString &column) {
        if (refused.contains(column))
            messages->information(u"对不起,您没有此权限!"_s);
        return !refused.contains(column);
    });
}

TeachingWindows::~TeachingWindows()
{
    editor.reset();
    list.reset();
    times.reset();
}

} // namespace tavimor::test
