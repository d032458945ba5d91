/*
 * Ties one control to one column of a data link's cursor. bind() finds the column's index on the
 * current cursor and connects to the link's data, state and cursor changes. Each of these repaints
 * the control through the show function; a cursor change finds the index again first. Values typed
 * or set by the program go through write(). The m_showing and m_writing flags stop a repaint from
 * writing back and stop a write's own change notice from repainting the control partway through.
 */
#include "fieldbinding.h"

#include "command.h"
#include "errors.h"

#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

FieldBinding::FieldBinding(QWidget *control, ShowFunction show, ReadOnlyFunction readOnly)
    : QObject(control), m_control(control), m_show(std::move(show)), m_readOnly(std::move(readOnly))
{
}

void FieldBinding::bind(DataLink *link, const QString &column)
{
    // Drops the connections to the previous link, so that after rebinding only the new link can
    // call refresh.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_link = link;
    m_column = column;
    // Until resolveColumn succeeds, isBound() stays false, so refresh and every write do nothing.
    m_index = -1;
    if (!link)
        return;
    // Throws on an unknown column before any connection is made, which leaves m_link set but the
    // binding unbound.
    resolveColumn();
    m_connections << connect(link, &DataLink::dataChange, this, &FieldBinding::refresh)
                  << connect(link, &DataLink::stateChange, this, &FieldBinding::refresh)
                  << connect(link, &DataLink::cursorChanged, this, [this] {
                         resolveColumn();
                         refresh();
                     });
    refresh();
}

void FieldBinding::resolveColumn()
{
    m_index = -1;
    TableCursor *c = m_link ? m_link->cursor() : nullptr;
    if (!c)
        return;
    // A negative index means the cursor's table has no column of that name; the exception then
    // reaches bind() or the cursorChanged slot.
    m_index = c->columnIndex(m_column);
    if (m_index < 0)
        throw DatabaseError(u"表“%1”中没有列“%2”"_s.arg(c->tableName(), m_column));
}

bool FieldBinding::isBound() const
{
    return m_link && m_link->cursor() && m_index >= 0;
}

ColumnKind FieldBinding::kind() const
{
    // Unbound bindings report Text, so callers can always ask for the kind.
    return isBound() ? m_link->cursor()->table().columns.at(m_index).kind : ColumnKind::Text;
}

QVariant FieldBinding::value() const
{
    // A closed cursor, like a missing binding, gives an invalid QVariant to show.
    if (!isBound() || !m_link->cursor()->isOpen())
        return {};
    return m_link->cursor()->value(m_index);
}

void FieldBinding::refresh()
{
    // While write() runs, setValue raises dataChange; skipping the refresh keeps the control's
    // current input from being overwritten.
    if (m_writing || !isBound())
        return;
    // Set while the control is being filled, so any change signal it emits then is refused by
    // write() and writeFromUser().
    m_showing = true;
    m_show(value());
    m_showing = false;
}

bool FieldBinding::write(const QVariant &v, bool autoEdit)
{
    if (!isBound() || m_showing || m_writing || (m_readOnly && m_readOnly()))
        return false;
    bool written = false;
    m_writing = true;
    runCommand(m_link->messages(), [&] {
        // With autoEdit, beginWrite may put the row into editing first; otherwise the value is
        // written only if the link already allows writing, and written stays false.
        if (autoEdit ? m_link->beginWrite() : m_link->canWrite()) {
            m_link->cursor()->setValue(m_index, v);
            written = true;
        }
    });
    m_writing = false;
    return written;
}

bool FieldBinding::writeFromUser(const QVariant &v)
{
    // Checked before write() so that an unbound or showing binding is not refreshed here.
    if (!isBound() || m_showing)
        return false;
    const bool written = write(v, true);
    if (!written)
        refresh(); // the row cannot take the change: show what it holds
    return written;
}

bool FieldBinding::writeFromProgram(const QVariant &v)
{
    // Program writes never start editing a row on their own.
    return write(v, false);
}

} // namespace tavimor
