#pragma once

#include <QDialog>

namespace data {
class Dataset;
}

namespace ui {
class DataGrid;
}

namespace masterdata {

// The list a document shows when a typed code matched several rows: a grid over the caller's
// open dataset, "双击.回车或+ =>选中  Esc=>退出" and "选中(&O)". "+" or Enter anywhere, a double
// click or the button close with OK, the dataset on the chosen row; Esc cancels.
class MatchList : public QDialog {
    Q_OBJECT

public:
    MatchList(const QString& caption, data::Dataset* rows, QWidget* owner);

    ui::DataGrid& grid() const { return *m_grid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::DataGrid* m_grid;
};

}  // namespace masterdata
