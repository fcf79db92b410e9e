#pragma once

#include <QList>
#include <QString>

// The images a PDF document has placed; the writer's image methods live in
// PdfImages.cpp.
namespace zolt
{

struct TPDFImage {
    int objreferenceid = -1; // object number
    int ImageListID = 0;     // n of "/Im" n
    QString Name;
    float dx = 0, dy = 0;    // points, as first placed
    bool ismask = false;
};

using TPDFImageList = QList<TPDFImage>;

} // namespace zolt
