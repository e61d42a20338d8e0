#pragma once

#include <QBackingStore>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QString>

#include <vector>

namespace velmora {

// The moving marks a plot shows on the screen (current pointing, target, peak), so that a
// delivery repaints only the marks that moved or changed: the rectangles they leave and enter.
class ShownMarks {
public:
    struct Mark {
        int kind = 0;
        QPointF at;
        // A label drawn with the mark.
        QString text;
        // Where the mark paints, pens and antialiasing included.
        QRect rect;
        bool operator==(const Mark& other) const = default;
    };

    // True when a widget whose painting goes to `target` (QWidget::redirected) paints into its
    // window's backing store `store`, as opposed to a grab.
    static bool PaintsOnScreen(const QPaintDevice* target, QBackingStore* store) {
        return store != nullptr && target == store->paintDevice();
    }

    // The region to repaint so that the screen shows `next` instead: the rectangles of marks that
    // moved, changed, came or went. `next` counts as shown from then on.
    QRegion MoveTo(const std::vector<Mark>& next) {
        QRegion dirty;
        for (const Shown& shown : shown_) {
            if (!shown.sure || !Contains(next, shown.mark)) {
                dirty += shown.mark.rect;
            }
        }
        for (const Mark& mark : next) {
            if (!Shows(mark)) {
                dirty += mark.rect;
            }
        }
        shown_.clear();
        for (const Mark& mark : next) {
            shown_.push_back({mark, true});
        }
        return dirty;
    }

    // A repaint drew `marks`: `onScreen` when into the widget's backing store, `whole` when over
    // all of it. A repaint of the whole screen replaces what is shown; one into another device (a
    // grab) may have gone to the screen after all (a widget painted through an effect), so its
    // marks are repainted next time.
    void Painted(const std::vector<Mark>& marks, bool onScreen, bool whole) {
        if (onScreen && whole) {
            shown_.clear();
            for (const Mark& mark : marks) {
                shown_.push_back({mark, true});
            }
        } else if (!onScreen) {
            for (const Mark& mark : marks) {
                shown_.push_back({mark, false});
            }
        }
    }

private:
    struct Shown {
        Mark mark;
        // False when the mark may not be on the screen.
        bool sure = true;
    };

    static bool Contains(const std::vector<Mark>& marks, const Mark& mark) {
        for (const Mark& other : marks) {
            if (other == mark) {
                return true;
            }
        }
        return false;
    }
    bool Shows(const Mark& mark) const {
        for (const Shown& shown : shown_) {
            if (shown.sure && shown.mark == mark) {
                return true;
            }
        }
        return false;
    }

    std::vector<Shown> shown_;
};

}  // namespace velmora
