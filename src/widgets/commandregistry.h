#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QToolButton;

namespace tavimor {

class MessageService;
class TableCursor;

// What the main window's record commands (add, delete, change, view) need of a register. The
// subsystem that owns the register's editor registers it; the main window knows no editor.
struct RegisterSide {
    TableCursor *cursor = nullptr;
    QString nameColumn;   // named in the delete question
    QString addPermission, changePermission, deletePermission;
    QString emptyText;    // change / view on an empty register
    // Prepare the editor for the mode and show it modally (the main window has put the cursor
    // into insert or edit state, or left it browsing for view).
    std::function<void()> openForAdd, openForChange, openForView;

    // The openers of a record editor dialog with prepareForAdd/Change/View().
    template <class Editor>
    void openWith(Editor &editor)
    {
        openForAdd = [&editor] {
            editor.prepareForAdd();
            editor.exec();
        };
        openForChange = [&editor] {
            editor.prepareForChange();
            editor.exec();
        };
        openForView = [&editor] {
            editor.prepareForView();
            editor.exec();
        };
    }
};

// The commands of the program by name. Each subsystem registers its commands at start-up; the
// main window binds its menu entries and tool buttons to them by the entry's object name, and
// runs the others by name. An entry asked for without a command, or a command nobody binds or
// runs, is a wiring fault: unresolved() names them, and check() stops a debug build on them.
class CommandRegistry : public QObject
{
    Q_OBJECT
public:
    enum class Register { Students, Teachers };

    explicit CommandRegistry(MessageService *messages, QObject *parent = nullptr);

    // --- registering
    void add(const QString &name, std::function<void()> action);
    // Puts action in the place of the registered command of that name (a stand-in in tests).
    void replace(const QString &name, std::function<void()> action);
    void addRegister(Register which, RegisterSide side);

    // The permission check of the current user (shows the refusal itself when it does not hold).
    void setPermissionCheck(std::function<bool(const QString &column, const QString &refusal)> check);
    bool haspermission(const QString &column, const QString &refusal = QString()) const;

    MessageService *messages() const { return m_messages; }

    // --- using
    // Connects the entry (a menu entry or a tool button) to the command of its object name; the
    // command runs as one command (errors reported, the program goes on).
    void bind(QAction *entry);
    void bind(QToolButton *entry);
    // Runs the command of that name as one command. False when it stopped on an error.
    bool run(const QString &name);
    // The register side; nullptr when none was registered.
    const RegisterSide *registerSide(Register which) const;
    // Marks a name as used without binding it (a command run only from code).
    void expect(const QString &name);

    // Names asked for without a command, and commands never asked for, as "missing: X" / "unused: Y".
    QStringList unresolved() const;
    // Fails a debug build when unresolved() is not empty; a release build warns.
    void check() const;

private:
    MessageService *m_messages;
    QHash<QString, std::function<void()>> m_commands;
    QHash<Register, RegisterSide> m_registers;
    QSet<QString> m_asked;
    std::function<bool(const QString &, const QString &)> m_permission;
};

} // namespace tavimor
