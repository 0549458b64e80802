#pragma once

#include "platform/forms/layout.h"
#include "platform/forms/twips.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <cmath>
#include <initializer_list>

namespace pubs::forms {

// The object names of the controls that Tab reaches, in order, starting at `first`.
inline QStringList tabOrder(QWidget* first) {
    QStringList names;
    QWidget* at = first;
    do {
        if (at->focusPolicy() & Qt::TabFocus)
            names.append(at->objectName());
        at = at->nextInFocusChain();
    } while (at != first);
    return names;
}

// A box and the label that is its caption.
struct LabelledBox {
    LabelledBox(QString box, QString label, QString caption)
        : box(std::move(box)), label(std::move(label)), caption(std::move(caption)) {}
    QString box, label, caption;
};

// What is wrong with the caption of each box of `window`, one line each; empty when every box
// has its label with the caption as buddy and accessible name (without its access key's '&'),
// readable beside or above the box and not clipped.
inline QStringList labelProblems(const QWidget& window, const QList<LabelledBox>& boxes) {
    QStringList problems;
    for (const auto& [boxName, labelName, caption] : boxes) {
        auto* box = window.findChild<QWidget*>(boxName);
        auto* label = window.findChild<QLabel*>(labelName);
        if (!box || !label) {
            problems.append(boxName + QStringLiteral(": box or label missing"));
            continue;
        }
        const QFontMetrics fm = label->fontMetrics();
        const QString spoken = withoutAccessKey(caption);
        if (label->text() != caption)
            problems.append(boxName + QStringLiteral(": caption ") + label->text());
        if (label->buddy() != box)
            problems.append(boxName + QStringLiteral(": label is not its buddy"));
        if (box->accessibleName() != spoken)
            problems.append(boxName + QStringLiteral(": accessible name ") + box->accessibleName());
        if (QRect(label->pos(), QSize(fm.horizontalAdvance(spoken), fm.height())).intersects(box->geometry()))
            problems.append(boxName + QStringLiteral(": caption hidden by its box"));
        if (fm.horizontalAdvance(spoken) > label->width())
            problems.append(boxName + QStringLiteral(": caption clipped"));
    }
    return problems;
}

// The same for boxes whose label is named after them: "lbl<Name>" for "txt<Name>".
inline QStringList labelProblems(const QWidget& window,
                                 const QList<std::pair<QString, QString>>& boxCaptions) {
    QList<LabelledBox> boxes;
    for (const auto& [boxName, caption] : boxCaptions)
        boxes.append({boxName, QStringLiteral("lbl") + boxName.mid(3), caption});
    return labelProblems(window, boxes);
}

// Where a window's layout table puts one control, in twips.
struct ExpectedPlace {
    const QWidget* window;
    const char* name;
    int left, top, width, height;
};

// What differs from the layout table, one line per control; empty when every control stands
// where the table puts it. A button or check box may stand wider, to the left, and a label
// wider, to the right, and higher, downwards, where its caption needs it (see layOutWindow).
inline QStringList placeProblems(std::initializer_list<ExpectedPlace> places) {
    QStringList problems;
    for (const ExpectedPlace& p : places) {
        const auto* control = p.window->findChild<QWidget*>(QLatin1String(p.name));
        if (!control) {
            problems.append(QLatin1String(p.name) + QStringLiteral(": missing"));
            continue;
        }
        const QRect expected(twipsToPixelsX(p.left), twipsToPixelsY(p.top), twipsToPixelsX(p.width),
                             twipsToPixelsY(p.height));
        QRect actual = control->geometry();
        if (qobject_cast<const QAbstractButton*>(control) && actual.width() > expected.width() &&
            actual.right() == expected.right())
            actual.setLeft(expected.left());
        if (qobject_cast<const QLabel*>(control) && actual.topLeft() == expected.topLeft()) {
            const QSize caption = control->sizeHint();
            if (actual.width() > expected.width() && actual.width() == caption.width())
                actual.setWidth(expected.width());
            if (actual.height() > expected.height() && actual.height() == caption.height())
                actual.setHeight(expected.height());
        }
        if (actual != expected)
            problems.append(QStringLiteral("%1: at %2,%3 %4x%5, not %6,%7 %8x%9")
                                .arg(QLatin1String(p.name))
                                .arg(actual.x()).arg(actual.y()).arg(actual.width()).arg(actual.height())
                                .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height()));
    }
    return problems;
}

