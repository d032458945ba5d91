#include "dbinit.h"

#include "databaseurl.h"
#include "opening.h"
#include "passwords.h"
#include "sqldialect.h"
#include "statements.h"
#include "databasefile.h"
#include "errors.h"
#include "schema.h"
#include "schemacheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

bool hasSchema(const QSqlDatabase &db)
{
    const QStringList tables = db.tables();
    for (const TableDef &t : schemaTables())
        if (tables.contains(t.name))
            return true;
    return false;
}

void createSchema(const QSqlDatabase &db)
{
    Transaction tx(db);
    for (const TableDef &t : schemaTables())
        execute(db, createTableStatement(db, t));
    // Look-ups the program runs by value.
    const QList<QPair<QString, QString>> indexes = {
        {u"客户资料表"_s, u"学生姓名"_s}, {u"员工表"_s, u"姓名"_s},       {u"授课记录"_s, u"学生编号"_s},
        {u"授课记录"_s, u"老师编号"_s},   {u"计数器"_s, u"编号"_s},       {u"用户"_s, u"用户名"_s},
        {u"课程"_s, u"名称"_s},           {u"学生年级"_s, u"学生年级"_s}, {u"员工年级"_s, u"年级"_s},
        {u"员工专业"_s, u"专业"_s},       {u"职称"_s, u"职称"_s},         {u"授课对象"_s, u"对象"_s},
    };
    int n = 0;
    for (const auto &[table, column] : indexes)
        execute(db, u"CREATE INDEX "_s + SqlDialect::quote(u"ix%1_"_s.arg(++n) + table + u'_' + column) + u" ON "_s +
                        SqlDialect::quote(table) + u" ("_s + SqlDialect::quote(column) + u')');
    // Our own additions, at the version of this program.
    applySchemaSteps(db, 0);
    tx.commit();
}

QStringList starterRows(const QString &table)
{
    if (table == u"籍贯"_s)
        return provinces();
    if (table == u"学生年级"_s)
        return {u"学前班"_s, u"一年级"_s, u"二年级"_s, u"三年级"_s, u"四年级"_s, u"五年级"_s, u"六年级"_s,
                u"初一"_s,   u"初二"_s,   u"初三"_s,   u"高一"_s,   u"高二"_s,   u"高三"_s};
    if (table == u"员工年级"_s)
        return {u"大一"_s, u"大二"_s, u"大三"_s, u"大四"_s, u"研一"_s, u"研二"_s, u"研三"_s, u"博士"_s, u"已毕业"_s};
    if (table == u"员工专业"_s)
        return {u"数学"_s, u"物理"_s, u"化学"_s, u"生物"_s, u"汉语言文学"_s, u"英语"_s, u"历史"_s, u"地理"_s,
                u"计算机科学"_s, u"师范教育"_s, u"音乐"_s, u"美术"_s};
    if (table == u"职称"_s)
        return {u"工人"_s, u"教师"_s, u"工程师"_s, u"医生"_s, u"会计"_s, u"公务员"_s, u"经理"_s, u"个体经营"_s, u"退休"_s};
    if (table == u"课程"_s)
        return {u"语文"_s, u"数学"_s, u"英语"_s, u"物理"_s, u"化学"_s, u"生物"_s, u"历史"_s, u"地理"_s,
                u"政治"_s, u"作文"_s, u"奥数"_s, u"钢琴"_s, u"美术"_s};
    if (table == u"授课对象"_s)
        return {u"学龄前儿童"_s, u"小学生"_s, u"初中生"_s, u"高中生"_s, u"艺术特长生"_s, u"成人"_s};
    return {};
}

void seedDatabase(const QSqlDatabase &db, const QString &adminPassword)
{
    const SqlDialect d = SqlDialect::of(db);
    const QString hash = hashPassword(adminPassword);
    Transaction tx(db);
    execute(db, u"INSERT INTO \"计数器\" (\"编号\", \"值\") VALUES ('S', 0), ('T', 0)"_s);
    execute(db,
            u"INSERT INTO \"公司信息\" (\"公司名称\", \"公司地址\", \"公司电话\", \"联系人\", \"传真\", \"网站\", \"公司简介\") "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
            {u"家教服务中心"_s, u"（请填写公司地址）"_s, u"01000000000"_s, u"管理员"_s, QString(), QString(),
             u"本公司为家庭提供一对一上门家教服务。请在“公司信息修改”中填写本公司的简介。"_s});

    QString cols = u"\"用户名\", \"密码\""_s, marks = u"?, ?"_s;
    QVariantList values{kSuperUser, hash};
    for (const QString &p : permissionColumns()) {
        cols += u", "_s + SqlDialect::quote(p);
        marks += u", ?"_s;
        values << d.toStorage(ColumnKind::YesNo, true);
    }
    execute(db, u"INSERT INTO \"用户\" ("_s + cols + u") VALUES ("_s + marks + u')', values);

    for (const TableDef &t : schemaTables()) {
        if (t.columns.size() != 1)
            continue;
        const QString sql = u"INSERT INTO "_s + SqlDialect::quote(t.name) + u" ("_s +
                            SqlDialect::quote(t.columns.first().name) + u") VALUES (?)"_s;
        for (const QString &v : starterRows(t.name))
            execute(db, sql, {v});
    }
    tx.commit();
}

NewDatabaseFile::NewDatabaseFile(const DatabaseUrl &url) : m_path(QFileInfo(url.path).absoluteFilePath())
{
    const QString where = url.display();
    if (QFileInfo::exists(m_path))
        throw DatabaseError(u"%1 已经存在，不会改动已有的文件。"_s.arg(where));
    for (QString d = QFileInfo(m_path).absolutePath(); !QFileInfo::exists(d); d = QFileInfo(d).absolutePath())
        m_folders.prepend(d);
    for (const QString &d : QStringList(m_folders)) {
        if (!QDir().mkdir(d)) {
            m_folders.removeAll(d);
            undo();
            throw DatabaseError(
                u"无法建立数据库 %1：无法建立文件夹 %2。"_s.arg(where, QDir::toNativeSeparators(d)));
        }
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString why;
    if (!createDatabaseFile(m_path, &why)) {
        undo();
        throw DatabaseError(u"无法建立数据库 %1：无法建立文件（%2）。"_s.arg(where, why));
    }
    m_made = true;
}

NewDatabaseFile::~NewDatabaseFile()
{
    if (!m_keep)
        undo();
}

void NewDatabaseFile::undo()
{
    if (m_made)
        for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(m_path + suffix);
    m_made = false;
    for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it)
        QDir().rmdir(*it);
    m_folders.clear();
}

void initDatabase(const QString &url, const QString &adminPassword)
{
    const DatabaseUrl u = DatabaseUrl::parse(url);
    std::optional<NewDatabaseFile> file;
    if (u.engine == Engine::SQLite)
        file.emplace(u);
    const QString conn = u"tavimor-init-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        {
            QSqlDatabase db = openDatabase(url, conn, OpenMode::Replace);
            if (hasSchema(db))
                throw DatabaseError(u"%1 中已经有数据表，init 不会改动已有的数据库。"_s.arg(u.display()));
            createSchema(db);
            seedDatabase(db, adminPassword);
        }
        closeDatabase(conn);
    } catch (...) {
        closeDatabase(conn);
        throw;
    }
    if (file)
        file->keep();
}

} // namespace tavimor
