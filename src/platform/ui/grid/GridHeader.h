#pragma once

#include <QHeaderView>

namespace ui {

// The column titles of a DataGrid. A title "a|b" is drawn in two bands: "b" below, and above
// it one band "a" spanning the neighbouring visible columns whose titles have the same "a|".
// Sort markers come from the model's DatasetModel::SortMarkerRole.
class GridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit GridHeader(QWidget* parent = nullptr);

    // The logical indexes of the first and last column of the band over `logicalIndex`; both
    // are `logicalIndex` for a one-level title.
    std::pair<int, int> bandOf(int logicalIndex) const;
    // The band text of a column ("a" of "a|b"), empty for a one-level title.
    QString bandTitle(int logicalIndex) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool hasBands() const;
    void initOption(QStyleOptionHeader& option, const QRect& rect, int logicalIndex) const;
};

}  // namespace ui
