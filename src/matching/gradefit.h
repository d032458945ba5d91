#pragma once

#include <QString>
#include <QStringList>

namespace tavimor
{

// Where a pupil stands: the stage of school and, when the text says it, the year within it.
struct SchoolLevel {
    enum Stage { Unknown, Preschool, Primary, Junior, Senior, College };
    Stage stage = Unknown;
    int year = 0; // 1.. within the stage; 0 when only the stage is known
};

// Reads a grade or a teaching target: "学前班", "学龄前儿童", "小学", "三年级", "小学三年级", "初二",
// "八年级", "初中", "高三", "高中", "大学", "大一". Any other text is Unknown.
SchoolLevel readSchoolLevel(const QString &text);

// How a teacher's teaching targets (one a line) suit a pupil's grade.
enum class TargetFit { Fits, Unknown, Misfit };

// Fits when a target names the pupil's stage without a year, or the stage and the year, or
// "中学" for a junior or senior pupil; Misfit when every target that can be read names something
// else; Unknown when the grade or every target cannot be read.
TargetFit targetFit(const QString &grade, const QStringList &targets);

} // namespace tavimor
