#pragma once

#include <QByteArray>

namespace pubs::codepick {

// The control's toolbox picture: 16 by 15 pixels in the 16 standard colours, as a 4-bit BMP
// file, the form design environments read.
QByteArray toolboxBitmap();

}  // namespace pubs::codepick
