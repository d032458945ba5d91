/*
 * A modal dialog that edits one row of the teacher register through the data module's tea_table
 * and tea_ds. It has a coloured heading, a grid of bound fields, a side column of picture, hint
 * and buttons, and a family panel hidden at the side. The opener calls prepareForAdd,
 * prepareForChange or prepareForView; prepare then switches the buttons, the continuous-add box
 * and the read-only state. Saving is left to RecordEditing, which calls back into savingSteps for
 * checks, numbering, dates, lookup-list growth and the next record. Every way of closing discards
 * pending edits. setChoices supplies the pop-ups that the double-click fields open, so it must
 * come before those fields are used.
 */
#include "edittea_form.h"

#include "command.h"
#include "dbcontrols.h"
#include "dm.h"
#include "errors.h"
#include "fieldlook.h"
#include "look.h"
#include "lookuplist.h"
#include "schema.h"
#include "selectcourse_form.h"
#include "selectduixiang_form.h"
#include "selecttime_form.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped here at file scope. The
// constructor calls it before decorativePicture loads ":/teachers/teacher.svg".
static void initTeacherResources()
{
    Q_INIT_RESOURCE(teachers);
}

namespace tavimor {

namespace {

// The button caption doubles as the panel's state: isFamilyPanelOpen compares the text with
// kCloseFamilyCaption, and toggleFamilyPanel swaps between these two constants.
const QString kOpenFamilyCaption = u"添加家庭成员>>"_s;
const QString kCloseFamilyCaption = u"<<完成添加家庭成员"_s;

// Widths of the fixed parts of the window; the main panel takes what is left of the narrow width.
constexpr int kMargin = 6;
// Fixed width of the picture-and-buttons column; buttonside minimum widths are kept small so two
// fit side by side in it.
constexpr int kSideColumnWidth = 92;
// The body layout adds one kMargin of spacing before Panel3, so panel width plus that spacing
// equals exactly the difference between the wide and narrow window widths.
constexpr int kFamilyPanelWidth = Tedittea_form::kWideWidth - Tedittea_form::kNarrowWidth - kMargin;

// Sets the object name and returns the same pointer, so creating, naming and storing a widget fit
// in one expression.
template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// The controls of the field panel are created on the panel and bound to the teacher register.
struct FieldMaker {
    // The widget that becomes the Qt parent, and so the owner, of every control made.
    QWidget *parent;
    // The data link every control made is bound to, with a column name per control.
    DataLink *link;

