#pragma once

#include <QString>
#include <functional>

namespace tavimor {

class MessageService;
class TableCursor;

// The editing flow every record editor shares: stepping through its register with the
// begin/end flags, saving (required fields, duplicate question, number from the counter, post
// with conflicts reported, growth of lookup lists, continuous add) and discarding the pending
// row when the window closes. Each editor configures the steps that are its own — its checks,
// their order and the kind of message each one shows — and the flow runs them in one order.
class RecordEditing
{
public:
    struct Steps {
        // Whether every required entry is there; shows the editor's own message when not.
        std::function<bool()> requiredPresent;
        // Add mode: whether to go on when the record looks like one already registered (asks
        // the user, in the editor's own words). Absent: no duplicate check.
        std::function<bool()> confirmNotDuplicate;
        // Add mode: the counter ("S", "T") the new record's 编号 comes from. Empty: no number.
        QString counterKey;
        // Takes the next number of that counter in one atomic statement; throws DatabaseError.
        std::function<qint64(const QString &key)> issueNumber;
        // Reports that no number could be taken (the record is not saved); the engine's text.
        std::function<void(const QString &engineMessage)> reportNoNumber;
        // Add mode, after the number: the values the editor writes itself (dates as days, ...).
        std::function<void()> completeNewRecord;
        // Add mode, after the record is written: new lookup values join their lists. False when
        // that failed (the editor said so); the save then stops with the record written.
        std::function<bool()> growLookupLists;
        // Continuous add: the next empty record is started and the window stays open.
        std::function<void()> startNextRecord;
        // The save is complete and the window closes.
        std::function<void()> finish;
    };

    // noun names the record in messages: "学生", "老师", "授课记录".
    RecordEditing(TableCursor *cursor, const QString &noun, MessageService *messages, Steps steps);

    TableCursor *cursor() const { return m_cursor; }

    // "上" / "下": a message at either end, else one row on.
    void stepPrior();
    void stepNext();

    // The save button. addMode: the record is new (the register shows every row again before it
    // is numbered); continuous: after saving a new record the next one starts.
    void save(bool addMode, bool continuous);

    // Writes the pending row. Another program's change or deletion, or a value the engine refuses,
    // is reported; the row stays pending and false comes back.
    bool post();
    // Reports that the record was not saved because of the engine's message.
    void reportNotSaved(const QString &engineMessage) const;

    // Closing: the pending row is discarded; after a conflict the register is read again so that
    // it shows what the other program saved.
    void discard();

private:
    bool writeNewRecord();

    TableCursor *m_cursor;
    QString m_noun;
    MessageService *m_messages;
    Steps m_steps;
    bool m_conflict = false;
};

} // namespace tavimor
