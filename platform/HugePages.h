#pragma once

namespace zolt {

// Backs the C library's heap with transparent huge pages. Reading a large tree
// touches a gigabyte of fresh memory; with 4 KB pages the page faults alone cost
// seconds on virtual machines, with 2 MB pages a small fraction of that. The C
// library reads this setting only at process start, so the first call
// re-executes the program once with it set; it returns when the setting is
// already in force, when the system disabled huge pages, or when re-executing
// fails. Call it first thing in main().
void RequestHugePageHeap(char **argv);

} // namespace zolt
