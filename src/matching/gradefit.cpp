/*
 * Reads a grade text into a school stage and year, and decides whether a pupil's grade suits a
 * list of teaching targets. readSchoolLevel returns the level of the first table word the text
 * contains, with year 0 standing for a whole stage. targetFit compares the pupil's level with each
 * target's and returns Fits at the first match, Misfit when some target was read but none matched,
 * and Unknown when the grade is unreadable or no target is.
 */
#include "gradefit.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// The words that tie grades to teaching targets.
struct Word {
    const char16_t *text;
    SchoolLevel::Stage stage;
    int year;
};

constexpr std::array kWords{
    Word{u"一年级", SchoolLevel::Primary, 1},   Word{u"二年级", SchoolLevel::Primary, 2},
    Word{u"三年级", SchoolLevel::Primary, 3},   Word{u"四年级", SchoolLevel::Primary, 4},
    Word{u"五年级", SchoolLevel::Primary, 5},   Word{u"六年级", SchoolLevel::Primary, 6},
    Word{u"七年级", SchoolLevel::Junior, 1},    Word{u"八年级", SchoolLevel::Junior, 2},
    Word{u"九年级", SchoolLevel::Junior, 3},    Word{u"初一", SchoolLevel::Junior, 1},
    Word{u"初二", SchoolLevel::Junior, 2},      Word{u"初三", SchoolLevel::Junior, 3},
    Word{u"高一", SchoolLevel::Senior, 1},      Word{u"高二", SchoolLevel::Senior, 2},
    Word{u"高三", SchoolLevel::Senior, 3},      Word{u"大一", SchoolLevel::College, 1},
    Word{u"大二", SchoolLevel::College, 2},     Word{u"大三", SchoolLevel::College, 3},
    Word{u"大四", SchoolLevel::College, 4},     Word{u"小学", SchoolLevel::Primary, 0},
    Word{u"初中", SchoolLevel::Junior, 0},      Word{u"高中", SchoolLevel::Senior, 0},
    Word{u"大学", SchoolLevel::College, 0},     Word{u"学前", SchoolLevel::Preschool, 0},
    Word{u"学龄前", SchoolLevel::Preschool, 0}, Word{u"幼儿", SchoolLevel::Preschool, 0},
};

bool isMiddleSchool(const QString &text)
{
    return text.contains(u"中学"_s);
}

} // namespace

SchoolLevel readSchoolLevel(const QString &text)
{
    // The years come first in the table: "小学三年级" is read as its year.
    for (const Word &w : kWords)
        if (text.contains(QStringView(w.text)))
            return {w.stage, w.year};
    return {};
}

TargetFit targetFit(const QString &grade, const QStringList &targets)
{
    const SchoolLevel pupil = readSchoolLevel(grade);
    if (pupil.stage == SchoolLevel::Unknown)
        return TargetFit::Unknown;
    bool anyRead = false;
    for (const QString &target : targets) {
        // A target that names "中学" but neither "初中" nor "高中" fits any junior or senior pupil; for
        // any other pupil it counts as read without matching.
        if (isMiddleSchool(target) && !target.contains(u"初中"_s) && !target.contains(u"高中"_s)) {
            anyRead = true;
            if (pupil.stage == SchoolLevel::Junior || pupil.stage == SchoolLevel::Senior)
                return TargetFit::Fits;
            continue;
        }
        const SchoolLevel t = readSchoolLevel(target);
        if (t.stage == SchoolLevel::Unknown)
            continue;
        anyRead = true;
        // A stage-only target fits every year of its stage, while a year needs an exact match: a
        // pupil in "初二" fits "初中" but not "七年级". A pupil read with year 0, such as "高中", matches
        // only stage-only targets.
        if (t.stage == pupil.stage && (t.year == 0 || t.year == pupil.year))
            return TargetFit::Fits;
    }
    return anyRead ? TargetFit::Misfit : TargetFit::Unknown;
}

} // namespace tavimor
