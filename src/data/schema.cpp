/*
 * Declares the database layout as data. buildTables() lists the fifteen register tables.
 * buildOwnTables() lists the hidden tables, each with the schema version that adds it, its indexes
 * and its personal-data columns. Each list is built once, on first call, into a function-local
 * static, so references from schemaTables(), ownTables(), tableDef(), ownTable(), historyTable()
 * and lessonsTable() stay valid for the whole run. Look-ups by name are linear searches that throw
 * DatabaseError for an unknown name. The value lists at the end are rebuilt on every call.
 */
#include "schema.h"

#include "errors.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

// Returns the first position whose name matches exactly, or -1. Positions follow stored order, so
// in 员工表 the appended 成员1称呼 comes after the 28 declared columns and is at 28.
int TableDef::indexOf(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == column)
            return i;
    return -1;
}

// Names come in stored order, matching the positions indexOf() returns.
QStringList TableDef::columnNames() const
{
    QStringList names;
    names.reserve(columns.size());
    for (const ColumnDef &c : columns)
        names << c.name;
    return names;
}

// Twenty-five names. Their order is the stored order of the flag columns that buildTables()
// appends to 用户 after its two text columns.
QStringList permissionColumns()
{
    return {u"添加学生"_s,     u"修改学生"_s,     u"删除学生"_s,     u"添加老师"_s,     u"修改老师"_s,
            u"删除老师"_s,     u"学生查询"_s,     u"老师查询"_s,     u"学生打印"_s,     u"老师打印"_s,
            u"学生联系方式"_s, u"老师联系方式"_s, u"添加教学记录"_s, u"修改教学记录"_s, u"删除教学记录"_s,
            u"课程设置"_s,     u"职称设置"_s,     u"专业设置"_s,     u"年级设置"_s,     u"推广员设置"_s,
            u"顾问设置"_s,     u"参数设置"_s,     u"管理员设置"_s,   u"数据备份"_s,     u"数据还原"_s};
}

