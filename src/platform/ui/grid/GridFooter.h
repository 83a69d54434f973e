#pragma once

#include <QWidget>

namespace ui {

class DataGrid;

// The footer row under a DataGrid's cells: one cell per visible column, lined up with the
// columns as they scroll (frozen columns stay put).
class GridFooter : public QWidget {
    Q_OBJECT

public:
    explicit GridFooter(DataGrid& grid);

    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCell(QPainter& painter, int column, const QRect& rect) const;

    DataGrid& m_grid;
};

}  // namespace ui
