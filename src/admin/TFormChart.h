#pragma once

#include "admin/ChartData.h"

#include <QDialog>
#include <QPointer>
#include <QVariantMap>

class QListWidget;

namespace data {
class Dataset;
}

namespace admin {

// Draws chart points as bars, a pie or a line, with the values (for the pie the labels and
// percentages) as marks.
class ChartView : public QWidget {
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);

    void setChart(const QString& title, ChartType type, const QList<ChartPoint>& points);
    const QString& title() const { return m_title; }
    ChartType type() const { return m_type; }
    const QList<ChartPoint>& points() const { return m_points; }
    // The texts written beside the points.
    QStringList markTexts() const;
    bool showsAxes() const { return m_type != ChartType::Pie && !m_points.isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    ChartType m_type = ChartType::Bar;
    QList<ChartPoint> m_points;
};

// "<title>分析": one numeric column of a report's dataset as a chart. Borrows the dataset;
// closing switches its filter off again.
class TFormChart : public QDialog {
    Q_OBJECT

public:
    // Arguments "dataset" (the data::Dataset as a QObject*), "filter", "field", "labelField",
    // "title".
    TFormChart(QWidget* owner, const QVariantMap& arguments);
    TFormChart(QWidget* owner, data::Dataset* dataset, const QString& filter,
               const QString& preselected, const QString& labelField, const QString& title);

    QListWidget* fieldList() const { return m_fields; }
    QListWidget* typeList() const { return m_types; }
    ChartView* view() const { return m_view; }

    // Draws the chosen field as the chosen type.
    void drawChart();
    void done(int result) override;

private:
    void build(const QString& filter, const QString& preselected);

    QPointer<data::Dataset> m_dataset;
    QString m_labelField;
    QString m_title;
    ChartFields m_offered;
    QListWidget* m_fields = nullptr;
    QListWidget* m_types = nullptr;
    ChartView* m_view = nullptr;
};

}  // namespace admin