// Columns are listed in stored order, and the order of the appends is the fixed order of
// schemaTables(). Tables given no settings keep the defaults: no history and no number columns.
static QList<TableDef> buildTables()
{
    using K = ColumnKind;
    QList<TableDef> t;

    t << TableDef{u"客户资料表"_s,
                  {{u"编号"_s, K::Digits},        {u"学生姓名"_s, K::Text},      {u"性别"_s, K::Text},
                   {u"学校"_s, K::Text},          {u"年级"_s, K::ListText},      {u"爱好"_s, K::Text},
                   {u"登记日期"_s, K::Date},      {u"父亲姓名"_s, K::Text},      {u"父亲文化程度"_s, K::ListText},
                   {u"母亲姓名"_s, K::Text},      {u"母亲文化程度"_s, K::ListText}, {u"联系电话"_s, K::Digits},
                   {u"手机号码"_s, K::Digits},    {u"家庭住址"_s, K::Text},      {u"辅导科目"_s, K::Text},
                   {u"辅导时间"_s, K::Memo},      {u"学生成绩"_s, K::Memo},      {u"客户要求"_s, K::Memo},
                   {u"老师要求"_s, K::Text},      {u"价格要求"_s, K::ListText},  {u"协议"_s, K::Text},
                   {u"费用"_s, K::Currency},      {u"资料"_s, K::Text},          {u"客户服务记录"_s, K::Memo},
                   {u"推广员"_s, K::ListText},    {u"顾问"_s, K::ListText}}};
    // t.last() is the table just appended, so these settings apply to 客户资料表.
    t.last().keepsHistory = true;
    t.last().numberColumns = {u"编号"_s};

    TableDef teachers{u"员工表"_s,
                      {{u"编号"_s, K::Digits},       {u"姓名"_s, K::Text},         {u"性别"_s, K::Text},
                       {u"籍贯"_s, K::ListText},     {u"出生年月"_s, K::Date},     {u"院校"_s, K::Text},
                       {u"年级"_s, K::ListText},     {u"专业"_s, K::ListText},     {u"曾得奖励"_s, K::Text},
                       {u"爱好"_s, K::Text},         {u"身份证号"_s, K::Digits},   {u"家庭住址"_s, K::Text},
                       {u"家庭电话"_s, K::Digits},   {u"现居地址"_s, K::Text},     {u"现居电话"_s, K::Digits},
                       {u"手机"_s, K::Digits},       {u"电子邮件"_s, K::Text},     {u"QQ号码"_s, K::Digits},
                       {u"擅长科目"_s, K::Text},     {u"可以教授的对象"_s, K::Memo}, {u"可教学时间"_s, K::Memo},
                       {u"个人简历"_s, K::Memo},     {u"备注"_s, K::Memo},         {u"面试时间"_s, K::Date},
                       {u"面试官"_s, K::Text},       {u"得分"_s, K::ListText},     {u"登记日期"_s, K::Date},
                       {u"评价"_s, K::Memo}}};
    // Adds twelve columns after the 28 declared ones, four per member in the order 称呼, 单位, 职称,
    // 单位电话. With m = 2 these are 成员2称呼 to 成员2单位电话, making 40 columns in all.
    for (int m = 1; m <= 3; ++m) {
        const QString p = u"成员"_s + QString::number(m);
        teachers.columns << ColumnDef{p + u"称呼"_s, K::ListText} << ColumnDef{p + u"单位"_s, K::Text}
                         << ColumnDef{p + u"职称"_s, K::ListText} << ColumnDef{p + u"单位电话"_s, K::Digits};
    }
    teachers.keepsHistory = true;
    teachers.numberColumns = {u"编号"_s};
    // Appended only when complete, since the list keeps its own copy of the value.
    t << teachers;

    t << TableDef{u"授课记录"_s,
                  {{u"学生编号"_s, K::Digits}, {u"老师编号"_s, K::Digits}, {u"学生姓名"_s, K::Text},
                   {u"学生联系电话"_s, K::Digits}, {u"老师姓名"_s, K::Text}, {u"老师联系电话"_s, K::Digits},
                   {u"授课科目"_s, K::ListText}, {u"授课时间"_s, K::Text}, {u"首次时间"_s, K::Date},
                   {u"授课次数"_s, K::Digits}}};
    // A teaching record is named by the student's and the teacher's numbers.
    t.last().keepsHistory = true;
    t.last().numberColumns = {u"学生编号"_s, u"老师编号"_s};

    t << TableDef{u"计数器"_s, {{u"编号"_s, K::Text}, {u"值"_s, K::Integer}}};

    TableDef users{u"用户"_s, {{u"用户名"_s, K::Text}, {u"密码"_s, K::Text}}};
    // Every permission becomes a YesNo column, so 用户 has 2 + 25 = 27 columns.
    for (const QString &p : permissionColumns())
        users.columns << ColumnDef{p, K::YesNo};
    t << users;

    t << TableDef{u"公司信息"_s,
                  {{u"公司名称"_s, K::Text}, {u"公司地址"_s, K::Text}, {u"公司电话"_s, K::Digits},
                   {u"联系人"_s, K::Text}, {u"传真"_s, K::Digits}, {u"网站"_s, K::Text}, {u"公司简介"_s, K::Memo}}};

    t << TableDef{u"学生年级"_s, {{u"学生年级"_s, K::Text}}};
    t << TableDef{u"员工年级"_s, {{u"年级"_s, K::Text}}};
    t << TableDef{u"员工专业"_s, {{u"专业"_s, K::Text}}};
    t << TableDef{u"职称"_s, {{u"职称"_s, K::Text}}};
    t << TableDef{u"籍贯"_s, {{u"省份"_s, K::Text}}};
    t << TableDef{u"课程"_s, {{u"名称"_s, K::Text}}};
    t << TableDef{u"授课对象"_s, {{u"对象"_s, K::Text}}};
    t << TableDef{u"推广员"_s, {{u"姓名"_s, K::Text}}};
    t << TableDef{u"顾问"_s, {{u"姓名"_s, K::Text}}};
    return t;
}

const QList<TableDef> &schemaTables()
{
    // C++ runs this initialisation once, even with several threads, and every later call returns
    // the same list.
    static const QList<TableDef> tables = buildTables();
    return tables;
}

// A linear search over the fifteen tables with exact name matching. An unknown name throws, with
// the name appended to the message.
const TableDef &tableDef(const QString &name)
{
    for (const TableDef &t : schemaTables())
        if (t.name == name)
            return t;
    throw DatabaseError(u"未知的数据表: "_s + name);
}

