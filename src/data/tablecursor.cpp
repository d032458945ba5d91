/*
 * Shows one table row by row over a snapshot of keys. m_keys holds the tv_id of every row in the
 * current view; it is read on open, refresh and filter changes. Rows are read by key, a page at a
 * time, into m_cache when first needed. A current row with bof/eof flags drives navigation.
 * insert, append and edit fill m_buffer in Insert or Edit state, and post() writes it with
 * RETURNING, so the written row enters the cache unread. Updates are guarded by tv_version, and
 * history is written with the change when the table keeps it. Changes emit signals for views.
 */
#include "tablecursor.h"

#include "databaseurl.h"
#include "schema.h"
#include "sqldialect.h"
#include "statements.h"
#include "errors.h"
#include "history.h"
#include "keysnapshot.h"

#include <QSqlQuery>

#include <numeric>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

TableCursor::TableCursor(const QString &connectionName, const QString &tableName, QObject *parent)
    : QObject(parent), m_connection(connectionName), m_table(&tableDef(tableName)),
      m_keepsHistory(m_table->keepsHistory)
{
}

QSqlDatabase TableCursor::database() const
{
    // Passing false returns the named connection without opening it; takeSnapshot() checks that it
    // is open.
    return QSqlDatabase::database(m_connection, false);
}

void TableCursor::requireOpen() const
{
    // Throws rather than acting on a cursor that was never opened or has been closed.
    if (m_state == State::Inactive)
        throw DatabaseError(u"数据表“%1”没有打开"_s.arg(m_table->name));
}

QString TableCursor::selectList() const
{
    // The order matters: rowOf() reads the key at 0, the version at 1 and the table's columns from
    // 2 on.
    QString s = u"tv_id, tv_version"_s;
    for (const ColumnDef &c : m_table->columns)
        s += u", "_s + SqlDialect::quote(c.name);
    return s;
}

// --------------------------------------------------------------------------- lifecycle

void TableCursor::open()
{
    // Opening an open cursor does nothing and reads nothing again.
    if (m_state != State::Inactive)
        return;
    FilterExpression expr;
    if (m_filtered)
        expr = FilterExpression::parse(m_filterText, *m_table);
    takeSnapshot(&expr);
    startBrowsing();
}

void TableCursor::open(QVector<qint64> allKeys)
{
    if (m_state != State::Inactive)
        return;
    // Keys passed in cover the whole table, so they are used only without a filter; a filtered
    // open reads its own.
    if (m_filtered) {
        open();
        return;
    }
    m_keys = std::move(allKeys);
    startBrowsing();
}

QVector<qint64> TableCursor::readAllKeys(const QSqlDatabase &db, const QString &tableName)
{
    const QString table = SqlDialect::quote(tableName);
    // Keys are issued one after another and rows are seldom deleted: when the count fills the
    // range between the smallest and the largest key, the keys are that range and need no reading.
    QSqlQuery range = execute(db, u"SELECT min(tv_id), max(tv_id), count(*) FROM "_s + table);
    // Example: min 5, max 9, count 5. Then 9-5+1 = 5, and keys 5..9 are made without reading. With
    // count 4, a row is missing inside the range, and every key is read.
    if (range.next()) {
        const qint64 count = range.value(2).toLongLong();
        const qint64 first = range.value(0).toLongLong();
        // An empty table gives count 0, and min and max are null.
        if (count == 0)
            return {};
        if (range.value(1).toLongLong() - first + 1 == count) {
            QVector<qint64> keys(count);
            std::iota(keys.begin(), keys.end(), first);
            return keys;
        }
    }
    // Releases the aggregate's result before the next statement on the same connection.
    range.finish();
    return readKeys(db, u"SELECT tv_id FROM "_s + table, {});
}

void TableCursor::startBrowsing()
{
    m_state = State::Browse;
    // An empty view starts at row -1 with both bof and eof set.
    setCurrent(m_keys.isEmpty() ? -1 : 0, true, m_keys.isEmpty());
    emit stateChanged(m_state);
    emit rowsReset();
    emit dataChanged();
}

void TableCursor::close()
{
    if (m_state == State::Inactive)
        return;
    // A pending insert or edit is discarded, not posted.
    m_keys.clear();
    m_cache.clear();
    m_buffer.clear();
    m_modified = false;
    m_row = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    emit stateChanged(m_state);
    emit rowsReset();
    emit currentChanged();
    emit dataChanged();
}

