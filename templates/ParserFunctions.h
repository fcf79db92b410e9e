#pragma once

#include <QtGlobal>

// Registers the built-in functions of the expression language with the evaluator. The
// evaluator calls it before its first look-up; further calls do nothing.
void RegisterBuiltinFunctions();

// The longest text a built-in function makes, in 16-bit code units. A longer result is an
// error value: nested REPT or SUBSTITUTE would otherwise ask for gigabytes.
constexpr qsizetype MaxFunctionTextLength = qsizetype(1) << 20;