namespace {

// Each OwnTable is given as since, the table, its indexes and its personal columns, in that order.
// An IndexDef with no third value is not unique.
QList<OwnTable> buildOwnTables()
{
    using K = ColumnKind;
    QList<OwnTable> own;

    // Added at version 2. keepsHistory stays false for the history table itself, and it has no
    // number columns.
    own << OwnTable{2,
                    {QString::fromLatin1(kHistoryTable),
                     {{u"changed_at"_s, K::Text},
                      {u"user_name"_s, K::Text},
                      {u"table_name"_s, K::Text},
                      {u"record_id"_s, K::Integer},
                      {u"record_number"_s, K::Text},
                      {u"change_kind"_s, K::Text},
                      {u"field"_s, K::Text},
                      {u"old_value"_s, K::Memo},
                      {u"new_value"_s, K::Memo}}},
                    // The history of one record. One index only: each costs every save a page more
                    // to write; looking up by number (a rare command) reads the table through.
                    {{u"tv_history_record"_s, {u"table_name"_s, u"record_id"_s}}},
                    {u"record_number"_s, u"old_value"_s, u"new_value"_s}};

    // Start times count minutes from midnight, so 8:30 is stored as 510, and a 90-minute lesson
    // from then ends at 600.
    TableDef lessons{QString::fromLatin1(kLessonsTable),
                     {{u"record_id"_s, K::Integer},      // 授课记录's tv_id
                      {u"planned_date"_s, K::Date},      // the day the lesson was planned for
                      {u"planned_start"_s, K::Integer},  // its planned start, minutes from midnight
                      {u"state"_s, K::Text},             // 上课, 取消 or 调课
                      {u"lesson_date"_s, K::Date},       // held or moved: the day it took place
                      {u"lesson_start"_s, K::Integer},   // minutes from midnight
                      {u"lesson_minutes"_s, K::Integer}, // its length
                      {u"cancelled_by"_s, K::Text},      // 学生, 老师 or 中心
                      {u"reason"_s, K::Memo},
                      {u"subject"_s, K::Text},
                      {u"student_number"_s, K::Digits},
                      {u"student_name"_s, K::Text},
                      {u"teacher_number"_s, K::Digits},
                      {u"teacher_name"_s, K::Text},
                      {u"recorded_by"_s, K::Text},
                      {u"recorded_at"_s, K::Text}}};
    lessons.keepsHistory = true;
    lessons.numberColumns = {u"student_number"_s, u"teacher_number"_s};
    // The unique index on record_id, planned_date and planned_start allows one row per planned
    // lesson. Recording a second outcome for the same lesson violates it instead of adding a row.
    own << OwnTable{3,
                    lessons,
                    {{u"tv_lessons_planned"_s, {u"record_id"_s, u"planned_date"_s, u"planned_start"_s}, true},
                     {u"tv_lessons_day"_s, {u"lesson_date"_s}},
                     // A person's week and account read their lessons by the numbers kept with them.
                     {u"tv_lessons_teacher"_s, {u"teacher_number"_s}},
                     {u"tv_lessons_student"_s, {u"student_number"_s}}},
                    {u"reason"_s, u"student_number"_s, u"student_name"_s, u"teacher_number"_s, u"teacher_name"_s}};

    // Money (version 4): the terms of a teaching record from a day on, the entries of the families'
    // and the tutors' accounts, and counters of our own (receipt numbers).
    TableDef terms{QString::fromLatin1(kTermsTable),
                   {{u"record_id"_s, K::Integer},
                    {u"valid_from"_s, K::Date},
                    {u"price_fen"_s, K::Integer}, // the family's price per hour
                    {u"rate_fen"_s, K::Integer},  // the tutor's rate per hour
                    {u"agency_collects"_s, K::YesNo},
                    {u"set_by"_s, K::Text},
                    {u"set_at"_s, K::Text}}};
    terms.keepsHistory = true;
    // The unique index allows one set of terms per teaching record and starting day. No column is
    // listed as personal.
    own << OwnTable{4, terms, {{u"tv_terms_record"_s, {u"record_id"_s, u"valid_from"_s}, true}}, {}};

    TableDef ledger{QString::fromLatin1(kLedgerTable),
                    {{u"entry_date"_s, K::Date},
                     {u"kind"_s, K::Text}, // 收款, 退款, 收费, 付款给老师
                     {u"student_id"_s, K::Integer},
                     {u"teacher_id"_s, K::Integer},
                     {u"student_number"_s, K::Digits},
                     {u"student_name"_s, K::Text},
                     {u"teacher_number"_s, K::Digits},
                     {u"teacher_name"_s, K::Text},
                     {u"amount_fen"_s, K::Integer}, // always positive; the kind says which way
                     {u"method"_s, K::Text},
                     {u"note"_s, K::Memo},
                     {u"receipt_number"_s, K::Integer},
                     {u"user_name"_s, K::Text},
                     {u"recorded_at"_s, K::Text},
                     {u"voided"_s, K::YesNo},
                     {u"void_reason"_s, K::Memo},
                     {u"voided_by"_s, K::Text},
                     {u"voided_at"_s, K::Text}}};
    ledger.keepsHistory = true;
    ledger.numberColumns = {u"student_number"_s, u"teacher_number"_s};
    // The unique index on receipt_number keeps two entries from sharing a receipt. Both engines
    // still accept any number of entries whose receipt_number is NULL. The student_id and
    // teacher_id indexes are plain.
    own << OwnTable{4,
                    ledger,
                    {{u"tv_ledger_student"_s, {u"student_id"_s}},
                     {u"tv_ledger_teacher"_s, {u"teacher_id"_s}},
                     {u"tv_ledger_receipt"_s, {u"receipt_number"_s}, true}},
                    {u"student_number"_s, u"student_name"_s, u"teacher_number"_s, u"teacher_name"_s, u"note"_s,
                     u"void_reason"_s}};

    // The unique index keeps one row per counter name. keepsHistory is not set for counters.
    own << OwnTable{4,
                    {QString::fromLatin1(kCountersTable), {{u"name"_s, K::Text}, {u"value"_s, K::Integer}}},
                    {{u"tv_counters_name"_s, {u"name"_s}, true}},
                    {}};

    // Permissions of our own (version 5).
    TableDef rights{QString::fromLatin1(kUserRightsTable),
                    {{u"user_id"_s, K::Integer}, {u"right_name"_s, K::Text}}};
    rights.keepsHistory = true;
    // The unique pair of user_id and right_name lets each user hold a given right at most once.
    own << OwnTable{5, rights, {{u"tv_user_rights_user"_s, {u"user_id"_s, u"right_name"_s}, true}}, {}};
    return own;
}

} // namespace