void TableCursor::refresh()
{
    requireOpen();
    checkBrowseMode();
    // 0 stands for no current row.
    const qint64 key = m_row >= 0 ? m_keys.at(m_row) : 0;
    FilterExpression expr;
    if (m_filtered)
        expr = FilterExpression::parse(m_filterText, *m_table);
    takeSnapshot(&expr);
    // The cache is emptied so rows changed by others are read again.
    m_cache.clear();
    // The cursor stays on the same record when it is still in the view; otherwise it goes to the
    // first row.
    const int at = key ? int(m_keys.indexOf(key)) : -1;
    emit rowsReset();
    if (at >= 0)
        setCurrent(at, false, false);
    else
        setCurrent(m_keys.isEmpty() ? -1 : 0, true, m_keys.isEmpty());
    emit dataChanged();
}

void TableCursor::takeSnapshot(const FilterExpression *expression)
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw DatabaseError(u"数据库连接没有打开"_s);
    if (!expression || expression->isEmpty()) {
        m_keys = readAllKeys(db, m_table->name);
        return;
    }
    const FilterExpression::Sql w = expression->toSql(SqlDialect::of(db));
    const QString sql = u"SELECT tv_id FROM "_s + SqlDialect::quote(m_table->name) + u" WHERE "_s + w.where;
    m_keys = readKeys(db, sql, w.values, m_keys.size()); // the last snapshot's size is a fair guess
}

// --------------------------------------------------------------------------- fetching

const TableCursor::Row &TableCursor::fetch(int row) const
{
    const qint64 key = m_keys.at(row);
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return it.value();

    // At kCacheLimit the cache is emptied whole rather than trimmed; the page read below refills
    // it.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();

    // The row's page starts at the largest multiple of kPageSize not above it. The last page may
    // be shorter.
    const int start = (row / kPageSize) * kPageSize;
    const int end = std::min<int>(start + kPageSize, int(m_keys.size()));
    QVariantList ids;
    QString marks;
    for (int r = start; r < end; ++r) {
        const qint64 k = m_keys.at(r);
        // Cached keys are skipped so only missing rows are asked for. The list is never empty,
        // because the requested key itself is not cached.
        if (m_cache.contains(k))
            continue;
        if (!ids.isEmpty())
            marks += u',';
        marks += u'?';
        ids << k;
    }
    QSqlQuery q = execute(database(),
                          u"SELECT "_s + selectList() + u" FROM "_s + SqlDialect::quote(m_table->name) +
                              u" WHERE tv_id IN ("_s + marks + u')',
                          ids);
    while (q.next())
        m_cache.insert(q.value(0).toLongLong(), rowOf(q));
    // Rows another program deleted since the snapshot show as empty rows.
    for (const QVariant &id : std::as_const(ids))
        if (!m_cache.contains(id.toLongLong()))
            m_cache.insert(id.toLongLong(), missingRow());
    return m_cache.find(key).value();
}

TableCursor::Row TableCursor::fetchOne(qint64 key) const
{
    KeptRun run = executeKept(database(),
                              u"SELECT "_s + selectList() + u" FROM "_s + SqlDialect::quote(m_table->name) +
                                  u" WHERE tv_id = ?"_s,
                              {key});
    // No row means missingRow(), whose version -1 callers read as deleted.
    return run.query().next() ? rowOf(run.query()) : missingRow();
}

QVariant TableCursor::valueAt(int row, int column) const
{
    // Out-of-range cells give null rather than throwing, so a view may ask freely.
    if (row < 0 || row >= m_keys.size() || column < 0 || column >= columnCount())
        return {};
    return fetch(row).values.at(column);
}

// --------------------------------------------------------------------------- navigation

void TableCursor::setCurrent(int row, bool bof, bool eof)
{
    // Signals fire only on a real move. Callers set m_row to -2 first when the rows changed under
    // the same index.
    const bool moved = row != m_row;
    m_row = row;
    m_bof = bof;
    m_eof = eof;
    if (moved) {
        emit currentChanged();
        emit dataChanged();
    }
}

