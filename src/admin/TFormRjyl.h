#pragma once

#include "platform/data/Dataset.h"

#include <QWidget>

namespace dm {
class TFormDM;
}

namespace ui {
class DataGrid;
class FieldMemo;
}  // namespace ui

namespace admin {

// "日积月累": the tips, a question per row and its answer below, kept by the navigator.
class TFormRjyl : public QWidget {
    Q_OBJECT

public:
    explicit TFormRjyl(dm::TFormDM& module, QWidget* parent = nullptr);

    data::Dataset& tips() { return m_tips; }
    ui::DataGrid* grid() const { return m_grid; }
    ui::FieldMemo* answer() const { return m_answer; }

    // The navigator's buttons by their hints: "首行", "上行", "下行", "尾行", "插入", "删除",
    // "编辑", "保存", "恢愎", "刷新". A refused change is told and the row stays as it was.
    void navigate(const QString& hint);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    data::Dataset m_tips;
    ui::DataGrid* m_grid = nullptr;
    ui::FieldMemo* m_answer = nullptr;
};

}  // namespace admin
