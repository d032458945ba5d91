#include "reportfont.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

QFont songFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies({u"AR PL UMing CN"_s, u"AR PL UMing"_s, u"WenQuanYi Micro Hei"_s});
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    // Glyph advances as designed, not as hinted at the device's size: a text measures the
    // same millimetres on the screen, on paper and in a PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

} // namespace tavimor::report
