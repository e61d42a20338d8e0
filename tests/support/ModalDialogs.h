#pragma once

// Drives modal dialogs from inside their own event loop: a test arranges what to do with the next
// dialog, then presses the button that runs it with exec().

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace velmora::testing {

// Once a visible modal dialog of type T is the active modal widget, runs `action` with it, from
// the event loop that serves the dialog. After ten seconds without one the attempt fails the
// test; a dialog still open then is rejected, so that a test never hangs in exec().
template <typename T>
void WhenShown(std::function<void(T&)> action) {
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action = std::move(action)] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            dialog != nullptr && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            action(*dialog);
            return;
        }
        if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " within 10 s";
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                open->reject();
            }
        }
    });
    timer->start();
}

}  // namespace velmora::testing