const QList<OwnTable> &ownTables()
{
    static const QList<OwnTable> own = buildOwnTables();
    return own;
}

const OwnTable &ownTable(const QString &name)
{
    for (const OwnTable &t : ownTables())
        if (t.table.name == name)
            return t;
    throw DatabaseError(u"未知的数据表: "_s + name);
}

const TableDef &historyTable()
{
    // Binds a reference into the static list of ownTables(), which never changes after it is
    // built, so the reference stays valid. If ownTable() threw, this static stays unset and the
    // next call tries again.
    static const TableDef &history = ownTable(QString::fromLatin1(kHistoryTable)).table;
    return history;
}

const TableDef &lessonsTable()
{
    static const TableDef &lessons = ownTable(QString::fromLatin1(kLessonsTable)).table;
    return lessons;
}

QStringList provinces()
{
    return {u"北京市"_s,   u"天津市"_s,   u"河北省"_s,   u"山西省"_s,         u"内蒙古自治区"_s,
            u"辽宁省"_s,   u"吉林省"_s,   u"黑龙江省"_s, u"上海市"_s,         u"江苏省"_s,
            u"浙江省"_s,   u"安徽省"_s,   u"福建省"_s,   u"江西省"_s,         u"山东省"_s,
            u"河南省"_s,   u"湖北省"_s,   u"湖南省"_s,   u"广东省"_s,         u"广西壮族自治区"_s,
            u"海南省"_s,   u"重庆市"_s,   u"四川省"_s,   u"贵州省"_s,         u"云南省"_s,
            u"西藏自治区"_s, u"陕西省"_s, u"甘肃省"_s,   u"青海省"_s,         u"宁夏回族自治区"_s,
            u"新疆维吾尔自治区"_s, u"香港特别行政区"_s, u"澳门特别行政区"_s, u"台湾省"_s};
}

QStringList educationLevels()
{
    // Nine levels, ending with 其他.
    return {u"小学"_s, u"初中"_s, u"高中"_s, u"中专"_s, u"大专"_s, u"本科"_s, u"硕士"_s, u"博士"_s, u"其他"_s};
}

QStringList priceLevels()
{
    QStringList l;
    // Ten entries, from 5元/小时 to 50元/小时 in steps of 5.
    for (int p = 5; p <= 50; p += 5)
        l << QString::number(p) + u"元/小时"_s;
    return l;
}

QStringList scoreGrades()
{
    return {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s};
}

QStringList familyRelations()
{
    return {u"爸爸"_s, u"妈妈"_s, u"爷爷"_s, u"奶奶"_s, u"哥哥"_s,
            u"姐姐"_s, u"弟弟"_s, u"妹妹"_s, u"叔叔"_s, u"阿姨"_s};
}

} // namespace tavimor
