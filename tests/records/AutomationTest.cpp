// The class map: classes before their ancestors, the closest listed ancestor's
// wrapper, the duplicate error and removal.

#include "records/Automation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// Wrapper classes are meta objects too; any distinct ones serve here.
const QMetaObject *const wObject = &QObject::staticMetaObject;
// The names say which class each wrapper is registered for, not what it is: wWidget is QTimer's
// meta object. That QTimer is also looked up as a class does no harm, because wrappers are only
// compared by address.
const QMetaObject *const wWidget = &QTimer::staticMetaObject;
const QMetaObject *const wList = &QPushButton::staticMetaObject;
const QMetaObject *const wListWidget = &QCheckBox::staticMetaObject;

QStringList order(const TClassMap &map)
{
    QStringList names;
    for (const auto &e : map.Entries()) names << QLatin1String(e.FClass->className());
    return names;
}

TEST(ClassMapTest, ClassesComeBeforeTheirAncestorsInAnyOrderOfRegistration)
{
    // up is filled from the root class down to QListWidget, down the other way round, and both
    // must end in the same order. A lookup that stops at the first ancestor it meets needs that
    // order.
    TClassMap up, down;
    up.AddClass(&QObject::staticMetaObject, wObject);
    up.AddClass(&QWidget::staticMetaObject, wWidget);
    up.AddClass(&QListView::staticMetaObject, wList);
    up.AddClass(&QListWidget::staticMetaObject, wListWidget);
    down.AddClass(&QListWidget::staticMetaObject, wListWidget);
    down.AddClass(&QListView::staticMetaObject, wList);
    down.AddClass(&QWidget::staticMetaObject, wWidget);
    down.AddClass(&QObject::staticMetaObject, wObject);
    const QStringList expected{"QListWidget", "QListView", "QWidget", "QObject"};
    EXPECT_EQ(order(up), expected);
    EXPECT_EQ(order(down), expected);

    for (const TClassMap *map : {&up, &down}) {
        EXPECT_EQ(map->FindObjectWrapper(&QListWidget::staticMetaObject), wListWidget);
        EXPECT_EQ(map->FindObjectWrapper(&QListView::staticMetaObject), wList);
        // No closer class listed: the closest ancestor's wrapper.
        EXPECT_EQ(map->FindObjectWrapper(&QTreeView::staticMetaObject), wWidget);
        // QTimer is a QObject but no QWidget, so the three widget entries are passed over.
        EXPECT_EQ(map->FindObjectWrapper(&QTimer::staticMetaObject), wObject);
    }
}

TEST(ClassMapTest, UnrelatedClassesKeepTheirOrderAndNothingListedFindsNothing)
{
    TClassMap map;
    EXPECT_EQ(map.FindObjectWrapper(&QWidget::staticMetaObject), nullptr);
    map.AddClass(&QAbstractButton::staticMetaObject, wWidget);
    map.AddClass(&QListView::staticMetaObject, wList);
    // Neither class inherits from the other, so the order of registration stands.
    EXPECT_EQ(order(map), (QStringList{"QAbstractButton", "QListView"}));
    EXPECT_EQ(map.FindObjectWrapper(&QTimer::staticMetaObject), nullptr);
    EXPECT_EQ(map.FindObjectWrapper(&QCheckBox::staticMetaObject), wWidget);
}

TEST(ClassMapTest, ASecondRegistrationOfAClassIsAnError)
{
    TClassMap map;
    map.AddClass(&QObject::staticMetaObject, wObject);
    map.AddClass(&QWidget::staticMetaObject, wWidget);
    // A try block and not EXPECT_THROW, because the text of the error is checked too.
    try {
        map.AddClass(&QWidget::staticMetaObject, wList);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Class 'QWidget', already in class map");
    }
    // The refused call must leave the map as it was: two entries, with QWidget still on its first
    // wrapper.
    EXPECT_EQ(map.Entries().size(), 2);
    EXPECT_EQ(map.FindObjectWrapper(&QWidget::staticMetaObject), wWidget);
}

TEST(ClassMapTest, RemoveClassTakesOnlyThatPair)
{
    TClassMap map;
    map.AddClass(&QObject::staticMetaObject, wObject);
    map.AddClass(&QWidget::staticMetaObject, wWidget);
    map.RemoveClass(&QWidget::staticMetaObject, wList); // another wrapper: stays
    // QPushButton is not listed itself and is found through QWidget, so it shows whether that
    // entry is there. Once it is removed, the same lookup falls back to QObject.
    EXPECT_EQ(map.FindObjectWrapper(&QPushButton::staticMetaObject), wWidget);
    map.RemoveClass(&QWidget::staticMetaObject, wWidget);
    EXPECT_EQ(map.FindObjectWrapper(&QPushButton::staticMetaObject), wObject);
    // Listed again after removal.
    EXPECT_NO_THROW(map.AddClass(&QWidget::staticMetaObject, wWidget));
}

} // namespace