void TableCursor::checkBrowseMode()
{
    // Leaving a row posts a changed buffer and drops an unchanged one. If post() throws, the move
    // does not happen.
    if (m_state == State::Insert || m_state == State::Edit) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void TableCursor::first()
{
    requireOpen();
    checkBrowseMode();
    setCurrent(m_keys.isEmpty() ? -1 : 0, true, m_keys.isEmpty());
}

void TableCursor::last()
{
    requireOpen();
    checkBrowseMode();
    // An empty view gives row -1 with both flags; otherwise the last row with eof.
    setCurrent(int(m_keys.size()) - 1, m_keys.isEmpty(), true);
}

void TableCursor::next()
{
    requireOpen();
    checkBrowseMode();
    if (m_keys.isEmpty()) {
        setCurrent(-1, true, true);
    } else if (m_row + 1 >= m_keys.size()) {
        m_eof = true;
        m_bof = false;
    } else {
        setCurrent(m_row + 1, false, false);
    }
}

void TableCursor::prior()
{
    requireOpen();
    checkBrowseMode();
    if (m_keys.isEmpty()) {
        setCurrent(-1, true, true);
    } else if (m_row <= 0) {
        m_bof = true;
        m_eof = false;
    } else {
        setCurrent(m_row - 1, false, false);
    }
}

void TableCursor::moveTo(int row)
{
    requireOpen();
    // Does nothing on an empty view. Otherwise the row is clamped, so -5 goes to 0 and past the
    // end goes to the last row.
    if (m_keys.isEmpty())
        return;
    row = std::clamp(row, 0, int(m_keys.size()) - 1);
    // Moving to the current row does not post or cancel a pending edit.
    if (row == m_row)
        return;
    checkBrowseMode();
    setCurrent(row, false, false);
}

// --------------------------------------------------------------------------- editing

void TableCursor::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged(s);
    emit dataChanged();
}

void TableCursor::startPending(int position)
{
    requireOpen();
    checkBrowseMode();
    // The new row starts with every column null.
    m_buffer = QVector<QVariant>(columnCount());
    m_modified = false;
    m_editKey = 0;
    m_insertPosition = position;
    m_rowBeforeInsert = m_row;
    setState(State::Insert);
}

void TableCursor::insert()
{
    // The new row goes in at the current position, before the current row; an empty view uses
    // position 0.
    startPending(m_row < 0 ? 0 : m_row);
}

void TableCursor::append()
{
    requireOpen();
    startPending(int(m_keys.size()));
}

void TableCursor::edit()
{
    requireOpen();
    // A pending insert or edit is left as it is, buffer included.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_row < 0)
        throw DatabaseError(u"没有可修改的记录"_s);
    const Row &r = fetch(m_row);
    m_buffer = r.values;
    m_editKey = m_keys.at(m_row);
    // The version is remembered for the check in postChange(), which updates only while the row
    // still has it.
    m_editVersion = r.version;
    m_modified = false;
    setState(State::Edit);
}

void TableCursor::cancel()
{
    if (m_state != State::Insert && m_state != State::Edit)
        return;
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    // currentChanged lets views show the stored values again in place of the buffer.
    emit currentChanged();
}

void TableCursor::post()
{
    requireOpen();
    if (m_state == State::Insert)
        postNewRow();
    else if (m_state == State::Edit)
        postChange();
}

void TableCursor::postNewRow()
{
    const SqlDialect dialect = SqlDialect::of(database());
    QString cols, marks;
    QVariantList values;
    for (int c = 0; c < columnCount(); ++c) {
        if (c) {
            cols += u", "_s;
            marks += u", "_s;
        }
        cols += SqlDialect::quote(m_table->columns.at(c).name);
        marks += u'?';
        // Every column is written, nulls included. toStorage() may throw before anything is sent.
        values << dialect.toStorage(m_table->columns.at(c).kind, m_buffer.at(c));
    }
    const auto [key, row] =
        writeRow(u"INSERT INTO "_s + SqlDialect::quote(m_table->name) + u" ("_s + cols + u") VALUES ("_s + marks + u')',
                 values, ChangeKind::Insert, {});
    // A version below 0 means the RETURNING clause gave back no row.
    if (row.version < 0)
        throw DatabaseError(u"新记录没有写入数据库"_s);
    // Clamped into 0..size so the new key always lands inside the view.
    const int at = std::clamp(m_insertPosition, 0, int(m_keys.size()));
    m_keys.insert(at, key);
    m_cache.insert(key, row);
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    emit rowInserted(at);
    m_row = -2; // force the move notification
    setCurrent(at, false, false);
    emit stateChanged(m_state);
}

