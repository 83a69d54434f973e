/*
 * Paints the footer from the live geometry of the grid's headers, so it keeps no column positions
 * of its own. The scrolling columns are painted first and the frozen ones afterwards, which lets
 * the frozen cells cover scrolled cells that have moved beneath them. Texts, fonts and alignment
 * come from the grid and its model at paint time.
 */
#include "platform/ui/grid/GridFooter.h"

#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DatasetModel.h"
#include "platform/ui/grid/GridHeader.h"

#include <QPainter>

namespace ui {

GridFooter::GridFooter(DataGrid& grid) : QWidget(&grid), m_grid(grid) {}

int GridFooter::rowHeight() const
{
    return m_grid.verticalHeader()->defaultSectionSize();
}

void GridFooter::paintCell(QPainter& painter, int column, const QRect& rect) const
{
    painter.fillRect(rect, m_grid.footerColor());
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the border is
    // shrunk to stay inside the cell.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    const QString text = m_grid.footerText(column);
    if (text.isEmpty())
        return;
    const GridColumn& definition = m_grid.column(column);
    painter.setFont(definition.footerFont);
    painter.setPen(palette().color(QPalette::ButtonText));
    // Row 0 stands for the whole column, so a sum lines up with the values above it. Without rows
    // the index is invalid; an empty answer falls back to left.
    const QVariant alignment =
        m_grid.gridModel().data(m_grid.gridModel().index(0, column), Qt::TextAlignmentRole);
    const Qt::Alignment flags =
        alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawText(rect.adjusted(3, 0, -3, 0), int(flags | Qt::AlignVCenter), text);
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_grid.footerColor());
    const QHeaderView& header = *m_grid.horizontalHeader();
    for (int column = m_grid.frozenColumns(); column < m_grid.columnCount(); ++column) {
        if (header.isSectionHidden(column))
            continue;
        const QRect cell(header.sectionViewportPosition(column), 0, header.sectionSize(column),
                         height());
        // right() is left + width - 1: a 100-pixel cell at -100 ends at -1 and is skipped, at -99
        // it still shows one pixel.
        if (cell.right() >= 0 && cell.left() < width())
            paintCell(painter, column, cell);
    }
    // Frozen columns stay at the left edge whatever the scroll position.
    if (const QTableView* frozen = m_grid.frozenView()) {
        const QHeaderView& frozenHeader = *frozen->horizontalHeader();
        for (int column = 0; column < m_grid.frozenColumns(); ++column) {
            if (frozenHeader.isSectionHidden(column))
                continue;
            paintCell(painter, column,
                      QRect(frozenHeader.sectionViewportPosition(column), 0,
                            frozenHeader.sectionSize(column), height()));
        }
    }
}

}  // namespace ui
