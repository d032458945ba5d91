#pragma once

#include "gradefit.h"
#include "timeslots.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavimor
{

// A student's wishes as the register holds them.
struct StudentWish {
    QString number;
    QString name;
    QString subjects; // 辅导科目, "|"-joined
    QString times;    // 辅导时间
    QString grade;    // 年级
};

// A teacher's offer as the register holds it.
struct TeacherOffer {
    QString number;
    QString name;
    QString subjects; // 擅长科目
    QString times;    // 可教学时间
    QString targets;  // 可以教授的对象
};

// Why a candidate ranks where it stands.
struct MatchScore {
    int subjectsWanted = 0;  // the student's subjects
    int subjectsCovered = 0; // of them, the ones the teacher lists
    int overlap = 0;         // minutes a week both times share
    int wantedMinutes = 0;   // minutes a week the student wants
    TargetFit fit = TargetFit::Unknown;
    int load = 0;                 // teaching records of the candidate
    bool alreadyTeaching = false; // the teacher already teaches the student one of those subjects
    QStringList unreadTimes;      // the candidate's time text that could not be read

    // 0 .. 100: subjects 50, time 30, target 20 (half of it when the target cannot be judged).
    double points() const;
};

// One ranked person: the teacher for a student, the student for a teacher.
struct MatchCandidate {
    QString number;
    QString name;
    qint64 key = 0; // the row's key in its register
    MatchScore score;
};

// The subjects of a "|"-joined text, blanks trimmed, empty ones left out.
QStringList subjectList(const QString &text);

// Teachers for a student: by points, then fewer students, then more overlap, then number.
bool ranksBefore(const MatchCandidate &a, const MatchCandidate &b);
// Students for a teacher: those without any teaching record first, then as ranksBefore.
bool ranksBeforeForTeacher(const MatchCandidate &a, const MatchCandidate &b);

// Ranks every teacher of 员工表 for the student in one pass over the register (and one over
// 授课记录 for the loads); returns the best `limit`. Throws DatabaseError.
QList<MatchCandidate> rankTeachers(const QSqlDatabase &db, const StudentWish &student, int limit = 50);
// The reverse: every student of 客户资料表 for the teacher.
QList<MatchCandidate> rankStudents(const QSqlDatabase &db, const TeacherOffer &teacher, int limit = 50);

} // namespace tavimor
