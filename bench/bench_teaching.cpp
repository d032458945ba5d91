// bench_teaching [--students N] [--repeat R]
//
// Times opening the teaching record editor on the teacher side, where its partner-name list is
// the student register, with N students (default 1,000,000) against 300 students in the same run.
// Each opening shows the editor (side, subject list, partner list, the register left on its last
// row) and hides it again; the best of R openings counts. Then the summary line
//   students=N open_ms_small=… open_ms_large=… open_ratio=…
// and the measure's line: a ratio near 1 means the editor opens about as fast whatever the register
// holds; the goal is 2.
#include "benchkit.h"
#include "opening.h"
#include "dbinit.h"
#include "dm.h"
#include "editteachrecord_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;

namespace
{

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// A new database with n students and one teacher.
void fill(const QString &url, qint64 n)
{
    initDatabase(url, u"bench"_s);
    const QString conn = u"bench_fill"_s;
    {
        QSqlDatabase db = openDatabase(url, conn);
        QSqlQuery q(db);
        q.exec(u"INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\", \"联系电话\") "
               u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               u"SELECT CAST(i AS TEXT), '学生' || i, '555' || i FROM n"_s.arg(n));
        q.exec(u"INSERT INTO \"员工表\" (\"编号\", \"姓名\", \"现居电话\") VALUES ('1', '王老师', '139')"_s);
    }
    closeDatabase(conn);
}

double bestOpeningMs(qint64 students, int repeat)
{
    QTemporaryDir dir;
    const QString url = dir.filePath(u"jiajiao.db"_s);
    fill(url, students);
    TDM dm(url, std::make_unique<bench::SilentMessages>());
    Teditteachrecord_form editor(dm);
    editor.setSideSource([] { return TeachingSide::Teachers; });
    dm.teachrecord_table->insert();
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repeat; ++i) {
        dm.stu_table->first();
        QElapsedTimer t;
        t.start();
        editor.show();
        QCoreApplication::processEvents();
        best = std::min(best, t.nsecsElapsed() / 1e6);
        editor.hide();
    }
    dm.teachrecord_table->cancel();
    out() << "students=" << students << " rows=" << dm.stu_table->recordCount() << " best_open_ms=" << best
          << Qt::endl;
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 students = 1000000;
    int repeat = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == u"--students"_s)
            students = args.at(i + 1).toLongLong();
        else if (args.at(i) == u"--repeat"_s)
            repeat = std::max(1, args.at(i + 1).toInt());
    }
    const double small = bestOpeningMs(300, repeat);
    const double large = bestOpeningMs(students, repeat);
    out() << "students=" << students << " open_ms_small=" << small << " open_ms_large=" << large
          << " open_ratio=" << (small > 0 ? large / small : 0.0) << Qt::endl;
    bench::measure("teaching_editor_open", small > 0 ? large / small : 0.0, 2.0);
    return 0;
}
