/*
 * Draws column titles in one or two levels, working out the bands from the model's full titles
 * whenever they are needed. bandTitle splits a title, bandOf finds how far its band reaches, and
 * paintSection draws the section's own title and its slice of the band. Nothing is cached here, so
 * a changed title takes effect at the next paint, while the height follows from sizeHint.
 */
#include "platform/ui/grid/GridHeader.h"

#include "platform/ui/grid/DatasetModel.h"
#include "platform/ui/grid/GridColumn.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace ui {

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

QString GridHeader::bandTitle(int logicalIndex) const
{
    if (!model())
        return {};
    const QString title =
        model()->headerData(logicalIndex, Qt::Horizontal, DatasetModel::FullTitleRole).toString();
    // The first bar splits the title: "a|b|c" gives the band "a". A title starting with a bar
    // gives an empty band and counts as one-level.
    const qsizetype bar = title.indexOf(u'|');
    return bar < 0 ? QString() : title.left(bar);
}

bool GridHeader::hasBands() const
{
    // Hidden columns count too, so hiding the last banded column does not change the header's
    // height.
    for (int i = 0; i < count(); ++i) {
        if (!bandTitle(i).isEmpty())
            return true;
    }
    return false;
}

std::pair<int, int> GridHeader::bandOf(int logicalIndex) const
{
    const QString band = bandTitle(logicalIndex);
    if (band.isEmpty())
        return {logicalIndex, logicalIndex};
    // Walks in visual order, as columns may have been moved. Hidden sections are stepped over
    // without ending the band, and `visual` advances only on a match. With "a|1", a hidden column,
    // "a|2" and "c" in visual places 0 to 3, the walk right from 0 ends at 2.
    auto neighbour = [this, &band](int visual, int step) {
        for (int next = visual + step; next >= 0 && next < count(); next += step) {
            const int logical = this->logicalIndex(next);
            if (isSectionHidden(logical))
                continue;
            if (bandTitle(logical) != band)
                break;
            visual = next;
        }
        return this->logicalIndex(visual);
    };
    const int visual = visualIndex(logicalIndex);
    return {neighbour(visual, -1), neighbour(visual, +1)};
}

QSize GridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (hasBands())
        size.setHeight(size.height() * 2);
    return size;
}

void GridHeader::initOption(QStyleOptionHeader& option, const QRect& rect, int logicalIndex) const
{
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.textAlignment = Qt::AlignCenter;
    const QVariant alignment =
        model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole);
    if (alignment.isValid())
        option.textAlignment = Qt::Alignment(alignment.toInt());
    const QVariant colour = model()->headerData(logicalIndex, Qt::Horizontal, Qt::ForegroundRole);
    if (colour.isValid())
        option.palette.setColor(QPalette::ButtonText, colour.value<QColor>());
    option.position = QStyleOptionHeader::Middle;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    QStyleOptionHeader option;
    initOption(option, rect, logicalIndex);
    option.text = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    switch (SortMarker(
        model()->headerData(logicalIndex, Qt::Horizontal, DatasetModel::SortMarkerRole).toInt())) {
        case SortMarker::Ascending:
            // Qt's own header pairs ascending order with SortDown in the same way.
            option.sortIndicator = QStyleOptionHeader::SortDown;
            break;
        case SortMarker::Descending:
            option.sortIndicator = QStyleOptionHeader::SortUp;
            break;
        case SortMarker::None:
            option.sortIndicator = QStyleOptionHeader::None;
            break;
    }

    const QString band = bandTitle(logicalIndex);
    if (band.isEmpty()) {
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        return;
    }
    const int half = rect.height() / 2;
    // The lower part takes the odd pixel: a height of 25 splits into 12 for the band and 13 for
    // the title.
    option.rect = QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half);
    style()->drawControl(QStyle::CE_Header, &option, painter, this);

    // The band is drawn over its whole span but clipped to this section, so that the sections
    // of the band together show one centred title.
    const auto [first, last] = bandOf(logicalIndex);
    // Only differences of section positions are used, so the scroll offset carried by `rect` stays
    // right. For two columns 80 and 120 wide, painting the second at x = 50 gives left 50 + 0 - 80
    // = -30 and right 50 + 80 + 120 - 80 = 170, the full 200 pixels.
    const int left = rect.left() + sectionPosition(first) - sectionPosition(logicalIndex);
    const int right =
        rect.left() + sectionPosition(last) + sectionSize(last) - sectionPosition(logicalIndex);
    QStyleOptionHeader bandOption;
    initOption(bandOption, QRect(left, rect.top(), right - left, half), logicalIndex);
    bandOption.text = band;
    bandOption.textAlignment = Qt::AlignCenter;
    // Restoring the painter keeps this clip from cutting off the sections painted next.
    painter->save();
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half));
    style()->drawControl(QStyle::CE_Header, &bandOption, painter, this);
    painter->restore();
}

}  // namespace ui
