#pragma once

class QThreadPool;

namespace zolt
{

// The pool the program's own background work runs on. Qt's raster painting splits a
// large fill over the global pool and waits for the parts within the paint, so work of
// ours there would hold a paint up for as long as it runs.
QThreadPool *WorkPool();

// Makes the global pool's threads once and keeps them. A thread made within a paint
// first waits for the process's memory map, which the workers of a large read or the
// freeing of a tree keep busy for tens of milliseconds.
void KeepPaintThreadsReady();

} // namespace zolt
