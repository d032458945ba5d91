#pragma once

#include "datalink.h"
#include "messages.h"
#include "query.h"
#include "tablecursor.h"

#include <QObject>
#include <future>
#include <memory>

namespace tavimor {

// The data module: the one connection, a cursor over each of the fifteen tables, the data links,
// the look-up queries and the message service every window talks through.
class TDM : public QObject
{
    Q_OBJECT
public:
    static inline const QString kConnectionName = QStringLiteral("jiajiao_adoc");

    // When the three registers (students, teachers, teaching records) are read: at once, or when
    // they are first needed, which lets the program show its login dialog without reading a
    // million keys first.
    enum class Registers { OpenNow, OpenLater };

    // Opens the database at url and every cursor on its whole table (the registers as asked);
    // every message of the windows goes through messages (the Qt boxes in the program, a script in
    // tests). Throws DatabaseError.
    TDM(const QString &url, std::unique_ptr<MessageService> messages, QObject *parent = nullptr,
        Registers registers = Registers::OpenNow);
    ~TDM() override;

    QSqlDatabase jiajiao_adoc() const;
    QString url() const { return m_url; }

    // Message1: the message service. The data module owns it.
    MessageService *Message1 = nullptr;
    void setMessages(std::unique_ptr<MessageService> service);

    // The logged-in user, whose name the change history keeps with every save and deletion.
    void setUserName(const QString &name);

    // Takes the next number of counter "S" or "T" in one atomic statement.
    qint64 issueNumber(const QString &key);

    // The fifteen cursors.
    TableCursor *stu_table, *tea_table, *teachrecord_table, *counter_table, *user_table, *company_table,
        *stugrade_table, *teagrade_table, *zhuanye_table, *zhichen_table, *province_table, *course_table,
        *teachduixiang_table, *tuiguangyuan_table, *guwen_table;

    // The data links.
    DataLink *stu_ds, *tea_ds, *teachrecord_ds, *users_ds, *company_ds, *course_ds, *stugrade_ds, *teagrade_ds,
        *zhichen_ds, *zhuanye_ds, *tuiguangyuan_ds, *guwen_ds;

    // The look-up queries (closed until used).
    SqlQuery *user_query, *stu_query, *tea_query, *stugrade_query, *teagrade_query, *zhuanye_query,
        *zhichen_query, *course_query, *teachduixiang_query;

    QList<TableCursor *> cursors() const { return m_cursors; }
    // Opens the student and teacher registers where they are still closed. The teaching-record
    // cursor is opened by what shows it, already filtered to one person, so that the whole table
    // is never read for nothing.
    void openRegisters();
    // Every cursor reads its table again, keeping its filter (after the database's contents were
    // replaced underneath them: the rows they stood on may be gone). Contents of an older version
    // are brought up to date first.
    void reopenCursors();

private:
    TableCursor *cursor(const QString &objectName, const QString &table);
    DataLink *link(const QString &objectName, TableCursor *cursor);
    SqlQuery *query(const QString &objectName);

    // OpenLater: the keys of the student and teacher registers, read on a connection of their own
    // on another thread while the login dialog waits; openRegisters() takes them.
    struct RegisterKeys {
        QVector<qint64> students, teachers;
    };
    std::future<RegisterKeys> m_registerKeys;

    QString m_url;
    std::unique_ptr<MessageService> m_messages;
    QList<TableCursor *> m_cursors;
};

} // namespace tavimor
