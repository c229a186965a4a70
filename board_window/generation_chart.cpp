#include "generation_chart.h"

#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The last generation lies on the plot area's right edge; a pointer a few pixels off
// the edge still means it.
constexpr qreal EDGE_SLACK_PIXELS = 4;

}  // namespace

CGenerationChart::CGenerationChart(const QString& title, const QString& valueTitle, QWidget* parent)
    : QChartView(new QChart, parent) {
    chart()->setTitle(title);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    generations = new QValueAxis;
    generations->setTitleText(QStringLiteral("Generation"));
    generations->setLabelFormat(QStringLiteral("%d"));
    values = new QValueAxis;
    values->setTitleText(valueTitle);
    chart()->addAxis(generations, Qt::AlignBottom);
    chart()->addAxis(values, Qt::AlignLeft);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::NoFocus);         // nothing in it to do with the keyboard
    viewport()->setMouseTracking(true);  // the pointer names a generation without a button held
}

template <class Series>
void CGenerationChart::showSeries(Series* series) {
    chart()->addSeries(series);
    series->attachAxis(generations);
    series->attachAxis(values);
    connect(series, &Series::hovered, this, [this](const QPointF& point, bool entered) {
        if (entered)
            emit generationPointed(qRound(point.x()));
        else
            emit pointerLeft();
    });
}

QLineSeries* CGenerationChart::addLine(const QString& name) {
    auto* line = new QLineSeries;
    line->setName(name);
    showSeries(line);
    return line;
}

QAreaSeries* CGenerationChart::addBand(const QString& name, QLineSeries* upper, QLineSeries* lower,
                                       QColor colour) {
    auto* band = new QAreaSeries(upper, lower);
    // The band draws its two lines but does not own them; the chart deletes the band.
    upper->setParent(band);
    lower->setParent(band);
    band->setName(name);
    band->setBrush(colour);
    colour.setAlpha(std::min(255, colour.alpha() * 2));
    band->setPen(QPen(colour, 1));
    showSeries(band);
    return band;
}

void CGenerationChart::removeAllSeries() { chart()->removeAllSeries(); }

void CGenerationChart::setGenerationRange(int first, int last) {
    generations->setRange(first, std::max(last, first + 1));
}

void CGenerationChart::fitValueRange(double low, double high) {
    if (high <= low) {
        low -= 1.0;
        high += 1.0;
    }
    values->setRange(low, high);
    values->applyNiceNumbers();
    // Round numbers must widen the range, never cut an end off.
    if (values->min() > low || values->max() < high)
        values->setRange(std::min(values->min(), low), std::max(values->max(), high));
}

int CGenerationChart::generationAt(QPoint point) const {
    const QRectF area = chart()->plotArea().adjusted(-EDGE_SLACK_PIXELS, 0, EDGE_SLACK_PIXELS, 0);
    const QPointF inChart = chart()->mapFromScene(mapToScene(point));
    if (chart()->series().isEmpty() || !area.contains(inChart)) return -1;
    const double x = chart()->mapToValue(inChart, nullptr).x();
    const double clamped = std::clamp(x, generations->min(), generations->max());
    return int(std::lround(clamped));
}

void CGenerationChart::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    const int generation = generationAt(event->position().toPoint());
    if (generation >= 0)
        emit generationPointed(generation);
    else
        emit pointerLeft();
}

void CGenerationChart::mousePressEvent(QMouseEvent* event) {
    QChartView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const int generation = generationAt(event->position().toPoint());
    if (generation >= 0) emit generationClicked(generation);
}

void CGenerationChart::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    emit pointerLeft();
}