// A control of a sizable window and how it follows the window when the window grows.
struct ExpectedFollow {
    const char* name;
    Anchors anchors;
};

// Makes the shown `window` larger by `growth` and tells, one line per control, where one did
// not follow its anchors: each edge moved by its share of the growth (to the pixel). The
// window gets its size back afterwards.
inline QStringList followProblems(QWidget& window, QSize growth,
                                  std::initializer_list<ExpectedFollow> controls) {
    QList<QRect> before;
    for (const ExpectedFollow& c : controls) {
        const auto* control = window.findChild<QWidget*>(QLatin1String(c.name));
        before.append(control ? control->geometry() : QRect());
    }
    const QSize original = window.size();
    window.resize(original + growth);
    QStringList problems;
    if (!QTest::qWaitFor([&] { return window.size() == original + growth; }))
        problems.append(QStringLiteral("the window did not grow"));
    QCoreApplication::processEvents();
    qsizetype i = 0;
    for (const ExpectedFollow& c : controls) {
        const auto* control = window.findChild<QWidget*>(QLatin1String(c.name));
        const QRect was = before[i++];
        if (!control) {
            problems.append(QLatin1String(c.name) + QStringLiteral(": missing"));
            continue;
        }
        const auto by = [](double share, int growth) { return int(std::lround(share * growth)); };
        const QRect expected(QPoint(was.left() + by(c.anchors.left, growth.width()),
                                    was.top() + by(c.anchors.top, growth.height())),
                             QPoint(was.right() + by(c.anchors.right, growth.width()),
                                    was.bottom() + by(c.anchors.bottom, growth.height())));
        if (control->geometry() != expected)
            problems.append(QStringLiteral("%1: at %2,%3 %4x%5, not %6,%7 %8x%9")
                                .arg(QLatin1String(c.name))
                                .arg(control->x()).arg(control->y()).arg(control->width()).arg(control->height())
                                .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height()));
    }
    window.resize(original);
    if (!QTest::qWaitFor([&] { return window.size() == original; }))
        problems.append(QStringLiteral("the window did not get its size back"));
    return problems;
}

// The buttons and check boxes whose caption would be clipped.
inline QStringList clippedCaptions(const QList<QAbstractButton*>& buttons) {
    QStringList clipped;
    for (const QAbstractButton* button : buttons)
        if (button->sizeHint().width() > button->width())
            clipped.append(button->text());
    return clipped;
}

namespace detail {

// Where a label's text stands in it, as the label aligns it; empty for a label that shows none.
inline QRect captionPlace(const QLabel& label) {
    const QString text = label.buddy() ? withoutAccessKey(label.text()) : label.text();
    if (text.isEmpty())
        return {};
    const QFontMetrics fm = label.fontMetrics();
    const QSize size = label.wordWrap() ? QSize(label.contentsRect().width(), label.heightForWidth(label.width()))
                                        : fm.size(0, text);
    const int margin = label.margin();
    return QStyle::alignedRect(label.layoutDirection(), QStyle::visualAlignment(label.layoutDirection(), label.alignment()),
                               size, label.contentsRect().adjusted(margin, margin, -margin, -margin));
}

// The room a text box gives its text: its contents, less its margins and the two pixels Qt
// keeps on either side of the text.
inline QRect textRoom(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.state |= QStyle::State_Sunken;
    return edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
        .marginsRemoved(edit.textMargins())
        .adjusted(2, 0, -2, 0);
}

}  // namespace detail

