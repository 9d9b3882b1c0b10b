/*
 * Checks the two transfer-setting texts, stores them only when both are positive, and maps each
 * refusal to its translated message for the dialog.
 */
#include "shell/u_flash_settings.h"

#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

TflashCheck ApplyFlashSettings(tsetting& s, const std::string& timeoutText, const std::string& retriesText) {
    const int timeout = TextToIntLoose(timeoutText);
    const int retries = TextToIntLoose(retriesText);
    // The timeout is checked first, so when both texts are bad only BadTimeout is reported.
    if (timeout <= 0) return TflashCheck::BadTimeout;
    if (retries <= 0) return TflashCheck::BadRetries;
    s.FlashTimeout = timeout;
    s.FlashRetries = retries;
    // A failed save is logged but still returns Ok, because the values are already stored in s.
    if (!s.Save()) Log("ApplyFlashSettings: settings could not be saved to " + s.IniPath());
    return TflashCheck::Ok;
}

std::string FlashCheckMessage(TflashCheck c) {
    switch (c) {
    case TflashCheck::BadTimeout: return tr("Der Timeout muss eine ganze Zahl größer als 0 sein.");
    case TflashCheck::BadRetries: return tr("Die Wiederholungs-Versuche müssen eine ganze Zahl größer als 0 sein.");
    case TflashCheck::Ok: break;
    }
    return std::string();
}
