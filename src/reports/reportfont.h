#pragma once

#include <QFont>

namespace tavimor::report {

// The one face of the printed reports, the Song face the layouts call "宋体": AR PL UMing
// (fonts-arphic-uming), with WenQuanYi Micro Hei where UMing is missing.
QFont songFont(double pointSize, bool bold = false);

} // namespace tavimor::report
