#include "platform/forms/detail/form_layout.h"

#include "platform/forms/twips.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pubs::forms {

namespace {

// The least gap kept between two controls that the table sets apart, when one of them grows
// towards the other: two pixels at 96 DPI. A smaller gap of the table stays as small.
constexpr int kLeastGapTwips = 30;

// How much higher than `room` a line of text needs to be, with `margin` pixels around it.
int missingHeight(const QWidget& control, int room, int margin) {
    return std::max(0, control.fontMetrics().height() + margin - room);
}

QSize buttonNeeds(const QAbstractButton& button, QSize place) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(QPoint(), place);
    option.text = button.text();
    const QStyle::SubElement contents = qobject_cast<const QCheckBox*>(&button) ? QStyle::SE_CheckBoxContents
                                        : qobject_cast<const QRadioButton*>(&button)
                                            ? QStyle::SE_RadioButtonContents
                                            : QStyle::SE_PushButtonContents;
    const int room = button.style()->subElementRect(contents, &option, &button).height();
    return {button.sizeHint().width(), place.height() + missingHeight(button, room, 0)};
}

// The room a text box at `size` gives its line of text.
QRect lineRoom(const QLineEdit& edit, QSize size) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = QRect(QPoint(), size);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.state |= QStyle::State_Sunken;
    return edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
        .marginsRemoved(edit.textMargins());
}

// Its width is the table's: a longer text scrolls, as in any text box.
QSize lineEditNeeds(const QLineEdit& edit, QSize place) {
    return {place.width(), place.height() + missingHeight(edit, lineRoom(edit, place).height(), 0)};
}

QRect editField(const QComboBox& combo, QSize size) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.rect = QRect(QPoint(), size);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
}

QSize comboBoxNeeds(const QComboBox& combo, QSize place) {
    // The text stands in the combo box's text box when it has one, which has margins of its
    // own, with two pixels aside.
    const auto textRoom = [&](QSize size) {
        const QRect field = editField(combo, size);
        return combo.lineEdit() ? lineRoom(*combo.lineEdit(), field.size()) : field;
    };
    const int height = place.height() + missingHeight(combo, textRoom(place).height(), 0);
    // Each entry shows whole when chosen. Its arrow may take more of a higher combo box.
    const QFontMetrics metrics = combo.fontMetrics();
    int widest = metrics.horizontalAdvance(combo.currentText());
    for (int i = 0; i < combo.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo.itemText(i)));
    const int room = textRoom(QSize(place.width(), height)).width();
    return {place.width() + std::max(0, widest + 4 - room), height};
}

}  // namespace

// Declared in layout.h, for the controls that size themselves.
QSize fittingSize(const QWidget& control, QSize place) {
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->wordWrap() ? place : label->sizeHint();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return buttonNeeds(*button, place);
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control))
        return lineEditNeeds(*edit, place);
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        return comboBoxNeeds(*combo, place);
    return control.minimumSizeHint();
}

namespace detail {

namespace {

// One control along one axis of the window, in pixels.
struct AxisControl {
    int place;          // where the table puts its start
    int occupied;       // the length of its place that counts: a caption's no more than its text
    int start;          // where it starts before anything moves it: its place, or for a
                        // button grown to the left, that far before its place's end
    int length;         // its length on screen
    int extent;         // the length others keep clear of
    int crossStart, crossEnd;  // where it stands across the axis
    bool caption;       // a label, whose place may reach under its box
};

bool crosses(const AxisControl& a, const AxisControl& b) {
    return a.crossStart < b.crossEnd && b.crossStart < a.crossEnd;
}

// Whether `c` must stay clear of `b` along the axis: it starts after b and meets it across the
// axis. The places of other controls never overlap in the tables, but a caption's reaches
// under its box: the box stays clear of the caption's text.
bool comesAfter(const AxisControl& b, const AxisControl& c) {
    return b.place < c.place && crosses(b, c) &&
           (b.caption || c.caption || b.place + b.occupied <= c.place);
}

// Moves the controls along the axis as far as they must to stay clear of those that stand
// before them: the gap the table leaves stays where the text fits, and one that no longer
// fits becomes `leastGap`. Controls of one place move together. Returns the axis' least
// length of the client area.
int solveAxis(std::vector<AxisControl>& controls, int designLength, int leastGap) {
    std::vector<std::size_t> order(controls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return controls[a].place < controls[b].place; });
    for (std::size_t first = 0; first < order.size();) {
        std::size_t end = first;
        while (end < order.size() && controls[order[end]].place == controls[order[first]].place)
            ++end;
        int shift = 0;
        for (std::size_t k = first; k < end; ++k) {
            const AxisControl& c = controls[order[k]];
            int start = c.start;
            for (std::size_t before = 0; before < first; ++before) {
                const AxisControl& b = controls[order[before]];
                if (!comesAfter(b, c))
                    continue;
                const int room = c.place - (b.place + b.extent);
                start = std::max(start, b.start + b.extent + (room >= 0 ? std::min(room, leastGap) : leastGap));
            }
            shift = std::max(shift, start - c.start);
        }
        for (std::size_t k = first; k < end; ++k)
            controls[order[k]].start += shift;
        first = end;
    }
    int length = designLength;
    for (const AxisControl& c : controls) {
        const int room = designLength - (c.place + c.extent);
        length = std::max(length, c.start + c.extent + (room >= 0 ? std::min(room, leastGap) : leastGap));
    }
    return length;
}

int share(double anchor, int growth) {
    return static_cast<int>(std::lround(anchor * growth));
}

}  // namespace

