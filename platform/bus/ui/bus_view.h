// The bus view: a window that shows the port's lines as a logic analyzer on the connector
// would, with the converters' words decoded from them, and a chart of the decoded volts over
// time. It only observes: a recorder on the port backend gives it the accesses, and it
// records while it is shown. It redraws on a timer at most at the screen's rate, never per
// access.
#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/bus/bus_recorder.h"
#include "platform/bus/bus_timeline.h"

class QLabel;
class QPushButton;
class QSpinBox;
class BusChartWidget;
class BusWaveWidget;

namespace ui {

class BusView : public QWidget {
public:
    explicit BusView(std::shared_ptr<BusRecorder> recorder, QWidget* parent = nullptr);

    // Takes the new accesses and redraws (the refresh timer calls it while shown).
    void Refresh(BusClock::time_point now = BusClock::now());
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

    bool ExportCsv(const QString& path, QString* error);
    bool ExportPng(const QString& path, QString* error);
    bool ExportVcd(const QString& path, QString* error);

    const BusTimeline& timeline() const { return timeline_; }
    BusRange shown() const { return shown_; }
    BusWaveWidget* wave() const { return wave_; }
    BusChartWidget* chart() const { return chart_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* BuildWaveControls();
    QWidget* BuildChartControls();
    QWidget* BuildCurrentValues();
    void UpdateValues(BusClock::time_point now);
    void AskAndExport(const QString& title, const QString& filter,
                      bool (BusView::*write)(const QString&, QString*));

    std::shared_ptr<BusRecorder> recorder_;
    BusTimeline timeline_;
    BusRange shown_;
    QTimer timer_;
    bool paused_ = false;
    BusWaveWidget* wave_ = nullptr;
    BusChartWidget* chart_ = nullptr;
    QLabel* adcValue_ = nullptr;
    QLabel* dacValue_ = nullptr;
    QLabel* adcVolts_ = nullptr;
    QLabel* dacVolts_ = nullptr;
    QLabel* shownLabel_ = nullptr;
    QSpinBox* accesses_ = nullptr;
    QSpinBox* span_ = nullptr;
    QPushButton* pause_ = nullptr;
    // What the chart was last drawn with.
    std::size_t chartSamples_ = 0;
    std::chrono::seconds chartSpan_{0};
    BusClock::time_point chartNow_;
};

// Ctrl+L on every window of the program (panels, the bench, the bus view itself) shows the
// bus view and brings it to the front. The first form asks `view` for it each time, so that
// the view may be built only when it is first wanted (nothing happens while it gives none);
// deleting the object it returns ends that. The second shows `view`, and ends with it.
QObject* InstallBusViewShortcut(std::function<BusView*()> view);
void InstallBusViewShortcut(BusView* view);
void ShowBusView(BusView* view);

}  // namespace ui
