#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

// Calls back when a widget is shown: what the labels hold at that moment is
// what a user could first see.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(std::function<void()> onShow) : m_onShow(std::move(onShow)) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_onShow();
        return false;
    }

private:
    std::function<void()> m_onShow;
};