// Every text of `window` that does not show whole, one line each: a caption cut (a label's
// text wider or higher than its contents, a button's caption that its size hint does not fit),
// a text box's line higher than the room it gets, a combo box's entry wider than it, a list's or
// tree's cell among the rows shown that ends in an ellipsis, a column header too narrow.
inline QStringList clippedTexts(const QWidget& window) {
    QStringList clipped;
    const auto what = [](const QWidget* widget) {
        return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                              : widget->objectName();
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->isWindow())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            const QRect caption = detail::captionPlace(*label);
            if (!caption.isEmpty() && !label->contentsRect().contains(caption))
                clipped.append(what(label) + QStringLiteral(": caption cut: ") + label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            const auto* tool = qobject_cast<const QToolButton*>(button);
            const bool captioned = !button->text().isEmpty() && (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly);
            if (captioned && (button->sizeHint().width() > button->width() ||
                              button->fontMetrics().height() > button->height()))
                clipped.append(what(button) + QStringLiteral(": caption cut: ") + button->text());
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            // A text longer than its box scrolls, as in any text box; one lower than its line
            // is cut. (A combo box's entries are judged with the combo box.)
            const int room = detail::textRoom(*edit).height();
            if (edit->fontMetrics().height() > room)
                clipped.append(QStringLiteral("%1: text cut: %2 pixels high, in %3")
                                   .arg(what(edit)).arg(edit->fontMetrics().height()).arg(room));
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            // An entry is shown in the combo box's text box where it has one.
            const QRect field = combo->lineEdit() ? detail::textRoom(*combo->lineEdit())
                                                  : combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                                   QStyle::SC_ComboBoxEditField, combo)
                                                        .adjusted(2, 0, -2, 0);
            for (int i = 0; i < combo->count(); ++i)
                if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) > field.width())
                    clipped.append(what(combo) + QStringLiteral(": entry cut: ") + combo->itemText(i));
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            if (qobject_cast<const QComboBox*>(view->parentWidget() ? view->parentWidget()->parentWidget() : nullptr))
                continue;  // a combo box's list, closed
            const QAbstractItemModel* model = view->model();
            if (!model)
                continue;
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.font = view->font();
            option.fontMetrics = view->fontMetrics();
            option.widget = view;
            const QRect shown = view->viewport()->rect();
            // A list too narrow for every column whole keeps a last column of money or numbers
            // (standing right) whole, and cuts the texts of the columns before it instead.
            const int lastColumn = model->columnCount() - 1;
            const auto standsRight = [&](const QModelIndex& index) {
                const QVariant alignment = model->headerData(index.column(), Qt::Horizontal, Qt::TextAlignmentRole);
                return alignment.value<Qt::Alignment>().testFlag(Qt::AlignRight) ||
                       (alignment.toInt() & Qt::AlignRight) != 0;
            };
            bool yields = false;
            if (const auto* table = qobject_cast<const QTableView*>(view);
                table && lastColumn > 0 && model->rowCount() > 0 && standsRight(model->index(0, lastColumn))) {
                int needed = 0;
                for (int column = 0; column <= lastColumn; ++column) {
                    int widest = table->horizontalHeader()->sectionSizeHint(column);
                    for (int row = 0; row < model->rowCount(); ++row)
                        widest = std::max(widest, view->itemDelegateForIndex(model->index(row, column))
                                                      ->sizeHint(option, model->index(row, column)).width());
                    needed += widest;
                }
                yields = needed > shown.width();
            }
            // The rows shown, every column, and the children of expanded nodes that are shown.
            QList<QModelIndex> parents{QModelIndex()};
            while (!parents.isEmpty()) {
                const QModelIndex parent = parents.takeFirst();
                for (int row = 0; row < model->rowCount(parent); ++row) {
                    for (int column = 0; column < model->columnCount(parent); ++column) {
                        const QModelIndex index = model->index(row, column, parent);
                        const QRect place = view->visualRect(index);
                        if (!place.intersects(shown))
                            continue;
                        const int wanted = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
                        // A text standing right loses its end where the view's edge cuts it.
                        const int room = standsRight(index) ? std::min(place.right(), shown.right()) - place.left() + 1
                                                            : place.width();
                        if (wanted > room && !(yields && column < lastColumn))
                            clipped.append(what(view) + QStringLiteral(": cell cut: ") + index.data().toString());
                        if (column == 0 && model->hasChildren(index))
                            parents.append(index);
                    }
                }
            }
            if (const auto* table = qobject_cast<const QTableView*>(view)) {
                const QHeaderView* header = table->horizontalHeader();
                for (int column = 0; header->isVisible() && column < header->count(); ++column)
                    if (header->sectionSizeHint(column) > header->sectionSize(column))
                        clipped.append(what(view) + QStringLiteral(": header cut: ") +
                                       model->headerData(column, Qt::Horizontal).toString());
            }
        }
    }
    return clipped;
}