FormLayout::FormLayout(QWidget* client, QSize designSize) : QLayout(client), designSize_(designSize) {
    setContentsMargins(0, 0, 0, 0);
}

FormLayout::~FormLayout() {
    for (const Control& control : controls_)
        delete control.item;
}

void FormLayout::addControl(QWidget* control, QRect place, Anchors anchors, ControlSize size) {
    addChildWidget(control);
    // A combo box's entries decide its width, and a combo box tells its layout of new ones
    // only once it has been shown.
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(combo->model(), changed, this, &FormLayout::invalidate);
        connect(combo->model(), &QAbstractItemModel::modelReset, this, &FormLayout::invalidate);
    }
    controls_.push_back({new QWidgetItem(control), place, anchors, size});
    invalidate();
}

void FormLayout::addItem(QLayoutItem* item) {
    controls_.push_back({item, QRect(QPoint(), item->sizeHint()), kStays, ControlSize::AtLeastPlace});
    invalidate();
}

QLayoutItem* FormLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? controls_[std::size_t(index)].item : nullptr;
}

QLayoutItem* FormLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = controls_[std::size_t(index)].item;
    controls_.erase(controls_.begin() + index);
    invalidate();
    return item;
}

int FormLayout::count() const {
    return static_cast<int>(controls_.size());
}

QSize FormLayout::sizeHint() const {
    return arrangement().size;
}

QSize FormLayout::minimumSize() const {
    return arrangement().size;
}

Qt::Orientations FormLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}

void FormLayout::invalidate() {
    arranged_.reset();
    QLayout::invalidate();
}

const FormLayout::Arrangement& FormLayout::arrangement() const {
    if (!arranged_)
        arranged_ = arrange();
    return *arranged_;
}

FormLayout::Arrangement FormLayout::arrange() const {
    std::vector<AxisControl> across, down;
    for (const Control& control : controls_) {
        const QRect place = control.place;
        QWidget* widget = control.item->widget();
        const QSize needed = widget ? fittingSize(*widget, place.size()) : place.size();
        // A label's place may reach under its box: what must stay clear is its caption alone.
        const bool caption = widget && qobject_cast<QLabel*>(widget);
        const QSize size = control.size == ControlSize::FitsCaption ? needed : needed.expandedTo(place.size());
        const QSize extent = caption ? needed : size;
        const QSize occupied = caption ? place.size().boundedTo(needed) : place.size();
        const bool growsLeft = widget && qobject_cast<QAbstractButton*>(widget);
        across.push_back({place.left(), occupied.width(),
                          growsLeft ? place.left() + place.width() - size.width() : place.left(),
                          size.width(), extent.width(), place.top(), place.top() + occupied.height(),
                          caption});
        down.push_back({place.top(), occupied.height(), place.top(), size.height(), extent.height(),
                        0, 0, caption});
    }
    QWidget* client = parentWidget();
    Arrangement arranged;
    const int width = solveAxis(across, designSize_.width(), twipsToPixelsX(kLeastGapTwips, client));
    // Down the window, what meets is decided by where the controls now stand across it.
    for (std::size_t i = 0; i < down.size(); ++i) {
        down[i].crossStart = across[i].start;
        down[i].crossEnd = across[i].start + across[i].extent;
    }
    const int height = solveAxis(down, designSize_.height(), twipsToPixelsY(kLeastGapTwips, client));
    arranged.size = QSize(width, height);
    for (std::size_t i = 0; i < across.size(); ++i)
        arranged.places.append(QRect(across[i].start, down[i].start, across[i].length, down[i].length));
    return arranged;
}

void FormLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const Arrangement& arranged = arrangement();
    const int dx = rect.width() - arranged.size.width();
    const int dy = rect.height() - arranged.size.height();
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const QRect at = arranged.places[qsizetype(i)];
        const Anchors& a = controls_[i].anchors;
        const int left = rect.x() + at.left() + share(a.left, dx);
        const int top = rect.y() + at.top() + share(a.top, dy);
        const int right = rect.x() + at.left() + at.width() + share(a.right, dx);
        const int bottom = rect.y() + at.top() + at.height() + share(a.bottom, dy);
        if (QWidget* widget = controls_[i].item->widget())
            widget->setGeometry(left, top, right - left, bottom - top);
        else
            controls_[i].item->setGeometry(QRect(left, top, right - left, bottom - top));
    }
}

}  // namespace detail

}  // namespace pubs::forms
