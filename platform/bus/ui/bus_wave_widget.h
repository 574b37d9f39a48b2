// The bus view's waveform: one row per line of the connector, at the pin's level as a logic
// analyzer on the connector sees it, and two rows of decoded converter words under them. The
// time axis counts port accesses. Zoom: Ctrl+wheel, +, -, 0 (fit); scroll: wheel, the
// scroll bar, Left, Right, Page Up, Page Down, Home, End.
#pragma once

#include <QAbstractScrollArea>

#include "platform/bus/bus_timeline.h"

class BusWaveWidget : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit BusWaveWidget(QWidget* parent = nullptr);

    // Shows `range` of `timeline` (which outlives this widget). A view fitted to the range
    // stays fitted; a zoomed one keeps its zoom and follows the newest accesses.
    void SetContent(const BusTimeline* timeline, BusRange range);
    void ZoomIn() { Zoom(2.0, 0.5); }
    void ZoomOut() { Zoom(0.5, 0.5); }
    void Fit();
    // The accesses in view.
    BusRange Visible() const;
    double pixelsPerAccess() const { return pxPerAccess_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Zoom(double factor, double anchor);  // anchor: 0 left .. 1 right of the plot
    void UpdateScrollBar();
    double FitScale() const;
    double PlotWidth() const;
    double X(std::uint64_t seq) const;
    void DrawAxis(class QPainter& p, BusRange visible) const;
    void DrawLines(class QPainter& p, BusRange visible) const;
    void DrawWords(class QPainter& p, BusRange visible) const;

    const BusTimeline* timeline_ = nullptr;
    BusRange range_;
    bool fitted_ = true;
    double pxPerAccess_ = 8.0;
};
