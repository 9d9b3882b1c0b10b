// events: the event memory of a PX710-PLUS.
//   events                  every stored event, newest first (number, text, date, time)
//   events --xlsx FILE      the list also into a workbook (title, header, one row per event)
//   events --csv FILE       the list also into a CSV file (UTF-8, ";" separated)
//   events --delete         after the list (and its file): delete the memory; the
//                           question is answered by --yes before the command
// A file is written to exactly the name given, also when the memory is empty
// (title and header only). The memory is deleted only after the whole list
// was read and its file written.
#include <iomanip>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_connect.h"
#include "diag/u_events.h"
#include "diag/u_events_export.h"
#include "plus/u_px710_plus.h"
#include "session/u_device_session.h"
#include "shell/u_clock.h"

namespace {

constexpr const char* kUsage =
    "usage: ptconsole-cli [--port N] [--yes|--no] events [--xlsx FILE | --csv FILE] [--delete]\n";

struct Targs {
    std::string xlsx, csv;
    bool remove = false;
};

std::string ParseArgs(const std::vector<std::string>& args, Targs& a) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "--xlsx" || w == "--csv") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return w + " needs a file name";
            std::string& target = w == "--xlsx" ? a.xlsx : a.csv;
            if (!target.empty()) return w + " given twice";
            target = args[++i];
        } else if (w == "--delete") {
            a.remove = true;
        } else {
            return "unexpected argument " + w;
        }
    }
    if (!a.xlsx.empty() && !a.csv.empty()) return "--xlsx and --csv exclude each other";
    return std::string();
}

constexpr const char* kPrefix = "ptconsole-cli events: ";

// The unit must be a PX710-PLUS whose DSP 1 runs its application.
int ConnectPlus(const TcliOptions& o, Tdevice_session& s, const Tdevice_session::Tflow& flow, std::ostream& err) {
    int port = 0;
    if (int rc = OpenUnit(o, s, flow, "events", err, port)) return rc;
    if (!s.Px().dsp.IsPlus) {
        err << kPrefix << "the unit is a PX710; the event memory belongs to a PX710-PLUS\n";
        return 1;
    }
    Tdsp1& d1 = s.Plus().dsp1;
    d1.Present = d1.Identify();
    if (!EventsCanRead(d1.Present, d1.AppRunning)) {
        err << kPrefix << (d1.Present ? "DSP 1 runs its bootloader: it keeps no events now\n"
                                      : "DSP 1 of the unit did not identify itself\n");
        return 1;
    }
    return 0;
}

void Print(const std::vector<Tevent_row>& rows, int count, std::ostream& out) {
    out << count << (count == 1 ? " event" : " events") << " stored";
    if (static_cast<int>(rows.size()) != count) out << ", " << rows.size() << " delivered";
    out << "\n";
    if (rows.empty()) return;
    out << std::setw(5) << "Nr" << "  " << std::left << std::setw(12) << "Datum" << std::setw(10) << "Uhrzeit"
        << "Typ\n" << std::right;
    for (const Tevent_row& r : rows)
        out << std::setw(5) << r.nr << "  " << std::left << std::setw(12) << r.date << std::setw(10) << r.time
            << r.text << "\n" << std::right;
}

int Export(const Targs& a, const std::vector<Tevent_row>& rows, std::ostream& out, std::ostream& err) {
    if (a.xlsx.empty() && a.csv.empty()) return 0;
    const bool xlsx = !a.xlsx.empty();
    const std::string& file = xlsx ? a.xlsx : a.csv;
    std::string error;
    const bool ok = xlsx ? WriteEventsXlsx(rows, file, Clock().WallNow(), error) : WriteEventsCsv(rows, file, error);
    if (!ok) {
        err << kPrefix << "nothing was written to " << file << ": " << error << "\n";
        return 1;
    }
    out << rows.size() << (rows.size() == 1 ? " event" : " events") << " written to " << file << "\n";
    return 0;
}

}  // namespace

int CmdEvents(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    Targs a;
    const std::string why = ParseArgs(o.args, a);
    if (!why.empty()) {
        err << kPrefix << why << "\n" << kUsage;
        return 2;
    }
    if (o.offline) {
        err << kPrefix << "the event memory lives in the unit: --offline has nothing to show\n" << kUsage;
        return 2;
    }
    Tdevice_session s;
    const auto flow = s.Begin("events");
    if (int rc = ConnectPlus(o, s, flow, err)) return rc;
    Tevents events(s.Plus());
    int count = 0;
    if (!events.ReadEventCount(count)) {
        err << kPrefix << "DSP 1 did not report its status (the number of events)\n";
        return 1;
    }
    if (events.Read(count) != Tevents_read::Done) {
        err << kPrefix << "the events could not be read" << (a.remove ? "; nothing was deleted" : "") << "\n";
        return 1;
    }
    Print(events.rows, count, out);
    if (int rc = Export(a, events.rows, out, err)) {
        if (a.remove) err << kPrefix << "nothing was deleted\n";
        return rc;
    }
    if (!a.remove) return 0;
    if (count == 0) {
        out << "no events stored: nothing to delete\n";
        return 0;
    }
    switch (events.Delete()) {
    case Tevents_delete::Deleted: out << "all events deleted\n"; return 0;
    case Tevents_delete::Declined: err << kPrefix << "nothing was deleted\n"; return 1;
    case Tevents_delete::Failed: err << kPrefix << "the unit did not confirm the delete\n"; return 1;
    }
    return 1;
}
