/*
 * Shows one numeric column of a borrowed dataset as a bar, pie or line chart. The window filters
 * the dataset, asks OfferedChartFields() which columns may be chosen, and on each click in a list
 * hands new points to the view. The view keeps its own title, type and points and paints from
 * these alone, so the dataset is not read while painting. Closing the window switches the filter
 * off.
 */
#include "admin/TFormChart.h"

#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/data/DisplayFormat.h"
#include "platform/prompts/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace admin {

namespace {

// To 15 digits, so a sum of decimals shows 36.3 and not the binary rest of a double.
QString numberText(double value)
{
    // The comparison also catches negative zero, which would otherwise reach the formatter with
    // its sign.
    return data::formatNumber(value == 0 ? 0.0 : value, {});
}

QColor colourOf(int index)
{
    // Steps the hue by 47 degrees so that neighbours differ clearly: 0, 47, 94 and so on, with
    // index 8 wrapping from 376 to 16. As 47 and 360 share no factor, a hue returns only after 360
    // points.
    return QColor::fromHsv((index * 47) % 360, 150, 220);
}

}  // namespace

// --- The view ---

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(420, 300);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void ChartView::setChart(const QString& title, ChartType type, const QList<ChartPoint>& points)
{
    m_title = title;
    m_type = type;
    m_points = points;
    // Only schedules a repaint; paintEvent() reads the new members later.
    update();
}

QStringList ChartView::markTexts() const
{
    // One mark for each point in the same order, as paintEvent() takes them by index. Pie shares
    // use absolute values, so -1 and 3 give 25.0% and 75.0%; if all values are zero each share is
    // 0.0% and nothing is divided by zero.
    QStringList marks;
    double total = 0;
    for (const ChartPoint& point : m_points)
        total += std::abs(point.value);
    for (const ChartPoint& point : m_points) {
        if (m_type == ChartType::Pie)
            marks << point.label + QLatin1Char(' ') +
                         QString::number(total > 0 ? std::abs(point.value) * 100 / total : 0, 'f',
                                         1) +
                         QLatin1Char('%');
        else
            marks << numberText(point.value);
    }
    return marks;
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect all = rect().adjusted(10, 10, -10, -10);
    painter.drawText(all, Qt::AlignHCenter | Qt::AlignTop, m_title);
    if (m_points.isEmpty())
        return;
    // Leaves room around the plot: 50 on the left for the scale numbers, 30 above for the title
    // and 40 below for the labels.
    const QRect area = all.adjusted(50, 30, -10, -40);
    const QStringList marks = markTexts();
    if (m_type == ChartType::Pie) {
        const int side = std::min(area.width(), area.height());
        const QRect circle(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        double total = 0;
        for (const ChartPoint& point : m_points)
            total += std::abs(point.value);
        // Qt counts pie angles in sixteenths of a degree, counterclockwise from three o'clock, so
        // 90 * 16 starts at the top. A quarter of the total spans 1440.
        int start = 90 * 16;
        for (int i = 0; i < m_points.size(); ++i) {
            const int span =
                total > 0 ? int(std::lround(std::abs(m_points[i].value) / total * 360 * 16)) : 0;
            painter.setBrush(colourOf(i));
            painter.drawPie(circle, start, span);
            // The slice's middle angle in radians. The mark sits at 0.55 of the diameter, just
            // outside the circle, and the sine is subtracted because screen y grows downwards.
            const double middle = (start + span / 2.0) / 16.0 * M_PI / 180.0;
            const QPointF at(circle.center().x() + std::cos(middle) * side * 0.55,
                             circle.center().y() - std::sin(middle) * side * 0.55);
            painter.drawText(QRectF(at.x() - 60, at.y() - 8, 120, 16), Qt::AlignCenter, marks[i]);
            start += span;
        }
        return;
    }
    // Both limits start at 0, so the zero line is always on the scale and bars have a base to
    // stand on.
    double low = 0;
    double high = 0;
    for (const ChartPoint& point : m_points) {
        low = std::min(low, point.value);
        high = std::max(high, point.value);
    }
    // Happens only when every value is zero; the range of 1 avoids a division by zero in yOf().
    if (high == low)
        high = low + 1;
    // Maps low to the bottom and high to the top. With values -5 and 15, zero lies a quarter of
    // the way up.
    const auto yOf = [&](double value) {
        return area.bottom() - (value - low) / (high - low) * area.height();
    };
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.topLeft());
    painter.drawText(QRectF(all.left(), area.top() - 8, 48, 16), Qt::AlignRight, numberText(high));
    painter.drawText(QRectF(all.left(), area.bottom() - 8, 48, 16), Qt::AlignRight,
                     numberText(low));
    // Each point owns a strip of equal width and is drawn at its middle: 4 points on 400 pixels
    // give centres 50, 150, 250 and 350 from the left, with bars 70 wide.
    const double step = double(area.width()) / m_points.size();
    QPainterPath line;
    for (int i = 0; i < m_points.size(); ++i) {
        const double x = area.left() + step * (i + 0.5);
        const double y = yOf(m_points[i].value);
        if (m_type == ChartType::Bar) {
            painter.setBrush(colourOf(i));
            // Taking the upper of the two edges and the absolute height lets a negative value hang
            // below the zero line.
            painter.drawRect(
                QRectF(x - step * 0.35, std::min(y, yOf(0)), step * 0.7, std::abs(yOf(0) - y)));
        } else if (i == 0) {
            line.moveTo(x, y);
        } else {
            line.lineTo(x, y);
        }
        painter.drawText(QRectF(x - step / 2, y - 18, step, 16), Qt::AlignCenter, marks[i]);
        painter.drawText(QRectF(x - step / 2, area.bottom() + 4, step, 16), Qt::AlignCenter,
                         m_points[i].label);
    }
    if (m_type == ChartType::Line) {
        // drawPath() also fills with the current brush, so it is switched off to leave a bare
        // line.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colourOf(0), 2));
        painter.drawPath(line);
    }
}

