#pragma once

#include <QImage>

// Routines on 32-bit bitmaps for shadows, masks and recoloured pictures.
namespace zolt
{

using TColor = quint32;

// Recolours a picture whose red, green and blue stand for three colours of its
// own: pure red becomes c1, pure green c2, pure blue c3, mixtures mix them, each
// channel at most 255; alpha stays. The bitmap is converted to 32 bits first.
void ApplyColorMatrix(QImage &bitmap, TColor c1, TColor c2, TColor c3);

} // namespace zolt
