/*
 * Builds the company dialog and the read-only about-us window, both working on the company row
 * reached through the data module. Tsetcompany_form lays out seven boxes bound to company_ds
 * beside a note frame, and showEvent appends a row when company_table is empty, so the boxes have
 * a row to edit. store checks the five required boxes, posts any pending change and accepts;
 * dropAndClose cancels it, and reject and the ignored closeEvent route every other exit through
 * that drop. Taboutus_form reads 公司简介 from company_table each time it is shown.
 */
#include "setcompany_form.h"

#include "dbcontrols.h"
#include "dm.h"
#include "fieldlook.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

// Shown by store when a required box is empty; its two halves are joined by a carriage-return
// character.
const QString Tsetcompany_form::kRequiredMessage =
    u"请填写必填项:1.公司名称,2.公司地址"_s + QChar(u'\r') + u"3.联系电话,4.联系人,5.公司简介"_s;

Tsetcompany_form::Tsetcompany_form(TDM &dm)
    : AdminDialog(dm, u"setcompany_form"_s, u"设置公司信息"_s, TitleButtons::None)
{
    auto *outer = new QVBoxLayout(this);
    Panel2 = named<QLabel>(this, u"Panel2"_s);
    Panel2->setText(u"[家教公司]-公司信息修改"_s);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSize(11);
    Panel2->setFont(bold);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setMargin(8);
    outer->addWidget(Panel2);

    auto *middle = new QHBoxLayout;
    auto *grid = new QGridLayout;
    // The field grid gets stretch factor 1, so extra width goes to the boxes while the note keeps
    // its fixed 150-pixel width.
    buildFields(grid);
    middle->addLayout(grid, 1);
    middle->addWidget(buildNote());
    outer->addLayout(middle);

    BitBtn1 = new QPushButton(u"&S保存"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn2 = new QPushButton(u"&C关闭"_s, this);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    outer->addLayout(buttonRow({BitBtn1, BitBtn2}));

    // bindFields must come after buildFields: it uses the box pointers that buildFields creates.
    bindFields();
    onClick(BitBtn1, [this] { store(); });
    onClick(BitBtn2, [this] { dropAndClose(); });
    fixSize();
}

void Tsetcompany_form::buildFields(QGridLayout *grid)
{
    dbedit1 = named<DBEdit>(this, u"dbedit1"_s);
    DBEdit2 = named<DBEdit>(this, u"DBEdit2"_s);
    DBEdit3 = named<DBEdit>(this, u"DBEdit3"_s);
    DBEdit4 = named<DBEdit>(this, u"DBEdit4"_s);
    DBEdit5 = named<DBEdit>(this, u"DBEdit5"_s);
    DBEdit6 = named<DBEdit>(this, u"DBEdit6"_s);
    DBMemo1 = named<DBMemo>(this, u"DBMemo1"_s);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setFixedHeight(90);
    DigitsOnlyFilter::install(DBEdit3);
    DigitsOnlyFilter::install(DBEdit5);

    const QList<std::pair<QString, QWidget *>> rows{{u"公司名称:"_s, dbedit1}, {u"公司地址:"_s, DBEdit2},
                                                    {u"联系电话:"_s, DBEdit3}, {u"联 系 人:"_s, DBEdit4},
                                                    {u"传    真:"_s, DBEdit5}, {u"网    站:"_s, DBEdit6},
                                                    {u"公司简介:"_s, DBMemo1}};
    // Tab order follows the row order: each widget is chained after the one before it, and the
    // first row has no predecessor.
    QWidget *previous = nullptr;
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows[i].first, this);
        label->setBuddy(rows[i].second);
        grid->addWidget(label, i, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(rows[i].second, i, 1);
        rows[i].second->setMinimumWidth(240);
        if (previous)
            setTabOrder(previous, rows[i].second);
        previous = rows[i].second;
    }
}

QFrame *Tsetcompany_form::buildNote()
{
    Shape1 = named<QFrame>(this, u"Shape1"_s);
    Shape1->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    Shape1->setStyleSheet(u"#Shape1 { border: 1px solid #7a9cc6; border-radius: 10px; }"_s);
    Shape1->setFixedWidth(150);
    auto *layout = new QVBoxLayout(Shape1);
    Image1 = named<QLabel>(Shape1, u"Image1"_s);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignCenter);
    Label8 = named<QLabel>(Shape1, u"Label8"_s);
    Label8->setText(u"    公司的有关信息将出现在系统的标题,打印信息表和其它地方,务必要填写正确!"_s);
    Label8->setWordWrap(true);
    layout->addWidget(Image1);
    layout->addWidget(Label8);
    layout->addStretch(1);
    return Shape1;
}

