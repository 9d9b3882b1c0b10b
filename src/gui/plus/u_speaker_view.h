#pragma once
// The speaker picture of the PX710-PLUS configuration window, drawn: the
// crossing, sidewalk and internal speakers with the signals each one plays,
// switch S1 in the position the choices need, and the hint that the
// sidewalk speaker stays unconnected.
#include <QWidget>

#include "plus/u_config_rules.h"

class QLabel;

class Tspeaker_view : public QWidget {
    Q_OBJECT
public:
    explicit Tspeaker_view(QWidget* parent = nullptr);
    void Show(const Tspeaker_picture& picture);
    const Tspeaker_picture& Picture() const { return pic; }
    QSize sizeHint() const override { return {200, 300}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Tspeaker_picture pic;
    QLabel* crossing;
    QLabel* sidewalk;
    QLabel* internal;
    QLabel* notConnected;
};
