#pragma once

// Connects the record model's info interface to the expression language: info paths of
// the form '"=expression"' are evaluated by the parser, and records' info methods work
// on its call nodes. The program installs it once at start, before any output is built.
void InstallInfoExpressions();