void Tsetcompany_form::bindFields()
{
    // All seven boxes bind to the same data link, so they edit the same current row.
    DataLink *ds = m_dm.company_ds;
    dbedit1->bind(ds, u"公司名称"_s);
    DBEdit2->bind(ds, u"公司地址"_s);
    DBEdit3->bind(ds, u"公司电话"_s);
    DBEdit4->bind(ds, u"联系人"_s);
    DBEdit5->bind(ds, u"传真"_s);
    DBEdit6->bind(ds, u"网站"_s);
    DBMemo1->bind(ds, u"公司简介"_s);
}

// Only name, address, telephone, contact and profile are required; fax and website may stay empty.
// Returns false at the first empty text, e.g. an empty address returns false before the telephone
// is looked at.
bool Tsetcompany_form::requiredFilled() const
{
    // A box holding only blanks counts as filled.
    const QStringList texts{dbedit1->text(), DBEdit2->text(), DBEdit3->text(), DBEdit4->text(),
                            DBMemo1->toPlainText()};
    for (const QString &text : texts)
        if (text.isEmpty())
            return false;
    return true;
}

void Tsetcompany_form::store()
{
    if (!requiredFilled()) {
        m_dm.Message1->information(kRequiredMessage);
        return;
    }
    // Nothing typed: the stored row is already what the boxes show.
    TableCursor *company = m_dm.company_table;
    // Insert state (the row appended in showEvent) or edit state (a box changed) is posted; Browse
    // needs nothing. accept then closes with an accepted result.
    if (company->state() != TableCursor::State::Browse)
        company->post();
    accept();
}

void Tsetcompany_form::dropAndClose()
{
    // Cancelling only outside Browse drops the pending edit, so the bound boxes show the stored
    // values again.
    TableCursor *company = m_dm.company_table;
    if (company->state() != TableCursor::State::Browse)
        company->cancel();
    // A row started for an empty table and dropped leaves the table empty again.
    accept();
}

void Tsetcompany_form::reject()
{
    // Runs the same drop as the close button, through runCommand with the dialog's messages.
    runCommand(messages(), [this] { dropAndClose(); });
}

void Tsetcompany_form::showEvent(QShowEvent *e)
{
    // The program keeps one company row; an empty table gets it here, stored at the first store.
    runCommand(messages(), [this] {
        if (m_dm.company_table->isEmpty())
            m_dm.company_table->append();
    });
    AdminDialog::showEvent(e);
    // Focus is set after the base showEvent has run, so the name box gets it once the dialog is
    // shown.
    dbedit1->setFocus();
}

void Tsetcompany_form::closeEvent(QCloseEvent *e)
{
    // Only the two buttons close it.
    e->ignore();
}

// ----------------------------------------------------------------------------------- about us

Taboutus_form::Taboutus_form(TDM &dm) : AdminDialog(dm, u"aboutus_form"_s, u"关于我们"_s, TitleButtons::Usual)
{
    // Minimize and maximize hints are taken off the window flags.
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    auto *outer = new QVBoxLayout(this);
    auto *frame = new QGroupBox(this);
    auto *inside = new QVBoxLayout(frame);
    aboutusmemo = named<QPlainTextEdit>(frame, u"aboutusmemo"_s);
    aboutusmemo->setReadOnly(true);
    aboutusmemo->setMinimumSize(320, 180);
    ReadOnlyLook::install(aboutusmemo);
    inside->addWidget(aboutusmemo);
    outer->addWidget(frame);

    TeThemeButton1 = new QPushButton(u"&O确定"_s, this);
    TeThemeButton1->setObjectName(u"TeThemeButton1"_s);
    outer->addLayout(buttonRow({TeThemeButton1}));
    // The OK button only accepts; this window stores nothing.
    connect(TeThemeButton1, &QAbstractButton::clicked, this, &QDialog::accept);
    fixSize();
}

void Taboutus_form::showEvent(QShowEvent *e)
{
    // Reading in showEvent rather than in the constructor makes a profile stored after start-up
    // appear at the next opening.
    runCommand(messages(),
               [this] { aboutusmemo->setPlainText(m_dm.company_table->value(u"公司简介"_s).toString()); });
    AdminDialog::showEvent(e);
}

} // namespace tavimor
