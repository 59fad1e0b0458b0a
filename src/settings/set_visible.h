#pragma once

#include <QWidget>

#include <initializer_list>

namespace settings {

// Shows or hides each of the controls that exists.
inline void SetVisible(std::initializer_list<QWidget *> controls, bool visible) {
    for (QWidget *w : controls)
        if (w)
            w->setVisible(visible);
}

} // namespace settings