void TableCursor::postChange()
{
    // An edit with no changes writes nothing and ends like cancel().
    if (!m_modified) {
        cancel();
        return;
    }
    const SqlDialect dialect = SqlDialect::of(database());
    const Row &old = fetch(m_row);
    QString sets;
    QVariantList values;
    for (int c = 0; c < columnCount(); ++c) {
        // Nullness is compared too, because QVariant equality counts a null string and an empty
        // one as equal.
        if (m_buffer.at(c) == old.values.at(c) && m_buffer.at(c).isNull() == old.values.at(c).isNull())
            continue;
        sets += SqlDialect::quote(m_table->columns.at(c).name) + u" = ?, "_s;
        values << dialect.toStorage(m_table->columns.at(c).kind, m_buffer.at(c));
    }
    // Every update raises the version, so another cursor still holding the old version fails its
    // own update.
    sets += u"tv_version = tv_version + 1"_s;
    // The key and the expected version bind last, to the WHERE marks.
    values << m_editKey << m_editVersion;
    // The history compares with the row as it was at the version the update replaces.
    const auto [key, row] = writeRow(u"UPDATE "_s + SqlDialect::quote(m_table->name) + u" SET "_s + sets +
                                         u" WHERE tv_id = ? AND tv_version = ?"_s,
                                     values, ChangeKind::Update, old.values);
    // No row matched. Re-reading the row tells whether it was deleted or changed by someone else.
    if (row.version < 0) {
        const Row now = fetchOne(m_editKey);
        if (now.version < 0)
            throw ConflictError(ConflictError::Reason::DeletedElsewhere,
                                u"这条记录已被其他用户删除，您的修改没有保存。"_s);
        throw ConflictError(ConflictError::Reason::ChangedElsewhere,
                            u"这条记录已被其他用户修改，您的修改没有保存，以免覆盖对方的修改。"_s);
    }
    // The cache takes the returned row, with its new version, so no re-read is needed.
    m_cache.insert(key, row);
    m_buffer.clear();
    m_modified = false;
    const int at = int(m_keys.indexOf(key));
    setState(State::Browse);
    // rowUpdated is sent only when the key is still in the snapshot.
    if (at >= 0)
        emit rowUpdated(at);
    emit currentChanged();
    emit dataChanged();
}

std::pair<qint64, TableCursor::Row> TableCursor::writeRow(QString sql, QVariantList values, ChangeKind kind,
                                                          const QVector<QVariant> &before)
{
    // The statement returns the row as written, so that it needs no reading again.
    sql += u" RETURNING "_s + selectList();
    const auto readRow = [this](QSqlQuery &q) {
        // No row gives key 0 and missingRow(), and callers read its version -1 as nothing written.
        return q.next() ? std::pair{q.value(0).toLongLong(), rowOf(q)} : std::pair{qint64(0), missingRow()};
    };
    const QSqlDatabase db = database();
    const HistoryEntries entries =
        m_keepsHistory ? HistoryEntries(historyUser(m_connection), *m_table, kind, before, m_buffer) : HistoryEntries();
    // With no history entries, the plain statement runs alone.
    if (entries.isEmpty()) {
        KeptRun run = executeKept(db, sql, values);
        return readRow(run.query());
    }
    if (SqlDialect::of(db).engine() == Engine::PostgreSQL) {
        // One statement writes the row and its history: both or neither, and one trip to the server.
        const QString history = entries.insertStatement(values, 0, u"written"_s);
        KeptRun run = executeKept(db,
                                  u"WITH written AS ("_s + sql + u"), history AS ("_s + history +
                                      u") SELECT * FROM written"_s,
                                  values);
        return readRow(run.query());
    }
    // The row and its history in one transaction: both or neither.
    Transaction tx(db);
    std::pair<qint64, Row> written;
    {
        // Inner scope: the write's result is finished before the history statements run on the
        // same connection.
        KeptRun run = executeKept(db, sql, values);
        written = readRow(run.query());
    }
    // When the update matched nothing, nothing is committed; the destructor rolls back and the
    // caller sees version -1.
    if (written.second.version >= 0) {
        entries.write(db, written.first);
        tx.commit();
    }
    return written;
}

void TableCursor::remove()
{
    requireOpen();
    // A pending new row is only discarded, since it is not in the database.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // A pending change to an existing row is discarded, not posted, before the row is deleted.
    if (m_state == State::Edit)
        cancel();
    if (m_row < 0)
        throw DatabaseError(u"没有可删除的记录"_s);
    const qint64 key = m_keys.at(m_row);
    // deleteRow() throws before the snapshot changes, so a failed delete leaves the view as it
    // was.
    deleteRow(key);
    m_cache.remove(key);
    const int at = m_row;
    m_keys.remove(at);
    emit rowRemoved(at);
    // Forces the move signals, since the next row now sits at the same index.
    m_row = -2;
    if (m_keys.isEmpty())
        setCurrent(-1, true, true);
    else
        setCurrent(std::min(at, int(m_keys.size()) - 1), false, false);
}

