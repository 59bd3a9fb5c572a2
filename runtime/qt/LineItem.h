#pragma once

#include <QWidget>

namespace rt::qt {

// A straight line on its container's surface. It is a widget of its own only
// so that it takes its place in the stacking order among the labels; it is
// transparent everywhere but on the line and never takes the mouse or focus.
class LineItem : public QWidget {
    Q_OBJECT

public:
    LineItem(QPoint from, QPoint to, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint m_from;
    QPoint m_to;
};

} // namespace rt::qt
