#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The order Tab visits the controls in, as a user finds it, written out by hand
// so that a slip in the layout's tab indices or in how the runtime applies
// them shows: round from pic1 back to pic1.
inline const QStringList expectedTabOrder = {"pic1", "pic2", "Комманда1", "pic3", "pic4",
                                             "Комманда2", "Комманда3", "Комманда4", "pic1"};

inline QString focusedName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// Walks the whole order with Tab and back with Shift+Tab from the first
// control, which must hold the focus already. QTest records a failure; the
// caller returns when QTest::currentTestFailed().
inline void walkTheTabOrder()
{
    QCOMPARE(focusedName(), expectedTabOrder.front());
    for (qsizetype i = 1; i < expectedTabOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedName(), expectedTabOrder[i]);
    }
    for (qsizetype i = expectedTabOrder.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), expectedTabOrder[i]);
    }
}
