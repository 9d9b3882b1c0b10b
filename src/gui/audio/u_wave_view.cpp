/*
 * Twave_view draws a 16-bit sample set as an envelope, with one vertical stroke per pixel column
 * from that column's minimum to its maximum sample. Below the curve it draws a time axis in ms,
 * whose tick step TickStep picks from 1, 2 or 5 times a power of ten. SetSamples replaces the data
 * and schedules a repaint. With no samples, a non-positive rate or a plot narrower than 2 px, only
 * the frame, the centre line and the note are drawn.
 */
#include "u_wave_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int MARGIN_LEFT = 8;
constexpr int AXIS_HEIGHT = 18;

// A tick step of 1, 2 or 5 times a power of ten that gives about `ticks` marks.
double TickStep(double span, int ticks) {
    if (span <= 0) return 1;
    const double raw = span / ticks;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * p) return m * p;
    // This is reached when raw exceeds 5p. For example, raw 600 with p 100 gives 1000.
    return 10 * p;
}

}  // namespace

Twave_view::Twave_view(QWidget* parent) : QWidget(parent) {
    setObjectName("wave_view");
    setMinimumHeight(120);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void Twave_view::SetSamples(std::vector<int16_t> s, int r, const QString& n) {
    samples = std::move(s);
    rate = r;
    note = n;
    update();
}

void Twave_view::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The plot leaves AXIS_HEIGHT plus 8 px at the bottom for the tick marks and labels.
    const QRect plot(MARGIN_LEFT, 4, width() - 2 * MARGIN_LEFT, height() - AXIS_HEIGHT - 8);
    p.setPen(QColor(200, 200, 200));
    p.drawRect(plot);
    p.drawLine(plot.left(), plot.center().y(), plot.right(), plot.center().y());
    if (samples.empty() || rate <= 0 || plot.width() < 2) {
        p.setPen(Qt::darkGray);
        p.drawText(plot, Qt::AlignCenter, note);
        return;
    }
    // One vertical line per pixel column from its smallest to its largest sample.
    p.setPen(QColor(0, 90, 160));
    // Example: 8000 samples over 400 px gives 20 samples per column.
    const double perPixel = static_cast<double>(samples.size()) / plot.width();
    const double half = plot.height() / 2.0;
    // Scaling by 32768 maps -32768 to the bottom edge and 32767 to just below the top.
    auto y = [&](int v) { return plot.center().y() - static_cast<int>(std::lround(v / 32768.0 * half)); };
    for (int x = 0; x < plot.width(); ++x) {
        const size_t from = static_cast<size_t>(x * perPixel);
        // The range always holds at least one sample. Example: with 100 samples on 400 px (0.25
        // per pixel), columns 0 to 3 all draw sample 0.
        const size_t to = std::min(samples.size(), std::max(from + 1, static_cast<size_t>((x + 1) * perPixel)));
        if (from >= samples.size()) break;
        const auto [lo, hi] = std::minmax_element(samples.begin() + static_cast<long>(from),
                                                  samples.begin() + static_cast<long>(to));
        p.drawLine(plot.left() + x, y(*lo), plot.left() + x, y(*hi));
    }
    // The time axis in ms.
    p.setPen(Qt::black);
    const double ms = DurationMs();
    const double step = TickStep(ms, 8);
    const int base = plot.bottom() + 2;
    // The small tolerance lets the last tick land exactly on the end despite rounding in the
    // repeated additions, giving 0..1000 in six steps of 200.
    for (double t = 0; t <= ms + 1e-9; t += step) {
        const int x = plot.left() + static_cast<int>(std::lround(t / ms * plot.width()));
        p.drawLine(x, base, x, base + 4);
        const QString label = QString::number(t, 'f', 0) + " ms";
        const int w = p.fontMetrics().horizontalAdvance(label);
        // Clamping keeps edge labels inside the widget rather than cut off.
        p.drawText(std::clamp(x - w / 2, 0, width() - w), base + 4 + p.fontMetrics().ascent(), label);
    }
}
