#pragma once

#include "recordediting.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tavimor {

class DBComboBox;
class DBDatePicker;
class DBEdit;
class DBMemo;
class DBRadioGroup;
class TableCursor;
class TDM;
class Tselectcourse_form;
class Tselectduixiang_form;
class Tselecttime_form;

// The teacher editor: adds, changes and shows one row of 员工表 through the register cursor
// tea_table. The main window starts the row (insert / edit), calls prepareForAdd(),
// prepareForChange() or prepareForView() and then exec(). Created once at start-up; the family
// panel's state and the list contents carry over from one showing to the next.
class Tedittea_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tedittea_form(TDM &dm, QWidget *parent = nullptr);
    // The pop-ups this editor opens (created after it at start-up).
    void setChoices(Tselectcourse_form *subjects, Tselectduixiang_form *targets, Tselecttime_form *lessonTimes);

    // The window-side settings of the three ways of opening the editor.
    void prepareForAdd();
    void prepareForChange();
    void prepareForView();

    // Every data control unchangeable / changeable again (chengyuan_button stays usable).
    void readonlyfunc();
    void notreadonlyfunc();

    // Whether the family panel is showing (wide window).
    bool isFamilyPanelOpen() const;

    static constexpr int kNarrowWidth = 509;
    static constexpr int kWideWidth = 672;

    // --- header, hint, picture
    QLabel *Panel2;
    QFrame *panel1;
    QLabel *Image1;
    QLabel *Label23;

    // --- main panel, in tab order
    DBEdit *name_dbedit;
    DBRadioGroup *sex_dbrg;
    DBComboBox *hometown_dbcb;
    DBDatePicker *borth_dbdtp;
    DBEdit *school_dbedit;
    DBComboBox *grade_dbcb;
    DBComboBox *zhuanye_dbcb;
    DBEdit *jiangli_dbedit;
    DBEdit *aihao_dbedit;
    DBEdit *idnumber_dbedit;
    DBEdit *homeaddress_dbedit;
    DBEdit *hometel_dbedit;
    DBEdit *nowaddress_dbedit;
    DBEdit *nowtel_dbedit;
    DBEdit *mobile_dbedit;
    DBEdit *email_dbedit;
    DBEdit *oicq_dbedit;
    DBEdit *shanchang_dbedit;
    DBMemo *teachduixiang_dbmemo;
    DBMemo *teachtime_dbmemo;
    DBMemo *express_dbmemo;
    DBMemo *beizhu_dbmemo;
    DBDatePicker *meettime_dbdtp;
    DBEdit *mianshiguan_dbedit;
    DBComboBox *score_dbcb;
    DBDatePicker *inputdate_dbdtp;
    DBMemo *pingjia_dbmemo;
    QToolButton *chengyuan_button;

    // --- family panel
    QFrame *Panel3;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    DBComboBox *chenhu1_dbcb, *chenhu2_dbcb, *chenhu3_dbcb;
    DBEdit *danwei1_dbedit, *danwei2_dbedit, *danwei3_dbedit;
    DBComboBox *zhichen1_dbcb, *zhichen2_dbcb, *zhichen3_dbcb;
    DBEdit *danweidianhua1_dbedit, *danweidianhua2_dbedit, *danweidianhua3_dbedit;

    // --- other controls
    QCheckBox *lianxu_check;
    QPushButton *save_button;
    QPushButton *close_button;
    QPushButton *up_button;
    QPushButton *down_button;

public slots:
    void fillLists();          // at every showing: grade, major, native place and title lists
    void save();               // "&S保存"
    void toggleFamilyPanel();  // "添加家庭成员>>" / "<<完成添加家庭成员"
    void chooseSubjects();     // double-click on the subjects
    void chooseTargets();      // double-click on the teaching targets
    void chooseLessonTimes();  // double-click on the available times

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

public:
    // Closing by any way (save, 关闭) ends in done(), which discards the pending row first.
    void done(int result) override;
    RecordEditing &editing() { return m_editing; }

private:
    enum class Mode { Add, Change, View };
    void prepare(const QString &title, const QString &header, Mode mode);

    void connectCommands();
    void buildMainPanel();
    void createFields();
    void setFieldLooks();
    void layOutFields();
    QLabel *hintLabel(QWidget *side);
    QVBoxLayout *buildButtons(QWidget *side);
    void buildFamilyPanel();
    QWidget *buildSideColumn();
    void setTabOrderChain();
    void applyFamilyPanelWidth();

    // Steps of saving; each returns false when the save stops there (the pending row stays).
    RecordEditing::Steps savingSteps();
    bool requiredEntriesPresent();
    bool confirmNotDuplicate();
    bool growLookupLists(); // false when a list could not grow (reported)
    void startNextRecord();
    void setDatesToNow();
    void refillTitleLists();

    QList<QWidget *> readOnlyControls() const;
    QList<QWidget *> disabledControls() const;

    TDM &m_dm;
    int m_height = 0;
    RecordEditing m_editing;
    Tselectcourse_form *m_subjects = nullptr;
    Tselectduixiang_form *m_targets = nullptr;
    Tselecttime_form *m_lessonTimes = nullptr;
};

} // namespace tavimor
