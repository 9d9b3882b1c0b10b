#pragma once
// The samples of a signal as a curve over a time axis in ms, so that a
// technician sees what will be stored before it goes to the unit.
#include <QWidget>
#include <cstdint>
#include <vector>

class Twave_view : public QWidget {
    Q_OBJECT
public:
    explicit Twave_view(QWidget* parent = nullptr);
    // rate: samples per second; an empty set shows note instead of a curve.
    void SetSamples(std::vector<int16_t> samples, int rate, const QString& note = {});
    size_t Count() const { return samples.size(); }
    int Rate() const { return rate; }
    // Length of the time axis in ms.
    double DurationMs() const { return rate > 0 ? 1000.0 * static_cast<double>(samples.size()) / rate : 0.0; }
    QString Note() const { return note; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::vector<int16_t> samples;
    int rate = 0;
    QString note;
};
