// The scoped seams of the test support: each puts back what was in effect
// before it, so a test that ends early leaves nothing of its own installed.
#include <gtest/gtest.h>

#include "test_support.h"
#include "audio/u_audio_out.h"
#include "shell/u_clock.h"
#include "shell/u_dialog.h"
#include "shell/u_setting.h"

namespace {
// A clock whose wall time is the default time_point, so a test can tell it from the real clock.
struct FixedClock : Tclock {
    std::chrono::system_clock::time_point WallNow() const override { return {}; }
};
}  // namespace

TEST(ScopedSeams, NestedDialogPortsComeBackInOrder) {
    // Saved so the port in effect before both scopes can be checked after they end.
    TdialogPort* before = &Dialog();
    {
        ScriptedDialog outer;
        EXPECT_EQ(&Dialog(), &outer);
        {
            ScriptedDialog inner;
            EXPECT_EQ(&Dialog(), &inner);
        }
        EXPECT_EQ(&Dialog(), &outer) << "the inner port took the outer one with it";
        // ShowMessageBox goes through Dialog(), so the outer scripted port records the message.
        ShowMessageBox("Text", "Hinweis", MB_OK);
        EXPECT_EQ(outer.Messages().size(), 1u);
    }
    EXPECT_EQ(&Dialog(), before);
}

TEST(ScopedSeams, ClockAndAudioOutputComeBack) {
    Tclock* clockBefore = &Clock();
    Taudio_out* outBefore = &AudioOut();
    {
        FixedClock outer;
        ScopedClock installOuter(outer);
        {
            FixedClock inner;
            ScopedClock installInner(inner);
            EXPECT_EQ(&Clock(), &inner);
        }
        EXPECT_EQ(&Clock(), &outer);
        // Clock() calls reach the installed object, here giving the fixed time.
        EXPECT_EQ(Clock().WallNow(), std::chrono::system_clock::time_point{});
    }
    EXPECT_EQ(&Clock(), clockBefore);
    // The restored clock is a real one, whose wall time is not the default.
    EXPECT_NE(Clock().WallNow(), std::chrono::system_clock::time_point{});
    // Clock scopes leave the audio output as it was.
    EXPECT_EQ(&AudioOut(), outBefore);
}

TEST(ScopedSeams, SettingsOfAnInnerHomeGoWithIt) {
    TempHome outer;
    tsetting* outerSettings = &Setting();
    {
        // The inner TempHome installs a settings object of its own for its folder.
        TempHome inner;
        EXPECT_NE(&Setting(), outerSettings);
        EXPECT_EQ(Setting().DataFolder, inner.DataFolder());
        // A ScopedSetting inside the inner home is undone along with it.
        ScopedSetting other(new tsetting(inner.DataFolder()));
        EXPECT_NE(&Setting(), outerSettings);
    }
    // Both inner installs are gone and the outer home's object is back.
    EXPECT_EQ(&Setting(), outerSettings);
    EXPECT_EQ(Setting().DataFolder, outer.DataFolder());
}
