#include "platform/forms/item_views.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>

namespace pubs::forms {

namespace {

class CurrentItemAnnouncer final : public QObject {
public:
    explicit CurrentItemAnnouncer(QAbstractItemView& view) : QObject(&view) {
        view.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            auto* view = static_cast<QAbstractItemView*>(watched);
            // The view reports itself focused after its focus-in handler has run, so the item
            // goes out from the event loop, after it.
            QTimer::singleShot(0, view, [view] {
                const QModelIndex current = view->currentIndex();
                // The view's own handling of a new current item (a protected slot): it reports
                // the item, found among the view's accessible children as each view counts them,
                // and scrolls it into view.
                if (view->hasFocus() && current.isValid())
                    QMetaObject::invokeMethod(view, "currentChanged", Q_ARG(QModelIndex, current),
                                              Q_ARG(QModelIndex, current));
            });
        }
        return false;
    }
};

}  // namespace

void announceCurrentItemOnFocus(QAbstractItemView& view) {
    new CurrentItemAnnouncer(view);
}

void showWholeTextTip(QAbstractItemView& view, const QHelpEvent& help) {
    const QModelIndex index = view.indexAt(help.pos());
    const QRect place = view.visualRect(index);
    // The item's text alone: the place of a tree's node excludes its indentation already.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.widget = &view;
    if (index.isValid() && view.itemDelegateForIndex(index)->sizeHint(option, index).width() > place.width())
        QToolTip::showText(help.globalPos(), index.data().toString(), view.viewport(), place);
    else
        QToolTip::hideText();
}

}  // namespace pubs::forms