TableCursor::Row TableCursor::rowOf(const QSqlQuery &q) const
{
    Row r;
    r.version = q.value(1).toLongLong();
    r.values.resize(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        r.values[c] = SqlDialect::fromStorage(m_table->columns.at(c).kind, q.value(c + 2));
    return r;
}

TableCursor::Row TableCursor::missingRow() const
{
    Row r;
    // Version -1 marks a row that was not found; all its values are null.
    r.version = -1;
    r.values.resize(columnCount());
    return r;
}

void TableCursor::deleteRow(qint64 key)
{
    const QSqlDatabase db = database();
    const QString sql = u"DELETE FROM "_s + SqlDialect::quote(m_table->name) + u" WHERE tv_id = ?"_s;
    // Without history, a plain delete runs; a row already gone is not an error.
    if (!m_keepsHistory) {
        execute(db, sql, {key});
        return;
    }
    // The history keeps the row as the deletion found it, read by the deletion itself.
    Transaction tx(db);
    QSqlQuery q = execute(db, sql + u" RETURNING "_s + selectList(), {key});
    // A row another program already deleted returns nothing, so no history is written and the
    // empty transaction commits.
    if (q.next()) {
        const QVector<QVariant> last = rowOf(q).values;
        // The result is finished before writeHistory() runs its own statements on the same
        // connection.
        q.finish();
        writeHistory(db, historyUser(m_connection), *m_table, key, ChangeKind::Delete, last, {});
    }
    q.finish();
    tx.commit();
}

QVariant TableCursor::value(int column) const
{
    if (column < 0 || column >= columnCount())
        throw DatabaseError(u"表“%1”中没有第 %2 列"_s.arg(m_table->name).arg(column));
    // During an insert or edit, values come from the buffer, so readers see unsaved changes.
    if (m_state == State::Insert || m_state == State::Edit)
        return m_buffer.at(column);
    if (m_row < 0)
        return {};
    return fetch(m_row).values.at(column);
}

QVariant TableCursor::value(const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0)
        throw DatabaseError(u"表“%1”中没有列“%2”"_s.arg(m_table->name, column));
    return value(c);
}

void TableCursor::setValue(int column, const QVariant &value)
{
    if (column < 0 || column >= columnCount())
        throw DatabaseError(u"表“%1”中没有第 %2 列"_s.arg(m_table->name).arg(column));
    if (m_state != State::Insert && m_state != State::Edit)
        throw DatabaseError(u"表“%1”不在编辑状态，不能写入“%2”"_s.arg(m_table->name, m_table->columns.at(column).name));
    // Normalised as on reading: text "1" for a yes/no column becomes true, so a value equal to the
    // stored one is not a change.
    const QVariant v = SqlDialect::fromStorage(m_table->columns.at(column).kind, value);
    // An identical value, null or not, marks nothing modified and sends no signal.
    if (m_buffer.at(column) == v && m_buffer.at(column).isNull() == v.isNull())
        return;
    m_buffer[column] = v;
    m_modified = true;
    emit fieldChanged(column);
    emit dataChanged();
}

void TableCursor::setValue(const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (c < 0)
        throw DatabaseError(u"表“%1”中没有列“%2”"_s.arg(m_table->name, column));
    setValue(c, value);
}

// --------------------------------------------------------------------------- filter

void TableCursor::setFilter(const QString &text)
{
    const FilterExpression expr = FilterExpression::parse(text, *m_table); // throws, state kept
    // Only an open, filtered cursor reads again now. Otherwise the text is kept for open() or
    // setFiltered(true).
    if (m_filtered && m_state != State::Inactive) {
        checkBrowseMode();
        takeSnapshot(&expr);
        m_filterText = text;
        emit rowsReset();
        m_row = -2;
        setCurrent(m_keys.isEmpty() ? -1 : 0, true, m_keys.isEmpty());
        return;
    }
    m_filterText = text;
}

void TableCursor::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (m_state == State::Inactive) {
        // Parsed only to reject bad text before switching on; the result is discarded.
        if (on)
            FilterExpression::parse(m_filterText, *m_table);
        m_filtered = on;
        return;
    }
    // A pending new row stays pending across the switch and joins the new snapshot at its end
    // (the editors switch a search off just before numbering and posting a new record); a
    // pending change of an existing row is posted or discarded first, as before any move.
    const bool keepInsert = m_state == State::Insert;
    if (!keepInsert)
        checkBrowseMode();
    FilterExpression expr;
    if (on)
        expr = FilterExpression::parse(m_filterText, *m_table);
    takeSnapshot(&expr);
    m_filtered = on;
    if (keepInsert)
        m_insertPosition = int(m_keys.size());
    emit rowsReset();
    // Forces the move signals, since row 0 of the new snapshot may share the old index.
    m_row = -2;
    setCurrent(m_keys.isEmpty() ? -1 : 0, true, m_keys.isEmpty());
}

} // namespace tavimor