// --- The window ---

TFormChart::TFormChart(QWidget* owner, const QVariantMap& arguments)
    : QDialog(owner)
    , m_dataset(qobject_cast<data::Dataset*>(
          arguments.value(QStringLiteral("dataset")).value<QObject*>()))
    , m_labelField(arguments.value(QStringLiteral("labelField")).toString())
    , m_title(arguments.value(QStringLiteral("title")).toString())
{
    // Runs after the members are set, since build() uses the dataset and titles. A missing or
    // foreign "dataset" argument becomes null, and the window then opens with an empty chart.
    build(arguments.value(QStringLiteral("filter")).toString(),
          arguments.value(QStringLiteral("field")).toString());
}

TFormChart::TFormChart(QWidget* owner, data::Dataset* dataset, const QString& filter,
                       const QString& preselected, const QString& labelField, const QString& title)
    : QDialog(owner), m_dataset(dataset), m_labelField(labelField), m_title(title)
{
    build(filter, preselected);
}

void TFormChart::build(const QString& filter, const QString& preselected)
{
    setObjectName(QStringLiteral("TFormChart"));
    setWindowTitle(m_title + QStringLiteral("分析"));
    // Set before the first drawing, so the chart sees only the filtered rows. A db::Error is shown
    // in a box and the window still opens.
    if (m_dataset && !filter.isEmpty() && m_dataset->isOpen()) {
        try {
            m_dataset->setFilterText(filter);
            m_dataset->setFiltered(true);
        } catch (const db::Error& error) {
            ui::showFailure(QStringLiteral("过滤"), error.text());
        }
    }
    const dm::TFormDM* module = dm::TFormDM::current();
    // Without a data module the cost flag passes as false.
    if (m_dataset)
        m_offered =
            OfferedChartFields(*m_dataset, preselected, module && module->session().CostHidden);

    auto* layout = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("数据类型"), this));
    m_fields = new QListWidget(this);
    m_fields->addItems(m_offered.captions);
    if (m_offered.selected >= 0)
        m_fields->setCurrentRow(m_offered.selected);
    side->addWidget(m_fields, 2);
    side->addWidget(new QLabel(QStringLiteral("图表类型"), this));
    m_types = new QListWidget(this);
    m_types->addItems(ChartTypeTexts());
    m_types->setCurrentRow(0);
    side->addWidget(m_types, 1);
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    side->addWidget(exit);
    layout->addLayout(side);
    m_view = new ChartView(this);
    layout->addWidget(m_view, 1);
    connect(m_fields, &QListWidget::itemClicked, this, [this] { drawChart(); });
    connect(m_types, &QListWidget::itemClicked, this, [this] { drawChart(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 560);
    // The lists redraw only on a click, so the preselected row needs this first call, after all
    // three widgets exist.
    drawChart();
}

void TFormChart::drawChart()
{
    const int field = m_fields->currentRow();
    // The row number is cast straight to ChartType, so the order of ChartTypeTexts() has to follow
    // the enum. No current row (-1) becomes 0.
    const auto type = ChartType(std::clamp(m_types->currentRow(), 0, 2));
    // The dataset pointer turns null if its owner deletes it, so it is tested at each drawing. The
    // field row indexes m_offered.names, which must run parallel to the captions in the list.
    if (!m_dataset || !m_dataset->isOpen() || field < 0 || field >= m_offered.names.size()) {
        m_view->setChart(ChartTitle(m_title, type), type, {});
        return;
    }
    m_view->setChart(ChartTitle(m_title, type), type,
                     ChartPoints(*m_dataset, m_labelField, m_offered.names.at(field)));
}

void TFormChart::done(int result)
{
    // Accepting, rejecting and closing the dialog all pass through done(). Filtering goes off
    // whoever switched it on, including a filter active before the window opened.
    if (m_dataset && m_dataset->isOpen())
        m_dataset->setFiltered(false);
    QDialog::done(result);
}

}  // namespace admin
