/*
 * Builds the translated legend of the controller's error codes. Each line holds an eight-digit
 * hexadecimal code and its text, in table order. A closing note explains that the codes of several
 * errors are added together.
 */
#include "shell/u_error_legend.h"

#include "shell/u_translate.h"

namespace {

// One legend line: the code exactly as printed and the untranslated text, which tr translates each
// time the legend is built.
struct TerrorBit {
    const char* code;
    const char* text;
};

// Some texts end in a blank; that is how the controller's documentation has them.
constexpr TerrorBit kErrorBits[] = {
    {"00000000", N_("kein Fehler")},
    {"00000002", N_("Grünabweichung Hauptprozessor")},
    {"00000008", N_("falsche Tonerzeugung")},
    {"00000010", N_("fehlende Tonerzeugung")},
    {"00000020", N_("falsche Vibratorsignalisierung")},
    {"00000040", N_("fehlende Vibratorsignalisierung")},
    {"00000080", N_("fehlende Co-Kommunikation")},
    {"00000100", N_("fehlende Main-Kommunikation")},
    {"00000200", N_("fehlende DSP-Kommunikation")},
    {"00000400", N_("ungewollte DSP-Kommunikation")},
    {"00000800", N_("fehlerhafter Fehlerspeicher ")},
    {"00001000", N_("fehlerhafte Betriebsspannung UW (Untere Warngrenze; Unterspannung Vibrator)")},
    {"00002000", N_("fehlerhafte Betriebsspannung UG (Untere Alarmgrenze)")},
    {"00004000", N_("fehlerhafte Betriebsspannung OW (Obere Warngrenze)")},
    {"00008000", N_("fehlerhafte Betriebsspannung OG (Obere Alarmgrenze)")},
    {"00010000", N_("Überstrom im Vibrator")},
    {"00020000", N_("Vibratorsteuerungsfehler")},
    {"00040000", N_("Grünabweichung Hauptprozessor / Co-Prozessor")},
    {"00080000", N_("fehlende Dynamik bei Grün")},
    {"00100000", N_("fehlende Dynamik bei Rot ")},
    {"00200000", N_("Rot-Grün-Überlappung")},
    {"00400000", N_("Unterspannung")},
    {"00800000", N_("Fehler beim Einlesen der Lautstärke-Werte über DSP")},
    {"01000000", N_("Kondition für Grünblinken nicht erfüllt (Toggeln)")},
    {"02000000", N_("Freigabeton wird unerlaubt abgespielt")},
    {"04000000", N_("Freigabeton Grünblinken wird unerlaubt abgespielt")},
    {"08000000", N_("Uhrzeit von RTC steht oder stand kurzzeitig- Uhrzeit könnte ungültig sein")},
    {"10000000", N_("Uhrzeit ungültig")},
    {"20000000", N_("Datum ungültig")},
};

}  // namespace

std::string ErrorLegendText() {
    std::string text = tr("Legende:") + "\n\n";
    // Codes are copied as strings, so their leading zeros and eight-digit width stay as written.
    for (const TerrorBit& b : kErrorBits) text += std::string(b.code) + ": " + tr(b.text) + "\n";
    text += "\n";
    text += tr("Sollten mehrere Fehler aufgetreten sein, so werden deren Fehlercodes addiert.") + "\n";
    // Adding works because every code except 00000000 has one bit set: 0x02 + 0x80 = 0x82, with no
    // carry into another code.
    text += tr("Beispielsweise wäre der Fehlercode für das Auftreten von Fehler 00000002 und Fehler 00000080: 00000082");
    return text;
}

// A fixed line of 84 '-' characters.
std::string ErrorSeparator() { return std::string(84, '-'); }
