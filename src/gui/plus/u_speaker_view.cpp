/*
 * Draws the speaker picture of the PX710-PLUS configuration window from a Tspeaker_picture that
 * Show copies in. Show sets the texts and visibility of the child labels and asks for a repaint,
 * and paintEvent then draws the title, the three speakers, and, when the picture asks for it,
 * switch S1 with its arrow. The signal texts are QLabel children placed beside each speaker row,
 * so Qt draws and word-wraps them. The speakers, switch and arrow are painted by hand on fixed
 * coordinates taken from the row constants.
 */
#include "u_speaker_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "qt_text.h"

namespace {

// Rows of the three speakers, from the top.
constexpr int ROW_CROSSING = 20, ROW_SIDEWALK = 110, ROW_INTERNAL = 200;
// Left edge shared by the speakers, their names, the hint label and the base of the label and
// arrow positions.
constexpr int SPEAKER_X = 14;

// A used speaker gets a dark pen, a blue fill and two sound arcs; an unused one stays grey and
// gets no arcs. The magnet box spans x..x+14 and y+12..y+34, and the cone runs from x+14 to x+34
// over y..y+46.
void DrawSpeaker(QPainter& p, int x, int y, bool used) {
    p.setPen(QPen(used ? QColor(20, 20, 20) : QColor(170, 170, 170), 2));
    p.setBrush(used ? QColor(60, 110, 200) : QColor(225, 225, 225));
    p.drawRect(x, y + 12, 14, 22);
    QPainterPath cone;
    cone.moveTo(x + 14, y + 12);
    cone.lineTo(x + 34, y);
    cone.lineTo(x + 34, y + 46);
    cone.lineTo(x + 14, y + 34);
    cone.closeSubpath();
    p.drawPath(cone);
    if (!used) return;
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, so each arc starts at -50° and spans 100°, opening
    // to the right. Radii 10 and 20 are both centred near x+34, y+23, just right of the cone.
    for (int r = 10; r <= 20; r += 10) p.drawArc(x + 30 - r, y + 23 - r, 2 * r + 8, 2 * r, -50 * 16, 100 * 16);
}

}  // namespace

// The labels must exist before Show runs, since Show writes their text and visibility.
Tspeaker_view::Tspeaker_view(QWidget* parent) : QWidget(parent) {
    setObjectName("PanelSpeakerConf");
    setMinimumSize(sizeHint());
    auto label = [this](const char* name, int y) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        // x = 14 + 64 = 78 puts the text right of the cone, which ends at x + 48. y is row - 6, so
        // each 60-pixel-high label centres its text on the speaker.
        l->setGeometry(SPEAKER_X + 64, y, 60, 60);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    crossing = label("LabelSpeakerConfCrosswalkSignals", ROW_CROSSING - 6);
    sidewalk = label("LabelSpeakerConfSidewalkSignals", ROW_SIDEWALK - 6);
    internal = label("LabelSpeakerConfWalkbeaconSignals", ROW_INTERNAL - 6);
    notConnected = new QLabel(T("Gehweg-Lautsprecher nicht anschließen"), this);
    notConnected->setObjectName("ImageSpeakerConfSidewalkNcText");
    notConnected->setWordWrap(true);
    notConnected->setStyleSheet("color: #b00000;");
    notConnected->setGeometry(SPEAKER_X, ROW_SIDEWALK + 50, 200, 34);
    // Applies the default picture so the labels and hint start in the state pic holds.
    Show(pic);
}

// Converts "\r\n" to "\n" so a label breaks its text into lines. update() only schedules a
// repaint, so the painted speakers follow on the next paint event.
void Tspeaker_view::Show(const Tspeaker_picture& picture) {
    pic = picture;
    auto lines = [](const std::string& s) { return Q(s).replace("\r\n", "\n"); };
    crossing->setText(lines(pic.crossing));
    sidewalk->setText(lines(pic.sidewalk));
    internal->setText(lines(pic.internal));
    crossing->setVisible(pic.speakersVisible);
    sidewalk->setVisible(pic.speakersVisible);
    internal->setVisible(pic.speakersVisible);
    notConnected->setVisible(pic.sidewalkNotConnected);
    update();
}

// Each paint redraws everything from pic. The background fill comes first so no leftover of a
// previous state (such as the lever) stays visible.
void Tspeaker_view::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().text().color());
    p.drawText(QRect(SPEAKER_X, 0, 200, 16), Qt::AlignLeft, T("Lautsprecher"));
    // With no signal active, only the title and a grey hint are drawn: no speakers and no switch,
    // whatever the other fields say.
    if (!pic.speakersVisible) {
        p.setPen(QColor(130, 130, 130));
        p.drawText(QRect(SPEAKER_X, ROW_CROSSING + 10, 200, 20), Qt::AlignLeft, T("kein Signal aktiv"));
        return;
    }
    const struct {
        int y;
        const char* name;
        bool used;
    } speakers[] = {{ROW_CROSSING, N_("Furt"), !pic.crossing.empty()},
                    {ROW_SIDEWALK, N_("Gehweg"), !pic.sidewalk.empty()},
                    {ROW_INTERNAL, N_("intern"), !pic.internal.empty()}};
    // A speaker counts as used when its signal text is non-empty. Its name is drawn under it at y
    // + 48, just below the cone's bottom at y + 46.
    for (const auto& s : speakers) {
        DrawSpeaker(p, SPEAKER_X, s.y, s.used);
        p.setPen(palette().text().color());
        p.drawText(QRect(SPEAKER_X, s.y + 48, 60, 16), Qt::AlignLeft, T(s.name));
    }
    if (!pic.arrow) return;
    // Switch S1 between the sidewalk and the internal speaker: the lever
    // points at the speaker the switched output feeds.
    const int sx = 150, top = ROW_SIDEWALK + 20, bottom = ROW_INTERNAL + 20, mid = (top + bottom) / 2;
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(sx - 14, mid - 24, 28, 48, 4, 4);
    p.setBrush(QColor(200, 60, 40));
    const int leverY = pic.switchDown ? mid + 4 : mid - 20;
    p.drawRect(sx - 8, leverY, 16, 16);
    p.drawText(QRect(sx + 18, mid - 8, 30, 16), Qt::AlignLeft, "S1");
    // The arrow from the switch to the speaker it feeds.
    const int target = pic.switchDown ? bottom : top;
    p.setPen(QPen(QColor(200, 60, 40), 2));
    const int from = pic.switchDown ? mid + 24 : mid - 24;
    p.drawLine(sx, from, sx, target);
    // The arrow runs down or up from the switch edge (199 or 151) to the target row, then left to
    // x = 118. Its two short strokes go right from x = 118, so the head points at the speaker.
    p.drawLine(sx, target, SPEAKER_X + 44 + 60, target);
    const int ax = SPEAKER_X + 44 + 60;
    p.drawLine(ax, target, ax + 8, target - 5);
    p.drawLine(ax, target, ax + 8, target + 5);
}