// Every two controls of `window` that share a parent and overlap, one line each; a label counts
// by where its text stands, as a caption's place reaches under its box. The parts that Qt
// builds inside a view, a combo box or a spin box are passed over.
inline QStringList overlappingControls(const QWidget& window) {
    QStringList overlapping;
    QList<const QWidget*> parents{&window};
    parents += window.findChildren<const QWidget*>();
    for (const QWidget* parent : parents) {
        if (qobject_cast<const QAbstractScrollArea*>(parent) || qobject_cast<const QComboBox*>(parent) ||
            qobject_cast<const QAbstractSpinBox*>(parent))
            continue;
        QList<std::pair<const QWidget*, QRect>> places;
        for (const QWidget* child : parent->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisibleTo(&window) || child->isWindow())
                continue;
            const auto* label = qobject_cast<const QLabel*>(child);
            const QRect place = label ? detail::captionPlace(*label).translated(label->pos()) : child->geometry();
            if (!place.isEmpty())
                places.append({child, place});
        }
        for (qsizetype a = 0; a < places.size(); ++a)
            for (qsizetype b = a + 1; b < places.size(); ++b)
                if (places[a].second.intersects(places[b].second))
                    overlapping.append(places[a].first->objectName() + QStringLiteral(" and ") +
                                       places[b].first->objectName() + QStringLiteral(" overlap"));
    }
    return overlapping;
}

// What a screen reader would miss in `window`, one line each: every control it can reach (each
// one that takes the focus by Tab, and every button, list and tree) must have a name as the
// accessibility interface reports it, which for a text box is its buddy label's caption. A
// combo box reports its text as its name on Linux and is named by a label beside it whose
// buddy it is, so it needs one. The parts that Qt builds inside a combo box, a spin box or a
// view (its header, its scroll bars) speak through their owner and are passed over.
inline QStringList accessibilityProblems(const QWidget& window) {
    QStringList problems;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        QWidget* owner = widget->parentWidget();
        if (qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractSpinBox*>(owner) ||
            qobject_cast<QAbstractScrollArea*>(owner))
            continue;
        const bool control = (widget->focusPolicy() & Qt::TabFocus) ||
                             qobject_cast<QAbstractButton*>(widget) ||
                             qobject_cast<QAbstractItemView*>(widget);
        if (!control)
            continue;
        const QString what = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible)
            problems.append(what + QStringLiteral(": not accessible"));
        else if (accessible->text(QAccessible::Name).trimmed().isEmpty())
            problems.append(what + QStringLiteral(": no accessible name"));
        else if (qobject_cast<QComboBox*>(widget) && accessible->relations(QAccessible::Label).isEmpty())
            problems.append(what + QStringLiteral(": no label beside it"));
    }
    return problems;
}

}  // namespace pubs::forms