    template <class W>
    W *make(const QString &name, const QString &column) const
    {
        // Creates the control on the parent, names it, then binds it to the given column of the
        // link.
        auto *w = named(new W(parent), name);
        w->bind(link, column);
        return w;
    }
};

// Content-based sizing with a minimum of four characters keeps long lookup entries from widening
// the grid. items seeds fixed lists such as scores and relations; the lookup-fed lists start empty
// and are filled by fillLists.
DBComboBox *listControl(const FieldMaker &p, const QString &name, const QString &column, const QStringList &items = {})
{
    auto *cb = p.make<DBComboBox>(name, column);
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(4);
    cb->addItems(items);
    return cb;
}

DBMemo *memoControl(const FieldMaker &p, const QString &name, const QString &column)
{
    auto *m = p.make<DBMemo>(name, column);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus rather than inserting a tab character, so the tab-order chain passes through
    // the memos.
    m->setTabChangesFocus(true);
    return m;
}

DBDatePicker *dateControl(const FieldMaker &p, const QString &name, const QString &column)
{
    return p.make<DBDatePicker>(name, column);
}

// The label is right-aligned against its field and made its buddy. For a top-aligned multi-line
// field, a 3-pixel top margin lines the label up with the field's first text line.
QLabel *fieldLabel(const QString &text, QWidget *buddy, Qt::Alignment vertical = Qt::AlignVCenter)
{
    auto *l = new QLabel(text);
    l->setAlignment(Qt::AlignRight | vertical);
    l->setBuddy(buddy);
    if (vertical == Qt::AlignTop) // level with the first line of a multi-line field
        l->setContentsMargins(0, 3, 0, 0);
    return l;
}

// Clears a list and fills it again from a lookup table; a bound list keeps its record's value.
void refillList(QComboBox *list, const TableCursor *table, const QString &column)
{
    refillItems(list, lookupValues(table, column));
}

QPixmap decorativePicture(qreal dpr)
{
    // Physical pixels scale with the device pixel ratio while the logical size stays 80×80. For
    // example, at ratio 2 the pixmap is 160×160 pixels and is drawn at 80×80, so the SVG stays
    // sharp.
    QPixmap pm(QSize(80, 80) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A transparent background lets the side column show around the drawing.
    pm.fill(Qt::transparent);
    QSvgRenderer svg(u":/teachers/teacher.svg"_s);
    QPainter painter(&pm);
    svg.render(&painter, QRectF(0, 0, 80, 80));
    return pm;
}

QVariant dayText(const QDate &d)
{
    // An invalid (unset) date becomes a null QVariant instead of text, so the column is written as
    // null rather than an empty string.
    return d.isValid() ? QVariant(d.toString(u"yyyy-MM-dd"_s)) : QVariant();
}

} // namespace

// =============================================================================== construction

Tedittea_form::Tedittea_form(TDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm),
      m_editing(dm.tea_table, u"老师"_s, dm.Message1, savingSteps())
{
    // Must run before buildSideColumn, which renders the picture from the resource.
    initTeacherResources();
    setObjectName(u"edittea_form"_s);
    setFont(songFont(9));
    setModal(true);

    Panel2 = named(new QLabel(this), u"Panel2"_s);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setMargin(4);
    Panel2->setIndent(6);
    QFont headerFont = songFont(11);
    headerFont.setBold(true);
    Panel2->setFont(headerFont);
    Panel2->setAutoFillBackground(true);
    QPalette headerPalette = Panel2->palette();
    // The heading uses the same colour constant as the double-click fields.
    headerPalette.setColor(QPalette::Window, colorFromBgr(kDoubleClickFieldColor));
    Panel2->setPalette(headerPalette);

    // Order matters: these three create every control that setTabOrderChain and connectCommands
    // use further down.
    buildMainPanel();
    QWidget *side = buildSideColumn();
    buildFamilyPanel();

    auto *body = new QHBoxLayout;
    body->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    body->setSpacing(kMargin);
    // Only the main panel stretches; the side column and Panel3 have fixed widths.
    body->addWidget(panel1, 1);
    body->addWidget(side);
    body->addWidget(Panel3);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(Panel2);
    top->addLayout(body, 1);

    setTabOrderChain();

    connectCommands();

    // The height follows the content; the width is one of the two fixed widths.
    Panel3->setVisible(true);
    // Forces the layout to compute now, so totalMinimumSize reflects the widgets just added.
    layout()->activate();
    // The height is measured with Panel3 shown. The one fixed height then fits the window with the
    // family panel open or closed.
    m_height = layout()->totalMinimumSize().height();
    Panel3->setVisible(false);
    // The caption still reads kOpenFamilyCaption here, so the window starts at the narrow width.
    applyFamilyPanelWidth();
}

// Save, stepping and the double-click pop-ups run inside runCommand with the message service.
// Close and the family toggle are connected directly.
void Tedittea_form::connectCommands()
{
    MessageService *messages = m_dm.Message1;
    // Turns a member-function pointer into a slot lambda that calls it through runCommand.
    auto command = [this, messages](void (Tedittea_form::*handler)()) {
        return [this, messages, handler] { runCommand(messages, [this, handler] { (this->*handler)(); }); };
    };
    connect(save_button, &QPushButton::clicked, this, command(&Tedittea_form::save));
    // QDialog::close ends in reject and so in done, which discards pending edits.
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);
    connect(up_button, &QPushButton::clicked, this, [this, messages] { runCommand(messages, [this] { m_editing.stepPrior(); }); });
    connect(down_button, &QPushButton::clicked, this, [this, messages] { runCommand(messages, [this] { m_editing.stepNext(); }); });
    connect(chengyuan_button, &QToolButton::clicked, this, &Tedittea_form::toggleFamilyPanel);
    connect(shanchang_dbedit, &DBEdit::doubleClicked, this, command(&Tedittea_form::chooseSubjects));
    connect(teachduixiang_dbmemo, &DBMemo::doubleClicked, this, command(&Tedittea_form::chooseTargets));
    connect(teachtime_dbmemo, &DBMemo::doubleClicked, this, command(&Tedittea_form::chooseLessonTimes));
}

// Only stores the pop-ups; the choose* handlers dereference them when a field is double-clicked.
void Tedittea_form::setChoices(Tselectcourse_form *subjects, Tselectduixiang_form *targets,
                               Tselecttime_form *lessonTimes)
{
    m_subjects = subjects;
    m_targets = targets;
    m_lessonTimes = lessonTimes;
}

// The fields are created first, then styled, then placed, because setFieldLooks and layOutFields
// need the widgets to exist.
void Tedittea_form::buildMainPanel()
{
    panel1 = named(new QFrame(this), u"panel1"_s);
    panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    createFields();
    setFieldLooks();
    layOutFields();
}

void Tedittea_form::createFields()
{
    const FieldMaker p{panel1, m_dm.tea_ds};
    name_dbedit = p.make<DBEdit>(u"name_dbedit"_s, u"姓名"_s);
    sex_dbrg = p.make<DBRadioGroup>(u"sex_dbrg"_s, u"性别"_s);
    // Two options in two columns, untitled and flat, so the group sits in the grid like a
    // single-line field.
    sex_dbrg->setItems({u"男"_s, u"女"_s});
    sex_dbrg->setColumns(2);
    sex_dbrg->setTitle(QString());
    sex_dbrg->setFlat(true);
    hometown_dbcb = listControl(p, u"hometown_dbcb"_s, u"籍贯"_s);
    borth_dbdtp = dateControl(p, u"borth_dbdtp"_s, u"出生年月"_s);
    school_dbedit = p.make<DBEdit>(u"school_dbedit"_s, u"院校"_s);
    grade_dbcb = listControl(p, u"grade_dbcb"_s, u"年级"_s);
    zhuanye_dbcb = listControl(p, u"zhuanye_dbcb"_s, u"专业"_s);
    jiangli_dbedit = p.make<DBEdit>(u"jiangli_dbedit"_s, u"曾得奖励"_s);
    aihao_dbedit = p.make<DBEdit>(u"aihao_dbedit"_s, u"爱好"_s);
    idnumber_dbedit = p.make<DBEdit>(u"idnumber_dbedit"_s, u"身份证号"_s);
    homeaddress_dbedit = p.make<DBEdit>(u"homeaddress_dbedit"_s, u"家庭住址"_s);
    hometel_dbedit = p.make<DBEdit>(u"hometel_dbedit"_s, u"家庭电话"_s);
    nowaddress_dbedit = p.make<DBEdit>(u"nowaddress_dbedit"_s, u"现居地址"_s);
    nowtel_dbedit = p.make<DBEdit>(u"nowtel_dbedit"_s, u"现居电话"_s);
    mobile_dbedit = p.make<DBEdit>(u"mobile_dbedit"_s, u"手机"_s);
    email_dbedit = p.make<DBEdit>(u"email_dbedit"_s, u"电子邮件"_s);
    oicq_dbedit = p.make<DBEdit>(u"oicq_dbedit"_s, u"QQ号码"_s);
    shanchang_dbedit = p.make<DBEdit>(u"shanchang_dbedit"_s, u"擅长科目"_s);
    teachduixiang_dbmemo = memoControl(p, u"teachduixiang_dbmemo"_s, u"可以教授的对象"_s);
    teachtime_dbmemo = memoControl(p, u"teachtime_dbmemo"_s, u"可教学时间"_s);
    express_dbmemo = memoControl(p, u"express_dbmemo"_s, u"个人简历"_s);
    beizhu_dbmemo = memoControl(p, u"beizhu_dbmemo"_s, u"备注"_s);
    meettime_dbdtp = dateControl(p, u"meettime_dbdtp"_s, u"面试时间"_s);
    mianshiguan_dbedit = p.make<DBEdit>(u"mianshiguan_dbedit"_s, u"面试官"_s);
    // The score list is seeded from scoreGrades; the other lists stay empty until fillLists.
    score_dbcb = listControl(p, u"score_dbcb"_s, u"得分"_s, scoreGrades());
    inputdate_dbdtp = dateControl(p, u"inputdate_dbdtp"_s, u"登记日期"_s);
    pingjia_dbmemo = memoControl(p, u"pingjia_dbmemo"_s, u"评价"_s);

    chengyuan_button = named(new QToolButton(panel1), u"chengyuan_button"_s);
    chengyuan_button->setText(kOpenFamilyCaption);
    chengyuan_button->setAutoRaise(true);
    // Without focus the button stays out of the tab order; it is not in setTabOrderChain either.
    chengyuan_button->setFocusPolicy(Qt::NoFocus);
    chengyuan_button->setCursor(Qt::PointingHandCursor);
}

void Tedittea_form::setFieldLooks()
{
    // These three fields open pop-ups on double-click; the look marks them apart from typed
    // fields.
    for (QWidget *w : {static_cast<QWidget *>(shanchang_dbedit), static_cast<QWidget *>(teachduixiang_dbmemo),
                       static_cast<QWidget *>(teachtime_dbmemo)})
        setDoubleClickField(w);
    // idnumber_dbeditKeyPress, hometel_dbeditKeyPress, nowtel_dbeditKeyPress, mobile_dbeditKeyPress,
    // oicq_dbeditKeyPress: the shared digits-only key filter.
    for (QWidget *w : {idnumber_dbedit, hometel_dbedit, nowtel_dbedit, mobile_dbedit, oicq_dbedit})
        DigitsOnlyFilter::install(w);

    // Fixed memo heights set the window height, because the constructor measures the layout's
    // minimum height once.
    teachduixiang_dbmemo->setFixedHeight(44);
    teachtime_dbmemo->setFixedHeight(58);
    express_dbmemo->setFixedHeight(44);
    beizhu_dbmemo->setFixedHeight(38);
    pingjia_dbmemo->setFixedHeight(38);
}

void Tedittea_form::layOutFields()
{
    // Four columns of label, field, label, field. Columns 1 and 3 share the spare width equally.
    auto *grid = new QGridLayout(panel1);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    int row = 0;
    // Places one or two labelled fields in the current row and moves to the next. A null second
    // field leaves the right half empty.
    auto pair = [&](const QString &l1, QWidget *f1, const QString &l2, QWidget *f2) {
        grid->addWidget(fieldLabel(l1, f1), row, 0);
        grid->addWidget(f1, row, 1);
        if (f2) {
            grid->addWidget(fieldLabel(l2, f2), row, 2);
            grid->addWidget(f2, row, 3);
        }
        ++row;
    };
    // One labelled field spanning columns 1 to 3.
    auto wide = [&](const QString &l, QWidget *f, Qt::Alignment vertical = Qt::AlignVCenter) {
        grid->addWidget(fieldLabel(l, f, vertical), row, 0);
        grid->addWidget(f, row, 1, 1, 3);
        ++row;
    };

    pair(u"姓    名:"_s, name_dbedit, u"性    别:"_s, sex_dbrg);
    pair(u"籍    贯:"_s, hometown_dbcb, u"出生年月:"_s, borth_dbdtp);
    pair(u"院    校:"_s, school_dbedit, u"年    级;"_s, grade_dbcb);
    pair(u"专    业:"_s, zhuanye_dbcb, u"曾得奖励:"_s, jiangli_dbedit);
    pair(u"爱    好:"_s, aihao_dbedit, u"身份证号:"_s, idnumber_dbedit);
    wide(u"家庭住址:"_s, homeaddress_dbedit);
    pair(u"家庭电话:"_s, hometel_dbedit, {}, nullptr);
    // row - 1 because the pair call has already moved on. The button fills the empty right half of
    // the home-phone row.
    grid->addWidget(chengyuan_button, row - 1, 2, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    wide(u"现居地址:"_s, nowaddress_dbedit);
    pair(u"现居电话:"_s, nowtel_dbedit, u"手    机:"_s, mobile_dbedit);
    pair(u"电子邮件:"_s, email_dbedit, u"O I C Q :"_s, oicq_dbedit);
    wide(u"擅长科目:"_s, shanchang_dbedit);
    wide(u"可教对象:"_s, teachduixiang_dbmemo, Qt::AlignTop);
    wide(u"可教授时间"_s, teachtime_dbmemo, Qt::AlignTop);
    wide(u"个人简历:"_s, express_dbmemo, Qt::AlignTop);
    wide(u"备    注:"_s, beizhu_dbmemo, Qt::AlignTop);
    pair(u"面试日期:"_s, meettime_dbdtp, u"面 试 官:"_s, mianshiguan_dbedit);
    pair(u"得    分:"_s, score_dbcb, u"登记日期:"_s, inputdate_dbdtp);
    wide(u"评    价:"_s, pingjia_dbmemo, Qt::AlignTop);
    // The stretch row under the last field keeps the fields packed at the top.
    grid->setRowStretch(row, 1);
}

QWidget *Tedittea_form::buildSideColumn()
{
    auto *side = new QWidget(this);
    side->setObjectName(u"side_column"_s);
    side->setFixedWidth(kSideColumnWidth);
    auto *v = new QVBoxLayout(side);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    Image1 = named(new QLabel(side), u"Image1"_s);
    Image1->setAlignment(Qt::AlignCenter);
    // The pixel ratio is read once at construction.
    Image1->setPixmap(decorativePicture(devicePixelRatioF()));
    v->addWidget(Image1);

    // hintLabel assigns Label23 itself and returns it, so this assignment stores the same pointer
    // again.
    Label23 = hintLabel(side);
    v->addWidget(Label23);
    v->addStretch(1);
    v->addLayout(buildButtons(side));
    return side;
}

QLabel *Tedittea_form::hintLabel(QWidget *side)
{
    Label23 = named(new QLabel(side), u"Label23"_s);
    Label23->setText(u"提示:数据录入时,在下拉列表中没有你所要的数据,可直接填写,保存后系统自动将添加到相应的表中!"_s);
    Label23->setWordWrap(true);
    Label23->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label23->setMargin(4);
    Label23->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label23->setAutoFillBackground(true);
    QPalette notePalette = Label23->palette();
    notePalette.setColor(QPalette::Window, QColor(255, 255, 232));
    notePalette.setColor(QPalette::WindowText, QColor(90, 70, 20));
    Label23->setPalette(notePalette);
    return Label23;
}

QVBoxLayout *Tedittea_form::buildButtons(QWidget *side)
{
    auto *v = new QVBoxLayout;
    v->setSpacing(6);
    up_button = named(new QPushButton(u"上"_s, side), u"up_button"_s);
    down_button = named(new QPushButton(u"下"_s, side), u"down_button"_s);
    for (QPushButton *b : {up_button, down_button}) {
        // Auto-default buttons would take Enter away from save; only save is the default.
        b->setAutoDefault(false);
        // A small minimum width lets the two step buttons share the 92-pixel column.
        b->setMinimumWidth(10);
    }
    auto *steps = new QHBoxLayout;
    steps->setSpacing(4);
    steps->addWidget(up_button);
    steps->addWidget(down_button);
    v->addLayout(steps);

    lianxu_check = named(new QCheckBox(u"连续添加"_s, side), u"lianxu_check"_s);
    v->addWidget(lianxu_check);

    save_button = named(new QPushButton(u"&S保存"_s, side), u"save_button"_s);
    // Enter in any field presses save.
    save_button->setDefault(true);
    close_button = named(new QPushButton(u"&C关闭"_s, side), u"close_button"_s);
    close_button->setAutoDefault(false);
    v->addWidget(save_button);
    v->addWidget(close_button);
    return v;
}

void Tedittea_form::buildFamilyPanel()
{
    // Starts hidden by the constructor; applyFamilyPanelWidth shows it together with the wide
    // window width.
    Panel3 = named(new QFrame(this), u"Panel3"_s);
    Panel3->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Panel3->setFixedWidth(kFamilyPanelWidth);
    auto *v = new QVBoxLayout(Panel3);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(6);

    // Pointers to the members let one loop fill all twelve family controls. For example, i = 1
    // yields danweidianhua2_dbedit bound to column 成员2单位电话.
    DBComboBox **chenhu[] = {&chenhu1_dbcb, &chenhu2_dbcb, &chenhu3_dbcb};
    DBEdit **danwei[] = {&danwei1_dbedit, &danwei2_dbedit, &danwei3_dbedit};
    DBComboBox **zhichen[] = {&zhichen1_dbcb, &zhichen2_dbcb, &zhichen3_dbcb};
    DBEdit **dianhua[] = {&danweidianhua1_dbedit, &danweidianhua2_dbedit, &danweidianhua3_dbedit};
    QGroupBox **groups[] = {&GroupBox1, &GroupBox2, &GroupBox3};

    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        const QString member = u"成员"_s + n;
        auto *g = named(new QGroupBox(u"家庭成员"_s + n, Panel3), u"GroupBox"_s + n);
        *groups[i] = g;
        // The group box is the parent, but binding still goes to the teacher register's tea_ds.
        const FieldMaker maker{g, m_dm.tea_ds};
        *chenhu[i] = listControl(maker, u"chenhu"_s + n + u"_dbcb"_s, member + u"称呼"_s, familyRelations());
        *danwei[i] = maker.make<DBEdit>(u"danwei"_s + n + u"_dbedit"_s, member + u"单位"_s);
        *zhichen[i] = listControl(maker, u"zhichen"_s + n + u"_dbcb"_s, member + u"职称"_s);
        *dianhua[i] = maker.make<DBEdit>(u"danweidianhua"_s + n + u"_dbedit"_s, member + u"单位电话"_s);
        // danweidianhua1_dbeditKeyPress serves the work phones of all three members.
        DigitsOnlyFilter::install(*dianhua[i]);

        // The panel is narrow: each label stands above its field, which takes the full width.
        auto *fields = new QVBoxLayout(g);
        fields->setContentsMargins(6, 2, 6, 6);
        fields->setSpacing(1);
        const std::pair<QString, QWidget *> rows[] = {{u"称呼:"_s, *chenhu[i]},
                                                      {u"工作单位:"_s, *danwei[i]},
                                                      {u"职称:"_s, *zhichen[i]},
                                                      {u"单位电话:"_s, *dianhua[i]}};
        for (const auto &[text, field] : rows) {
            auto *label = new QLabel(text, g);
            label->setBuddy(field);
            // Extra space goes before every label except the first, separating the four
            // label-field pairs.
            if (field != *chenhu[i])
                fields->addSpacing(3);
            fields->addWidget(label);
            fields->addWidget(field);
        }
        v->addWidget(g);
    }
    v->addStretch(1);
}

void Tedittea_form::setTabOrderChain()
{
    // The group is replaced by its first two radio buttons, because the buttons, not the group,
    // take focus.
    QList<QWidget *> chain{name_dbedit};
    chain << sex_dbrg->findChildren<QRadioButton *>().value(0) << sex_dbrg->findChildren<QRadioButton *>().value(1);
    chain << hometown_dbcb << borth_dbdtp << school_dbedit << grade_dbcb << zhuanye_dbcb
          << jiangli_dbedit << aihao_dbedit << idnumber_dbedit << homeaddress_dbedit << hometel_dbedit
          << nowaddress_dbedit << nowtel_dbedit << mobile_dbedit << email_dbedit << oicq_dbedit
          << shanchang_dbedit << teachduixiang_dbmemo << teachtime_dbmemo << express_dbmemo << beizhu_dbmemo
          << meettime_dbdtp << mianshiguan_dbedit << score_dbcb << inputdate_dbdtp
          << pingjia_dbmemo << up_button << down_button;
    // The family fields follow the stepping buttons, whether or not the panel is shown.
    chain << chenhu1_dbcb << danwei1_dbedit << zhichen1_dbcb << danweidianhua1_dbedit;
    chain << chenhu2_dbcb << danwei2_dbedit << zhichen2_dbcb << danweidianhua2_dbedit;
    chain << chenhu3_dbcb << danwei3_dbedit << zhichen3_dbcb << danweidianhua3_dbedit;
    chain << save_button << close_button << lianxu_check;
    // value returns null for a missing radio button; dropping nulls keeps setTabOrder from
    // receiving one.
    chain.removeAll(nullptr);
    // Links each widget to the next: n widgets give n − 1 calls.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

// =============================================================================== modes

void Tedittea_form::prepareForAdd()
{
    prepare(u"增加老师记录"_s, u"[老师信息]-基本信息录入"_s, Mode::Add);
}

void Tedittea_form::prepareForChange()
{
    prepare(u"修改老师记录"_s, u"[老师信息]-基本信息修改"_s, Mode::Change);
}

void Tedittea_form::prepareForView()
{
    prepare(u"查看老师记录"_s, u"[老师信息]-查看基本信息"_s, Mode::View);
}

void Tedittea_form::prepare(const QString &title, const QString &header, Mode mode)
{
    setWindowTitle(title);
    Panel2->setText(header);
    // The continuous-add box is usable only when adding and always starts unchecked. save passes
    // both states on.
    lianxu_check->setEnabled(mode == Mode::Add);
    lianxu_check->setChecked(false);
    // Stepping through records is offered only in view mode; saving only outside it.
    up_button->setEnabled(mode == Mode::View);
    down_button->setEnabled(mode == Mode::View);
    save_button->setEnabled(mode != Mode::View);
    // A new record gets today in the registration, interview and birth dates.
    if (mode == Mode::Add)
        setDatesToNow();
    if (mode == Mode::View)
        readonlyfunc();
    else
        notreadonlyfunc();
}

// Text-entry controls and the radio group are made read-only rather than disabled, so their text
// stays readable and selectable.
QList<QWidget *> Tedittea_form::readOnlyControls() const
{
    return {name_dbedit,        sex_dbrg,           school_dbedit,         idnumber_dbedit,
            aihao_dbedit,       jiangli_dbedit,     homeaddress_dbedit,    hometel_dbedit,
            nowaddress_dbedit,  nowtel_dbedit,      mobile_dbedit,         email_dbedit,
            oicq_dbedit,        express_dbmemo,     beizhu_dbmemo,         mianshiguan_dbedit,
            pingjia_dbmemo,     danwei1_dbedit,     danwei2_dbedit,        danwei3_dbedit,
            danweidianhua1_dbedit, danweidianhua2_dbedit, danweidianhua3_dbedit};
}

// Lists, date pickers and pop-up fields are disabled instead. Disabled widgets get no mouse
// events, so the pop-ups cannot open in view mode.
QList<QWidget *> Tedittea_form::disabledControls() const
{
    return {hometown_dbcb,    borth_dbdtp,          grade_dbcb,       zhuanye_dbcb,   meettime_dbdtp,
            score_dbcb,       inputdate_dbdtp,      shanchang_dbedit, teachduixiang_dbmemo,
            teachtime_dbmemo, zhichen1_dbcb,        zhichen2_dbcb,    zhichen3_dbcb,  chenhu1_dbcb,
            chenhu2_dbcb,     chenhu3_dbcb};
}

static void setControlReadOnly(QWidget *w, bool on)
{
    // Only these three types are handled; any other widget in the list is left unchanged.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(on);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setReadOnly(on);
    else if (auto *g = qobject_cast<DBRadioGroup *>(w))
        g->setReadOnly(on);
}

void Tedittea_form::readonlyfunc()
{
    for (QWidget *w : readOnlyControls())
        setControlReadOnly(w, true);
    for (QWidget *w : disabledControls()) {
        w->setEnabled(false);
        setViewModeLook(w, true);
    }
    // The family button stays usable in view mode, so the family members can still be shown.
    chengyuan_button->setEnabled(true);
}

void Tedittea_form::notreadonlyfunc()
{
    for (QWidget *w : readOnlyControls())
        setControlReadOnly(w, false);
    for (QWidget *w : disabledControls()) {
        w->setEnabled(true);
        setViewModeLook(w, false);
    }
}

// =============================================================================== showing, closing

void Tedittea_form::showEvent(QShowEvent *e)
{
    // Spontaneous show events come from the window system, for example on restore. Only a show
    // from code resets the width, recentres the window and refills the lists.
    if (!e->spontaneous()) {
        applyFamilyPanelWidth();
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        runCommand(m_dm.Message1, [this] { fillLists(); });
    }
    QDialog::showEvent(e);
}

void Tedittea_form::fillLists()
{
    // The grade, major and native-place lists come from their lookup tables; the title lists
    // follow in refillTitleLists.
    refillList(grade_dbcb, m_dm.teagrade_table, u"年级"_s);
    refillList(zhuanye_dbcb, m_dm.zhuanye_table, u"专业"_s);
    refillList(hometown_dbcb, m_dm.province_table, u"省份"_s);
    refillTitleLists();
}

void Tedittea_form::keyPressEvent(QKeyEvent *e)
{
    // Esc does not close the editor: closing throws away what was typed, so it takes "关闭".
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Accepting the event stops it here, before QDialog turns Esc into reject.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tedittea_form::done(int result)
{
    // Runs on accept as well as reject, before QDialog hides the window.
    runCommand(m_dm.Message1, [this] { m_editing.discard(); });
    QDialog::done(result);
}

// =============================================================================== family panel

bool Tedittea_form::isFamilyPanelOpen() const
{
    // The state is read from the caption, which toggleFamilyPanel is the only one to change.
    return chengyuan_button->text() == kCloseFamilyCaption;
}

void Tedittea_form::toggleFamilyPanel()
{
    chengyuan_button->setText(chengyuan_button->text() == kOpenFamilyCaption ? kCloseFamilyCaption
                                                                              : kOpenFamilyCaption);
    applyFamilyPanelWidth();
}

void Tedittea_form::applyFamilyPanelWidth()
{
    const bool open = isFamilyPanelOpen();
    Panel3->setVisible(open);
    // Sets width and height together. The height is the one measured at construction, for both
    // widths.
    setFixedSize(open ? kWideWidth : kNarrowWidth, m_height);
}

// =============================================================================== pop-ups

void Tedittea_form::chooseSubjects()
{
    // The list refilled from 课程 with its text emptied, caller 1, shown modally.
    m_subjects->showFor(subjectCaller::teacherEditor, shanchang_dbedit);
}

void Tedittea_form::chooseTargets()
{
    // The list refilled from 授课对象 with nothing chosen, caller 0, shown modally.
    m_targets->showFor(targetCaller::teacherEditor, teachduixiang_dbmemo);
}

void Tedittea_form::chooseLessonTimes()
{
    // Passes the teacher-editor caller and the memo the pop-up works on.
    m_lessonTimes->showFor(timeCaller::teacherEditor, teachtime_dbmemo);
}

// =============================================================================== saving

bool Tedittea_form::requiredEntriesPresent()
{
    // Nine checks. The sex choice counts once itemIndex is not negative. Grade and major count
    // typed text, not just list items. Native place is not required.
    const bool present = !name_dbedit->text().isEmpty() && !nowtel_dbedit->text().isEmpty() &&
                         sex_dbrg->itemIndex() >= 0 && !grade_dbcb->currentText().isEmpty() &&
                         !zhuanye_dbcb->currentText().isEmpty() && !shanchang_dbedit->text().isEmpty() &&
                         !idnumber_dbedit->text().isEmpty() && !teachduixiang_dbmemo->toPlainText().isEmpty() &&
                         !teachtime_dbmemo->toPlainText().isEmpty();
    // One message lists every required entry, not only the missing ones. A false result is the
    // requiredPresent step's answer.
    if (!present)
        m_dm.Message1->messageBox(u"请填写必填项：1.姓名,2.性别,3.年级,4.专业,5.擅长科目\r"
                              u"6.可授课时间,7.可授课对象8.现居联系电话,9.身份证号"_s,
                              MessageService::Kind::Error, MessageService::Buttons::Ok);
    return present;
}

bool Tedittea_form::confirmNotDuplicate()
{
    // A teacher of the same name, sex, native place and major is probably already registered.
    // An empty native place matches a teacher without one.
    m_dm.tea_query->open(u"select * from \"员工表\" where \"姓名\" = ? and \"性别\" = ? and "
                         u"COALESCE(\"籍贯\", '') = ? and \"专业\" = ?"_s,
                         {name_dbedit->text(), sex_dbrg->itemText(), hometown_dbcb->currentText(),
                          zhuanye_dbcb->currentText()});
    // With no match it passes without asking. Otherwise saving goes on only if the user answers
    // Yes.
    return m_dm.tea_query->isEmpty() ||
           m_dm.Message1->question(u"系统中已经有个姓名、性别、出生年月、籍贯等都相同的老师，是否还增加此记录!"_s) ==
               MessageService::Yes;
}

// Called from the member initialiser before the constructor body has created any control. This
// works because the lambdas only capture this and run later.
RecordEditing::Steps Tedittea_form::savingSteps()
{
    RecordEditing::Steps steps;
    steps.requiredPresent = [this] { return requiredEntriesPresent(); };
    steps.confirmNotDuplicate = [this] { return confirmNotDuplicate(); };
    // The key under which m_dm.issueNumber hands out the new teacher's number.
    steps.counterKey = u"T"_s;
    steps.issueNumber = [this](const QString &key) { return m_dm.issueNumber(key); };
    steps.reportNoNumber = [this](const QString &engineMessage) {
        m_dm.Message1->messageBox(u"无法为新老师分配编号，记录没有保存。\n"_s + engineMessage,
                                  MessageService::Kind::Error, MessageService::Buttons::Ok);
    };
    // The three dates are written as yyyy-MM-dd text, or null when a picker holds no valid date.
    steps.completeNewRecord = [this] {
        TableCursor *t = m_dm.tea_table;
        t->setValue(u"出生年月"_s, dayText(borth_dbdtp->date()));
        t->setValue(u"面试时间"_s, dayText(meettime_dbdtp->date()));
        t->setValue(u"登记日期"_s, dayText(inputdate_dbdtp->date()));
    };
    steps.growLookupLists = [this] { return growLookupLists(); };
    steps.startNextRecord = [this] { startNextRecord(); };
    steps.finish = [this] { accept(); };
    return steps;
}

void Tedittea_form::save()
{
    // The first flag is true only in add mode, because prepare enables the box only there.
    m_editing.save(lianxu_check->isEnabled(), lianxu_check->isChecked());
}

bool Tedittea_form::growLookupLists()
{
    try {
        // Grade and major are required, so both are always offered. Titles are offered only when a
        // member has one.
        addLookupValue(m_dm.teagrade_query, m_dm.teagrade_table, u"年级"_s, grade_dbcb->currentText());
        addLookupValue(m_dm.zhuanye_query, m_dm.zhuanye_table, u"专业"_s, zhuanye_dbcb->currentText());
        for (QComboBox *cb : {zhichen1_dbcb, zhichen2_dbcb, zhichen3_dbcb})
            if (!cb->currentText().isEmpty())
                addLookupValue(m_dm.zhichen_query, m_dm.zhichen_table, u"职称"_s, cb->currentText());
    } catch (const DatabaseError &e) {
        m_dm.Message1->messageBox(u"老师记录已经保存，但把年级、专业或职称加入下拉列表时出错：\n"_s + e.message(),
                              MessageService::Kind::Error, MessageService::Buttons::Ok);
        return false;
    }
    return true;
}

void Tedittea_form::startNextRecord()
{
    // Continuous add starts the next row at once.
    m_dm.tea_table->insert();
    // The new row gets today's dates, as in prepareForAdd.
    setDatesToNow();
    // The lists that saving may have grown offer the new values at once (not the native places).
    refillList(grade_dbcb, m_dm.teagrade_table, u"年级"_s);
    refillList(zhuanye_dbcb, m_dm.zhuanye_table, u"专业"_s);
    refillTitleLists();
    name_dbedit->setFocus();
}

void Tedittea_form::setDatesToNow()
{
    // All three pickers, birth date included, receive today's date.
    const QDate today = QDateTime::currentDateTime().date();
    inputdate_dbdtp->setDate(today);
    meettime_dbdtp->setDate(today);
    borth_dbdtp->setDate(today);
}

void Tedittea_form::refillTitleLists()
{
    // The three title lists share one lookup table.
    for (QComboBox *cb : {zhichen1_dbcb, zhichen2_dbcb, zhichen3_dbcb})
        refillList(cb, m_dm.zhichen_table, u"职称"_s);
}

} // namespace tavimor
