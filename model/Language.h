#pragma once

#include <QString>

// Numbered UI texts in the current language. An unknown id answers as "<id>".
QString GetText(int id);
