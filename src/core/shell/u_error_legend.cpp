#include "shell/u_error_legend.h"

#include "shell/u_translate.h"

namespace {

struct TerrorBit {
    const char* code;
    const char* text;
};

// Some texts end in a blank; that is how the controller's documentation has them.
constexpr TerrorBit kErrorBits[] = {
    {"00000000", "kein Fehler"},
    {"00000002", "Grünabweichung Hauptprozessor"},
    {"00000008", "falsche Tonerzeugung"},
    {"00000010", "fehlende Tonerzeugung"},
    {"00000020", "falsche Vibratorsignalisierung"},
    {"00000040", "fehlende Vibratorsignalisierung"},
    {"00000080", "fehlende Co-Kommunikation"},
    {"00000100", "fehlende Main-Kommunikation"},
    {"00000200", "fehlende DSP-Kommunikation"},
    {"00000400", "ungewollte DSP-Kommunikation"},
    {"00000800", "fehlerhafter Fehlerspeicher "},
    {"00001000", "fehlerhafte Betriebsspannung UW (Untere Warngrenze; Unterspannung Vibrator)"},
    {"00002000", "fehlerhafte Betriebsspannung UG (Untere Alarmgrenze)"},
    {"00004000", "fehlerhafte Betriebsspannung OW (Obere Warngrenze)"},
    {"00008000", "fehlerhafte Betriebsspannung OG (Obere Alarmgrenze)"},
    {"00010000", "Überstrom im Vibrator"},
    {"00020000", "Vibratorsteuerungsfehler"},
    {"00040000", "Grünabweichung Hauptprozessor / Co-Prozessor"},
    {"00080000", "fehlende Dynamik bei Grün"},
    {"00100000", "fehlende Dynamik bei Rot "},
    {"00200000", "Rot-Grün-Überlappung"},
    {"00400000", "Unterspannung"},
    {"00800000", "Fehler beim Einlesen der Lautstärke-Werte über DSP"},
    {"01000000", "Kondition für Grünblinken nicht erfüllt (Toggeln)"},
    {"02000000", "Freigabeton wird unerlaubt abgespielt"},
    {"04000000", "Freigabeton Grünblinken wird unerlaubt abgespielt"},
    {"08000000", "Uhrzeit von RTC steht oder stand kurzzeitig- Uhrzeit könnte ungültig sein"},
    {"10000000", "Uhrzeit ungültig"},
    {"20000000", "Datum ungültig"},
};

}  // namespace

std::string ErrorLegendText() {
    std::string text = tr("Legende:") + "\n\n";
    for (const TerrorBit& b : kErrorBits) text += std::string(b.code) + ": " + tr(b.text) + "\n";
    text += "\n";
    text += tr("Sollten mehrere Fehler aufgetreten sein, so werden deren Fehlercodes addiert.") + "\n";
    text += tr("Beispielsweise wäre der Fehlercode für das Auftreten von Fehler 00000002 und Fehler 00000080: 00000082");
    return text;
}

std::string ErrorSeparator() { return std::string(84, '-'); }
