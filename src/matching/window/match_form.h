#pragma once

#include "matching.h"
#include "teachingside.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavimor
{

class TDM;
class Tteachrecord_form;

// "匹配老师" for the current student, "匹配学生" for the current teacher: the best 50 of the other
// register, with a column per criterion so that the reason of a rank is seen at once; the
// selected one's record read-only beside the list; "建立授课记录" adds a teaching record with
// that partner through the teaching record list (its permission, editor and save).
class Tmatch_form : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kShown = 50;

    explicit Tmatch_form(TDM &dm, QWidget *parent = nullptr);
    void setTeachingRecords(Tteachrecord_form *records);

    // Ranks the other register for the current person of side (Students: the current student).
    void prepare(TeachingSide side);
    const QList<MatchCandidate> &candidates() const { return m_candidates; }

    QLabel *person_label;
    QTableWidget *candidates_grid;
    QTableWidget *detail_grid;
    QPushButton *addrecord_button; // "建立授课记录"
    QPushButton *close_button;     // "&C关闭"

public slots:
    void showCandidate(); // the selected row's record in the detail pane
    void addRecord();     // "建立授课记录"

protected:
    void showEvent(QShowEvent *e) override;

private:
    void createControls();
    void layOutControls();
    void rank();
    void describePerson();
    void fillCandidates();
    void fillRow(int row, const MatchCandidate &c);
    QVariantMap readPartner(qint64 key) const;
    bool studentSide() const { return m_side == TeachingSide::Students; }

    TDM &m_dm;
    Tteachrecord_form *m_records = nullptr;
    TeachingSide m_side = TeachingSide::None;
    QList<MatchCandidate> m_candidates;
    QStringList m_unreadOwnTimes;
};

} // namespace tavimor
