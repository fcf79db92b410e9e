#pragma once

// Connects output generation to the record model: persons and events make their boxes
// through it, and expressions in paths are evaluated. Called once at start (and by the
// test programs) before any output is built.
void InstallOutput();
