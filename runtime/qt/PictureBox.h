#pragma once

#include "PictureTiles.h"

#include <QFrame>

namespace rt::qt {

// A sunken box that draws its picture unscaled from the top-left corner of its
// client area, cut off where it does not fit. Children go into client(): they
// are placed from the client area's corner, inside the border, and clipped by
// it, which is what a container's coordinates mean on this board.
class PictureBox : public QFrame {
    Q_OBJECT

public:
    static constexpr int borderWidth = 2;

    PictureBox(const QRect &geometry, QWidget *parent);

    // The picture's top-left `part`, in device pixels, `ratio` of them to a
    // pixel of Qt's: one picture pixel to one device pixel at any scale.
    void setPicture(const TiledPicture &picture, QSize part, qreal ratio);
    QWidget *client() const { return m_client; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QWidget *m_client;
};

} // namespace rt::qt
