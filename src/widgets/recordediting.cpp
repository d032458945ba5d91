/*
 * Runs the save, step and discard commands of a record editor over one TableCursor. The optional
 * Steps callbacks supply the parts that differ per form: the required-field check, the duplicate
 * question, numbering from a counter, completing and after-saving a new row, and what follows a
 * save. save() posts changes to an existing row directly and sends new rows through
 * writeNewRecord. Failures are reported through the message service and leave the entered values
 * in the window. A conflict on post sets m_conflict, which makes the next discard() reload the
 * cursor.
 */
#include "recordediting.h"

#include "errors.h"
#include "messages.h"
#include "tablecursor.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

RecordEditing::RecordEditing(TableCursor *cursor, const QString &noun, MessageService *messages, Steps steps)
    : m_cursor(cursor), m_noun(noun), m_messages(messages), m_steps(std::move(steps))
{
}

void RecordEditing::stepPrior()
{
    if (m_cursor->bof())
        m_messages->information(u"已经是第一条记录了!"_s);
    else
        m_cursor->prior();
}

void RecordEditing::stepNext()
{
    if (m_cursor->eof())
        m_messages->information(u"已经是最后一条记录了!"_s);
    else
        m_cursor->next();
}

void RecordEditing::save(bool addMode, bool continuous)
{
    // A failed required-field check stops here with nothing written, so the user can fill in the
    // fields.
    if (m_steps.requiredPresent && !m_steps.requiredPresent())
        return;
    if (!addMode) {
        if (!post())
            return;
    } else if (m_steps.confirmNotDuplicate && !m_steps.confirmNotDuplicate()) {
        // Declining the duplicate still falls through to the steps below, so the editor moves on
        // as after a save.
        m_cursor->cancel(); // the user chose not to add it
    } else if (!writeNewRecord()) {
        return;
    }
    if (addMode && continuous) {
        if (m_steps.startNextRecord)
            m_steps.startNextRecord();
    } else if (m_steps.finish) {
        m_steps.finish();
    }
}

bool RecordEditing::writeNewRecord()
{
    // The register shows every row again; the new row stays pending.
    if (m_cursor->isFiltered())
        m_cursor->setFiltered(false);
    // An empty counter key means the form numbers nothing; when it is set, issueNumber must be set
    // too.
    if (!m_steps.counterKey.isEmpty()) {
        qint64 number = 0;
        try {
            number = m_steps.issueNumber(m_steps.counterKey);
        } catch (const DatabaseError &e) {
            if (m_steps.reportNoNumber)
                m_steps.reportNoNumber(e.message());
            else
                reportNotSaved(e.message());
            return false;
        }
        // The issued number is stored as text, for example 1024 becomes "1024".
        m_cursor->setValue(u"编号"_s, QString::number(number));
    }
    if (m_steps.completeNewRecord)
        m_steps.completeNewRecord();
    if (!post())
        return false;
    // If growing the lookup lists fails, the save counts as failed although the row was already
    // posted.
    return !m_steps.growLookupLists || m_steps.growLookupLists();
}

bool RecordEditing::post()
{
    try {
        m_cursor->post();
        return true;
    } catch (const ConflictError &e) {
        // Remembered so that discard() reloads the cursor rather than keep the stale row.
        m_conflict = true;
        const QString what = e.reason() == ConflictError::Reason::DeletedElsewhere
                                 ? u"这位%1的记录已被其他用户删除，您的修改没有保存。"_s
                                 : u"这位%1的记录已被其他用户修改，您的修改没有保存，以免覆盖对方的修改。"_s;
        m_messages->messageBox(what.arg(m_noun) +
                                   u"\n您填写的内容仍保留在窗口中，可先记下。关闭窗口将放弃这些修改；"
                                   u"重新打开这条记录即可看到对方保存的内容。"_s,
                               MessageService::Kind::Error, MessageService::Buttons::Ok);
    } catch (const DatabaseError &e) {
        reportNotSaved(e.message());
    }
    return false;
}

void RecordEditing::reportNotSaved(const QString &engineMessage) const
{
    m_messages->messageBox(u"%1记录没有保存：%2\n您填写的内容仍保留在窗口中，可以修改后再保存。"_s.arg(m_noun, engineMessage),
                           MessageService::Kind::Error, MessageService::Buttons::Ok);
}

void RecordEditing::discard()
{
    m_cursor->cancel();
    // Cleared before the refresh, so only the first discard after a conflict reloads.
    if (m_conflict) {
        m_conflict = false;
        m_cursor->refresh();
    }
}

} // namespace tavimor
