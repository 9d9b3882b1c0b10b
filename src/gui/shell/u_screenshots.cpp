/*
 * Saves PNG pictures of the parameter window, one per tab, then of any extra windows, all named
 * from one prefix in an export folder the user confirms. The chosen folder is stored and saved in
 * the settings before any picture is taken, so it is kept even when saving fails. After the tab
 * loop, the tab selection and the window size are put back. Hidden extra windows are shown only
 * for their grab. Failed saves are collected, and only the first is reported.
 */
#include "u_screenshots.h"

#include <QPixmap>
#include <QTabWidget>
#include <QWidget>

#include "qt_text.h"
#include "shell/u_clock.h"
#include "shell/u_dialog.h"
#include "shell/u_export_name.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"

std::string ExportScreenshots(const Tscreenshot_export& e) {
    std::string folder = Setting().ExportFolder;
    // A missing chooser, a cancel and an empty folder all return an empty prefix before anything
    // is stored.
    if (!e.chooseFolder || !e.chooseFolder(folder) || folder.empty()) return std::string();
    // Ensures a trailing slash so the prefix joins cleanly: /tmp/shots becomes /tmp/shots/.
    if (folder.back() != '/') folder += '/';
    Setting().ExportFolder = folder;
    Setting().Save();
    const std::string prefix = folder + ExportPrefix(folder, Clock().WallNow());
    std::vector<std::string> failed;
    auto save = [&failed](QWidget* w, const std::string& path) {
        if (!w->grab().save(Q(path), "PNG")) failed.push_back(path);
    };
    const QSize was = e.window->size();
    const int previous = e.tabs->currentIndex();
    for (int i = 0; i < e.tabs->count(); ++i) {
        e.tabs->setCurrentIndex(i);
        if (e.fitTab) e.fitTab(i);
        save(e.window, prefix + "_parameter_" + std::to_string(i) + ".png");
    }
    e.tabs->setCurrentIndex(previous);
    e.window->resize(was);
    if (e.extraShots) {
        for (const auto& [name, w] : e.extraShots()) {
            // Null windows in the list are skipped without counting as failures.
            if (!w) continue;
            const bool hidden = !w->isVisible();
            if (hidden) w->show();
            save(w, prefix + "_" + name + ".png");
            if (hidden) w->hide();
        }
    }
    Log(e.logName + ": screenshots to " + prefix);
    if (failed.empty()) {
        ShowMessageBox(::tr("Screenshots exportiert"), ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    } else {
        ShowMessageBox(::tr("Screenshots konnten nicht gespeichert werden:") + "\r" + failed.front(), ::tr("Fehler"),
                       MB_OK | MB_ICONERROR);
    }
    return prefix;
}
