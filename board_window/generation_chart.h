// CGenerationChart: a plot of values over generations, as the results window and the
// population plot show them. The x axis counts generations, the y axis holds the values;
// pointing at the plot or clicking in it names the generation under the pointer.
#pragma once

#include <QChartView>
#include <QColor>
#include <QString>

class QAreaSeries;
class QLineSeries;
class QValueAxis;

class CGenerationChart : public QChartView {
    Q_OBJECT

public:
    CGenerationChart(const QString& title, const QString& valueTitle, QWidget* parent = nullptr);

    QValueAxis* generationAxis() const { return generations; }
    QValueAxis* valueAxis() const { return values; }

    // A line on both axes; pointing at it names its generation.
    QLineSeries* addLine(const QString& name);
    // The area between two lines, which it takes over; drawn below the lines added after it.
    QAreaSeries* addBand(const QString& name, QLineSeries* upper, QLineSeries* lower, QColor colour);
    void removeAllSeries();

    void setGenerationRange(int first, int last);
    // A range of round numbers that holds low to high whole, the lowest and highest
    // value included.
    void fitValueRange(double low, double high);

    // The generation at a point of the view, nearest to it on the axis and within its
    // range; -1 outside the plot area.
    int generationAt(QPoint point) const;

signals:
    void generationPointed(int generation);
    void pointerLeft();
    void generationClicked(int generation);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Puts a series on the chart against both axes; pointing at it names its generation.
    template <class Series>
    void showSeries(Series* series);

    QValueAxis* generations = nullptr;
    QValueAxis* values = nullptr;
};
