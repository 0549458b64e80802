#pragma once

#include "platform/forms/layout.h"

#include <QLayout>
#include <QList>
#include <QRect>

#include <optional>
#include <vector>

class QWidgetItem;

namespace pubs::forms::detail {

// The layout of a window's client area that layOutWindow installs: each control at its place
// of the table, grown where its caption or text needs it, the others moved clear of it, and
// anchored to the window's edges beyond that (see layOutWindow).
//
// What the controls need is asked afresh whenever one of them changes what it shows (a combo
// box given its items, a label its text), the font or the style changes: Qt invalidates the
// layout then, and its least size follows.
class FormLayout final : public QLayout {
public:
    // `designSize`: the client area's size in the table, in pixels.
    FormLayout(QWidget* client, QSize designSize);
    ~FormLayout() override;

    // `place` in pixels.
    void addControl(QWidget* control, QRect place, Anchors anchors, ControlSize size);

    // Controls come with their places, through addControl(); an item added the generic way
    // is kept at the top left at its size hint.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    struct Control {
        QLayoutItem* item;
        QRect place;
        Anchors anchors;
        ControlSize size;
    };
    // Where each control stands at the least size of the window, and that size.
    struct Arrangement {
        QSize size;
        QList<QRect> places;
    };

    const Arrangement& arrangement() const;
    Arrangement arrange() const;

    std::vector<Control> controls_;
    QSize designSize_;
    mutable std::optional<Arrangement> arranged_;
};

}  // namespace pubs::forms::detail
