#pragma once

// Typing into a window's search field and pressing keys in it with no pause, as a
// fast typist does: what the keys act on is the list as typed.

#include <QKeySequence>
#include <QList>
#include <QStringList>
#include <QTest>
#include <string>

namespace zolt::test
{

using Keys = QList<Qt::Key>;

inline std::string keyNames(const Keys &keys)
{
    QStringList names;
    for (Qt::Key k : keys) names << QKeySequence(k).toString();
    return names.isEmpty() ? std::string("no key") : names.join(u' ').toStdString();
}

inline void press(QWidget *field, const Keys &keys)
{
    for (Qt::Key k : keys) QTest::keyClick(field, k);
}

} // namespace zolt::test
